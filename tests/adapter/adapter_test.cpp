// SPDX-License-Identifier: GPL-3.0-or-later
// The xboard command table and the play states, against a scripted engine.
#include "protocol_fixture.h"

#include "adapter/main.h"
#include "adapter/parse.h"
#include "book_fixture.h"

#include <algorithm>
#include <cstdio>

#include "adapter/book.h"
#include "adapter/fen.h"
#include "adapter/move_do.h"

namespace {

using adapter::Game;
using adapter::State;
using adapter::Uci;
using adapter::XB;
using protocol_test::contains;
using protocol_test::count_of;
using protocol_test::ProtocolTest;
using Lines = std::vector<std::string>;

// Tests of this fixture speak both sides of the conversation: xb() hands the adapter a command
// from xboard and eng() a line from the engine, while xboard_lines() and engine_lines() return
// what the adapter has sent to either side since the last call. A bare engine_lines() or
// xboard_lines() therefore discards output, so that the next expectation sees new lines alone.
// log_lines() can be asked repeatedly and still finds older entries.
class AdapterXboard : public ProtocolTest {};

// An engine that can ponder, for the pondering paths.
class AdapterPlay : public ProtocolTest {
  protected:
    // Opens the engine that declares Ponder in place of the base class's set-up; the base TearDown
    // still applies.
    void SetUp() override { open(protocol_test::PonderEngine); }
};

// The adapter holds back "feature done=1" until the engine's "readyok", so xboard waits for a
// usable engine. Here "protover 2" comes between "isready" and "readyok", which splits the
// announcement in two.
TEST_F(AdapterXboard, FeaturesThenDoneOnceTheEngineIsReady) {
    adapter::uci_send_isready(&Uci); // as the start-up does
    engine_lines();
    xb("xboard");
    xb("protover 2");
    const Lines features = {
        "feature done=0", "feature analyze=1", "feature colors=0", "feature draw=1",
        "feature ics=1", "feature myname=\"VESK Chess\"", "feature name=1", "feature pause=0",
        "feature ping=1", "feature playother=1", "feature reuse=1", "feature san=0",
        "feature setboard=1", "feature sigint=0", "feature sigterm=0", "feature time=1",
        "feature usermove=1", "feature memory=1", "feature smp=1", "feature variants=\"normal\"",
        // The engine's options as it declared them, then the adapter's book.
        "feature option=\"Hash -spin 32 4 1024\"",
        "feature option=\"NullMove Pruning -combo Always /// *Fail High /// Never\"",
        "feature option=\"Adapter Book -check 0\"",
        "feature option=\"Adapter Book File -string book.bin\""};
    // The whole list is compared, order included: "done=0" has to lead, because it tells xboard to
    // keep waiting for more features.
    EXPECT_EQ(xboard_lines(), features) << "no done=1 before the engine is ready";
    eng("readyok");
    EXPECT_EQ(xboard_lines(), Lines{"feature done=1"});
    xb("protover 2");
    Lines again = xboard_lines();
    EXPECT_EQ(count_of(again, "feature done=1"), 0) << "done=1 goes out once";
    // A repeated "protover 2" gives the same 24 lines, "done=0" among them, but without a second
    // "done=1".
    EXPECT_EQ(again.size(), features.size());
}

// The reverse order of events: "readyok" arrives before xboard has asked for features. The adapter
// can then only remember it in first_ready_seen, and "done=1" closes the same batch that "protover
// 2" produces.
TEST_F(AdapterPlay, DoneAtOnceWhenReadyFirstAndChess960Announced) {
    adapter::uci_send_isready(&Uci);
    eng("readyok");
    EXPECT_TRUE(Uci.first_ready_seen);
    EXPECT_TRUE(xboard_lines().empty()) << "protover 1 until xboard says otherwise";
    xb("protover 2");
    Lines lines = xboard_lines();
    // Guards the iterator arithmetic below, which steps back four lines from the end.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_TRUE(contains(lines, "feature variants=\"normal,fischerandom\""));
    // Ponder and UCI_Chess960 follow "hard", "easy" and "variant": they are not offered.
    const Lines last = {"feature option=\"Hash -spin 32 4 1024\"",
                        "feature option=\"Adapter Book -check 0\"",
                        "feature option=\"Adapter Book File -string book.bin\"", "feature done=1"};
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()), last);
}

// Checks the units of the clock commands. "level" takes the base time in minutes or
// minutes:seconds and the increment in seconds, while "time" and "otim" count hundredths of a
// second; the adapter stores seconds throughout.
TEST_F(AdapterXboard, LevelTimeAndOtim) {
    struct Case {
        const char* command;
        int mps;
        double base, inc;
    };
    // A plain 5 and 5:00 both become 300 seconds and 2:30 becomes 150. The last case has a
    // fractional increment, so inc cannot be parsed as an integer.
    for (const Case& c : {Case{"level 40 5 0", 40, 300, 0}, Case{"level 0 2:30 5", 0, 150, 5},
                          Case{"level 40 5:00 0", 40, 300, 0}, Case{"level 0 1 0", 0, 60, 0},
                          Case{"level 0 0:30 0.5", 0, 30, 0.5}}) {
        xb(c.command);
        EXPECT_EQ(XB.mps, c.mps) << c.command;
        EXPECT_DOUBLE_EQ(XB.base, c.base) << c.command;
        EXPECT_DOUBLE_EQ(XB.inc, c.inc) << c.command;
    }
    xb("time 30000");
    EXPECT_DOUBLE_EQ(XB.my_time, 300.0);
    // A clock that has run out may be reported as negative; it is stored as zero, so no negative
    // time gets into a go line.
    xb("time -5");
    EXPECT_DOUBLE_EQ(XB.my_time, 0.0);
    xb("otim 12345");
    EXPECT_DOUBLE_EQ(XB.opp_time, 123.45);
    xb("otim -1");
    EXPECT_DOUBLE_EQ(XB.opp_time, 0.0);
    EXPECT_TRUE(xboard_lines().empty());
}

TEST_F(AdapterXboard, HugeCountsStayWithinRange) {
    // Counts beyond a billion are taken as a billion, so the go line's sums cannot overflow.
    xb("level -99999999999 5 0");
    EXPECT_EQ(XB.mps, -1000000000);
    // Move number 12 with White to move means that White has made 11 moves. The moves to go are
    // thus -1000000000 - 11 = -1000000011, which still fits a 32-bit int.
    xb("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 12");
    xb("go");
    EXPECT_EQ(engine_lines().back(), "go wtime 300000 btime 300000 movestogo -1000000011");
    xb("force");
    xb("sd 99999999999");
    EXPECT_EQ(XB.sd_depth, 1000000000);
}

