// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's clocks, move by move: what xboard's "level", "time", "otim"
// and "st" make of the "go" line, and what an engine move costs and earns.
// The engine's thinking time is set by the test, so every figure is exact.
#include "protocol_fixture.h"

#include <sys/time.h>
#include <time.h>

namespace {

// The adapter reads the time of day; while a test holds the clock it reads
// this instead, and the test moves it on by the engine's thinking time.
bool ClockHeld = false;
long long HeldMicroseconds = 0;

} // namespace

// Every call in this test program comes here; untouched tests get the real time.
int gettimeofday(struct timeval* __restrict tv, void* __restrict) noexcept {
    if (ClockHeld) {
        tv->tv_sec = static_cast<time_t>(HeldMicroseconds / 1000000);
        tv->tv_usec = static_cast<suseconds_t>(HeldMicroseconds % 1000000);
        return 0;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    return 0;
}

namespace {

using adapter::XB;
using protocol_test::ProtocolTest;
using Lines = std::vector<std::string>;

// One turn of the engine: what xboard says first (the opponent's move last, or
// "go"), the "go" line the engine must get, how long it thinks and what it
// plays, and its clock in seconds afterwards.
struct Turn {
    Lines xboard;
    std::string go;
    double think;
    const char* reply;
    double clock;
};

class AdapterClock : public ProtocolTest {
  protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        HeldMicroseconds = 1000000LL * 1000000; // far from 0, so no start looks unset
        ClockHeld = true;
    }
    void TearDown() override {
        ClockHeld = false;
        ProtocolTest::TearDown();
    }

    void play(const std::vector<Turn>& turns) {
        int number = 0;
        for (const Turn& t : turns) {
            ++number;
            SCOPED_TRACE("engine move " + std::to_string(number) + ", " + t.reply);
            for (const std::string& line : t.xboard) xb(line);
            Lines sent = engine_lines();
            ASSERT_FALSE(sent.empty()) << "no search started";
            EXPECT_EQ(sent.back(), t.go) << joined(sent);
            HeldMicroseconds += static_cast<long long>(t.think * 1e6 + 0.5);
            eng(std::string("bestmove ") + t.reply);
            EXPECT_EQ(xboard_lines(), Lines{std::string("move ") + t.reply});
            EXPECT_NEAR(XB.my_time, t.clock, 1e-6);
        }
    }
};

// An opening to play through, the white moves and the black ones.
const char* const W[] = {"e2e4", "g1f3", "f1c4", "b1c3", "d2d3", "c1g5", "d1d2", "h2h3"};
const char* const B[] = {"e7e5", "b8c6", "f8c5", "g8f6", "d7d6", "c8g4", "d8d7", "h7h6"};

TEST_F(AdapterClock, IncrementAfterEachEngineMoveAndTimeOtimOverride) {
    xb("new");
    xb("level 0 5 2");
    const std::string inc = " winc 2000 binc 2000";
    play({
        {{W[0]}, "go wtime 300000 btime 300000" + inc, 3.0, B[0], 299.0},
        {{W[1]}, "go wtime 300000 btime 299000" + inc, 2.5, B[1], 298.5},
        // xboard's own clocks replace the adapter's.
        {{"time 12345", "otim 23456", W[2]},
         "go wtime 234560 btime 123450" + inc,
         1.5,
         B[2],
         123.95},
        {{W[3]}, "go wtime 234560 btime 123950" + inc, 0.0, B[3], 125.95},
        // Thinking past the clock leaves nothing, not less than nothing.
        {{"time 50", W[4]}, "go wtime 234560 btime 500" + inc, 4.0, B[4], 0.0},
        {{W[5]}, "go wtime 234560 btime 0" + inc, 0.75, B[5], 1.25},
        {{"otim -5", W[6]}, "go wtime 0 btime 1250" + inc, 0.0, B[6], 3.25},
    });
}

// Three moves a session: the next session's minute comes with the third move
// of each, and the moves to go count down from three again.
TEST_F(AdapterClock, MovesPerSessionAddTheNextSessionOnItsLastMove) {
    xb("new");
    xb("level 3 1 0");
    xb("time 6000");
    xb("otim 6000");
    play({
        {{W[0]}, "go wtime 60000 btime 60000 movestogo 3", 5.0, B[0], 55.0},
        {{W[1]}, "go wtime 60000 btime 55000 movestogo 2", 5.0, B[1], 50.0},
        {{W[2]}, "go wtime 60000 btime 50000 movestogo 1", 5.0, B[2], 105.0},
        {{W[3]}, "go wtime 60000 btime 105000 movestogo 3", 10.0, B[3], 95.0},
        {{W[4]}, "go wtime 60000 btime 95000 movestogo 2", 10.0, B[4], 85.0},
        {{W[5]}, "go wtime 60000 btime 85000 movestogo 1", 10.0, B[5], 135.0},
        {{W[6]}, "go wtime 60000 btime 135000 movestogo 3", 1.0, B[6], 134.0},
    });
}

// The same count when the engine plays White, whose session ends a half-move
// earlier; the increment comes on top of the session's time.
TEST_F(AdapterClock, SessionsOfTheWhiteSideWithAnIncrement) {
    xb("new");
    xb("level 2 1 1");
    xb("time 6000");
    xb("otim 4500");
    const std::string inc = " winc 1000 binc 1000";
    play({
        {{"go"}, "go wtime 60000 btime 45000" + inc + " movestogo 2", 20.0, W[0], 41.0},
        {{B[0]}, "go wtime 41000 btime 45000" + inc + " movestogo 1", 20.0, W[1], 82.0},
        {{B[1]}, "go wtime 82000 btime 45000" + inc + " movestogo 2", 30.5, W[2], 52.5},
        {{B[2]}, "go wtime 52500 btime 45000" + inc + " movestogo 1", 50.0, W[3], 63.5},
        {{B[3]}, "go wtime 63500 btime 45000" + inc + " movestogo 2", 0.0, W[4], 64.5},
    });
}

// The console sends "level" but never "time" or "otim": the clocks start at the level's base
// time, with the time control and again with each new game.
TEST_F(AdapterClock, LevelWithoutTimeStartsTheClocksAtItsBase) {
    xb("new");
    xb("level 40 1 0");
    play({
        {{W[0]}, "go wtime 60000 btime 60000 movestogo 40", 1.5, B[0], 58.5},
        {{W[1]}, "go wtime 60000 btime 58500 movestogo 39", 2.0, B[1], 56.5},
        {{"new", W[0]}, "go wtime 60000 btime 60000 movestogo 40", 0.5, B[0], 59.5},
        {{"level 0 2 1", W[1]},
         "go wtime 120000 btime 120000 winc 1000 binc 1000",
         1.0,
         B[1],
         120.0},
    });
}

// A fixed time per move: the clocks stay out of the "go" line whatever xboard
// says about them.
TEST_F(AdapterClock, FixedTimePerMoveLeavesTheClocksOut) {
    xb("new");
    xb("level 0 5 2");
    xb("st 7");
    play({
        {{W[0]}, "go movetime 7000", 6.0, B[0], 296.0},
        {{"time 1000", "otim 2000", W[1]}, "go movetime 7000", 7.0, B[1], 5.0},
        {{"sd 4", "st 0.5", W[2]}, "go movetime 500 depth 4", 0.5, B[2], 6.5},
    });
}

} // namespace