// A move may be given in coordinate or short algebraic form, with or without "usermove". The four
// spellings must end up as the same stored move.
TEST_F(AdapterXboard, MovesAloneOrAfterUsermove) {
    xb("force");
    for (const char* text : {"e2e4", "e4", "usermove e2e4", "usermove e4"}) {
        xb(text);
        ASSERT_EQ(adapter::game_pos(&Game), 1) << text;
        char can[8];
        adapter::board_t start;
        adapter::board_start(&start);
        // The conversion needs the position before the move, hence the fresh initial board instead
        // of the game's current one.
        ASSERT_TRUE(adapter::move_to_can(adapter::game_move(&Game, 0), &start, can, sizeof(can)));
        EXPECT_STREQ(can, "e2e4") << text;
        // Takes the move back so that the next spelling is again read from the initial position.
        xb("undo");
    }
    EXPECT_TRUE(xboard_lines().empty());

    xb("usermove e2e5");
    xb("e2e5");
    xb("usermove xyz");
    xb("hello");
    xb("result 1-0");
    xb("edit");
    // A bare word shaped like a move is reported as an illegal move, any other as an unknown
    // command; after "usermove" even "xyz" counts as a move. "result 1-0" is unknown because the
    // comment in braces is missing.
    const Lines expected = {"Illegal move: e2e5",
                            "Illegal move: e2e5",
                            "Illegal move: xyz",
                            "Error (unknown command): hello",
                            "Error (unknown command): result 1-0",
                            "Error (unknown command): edit"};
    EXPECT_EQ(xboard_lines(), expected);
    EXPECT_EQ(adapter::game_pos(&Game), 0);
}

// An error answer quotes the offending text, so an overlong line must be cut to the size of the
// reply. The first half goes through xb(), the second through the real pipe and its line buffer.
TEST_F(AdapterXboard, OverlongLinesAreCutNotOverflowed) {
    const std::string junk(20000, 'x');
    xb(junk);
    Lines lines = xboard_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error (unknown command): xxx", 0), 0u);
    EXPECT_LT(lines[0].size(), 4096u);

    // The same through the xboard channel, which carries whole lines up to its buffer size.
    const std::string line = "usermove " + std::string(10000, 'y') + "\n";
    // The 10010 bytes are written in one go before the adapter reads, which relies on the pipe
    // having room for them; otherwise this single thread would block here.
    ASSERT_EQ(write(pipefd_f2a[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    while (!adapter::io_line_ready(&adapter::XBoard.io)) adapter::adapter_step(); // reads
    adapter::adapter_step();                                                      // handles
    lines = xboard_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Illegal move: yyy", 0), 0u);
    EXPECT_LT(lines[0].size(), 4096u);
}

// The result and the comment in braces are both required, but spaces inside the braces may vary at
// either end.
TEST_F(AdapterXboard, ResultPatterns) {
    xb("force");
    for (const char* line : {"result 1-0 {White mates}", "result 0-1 { Black mates }",
                             "result 1/2-1/2 {Draw by repetition }", "result * { adjourned}"}) {
        // Cleared for every line, as otherwise the first match would make the later checks pass by
        // themselves.
        XB.game_over = false;
        xb(line);
        EXPECT_TRUE(XB.game_over) << line;
    }
    EXPECT_EQ(count_of(log_lines(), "KORBIDEX GAME END"), 4);
    EXPECT_TRUE(xboard_lines().empty());
}

// The engine starts with Black. "black" is ignored while White is to move, and "white" fits the
// side to move but leaves the engine with Black, so neither changes the sides or starts a search.
TEST_F(AdapterXboard, ColourCommandsOnlyForTheSideToMove) {
    xb("black");
    EXPECT_TRUE(State.computer[adapter::Black]) << "black while White is to move changes nothing";
    EXPECT_FALSE(State.computer[adapter::White]);
    xb("white");
    EXPECT_TRUE(State.computer[adapter::Black]);
    EXPECT_FALSE(State.computer[adapter::White]);
    EXPECT_TRUE(XB.hold);
    EXPECT_EQ(State.mode, adapter::WAIT);
    EXPECT_TRUE(engine_lines().empty());
}

// The score of a thinking line is a plain integer, as strict parsers read it; mate
// distances become scores near MateScore.
TEST_F(AdapterXboard, ThinkingScoresArePlainIntegers) {
    // Mate scores count plies down from 10000. Mate in 3 takes 2 * 3 - 1 = 5 plies, giving 9995;
    // being mated in 2 takes 4 plies, giving -9996. Centipawn scores pass unchanged.
    const struct {
        const char* score;
        const char* line;
    } cases[] = {
        {"cp 40", "3 40 15 700 e5 Nf3 Nc6"},      {"cp 0", "3 0 15 700 e5 Nf3 Nc6"},
        {"cp -51", "3 -51 15 700 e5 Nf3 Nc6"},    {"mate 3", "3 9995 15 700 e5 Nf3 Nc6"},
        {"mate -2", "3 -9996 15 700 e5 Nf3 Nc6"},
    };
    xb("new");
    xb("post");
    xb("e2e4");
    engine_lines();
    for (const auto& c : cases) {
        // The engine's 150 milliseconds appear as 15 hundredths of a second, and its coordinate
        // moves as algebraic ones, read from the position after e2e4.
        eng(std::string("info depth 3 score ") + c.score + " time 150 nodes 700 pv e7e5 g1f3 b8c6");
        EXPECT_EQ(xboard_lines(), Lines{c.line}) << c.score;
    }
}

// Tablebase hits reported by the engine go after the nodes as the last of the optional
// fields (selective depth, speed, hits) and a tab; without them the line is as before.
TEST_F(AdapterXboard, ThinkingLinesCarryTablebaseHits) {
    // Covers three states in one game: no tablebase hits, hits present, and the next search again
    // without them.
    xb("new");
    xb("post");
    xb("e2e4");
    engine_lines();
    eng("info depth 3 score cp 40 time 150 nodes 700 pv e7e5 g1f3 b8c6");
    EXPECT_EQ(xboard_lines(), Lines{"3 40 15 700 e5 Nf3 Nc6"});
    eng("info depth 4 seldepth 7 score cp 35 time 250 nodes 900 nps 3600 tbhits 12 pv e7e5 g1f3");
    // The optional fields are selective depth 7, speed 3600 and hits 12. The tab separates them
    // from the moves, so a reader can tell the extra numbers from the start of the variation.
    EXPECT_EQ(xboard_lines(), Lines{"4 35 25 900 7 3600 12\te5 Nf3"});
    eng("bestmove e7e5");
    xboard_lines();
    // A new search counts again from none.
    xb("g1f3");
    engine_lines();
    eng("info depth 2 score cp 30 time 50 nodes 300 pv b8c6");
    // Selective depth and speed vanish along with the hits: none of the values of the previous
    // search may leak into this line.
    EXPECT_EQ(xboard_lines(), Lines{"2 30 5 300 Nc6"});
}

// Follows one full exchange: "new" tells the engine but starts nothing, the user's move makes it
// the engine's turn and starts the search, and the answer is played and returns the adapter to
// waiting.
TEST_F(AdapterXboard, NewGameAndTheUsersFirstMove) {
    xb("new");
    EXPECT_EQ(engine_lines(), Lines{"ucinewgame"});
    xb("e2e4");
    expect_search("position startpos moves e2e4", "go wtime 300000 btime 300000");
    EXPECT_EQ(State.mode, adapter::THINK);
    Lines log = log_lines();
    // Returns the index of the first matching line, or -1 if there is none. Because of that -1 the
    // first line needs its own check for >= 0; otherwise a missing "WAIT" would still satisfy the
    // comparisons of order.
    auto at = [&](const std::string& line) {
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i] == line) return static_cast<int>(i);
        }
        return -1;
    };
    EXPECT_GE(at("KORBIDEX WAIT"), 0);
    EXPECT_GT(at("KORBIDEX WAIT -> THINK"), at("KORBIDEX WAIT"));
    EXPECT_GT(at("KORBIDEX START SEARCH"), at("KORBIDEX WAIT -> THINK"));
    EXPECT_TRUE(contains(log, "> ENGINE position startpos moves e2e4"));

    // Ping is answered at once even while the engine thinks.
    xb("ping 7");
    EXPECT_EQ(xboard_lines(), Lines{"pong 7"});
    EXPECT_EQ(State.mode, adapter::THINK);

    eng("info depth 1 score cp 20 time 10 nodes 20 pv e7e5");
    xb("post");
    eng("info depth 2 score cp -15 time 120 nodes 400 pv e7e5 g1f3");
    // The depth 1 line came before "post" and is dropped, not kept for later.
    EXPECT_EQ(xboard_lines(), Lines{"2 -15 12 400 e5 Nf3"});
    eng("bestmove e7e5");
    // The last thinking line is sent once more just before the move, so xboard ends with the final
    // state of the search.
    EXPECT_EQ(xboard_lines(), (Lines{"2 -15 12 400 e5 Nf3", "move e7e5"}));
    EXPECT_EQ(adapter::game_pos(&Game), 2);
    EXPECT_EQ(State.mode, adapter::WAIT) << "this engine cannot ponder";
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX THINK -> WAIT"));
}

// After two undos the game still knows four moves but stands at the second. The position line must
// stop there, or the engine would search a position that is not on the board.
TEST_F(AdapterXboard, PositionLineHoldsOnlyTheMovesUpToTheCurrentPosition) {
    xb("force");
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6"}) xb(move);
    xb("undo");
    xb("undo");
    xb("go");
    expect_search("position startpos moves e2e4 e7e5", "go wtime 300000 btime 300000");
    xb("force");
    EXPECT_EQ(engine_lines(), Lines{"stop"});
    // "force" has already sent "stop", and UCI engines answer that with a bestmove. The adapter
    // must take this late answer off the books without playing it, although g1f3 is legal here.
    eng("bestmove g1f3");
    EXPECT_EQ(adapter::game_pos(&Game), 2) << "a stopped search's answer is not played";
    // "remove" takes back two half-moves, one of each side; at the start of the game it does
    // nothing.
    xb("remove");
    EXPECT_EQ(adapter::game_pos(&Game), 0);
    xb("remove");
    EXPECT_EQ(adapter::game_pos(&Game), 0);
    xb("go");
    expect_search("position startpos", "go wtime 300000 btime 300000");
}

// Covers how the full-move number of the FEN enters the time control. The adapter counts the moves
// made before the set position as part of the current control.
TEST_F(AdapterXboard, SetboardSendsTheFenAndMovestogoCountsTheControl) {
    xb("level 40 5 0");
    xb("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 12");
    EXPECT_TRUE(engine_lines().empty()) << "setboard leaves the engine with neither side";
    xb("go");
    // With move 12 to be played, 11 of the 40 moves are done, which leaves 40 - 11 = 29.
    expect_search("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 12",
                  "go wtime 300000 btime 300000 movestogo 29");
    // After its move the engine's clock gains a new control only on the control's last move.
    eng("bestmove e2e4");
    // The time spent on the search is charged to the engine's clock, so the exact value varies
    // with the machine; the test accepts up to a minute of it.
    EXPECT_LE(XB.my_time, 300.0);
    EXPECT_GT(XB.my_time, 240.0);

    xb("setboard 8/8/8/4k3/8/8/4P3/4K3 b - - 0 40");
    xb("time 1000");
    xb("go");
    // The engine now has Black, so "time 1000", which is 10 seconds, shows up as btime. At move
    // 40, 39 moves are done and one is left.
    expect_search("position fen 8/8/8/4k3/8/8/4P3/4K3 b - - 0 40",
                  "go wtime 300000 btime 10000 movestogo 1");
    eng("bestmove e5e4");
    // About 10 seconds were left and 300 are added, so the clock lands just below 310.
    EXPECT_GT(XB.my_time, 300.0) << "the 40th move adds the next control's time";
    EXPECT_LE(XB.my_time, 310.0);
}

// Shows which limits replace each other. "st" and "level" are alternatives, the later one winning,
// while the depth from "sd" is added to either until "new" clears it.
TEST_F(AdapterXboard, FixedTimeDepthAndIncrement) {
    xb("level 0 5 2");
    xb("sd 6");
    xb("new");
    xb("go");
    // No depth appears, as "new" has dropped the earlier "sd 6"; the increment of 2 seconds is
    // sent as 2000 milliseconds for both sides.
    EXPECT_EQ(engine_lines().back(), "go wtime 300000 btime 300000 winc 2000 binc 2000");
    xb("force");
    xb("sd 6");
    xb("st 10");
    xb("go");
    expect_search("position startpos", "go movetime 10000 depth 6");
    xb("force");
    xb("level 40 5 0"); // a time control ends the fixed time per move
    xb("go");
    expect_search("position startpos", "go wtime 300000 btime 300000 movestogo 40 depth 6");
    xb("force");
    xb("st 7"); // and a fixed time after it is in force again
    xb("go");
    expect_search("position startpos", "go movetime 7000 depth 6");
}

// A size change is followed by "uci", which makes the engine declare its options again. The size
// that "memory" reports comes from that declaration, so the adapter shows the engine's own figure.
TEST_F(AdapterXboard, MemoryReportsWhatTheEngineWasGiven) {
    xb("memory");
    EXPECT_EQ(xboard_lines(), Lines{"Current HashSize is 32 MB"});
    xb("memory 64");
    EXPECT_EQ(engine_lines(), (Lines{"setoption name Hash value 64", "uci"}));
    // The engine's new declarations show its current values.
    eng("option name Hash type spin default 64 min 4 max 1024");
    eng("uciok");
    xb("memory");
    EXPECT_EQ(xboard_lines(), Lines{"Current HashSize is 64 MB"});
    // No number, a number too large for a signed 64-bit integer, and a negative one: none may
    // reach the engine as a hash size.
    for (const char* command : {"memory lots", "memory 12345678901234567890", "memory -5"}) {
        xb(command);
        EXPECT_EQ(engine_lines(), Lines{"uci"})
            << command << ": no size, but the engine is asked again";
    }
    xb("memory");
    EXPECT_EQ(xboard_lines(), Lines{"Current HashSize is 64 MB"});
}

// Options set during a search are recorded at once but sent after the bestmove. "memory" without a
// number thus reports 128 while the engine still runs with its old size.
TEST_F(AdapterXboard, OptionChangesDuringASearchWaitForTheEngine) {
    xb("go");
    engine_lines();
    xb("memory 128");
    xb("nulloff");
    EXPECT_TRUE(engine_lines().empty()) << "the searching engine would ignore them";
    xb("memory");
    EXPECT_EQ(xboard_lines(), Lines{"Current HashSize is 128 MB"});
    eng("bestmove e2e4");
    Lines lines = engine_lines();
    // The held options go out in the order given, followed by the "uci" that belongs to the memory
    // change; "nullon" below, an option change alone, sends none.
    const Lines expected = {"setoption name Hash value 128",
                            "setoption name NullMove Pruning value Never", "uci"};
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), expected);
    xb("nullon");
    EXPECT_EQ(engine_lines(), Lines{"setoption name NullMove Pruning value Always"});
}

// "bestmove 0000" is the UCI null move. It must not enter the game or go to xboard, and the
// adapter has to stay responsive afterwards.
TEST_F(AdapterXboard, NoMoveFromTheEngineLeavesTheGameWaiting) {
    xb("go");
    engine_lines();
    eng("bestmove 0000");
    EXPECT_EQ(State.mode, adapter::WAIT);
    EXPECT_EQ(adapter::game_pos(&Game), 0);
    EXPECT_TRUE(xboard_lines().empty());
    xb("ping 1");
    EXPECT_EQ(xboard_lines(), Lines{"pong 1"});
}

// "?" sends the same "stop" as "force", but here the answer is wanted: the search still counts as
// current, so its bestmove is played.
TEST_F(AdapterXboard, QuestionMarkStopsAndPlaysTheAnswer) {
    xb("?");
    EXPECT_TRUE(engine_lines().empty()) << "nothing to stop";
    xb("go");
    engine_lines();
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX THINK"));
    xb("?");
    EXPECT_EQ(engine_lines(), Lines{"stop"});
    eng("bestmove d2d4");
    EXPECT_EQ(xboard_lines(), Lines{"move d2d4"});
}

// The three moves prepare the quickest mate, so the engine's first answer ends the game. xboard
// has to get the move before the result that follows from it.
TEST_F(AdapterXboard, GameEndsWithTheResultLine) {
    xb("force");
    for (const char* move : {"f3", "e5", "g4"}) xb(move);
    xb("go");
    engine_lines();
    eng("bestmove d8h4");
    EXPECT_EQ(xboard_lines(), (Lines{"move d8h4", "0-1 {Black mates}"}));
    EXPECT_EQ(State.mode, adapter::WAIT);
    EXPECT_TRUE(engine_lines().empty()) << "no search after the game's end";
    // The search has used up some of the engine's clock; setting it back to 300 seconds makes the
    // exact go line below predictable.
    xb("time 30000");
    // Takes back the mating move alone. Black is to move again and Black is the engine's side, so
    // a new search starts without a "go".
    xb("undo");
    EXPECT_EQ(adapter::game_status(&Game), adapter::PLAYING);
    expect_search("position startpos moves f2f3 e7e5 g2g4", "go wtime 300000 btime 300000");
}

// Resigning takes three bad scores in succession, where bad means beyond 600 centipawns down. The
// counter runs 1 (-700), reset (-500), 1 (-650), 2 (-900), 3 (-601).
TEST_F(AdapterXboard, ResignsAfterEnoughBadScores) {
    adapter::option_set("Resign", "true");
    adapter::option_set("ResignScore", "600");
    adapter::option_set("ResignMoves", "3");
    xb("new");
    struct Step {
        const char* user;
        const char* reply;
        int score;
    };
    const Step steps[] = {{"e2e4", "e7e5", -700},
                          {"g1f3", "b8c6", -500},
                          {"f1b5", "a7a6", -650},
                          {"b5a4", "g8f6", -900},
                          {"e1g1", "f8e7", -601}};
    int resigns = 0;
    for (const Step& s : steps) {
        xb(s.user);
        eng(std::string("info depth 3 score cp ") + std::to_string(s.score) + " pv " + s.reply);
        eng(std::string("bestmove ") + s.reply);
        Lines lines = xboard_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], std::string("move ") + s.reply);
        resigns += count_of(lines, "resign");
        // The score singles out the last step. The resignation comes after the move, which is
        // still played.
        if (s.score == -601) {
            EXPECT_EQ(lines.back(), "resign") << "third bad move in a row";
        }
    }
    EXPECT_EQ(resigns, 1) << "-500 reset the count after the first bad move";
    Lines log = log_lines();
    EXPECT_TRUE(contains(log, "KORBIDEX resign reset (State->resign_nb=1)"));
    EXPECT_TRUE(contains(log, "KORBIDEX 2 moves with resign score"));
    EXPECT_TRUE(contains(log, "KORBIDEX *** RESIGN ***"));
}

// In analysis a move never waits for an answer: the running search is stopped and an infinite one
// starts on the new position.
TEST_F(AdapterXboard, AnalysisRestartsOnEveryMoveAndReportsStatus) {
    xb("analyze");
    expect_search("position startpos", "go infinite");
    EXPECT_EQ(State.mode, adapter::ANALYSE);
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX ANALYSE"));
    xb(".");
    // Before the first report from the engine the status consists of zeros and has no move at its
    // end.
    EXPECT_EQ(xboard_lines(), Lines{"stat01: 0 0 0 0 0"});
    eng("info depth 3 currmove g1f3 currmovenumber 4 nodes 1000 time 500");
    xb(".");
    // The fields are time (500 ms as 50), nodes, depth, moves left, legal moves and current move.
    // The initial position has 20 moves and the fourth is being searched, so 20 - 4 = 16 remain.
    EXPECT_EQ(xboard_lines(), Lines{"stat01: 50 1000 3 16 20 Nf3"});
    xb("e2e4");
    Lines lines = engine_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "stop");
    EXPECT_TRUE(contains(lines, "position startpos moves e2e4"));
    EXPECT_EQ(lines.back(), "go infinite");
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX ANALYSE -> ANALYSE"));
    xb("exit");
    EXPECT_EQ(engine_lines(), Lines{"stop"});
    xb(".");
    EXPECT_TRUE(xboard_lines().empty()) << "status only while analysing";
}

// After "force" the engine plays neither colour, so a result cannot be a win or a loss for it.
// Learning has to give up quietly, and the ping shows that the adapter carries on.
TEST_F(AdapterXboard, LearningAfterForceLearnsNothingAndGoesOn) {
    adapter::option_set("Book", "true");
    adapter::option_set("BookLearn", "true");
    xb("force");
    xb("e2e4");
    xb("result 1-0 {White wins}");
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX learn(): unknown side, nothing learnt"));
    xb("ping 2");
    EXPECT_EQ(xboard_lines(), Lines{"pong 2"});
}

// Pondering searches the position after the expected reply. If that reply is played, "ponderhit"
// turns the running search into a normal one, and the work done so far is kept.
TEST_F(AdapterPlay, PonderHitGoesOnWithTheSameSearch) {
    xb("new");
    xb("e2e4");
    Lines lines = engine_lines();
    const Lines first = {"ucinewgame", "setoption name Ponder value true",
                         "position startpos moves e2e4", "go wtime 300000 btime 300000"};
    EXPECT_EQ(lines, first);
    eng("bestmove e7e5 ponder g1f3");
    EXPECT_EQ(xboard_lines(), Lines{"move e7e5"});
    EXPECT_EQ(State.mode, adapter::PONDER);
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX THINK -> PONDER"));
    lines = engine_lines();
    EXPECT_TRUE(contains(lines, "position startpos moves e2e4 e7e5 g1f3"));
    // Only the beginning and the end of the line are compared: btime lies between them and depends
    // on how long the engine has just thought.
    EXPECT_EQ(lines.back().rfind("go wtime 300000 btime ", 0), 0u) << lines.back();
    EXPECT_EQ(lines.back().substr(lines.back().size() - 7), " ponder") << lines.back();
    xb("post");
    eng("info depth 4 score cp 30 time 200 nodes 900 pv b8c6 f1b5");
    // While pondering, the expected move stands in brackets before the variation, because the
    // engine's own line starts one move later than the board xboard shows.
    EXPECT_EQ(xboard_lines(), Lines{"4 30 20 900 (Nf3) Nc6 Bb5"});

    xb("g1f3");
    EXPECT_EQ(engine_lines(), Lines{"ponderhit"}) << "no new position after a hit";
    EXPECT_EQ(State.mode, adapter::THINK);
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX PONDER -> THINK (*** HIT ***)"));
    // On the hit the latest thinking line is sent again without the bracketed move, which has now
    // been played.
    EXPECT_EQ(xboard_lines(), Lines{"4 30 20 900 Nc6 Bb5"});
    eng("bestmove b8c6 ponder f1b5");
    EXPECT_EQ(xboard_lines(), (Lines{"4 30 20 900 Nc6 Bb5", "move b8c6"}));
    // Black's clock has been charged for the thinking time, so only its shape is fixed.
    const std::string go = engine_lines().back();
    EXPECT_EQ(go.rfind("go wtime 300000 btime ", 0), 0u) << go;
    EXPECT_EQ(go.substr(go.size() - 7), " ponder") << go;
}

// On a miss the ponder search is stopped and a normal search follows at once, so for a while two
// answers are outstanding. They arrive in the order of the go commands, and the first one has to
// be discarded.
TEST_F(AdapterPlay, PonderMissStartsANewSearch) {
    xb("new");
    xb("e2e4");
    eng("bestmove e7e5 ponder g1f3");
    EXPECT_EQ(xboard_lines(), Lines{"move e7e5"});
    engine_lines();
    xb("d2d4");
    Lines lines = engine_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "stop");
    EXPECT_EQ(lines[1], "position startpos moves e2e4 e7e5 d2d4");
    EXPECT_EQ(lines[2].rfind("go wtime 300000 btime ", 0), 0u) << "a search without ponder";
    EXPECT_EQ(lines[2].find("ponder"), std::string::npos);
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX PONDER -> THINK (miss)"));
    // The stopped ponder search's answer is stale and not played.
    eng("bestmove g1f3");
    EXPECT_TRUE(xboard_lines().empty());
    EXPECT_EQ(adapter::game_pos(&Game), 3);
    eng("bestmove b8c6");
    EXPECT_EQ(xboard_lines(), Lines{"move b8c6"});
    EXPECT_EQ(adapter::game_pos(&Game), 4);
}

// "easy" keeps Ponder from being switched on, and the move the engine suggests for pondering is
// ignored.
TEST_F(AdapterPlay, EasyTurnsPonderingOff) {
    xb("easy");
    xb("new");
    xb("e2e4");
    Lines lines = engine_lines();
    EXPECT_FALSE(contains(lines, "setoption name Ponder value true"));
    eng("bestmove e7e5 ponder g1f3");
    EXPECT_EQ(State.mode, adapter::WAIT);
    EXPECT_TRUE(engine_lines().empty());
}

} // namespace

namespace {

using book_test::book_bytes;
using book_test::book_entries;
using book_test::book_move_code;
using book_test::Entry;
using book_test::ScratchDir;

// Builds a board from a FEN, for tests that need the key of a position other than the initial one.
adapter::board_t board_of(const char* fen) {
    adapter::board_t board;
    adapter::board_from_fen(&board, fen);
    return board;
}

// Books written by hand next to the test, opened as the adapter's book.
class AdapterPlayBook : public protocol_test::ProtocolTest {
  protected:
    void SetUp() override { open(protocol_test::PonderEngine); }
    // The book is closed before the base class shuts down, and before the scratch directory goes,
    // since members are destroyed after TearDown has run.
    void TearDown() override {
        adapter::book_close();
        ProtocolTest::TearDown();
    }
    // Writes the entries to a book file and opens it, returning the path so that a test can read
    // back what was learnt. Tests may list entries in playing order, as they are sorted by key
    // here. With BookRandom off the choice among several moves is predictable.
    std::string use_book(std::vector<Entry> entries) {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
        std::string path = dir_.write("book.bin", book_bytes(entries));
        adapter::option_set("Book", "true");
        adapter::option_set("BookFile", path.c_str());
        adapter::option_set("BookRandom", "false");
        adapter::book_open(path.c_str());
        return path;
    }
    ScratchDir dir_;
};

// A book move is played without a search. Of the two moves for the initial position e2e4 has the
// greater weight, 10 against 5, and the book's answer to it, e7e5, serves as the move to ponder
// on.
TEST_F(AdapterPlayBook, BookMoveWithoutThinkingThenPonderOnTheBooksReply) {
    ASSERT_TRUE(dir_.ok());
    use_book({{book_test::key_after(""), book_move_code("e2e4"), 10},
              {book_test::key_after(""), book_move_code("d2d4"), 5},
              {book_test::key_after("e2e4"), book_move_code("e7e5"), 5}});
    xb("new");
    xb("post");
    xb("go");
    EXPECT_EQ(xboard_lines(), Lines{"move e2e4"}) << "a book move comes without thinking output";
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX *BOOK MOVE*"));
    EXPECT_EQ(State.mode, adapter::PONDER);
    Lines lines = engine_lines();
    EXPECT_TRUE(contains(lines, "position startpos moves e2e4 e7e5"));
    EXPECT_EQ(lines.back().substr(lines.back().size() - 7), " ponder");
    xb("hint");
    EXPECT_EQ(xboard_lines(), Lines{"Hint: e5"});
}

// One more entry than in the test before, for the position after e7e5. Pondering there would be
// wasted, since the adapter could answer from the book anyway.
TEST_F(AdapterPlayBook, NoPonderingIntoTheBook) {
    ASSERT_TRUE(dir_.ok());
    use_book({{book_test::key_after(""), book_move_code("e2e4"), 10},
              {book_test::key_after("e2e4"), book_move_code("e7e5"), 5},
              {book_test::key_after("e2e4 e7e5"), book_move_code("g1f3"), 5}});
    xb("new");
    xb("go");
    EXPECT_EQ(xboard_lines(), Lines{"move e2e4"});
    EXPECT_EQ(State.mode, adapter::WAIT) << "the reply's position is in the book itself";
    Lines lines = engine_lines();
    EXPECT_FALSE(contains(lines, "go wtime 300000 btime 300000 ponder"));
    // The user's reply from the book: the engine answers from the book again.
    xb("e7e5");
    EXPECT_EQ(xboard_lines(), Lines{"move g1f3"});
}

// Learning must credit the moves the engine itself made and that still stand when the result
// arrives. The book has one entry that qualifies, one of the other side's and one that was taken
// back.
TEST_F(AdapterPlayBook, LearningTakesTheEnginesMovesBySideToMove) {
    ASSERT_TRUE(dir_.ok());
    // The game starts with Black to move, so the engine's (Black's) moves have even indices.
    const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    adapter::board_t start = board_of(fen);
    // Plays the moves from the set position and returns the key of the resulting board, the value
    // under which a book entry is filed.
    auto after = [&](std::initializer_list<const char*> moves) {
        adapter::board_t board = start;
        for (const char* m : moves) adapter::move_do(&board, adapter::move_from_can(m, &board));
        return board.key;
    };
    std::string path =
        use_book({{start.key, book_move_code("e7e5"), 5},
                  {after({"e7e5"}), book_move_code("g1f3"), 5},
                  {after({"e7e5", "g1f3", "b8c6", "b1c3"}), book_move_code("g8f6"), 1}});
    adapter::option_set("BookLearn", "true");
    xb(std::string("setboard ") + fen);
    xb("go");
    EXPECT_EQ(xboard_lines(), Lines{"move e7e5"});
    xb("g1f3");
    engine_lines();
    // The position after e7e5 and g1f3 is not in the book, so this move comes from the engine.
    eng("bestmove b8c6");
    xb("b1c3");
    EXPECT_EQ(xboard_lines(), (Lines{"move b8c6", "move g8f6"})) << "g8f6 from the book";
    xb("remove"); // the taken-back moves are not learnt
    // Five half-moves were made and "remove" took back b1c3 and g8f6, leaving three.
    EXPECT_EQ(adapter::game_pos(&Game), 3);
    xb("result 0-1 {Black wins}");
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX *LEARN WIN*"));
    // Read from the file, not from memory, as what is learnt has to reach the disk. The win gives
    // e7e5 one game and two points.
    std::vector<Entry> entries = book_entries(book_test::read_file(path));
    ASSERT_EQ(entries.size(), 3u);
    for (const Entry& e : entries) {
        if (e.move == book_move_code("e7e5")) {
            EXPECT_EQ(e.learn_games, 1);
            EXPECT_EQ(e.learn_points, 2);
        } else {
            // g1f3 is White's move; g8f6 was taken back.
            EXPECT_EQ(e.learn_games, 0) << e;
            EXPECT_EQ(e.learn_points, 0) << e;
        }
    }
}

// Walks through the book commands with missing files and missing arguments. Such commands may
// leave the book off or do nothing, but they send no text to xboard and the program keeps running.
TEST_F(AdapterPlayBook, BookCommandsNeverEndTheProgram) {
    ASSERT_TRUE(dir_.ok());
    adapter::option_set("BookFile", dir_.file("none.bin").c_str());
    xb("book on");
    EXPECT_FALSE(adapter::option_get_bool("Book"));
    xb("bk");
    xb("hint");
    EXPECT_TRUE(xboard_lines().empty());
    use_book({{book_test::key_after(""), book_move_code("e2e4"), 10}});
    xb("book off");
    EXPECT_FALSE(adapter::option_get_bool("Book"));
    xb("book on");
    EXPECT_TRUE(adapter::option_get_bool("Book"));
    // The book opened before is still a valid one when the new name fails. "book on" must not fall
    // back to it, or a move would be played from a file that is no longer chosen.
    adapter::option_set("BookFile", dir_.file("gone.bin").c_str());
    xb("book on");
    EXPECT_FALSE(adapter::option_get_bool("Book")) << "a failed open leaves the book off";
    xb("go");
    EXPECT_TRUE(xboard_lines().empty()) << "the old book is not played";
    xb("force");
    // The three choices exclude one another: "best" clears both flags, and "random" clears the one
    // that "worst" has set.
    xb("book worst");
    EXPECT_TRUE(adapter::option_get_bool("BookWorst"));
    xb("book best");
    EXPECT_FALSE(adapter::option_get_bool("BookWorst"));
    EXPECT_FALSE(adapter::option_get_bool("BookRandom"));
    xb("book worst");
    xb("book random");
    EXPECT_FALSE(adapter::option_get_bool("BookWorst"));
    EXPECT_TRUE(adapter::option_get_bool("BookRandom"));
    xb("book add");
    xb("book add " + dir_.file("missing.pgn"));
    xb("book nonsense");
    xb("ping 3");
    // A single line: the commands since "force" have produced no output of their own.
    EXPECT_EQ(xboard_lines(), Lines{"pong 3"});
}

// Kibitzing has two independent switches, one for a line together with the move and one for lines
// during the search. "post" is off, so no thinking output mixes with them.
TEST_F(AdapterXboard, KibitzLinesForTheMoveAndDuringTheSearch) {
    adapter::option_set("KibitzMove", "true");
    xb("new");
    xb("e2e4");
    eng("info depth 2 score cp -15 time 120 nodes 400 nps 3333 pv e7e5 g1f3");
    EXPECT_TRUE(xboard_lines().empty()) << "no kibitz while searching unless KibitzPV";
    eng("bestmove e7e5");
    const Lines expected = {
        "tellall depth=2 time=0.12 node=400 speed=3333 score=-0.15 pv=\"e5 Nf3\"", "move e7e5"};
    // Units differ from a thinking line: seconds and pawns with two decimals, so 120 ms is 0.12
    // and -15 centipawns is -0.15.
    EXPECT_EQ(xboard_lines(), expected);

    adapter::option_set("KibitzMove", "false");
    adapter::option_set("KibitzPV", "true");
    adapter::option_set("KibitzDelay", "1.5");
    adapter::option_set("KibitzCommand", "whisper");
    xb("g1f3");
    eng("info depth 1 score cp 5 time 1000 nodes 10 pv b8c6");
    EXPECT_TRUE(xboard_lines().empty()) << "before the delay";
    // The delay is inclusive: 1500 ms is enough for 1.5 seconds. The engine gave no speed this
    // time, which is shown as 0.
    eng("info depth 2 score cp 7 time 1500 nodes 20 pv b8c6");
    EXPECT_EQ(xboard_lines(),
              Lines{"whisper depth=2 time=1.50 node=20 speed=0 score=+0.07 pv=\"Nc6\""});
}

// For Chess960 the castling rights KQkq are sent as the files of the rooks, HAha, and castling
// arrives as the king taking its own rook, e1h1. "new" returns to normal chess.
TEST_F(AdapterXboard, Chess960CastlingIsAnnouncedInSan) {
    open("option name UCI_Chess960 type check default false\n"
         "uciok\n");
    xb("variant fischerandom");
    xb("setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    xb("go");
    expect_search("position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1",
                  "go wtime 300000 btime 300000");
    eng("bestmove e1h1");
    EXPECT_EQ(xboard_lines(), Lines{"move O-O"});
    xb("new");
    EXPECT_FALSE(adapter::option_get_bool("Chess960"));
}

// An engine that cannot read Chess960 positions (the program's own) would end the
// program on the first one; the variant is then refused and play stays normal.
TEST_F(AdapterXboard, Chess960NeedsAnEngineThatDeclaresIt) {
    const struct {
        const char* setboard; // null: the initial position
        const char* position;
    } cases[] = {
        {nullptr, "position startpos"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
    };
    for (const auto& c : cases) {
        // Opened afresh for each case, so that no position or search of the previous one remains.
        open(protocol_test::PlainEngine);
        xb("variant fischerandom");
        EXPECT_FALSE(adapter::option_get_bool("Chess960"));
        if (c.setboard != nullptr) xb(std::string("setboard ") + c.setboard);
        xb("go");
        expect_search(c.position, "go wtime 300000 btime 300000");
    }
}

// Tablebases: announced and set only for an engine that declares SyzygyPath.
TEST_F(AdapterXboard, EgtpathSetsTheEnginesTablebaseFolders) {
    xb("protover 2");
    EXPECT_FALSE(contains(xboard_lines(), "feature egt=\"syzygy\""));
    xb("egtpath syzygy /tables");
    EXPECT_TRUE(engine_lines().empty()) << "the plain engine has no tables";

    open("option name SyzygyPath type string default <empty>\nuciok\n");
    xb("protover 2");
    EXPECT_TRUE(contains(xboard_lines(), "feature egt=\"syzygy\""));
    const std::string too_long(5000, 'x');
    // The order matters, as every case builds on the path accepted before it. Colons and spaces
    // belong to the path and are passed on as they are.
    const struct {
        std::string command;
        Lines sent;
        Lines answer;
    } cases[] = {
        {"egtpath syzygy /tables/345:/more tables/6",
         {"setoption name SyzygyPath value /tables/345:/more tables/6"},
         {}},
        {"egtpath syzygy /tables/345:/more tables/6", {}, {}}, // unchanged: not sent again
        {"egtpath gaviota /gtb", {}, {}},                      // a kind not announced
        {"egtpath syzygy /" + too_long, {}, {"Error (path too long): egtpath"}},
        {"egtpath syzygy", {}, {"Error (unknown command): egtpath syzygy"}},
    };
    for (const auto& c : cases) {
        // Shortens the label of a failure, as one of the commands is longer than 5000 characters.
        SCOPED_TRACE(c.command.substr(0, 60));
        xb(c.command);
        EXPECT_EQ(engine_lines(), c.sent);
        EXPECT_EQ(xboard_lines(), c.answer);
    }
}

// What xboard says about the opponent, the variant and the mode is collected and passed on as
// options when a search needs it.
TEST_F(AdapterXboard, OpponentAndAnalysisModeReachTheEngine) {
    open("option name UCI_Opponent type string default\n"
         "option name UCI_AnalyseMode type check default false\n"
         "option name UCI_Chess960 type check default false\n"
         "uciok\n");
    xb("name Kasparov");
    xb("computer");
    xb("variant fischerandom");
    xb("go");
    Lines lines = engine_lines();
    EXPECT_TRUE(contains(lines, "setoption name UCI_Chess960 value true"));
    // The UCI value is made up of title, rating, kind of player and name; "none" stands for the
    // two that xboard has not given.
    EXPECT_TRUE(contains(lines, "setoption name UCI_Opponent value none none computer Kasparov"));
    // False is the value the engine declared as its default, so there is nothing to change and
    // nothing is sent.
    EXPECT_FALSE(contains(lines, "setoption name UCI_AnalyseMode value false"));
    xb("analyze");
    lines = engine_lines();
    EXPECT_TRUE(contains(lines, "setoption name UCI_AnalyseMode value true"));
    EXPECT_EQ(lines.back(), "go infinite");
}

TEST_F(AdapterXboard, SyncStopWaitsForTheAnswer) {
    adapter::option_set("SyncStop", "true");
    xb("go");
    engine_lines();
    // The answer is put into the engine's channel before "force", because with SyncStop that
    // command reads until the bestmove has come and this thread could not supply it meanwhile.
    engine_says("info depth 5 score cp 1 pv e2e4\nbestmove e2e4\n");
    xb("force");
    EXPECT_EQ(engine_lines(), Lines{"stop"});
    EXPECT_EQ(Uci.go_pending, 0) << "the answer has been read";
    EXPECT_EQ(adapter::game_pos(&Game), 0);
}

// The user plays the engine's side while it thinks: that search must end, or the
// engine (still searching) would ignore the next position and go and never answer.
TEST_F(AdapterXboard, MoveWhileTheEngineThinksStopsThatSearch) {
    // The adapter drops the search from its state at once, while the answer is still on its way.
    // Otherwise d7d5 would be taken as the reply to the user's next move.
    xb("new");
    xb("e2e4");
    engine_lines();
    ASSERT_TRUE(Uci.search_live);
    xb("e7e5");
    EXPECT_EQ(engine_lines(), Lines{"stop"});
    EXPECT_EQ(State.mode, adapter::WAIT);
    EXPECT_FALSE(Uci.search_live);
    eng("bestmove d7d5"); // the stopped search's answer
    EXPECT_TRUE(xboard_lines().empty());
    EXPECT_EQ(adapter::game_pos(&Game), 2);
    xb("g1f3");
    expect_search("position startpos moves e2e4 e7e5 g1f3", "go wtime 300000 btime 300000");
    eng("bestmove b8c6");
    EXPECT_EQ(xboard_lines(), Lines{"move b8c6"});
}

// Analysis halts at a drawn position (a repetition nobody claimed, in a game being
// stepped through); the next move must bring analysis back, not a search of the
// engine's own whose answer would go to xboard as a move.
TEST_F(AdapterXboard, AnalysisGoesOnAfterADrawnPosition) {
    // The eight half-moves move the knights out and back twice, so the initial position occurs for
    // the third time.
    xb("new");
    xb("analyze");
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}) {
        xb(move);
    }
    EXPECT_EQ(xboard_lines(), Lines{"1/2-1/2 {Draw by repetition}"});
    EXPECT_EQ(State.mode, adapter::WAIT);
    engine_lines();
    xb("e2e4");
    EXPECT_EQ(State.mode, adapter::ANALYSE);
    Lines lines = engine_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "go infinite");
    eng("bestmove e7e5");
    EXPECT_TRUE(xboard_lines().empty()) << "no move is played in analysis";
    // Eight knight moves and e2e4 make nine; the engine's e7e5 has not been added.
    EXPECT_EQ(adapter::game_pos(&Game), 9);
}

// After a result the user goes on with a move of the engine's side: the engine still
// plays its own colour only, and thinks again once that colour is to move.
TEST_F(AdapterXboard, MoveOfTheEnginesSideAfterAResultStartsNoSearch) {
    // The engine keeps Black after the result. The game then goes on from the board as it stands,
    // first with a move that leaves White to play and then with one that makes it Black's turn.
    xb("new");
    xb("e2e4");
    eng("bestmove e7e5");
    EXPECT_EQ(xboard_lines(), Lines{"move e7e5"});
    xb("g1f3");
    xb("result 1-0 {White wins}");
    eng("bestmove d7d6"); // the stopped search's answer
    engine_lines();
    xb("b8c6"); // Black is the engine's side
    EXPECT_EQ(State.mode, adapter::WAIT);
    EXPECT_TRUE(engine_lines().empty()) << "White is the user's";
    xb("f1b5");
    // The stopped search ran on Black's clock for however long it took.
    const auto lines = engine_lines();
    EXPECT_TRUE(contains(lines, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5"))
        << joined(lines);
    // Stays at -1 if no go line matches, so a missing search fails the lower bound as well. That
    // bound allows the stopped search ten seconds.
    int btime = -1;
    for (const auto& l : lines) std::sscanf(l.c_str(), "go wtime 300000 btime %d", &btime);
    EXPECT_GT(btime, 290000) << joined(lines);
    EXPECT_LE(btime, 300000) << joined(lines);
    eng("bestmove a7a6");
    EXPECT_EQ(xboard_lines(), Lines{"move a7a6"});
}

// With SyncStop the stop waits for the answer, reading every engine line on the way;
// the start-up "readyok" among them still releases "feature done=1".
TEST_F(AdapterXboard, ReadyOkReadDuringASyncStopStillEndsTheFeatures) {
    adapter::option_set("SyncStop", "true");
    adapter::uci_send_isready(&Uci);
    xb("protover 2");
    EXPECT_EQ(count_of(xboard_lines(), "feature done=1"), 0);
    xb("go");
    engine_lines();
    engine_says("readyok\nbestmove e2e4\n");
    xb("force");
    EXPECT_TRUE(Uci.first_ready_seen);
    EXPECT_EQ(xboard_lines(), Lines{"feature done=1"});
}

} // namespace

namespace {

using protocol_test::contains;

// Tests here drive the adapter's main step or end the process, which the other groups leave aside.
class AdapterLoop : public protocol_test::ProtocolTest {};

TEST_F(AdapterLoop, EndOfTheXboardInputEndsTheProgram) {
    // Closed before the child is made, so that no copy of the write end stays open.
    close(pipefd_f2a[1]);
    // The number may be reused by another file, so it must not be kept and closed a second time.
    pipefd_f2a[1] = -1;
    // The body runs in a child process, where reading the closed pipe reports the end of input.
    // The log entries checked below were written by that child, so the log has to outlive it.
    EXPECT_EXIT(
        {
            for (;;) adapter::adapter_step();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX *** EOF from XBoard ***"));
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX *** QUIT ***"));
}

// "quit" ends the process inside the command's handling with status 0, so it needs a child process
// too.
TEST_F(AdapterLoop, QuitCommandEndsTheProgram) {
    EXPECT_EXIT(xb("quit"), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX *** \"quit\" from XBoard ***"));
}

TEST_F(AdapterLoop, XboardLinesComeBeforeEngineLines) {
    xb("go");
    engine_lines();
    engine_says("bestmove e2e4\n");
    const std::string commands = "post\nping 5\n";
    ASSERT_EQ(write(pipefd_f2a[1], commands.data(), commands.size()),
              static_cast<ssize_t>(commands.size()));
    // Both channels have input now; one pass reads, the next handles the xboard
    // lines, and only the pass after that the engine's answer.
    Lines seen;
    // The limit keeps a lost answer from hanging the test: after six passes the comparison fails
    // instead. "post" gives no output, so two lines are expected.
    for (int pass = 0; pass < 6 && seen.size() < 2; ++pass) {
        adapter::adapter_step();
        for (const auto& line : xboard_lines()) seen.push_back(line);
    }
    EXPECT_EQ(seen, (Lines{"pong 5", "move e2e4"}));
}

} // namespace
