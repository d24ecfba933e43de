// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter and the engine on their own threads, driven through the
// front end's pipes as a GUI would drive them: xboard lines in, replies out,
// and the adapter's log to see what went to the engine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "components.h"
#include "support/process.h"

namespace {

using Lines = std::vector<std::string>;

// One adapter per process (its threads live until the process ends), started
// in a scratch directory with its log on.
class Session {
  public:
    static Session& get() {
        static Session* session = new Session(); // never destroyed: its threads outlive main
        return *session;
    }

    bool ok() const { return ok_; }
    // What the opening "xboard" and "protover 2" brought.
    const Lines& handshake() const { return handshake_; }

    // The adapter or the engine may end the process from their threads; ending
    // in the middle of a test must not look like success.
    static void set_test_running(bool running) { test_running_ = running; }

    void send(const std::string& line) {
        std::string text = line + "\n";
        ASSERT_EQ(write(pipefd_f2a[1], text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }

    // The next reply; nothing after the time-out (short once the test has failed).
    std::optional<std::string> read_line(double timeout_seconds = zz_test::SearchSeconds) {
        if (::testing::Test::HasFailure())
            timeout_seconds = std::min(timeout_seconds, zz_test::AfterFailureSeconds);
        for (;;) {
            size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd p = {pipefd_a2f[0], POLLIN, 0};
            int ready = poll(&p, 1, static_cast<int>(timeout_seconds * 1000));
            if (ready <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = read(pipefd_a2f[0], chunk, sizeof(chunk));
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Replies up to (not including) the pong of a fresh ping: everything the
    // commands sent before it have produced. The pong comes at once.
    Lines sync() {
        const std::string pong = "pong " + std::to_string(++ping_);
        send("ping " + std::to_string(ping_));
        Lines lines;
        for (;;) {
            auto line = read_line(zz_test::AnswerSeconds);
            if (!line) {
                ADD_FAILURE() << "no " << pong << " after " << zz_test::AnswerSeconds
                              << " s; the adapter wrote:\n"
                              << last_lines(lines);
                return lines;
            }
            if (*line == pong) return lines;
            lines.push_back(*line);
        }
    }

    // For a failure message: the lines of a reply so far and the end of the log.
    std::string last_lines(const Lines& reply) const {
        std::string text;
        for (const std::string& l : reply) text += "  | " + l + "\n";
        if (reply.empty()) text += "  (nothing)\n";
        const Lines log = all_log_lines();
        text += "and the end of its log:\n";
        for (size_t i = log.size() > 20 ? log.size() - 20 : 0; i < log.size(); ++i)
            text += "  | " + log[i] + "\n";
        return text;
    }

    // The whole log, start-up included.
    Lines all_log_lines() const {
        std::ifstream in(log_path_);
        Lines lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }

    // Log lines written since the last call.
    Lines new_log_lines() {
        std::ifstream in(log_path_);
        in.seekg(log_offset_);
        Lines lines;
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break; // a line still being written
            lines.push_back(line);
            log_offset_ = in.tellg();
        }
        return lines;
    }

  private:
    Session() {
        std::string pattern = testing::TempDir() + "zz_xboard_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        scratch_dir_ = dir_;
        std::atexit(at_exit);
        log_path_ = dir_ + "/adapter.log";
        std::ofstream ini(dir_ + "/zeruzariz.ini");
        ini << "Log = true\nLogFile = " << log_path_ << "\n[engine]\nOwnBook = false\n";
        ini.close();
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)) == nullptr || chdir(dir_.c_str()) != 0) return;
        InitAdapter();
        // The adapter has filled its model's tables; the tests' own board reads them as they are.
        ok_ = chdir(cwd) == 0;
        // The GUI's opening: the features, and "feature done=1" once the engine is ready
        // (its first "isready" sets up its tables, which takes a moment).
        send("xboard");
        send("protover 2");
        for (;;) {
            auto line = read_line(zz_test::SearchSeconds);
            if (!line) {
                ok_ = false;
                break;
            }
            handshake_.push_back(*line);
            if (*line == "feature done=1") break;
        }
    }

    static void at_exit() {
        const std::string command = "rm -rf '" + scratch_dir_ + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot remove %s\n", command.c_str());
        if (test_running_) {
            std::fprintf(stderr, "the process ended during a test\n");
            _exit(3);
        }
    }

    static inline bool test_running_ = false;
    static inline std::string scratch_dir_;
    bool ok_ = false;
    std::string dir_, log_path_;
    std::streamoff log_offset_ = 0;
    std::string buffer_;
    int ping_ = 0;
    Lines handshake_;
};

// All of the text, however many writes it takes.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

#ifdef ZZ_SYZYGY
constexpr bool SyzygyBuilt = true;
#else
constexpr bool SyzygyBuilt = false;
#endif

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

class ProgramXboard : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(session().ok());
        Session::set_test_running(true);
        session().sync();
        session().new_log_lines();
    }
    void TearDown() override { Session::set_test_running(false); }
    static Session& session() { return Session::get(); }
};

TEST_F(ProgramXboard, HandshakeAnnouncesFeaturesAndDoneOnce) {
    const Lines& lines = session().handshake();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "feature done=0");
    EXPECT_TRUE(contains(lines, "feature myname=\"VESK Chess\""));
    EXPECT_TRUE(contains(lines, "feature usermove=1"));
    EXPECT_TRUE(contains(lines, "feature variants=\"normal\""));
    EXPECT_TRUE(contains(lines, "feature smp=1"));
    EXPECT_TRUE(contains(lines, "feature memory=1"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "feature done=1"), 1);
    const auto options = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return starts_with(l, "feature option=\"");
    });
    EXPECT_TRUE(contains(lines, "feature option=\"Hash -spin 16 4 65536\""));
    // Tablebases are announced when the engine has them (a build with libfathom).
    EXPECT_EQ(contains(lines, "feature egt=\"syzygy\""), SyzygyBuilt);
    EXPECT_EQ(lines.size() - options, 21u + (SyzygyBuilt ? 1u : 0u))
        << "twenty features (twenty-one with egt) and done=1, and the options";
    session().send("protover 2");
    Lines again = session().sync();
    EXPECT_EQ(std::count(again.begin(), again.end(), "feature done=1"), 0);
    EXPECT_EQ(again.size() + 1, lines.size());
}

TEST_F(ProgramXboard, ForceModeGameWithUndoAndResult) {
    for (const char* line : {"new", "force", "f2f3", "e5", "usermove g2g4", "usermove d8h4"}) {
        session().send(line);
    }
    EXPECT_EQ(session().sync(), Lines{"0-1 {Black mates}"});
    session().send("undo");
    session().send("Qh4");
    session().send("a3");
    EXPECT_EQ(session().sync(), (Lines{"0-1 {Black mates}", "Illegal move: a3"}));
    session().send("remove");
    session().send("setboard 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1");
    session().send("Qg7");
    session().send("setboard 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
    session().send("Qf7");
    session().send("frobnicate");
    const Lines expected = {"1-0 {White mates}", "1/2-1/2 {Stalemate}",
                            "Error (unknown command): frobnicate"};
    EXPECT_EQ(session().sync(), expected);
    Lines log = session().new_log_lines();
    EXPECT_TRUE(contains(log, "< XBOARD setboard 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1"));
    EXPECT_TRUE(contains(log, "KORBIDEX MOVE Qf7"));
}

TEST_F(ProgramXboard, MemoryAndEngineOptionsReachTheEngine) {
    session().send("memory 64");
    session().send("nulloff");
    session().send("cores 3");
    EXPECT_TRUE(session().sync().empty());
    // Only a positive count of cores is passed on.
    for (const char* bad : {"cores -1", "cores 0", "cores abc", "cores 9999999999"}) {
        session().send(bad);
        EXPECT_EQ(session().sync(), Lines{std::string("Error (bad number of cores): ") + bad});
    }
    session().send("memory");
    EXPECT_EQ(session().sync(), Lines{"Current HashSize is 64 MB"});
    Lines log = session().new_log_lines();
    EXPECT_TRUE(contains(log, "> ENGINE setoption name Hash value 64"));
    EXPECT_TRUE(contains(log, "> ENGINE setoption name NullMove Pruning value Never"));
    EXPECT_TRUE(contains(log, "> ENGINE setoption name Threads value 3"));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.find("setoption name Threads") != std::string::npos;
                            }),
              1);
    EXPECT_TRUE(contains(log, "> ENGINE uci"));
    EXPECT_TRUE(contains(session().all_log_lines(), "> ENGINE setoption name OwnBook value false"))
        << "the engine part of the configuration file";
    session().send("cores 1");
    session().sync();
}

// A position the test follows on its own board, to check the engine's moves
// and the result line.
struct Referee {
    adapter::board_t board;
    std::vector<uint64_t> keys; // every position so far

    Referee() {
        adapter::board_start(&board);
        keys.push_back(board.key);
    }
    // Plays a coordinate move; false if it is not legal.
    bool play(const std::string& text) {
        int move = adapter::move_from_can(text.c_str(), &board);
        if (move == 0 || !adapter::move_is_legal(move, &board)) return false;
        adapter::move_do(&board, move);
        keys.push_back(board.key);
        return true;
    }
    // Any legal move, by an index that varies.
    std::string some_move(unsigned seed) const {
        adapter::list_t list;
        adapter::gen_legal_moves(&list, &board);
        if (list.size == 0) return "";
        char text[8];
        adapter::move_to_can(list.move[seed % list.size], &board, text, sizeof(text));
        return text;
    }
    bool insufficient_material() const {
        int minors = 0;
        std::vector<int> bishop_colours[adapter::ColourNb];
        for (int sq = 0; sq < adapter::SquareNb; ++sq) {
            int piece = board.piece_at[sq];
            if (!adapter::piece_is_ok(piece) || adapter::piece_is_king(piece)) continue;
            if (adapter::piece_is_pawn(piece) || adapter::piece_is_rook(piece) ||
                adapter::piece_is_queen(piece)) {
                return false;
            }
            ++minors;
            if (adapter::piece_is_bishop(piece)) {
                bishop_colours[adapter::piece_colour(piece)].push_back(adapter::square_colour(sq));
            }
        }
        if (minors <= 1) return true;
        return minors == 2 && bishop_colours[adapter::White].size() == 1 &&
               bishop_colours[adapter::Black].size() == 1 &&
               bishop_colours[adapter::White][0] == bishop_colours[adapter::Black][0];
    }
    int repetitions() const {
        return static_cast<int>(
            std::count(keys.end() - std::min<size_t>(keys.size(), board.halfmove_clock + 1),
                       keys.end(), board.key));
    }
    // The result line the game's end calls for, or "" while it goes on.
    std::string expected_result() const {
        if (!adapter::board_can_play(&board)) {
            if (!adapter::board_is_check(&board)) return "1/2-1/2 {Stalemate}";
            return adapter::colour_is_white(board.side_to_move) ? "0-1 {Black mates}"
                                                                : "1-0 {White mates}";
        }
        if (insufficient_material()) return "1/2-1/2 {Draw by insufficient material}";
        if (board.halfmove_clock >= 100) return "1/2-1/2 {Draw by fifty-move rule}";
        if (repetitions() >= 3) return "1/2-1/2 {Draw by repetition}";
        return "";
    }
};

// Waits for the engine's "move"; thinking output may come first. Nothing if
// the engine had no move to give (the adapter logs that) or after the time-out.
std::optional<std::string> engine_move(Session& session, bool* no_move = nullptr) {
    for (int waited = 0; waited < 240; ++waited) {
        auto line = session.read_line(0.5);
        if (!line) {
            if (contains(session.new_log_lines(), "KORBIDEX engine has no move")) {
                if (no_move != nullptr) *no_move = true;
                return std::nullopt;
            }
            continue;
        }
        if (starts_with(*line, "move ")) return line->substr(5);
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>((*line)[0])) != 0)
            << "unexpected line while the engine thinks: " << *line;
    }
    return std::nullopt;
}

TEST_F(ProgramXboard, PingWhileThinkingAndMoveNow) {
    session().send("new");
    session().send("level 0 30 0");
    session().send("time 180000");
    session().send("otim 180000");
    session().send("e2e4");
    session().send("ping 1000");
    // The adapter answers at once; the engine is still thinking on its long clock.
    bool pong = false;
    for (int i = 0; i < 1000 && !pong; ++i) {
        auto line = session().read_line(zz_test::SearchSeconds);
        ASSERT_TRUE(line) << "no pong";
        ASSERT_FALSE(starts_with(*line, "move ")) << "the engine should still be thinking";
        pong = *line == "pong 1000";
    }
    session().send("?");
    bool no_move = false;
    auto move = engine_move(session(), &no_move);
    ASSERT_TRUE(move) << "no move after \"?\"";
    Referee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    EXPECT_TRUE(referee.play(*move)) << *move;
    Lines log = session().new_log_lines();
    EXPECT_TRUE(contains(log, "> ENGINE position startpos moves e2e4"));
    EXPECT_TRUE(contains(log, "> ENGINE go wtime 1800000 btime 1800000"));
    EXPECT_TRUE(contains(log, "> ENGINE stop"));
    session().send("force");
    session().sync();
}

// The move the engine ponders on: the last move of the position line sent just
// before the latest "go ... ponder" in the log lines; "" if it is not pondering.
std::string pondered_move(const Lines& log) {
    std::string position;
    std::string predicted;
    for (const auto& line : log) {
        if (starts_with(line, "> ENGINE position ")) position = line;
        if (starts_with(line, "> ENGINE go ")) {
            bool ponder = line.size() >= 7 && line.compare(line.size() - 7, 7, " ponder") == 0;
            predicted = ponder ? position.substr(position.rfind(' ') + 1) : "";
        }
    }
    return predicted;
}

// The lines the adapter sent the engine, from log lines, without their log prefix.
Lines sent_to_engine(const Lines& log) {
    Lines sent;
    for (const auto& l : log) {
        if (starts_with(l, "> ENGINE ")) sent.push_back(l.substr(9));
    }
    return sent;
}

// Log lines after the first one equal to the given line.
Lines after_line(const Lines& log, const std::string& line) {
    auto at = std::find(log.begin(), log.end(), line);
    return at == log.end() ? Lines{} : Lines(at + 1, log.end());
}

TEST_F(ProgramXboard, PonderHitAndMissAgainstTheEngine) {
    // A depth limit makes the ponder search end before the hit: the engine must
    // then answer the "ponderhit" itself.
    for (const char* line : {"new", "level 0 1 0", "sd 4", "time 6000", "otim 6000"}) {
        session().send(line);
    }
    session().sync();
    session().new_log_lines();
    Referee referee;
    session().send("usermove e2e4");
    ASSERT_TRUE(referee.play("e2e4"));
    auto reply = engine_move(session());
    ASSERT_TRUE(reply) << "no first move";
    ASSERT_TRUE(referee.play(*reply)) << *reply;
    session().sync();
    Lines log = session().new_log_lines();
    std::string predicted = pondered_move(log);
    ASSERT_FALSE(predicted.empty()) << "the engine does not ponder after its first move";
    ASSERT_TRUE(contains(log, "KORBIDEX THINK -> PONDER"));

    // The hit: the pondering search goes on, with no new position for the engine.
    ASSERT_TRUE(referee.play(predicted)) << predicted;
    session().send("time 6000");
    session().send("otim 6000");
    session().send("usermove " + predicted);
    reply = engine_move(session());
    ASSERT_TRUE(reply) << "no move after the ponder hit";
    ASSERT_TRUE(referee.play(*reply)) << *reply;
    session().sync();
    log = session().new_log_lines();
    Lines since = after_line(log, "< XBOARD usermove " + predicted);
    auto first_to_engine = std::find_if(since.begin(), since.end(), [](const std::string& l) {
        return starts_with(l, "> ENGINE ");
    });
    ASSERT_NE(first_to_engine, since.end());
    EXPECT_EQ(*first_to_engine, "> ENGINE ponderhit");
    // Up to the engine's move nothing else went to the engine.
    auto moved = std::find(since.begin(), since.end(), "> XBOARD move " + *reply);
    ASSERT_NE(moved, since.end());
    EXPECT_EQ(std::count_if(since.begin(), moved,
                            [](const std::string& l) { return starts_with(l, "> ENGINE "); }),
              1);
    EXPECT_TRUE(contains(since, "KORBIDEX PONDER -> THINK (*** HIT ***)"));

    // The miss: any other move stops the pondering search and starts a real one.
    predicted = pondered_move(log);
    ASSERT_FALSE(predicted.empty()) << "no pondering after the second move";
    std::string other;
    for (unsigned seed = 0; other.empty() || other == predicted; ++seed) {
        other = referee.some_move(seed);
    }
    ASSERT_TRUE(referee.play(other));
    session().send("usermove " + other);
    reply = engine_move(session());
    ASSERT_TRUE(reply) << "no move after the ponder miss";
    ASSERT_TRUE(referee.play(*reply)) << *reply;
    session().send("force");
    session().sync();
    log = session().new_log_lines();
    since = after_line(log, "< XBOARD usermove " + other);
    const Lines to_engine = sent_to_engine(since);
    ASSERT_GE(to_engine.size(), 3u);
    EXPECT_EQ(to_engine[0], "stop");
    EXPECT_TRUE(starts_with(to_engine[1], "position startpos moves "));
    EXPECT_EQ(to_engine[1].substr(to_engine[1].rfind(' ') + 1), other);
    EXPECT_TRUE(starts_with(to_engine[2], "go wtime ")) << to_engine[2];
    EXPECT_EQ(to_engine[2].find("ponder"), std::string::npos) << to_engine[2];
    EXPECT_TRUE(contains(since, "KORBIDEX PONDER -> THINK (miss)"));
}

TEST_F(ProgramXboard, AnalysisFollowsTheMovesAndReportsStatus) {
    for (const char* line : {"new", "post", "analyze"}) session().send(line);
    // Thinking output arrives while the engine analyses without end.
    int depth = 0;
    for (int i = 0; i < 2000 && depth < 3; ++i) {
        auto line = session().read_line(zz_test::SearchSeconds);
        ASSERT_TRUE(line) << "no thinking output in analysis";
        ASSERT_FALSE(starts_with(*line, "move ")) << "analysis plays no move";
        depth = std::atoi(line->c_str());
    }
    session().send(".");
    // Thinking output may come on either side of the status line.
    Lines status = session().sync();
    auto found = std::find_if(status.begin(), status.end(),
                              [](const std::string& l) { return starts_with(l, "stat01: "); });
    ASSERT_NE(found, status.end());
    const std::string stat = *found;
    std::istringstream fields(stat.substr(8));
    long long time = -1, nodes = -1;
    int stat_depth = -1, left = -1, total = -1;
    fields >> time >> nodes >> stat_depth >> left >> total;
    EXPECT_GT(nodes, 0) << stat;
    EXPECT_GE(stat_depth, 3) << stat;
    EXPECT_TRUE(total == 0 || total == 20) << stat;
    EXPECT_TRUE(left >= 0 && left < 20) << stat;

    session().send("e2e4");
    session().send("nopost");
    session().send("exit");
    Lines replies = session().sync();
    Lines log = session().new_log_lines();
    // Both stopped searches answer; neither answer is played.
    auto answers = [&] {
        Lines analysis = after_line(log, "< XBOARD e2e4");
        return std::count_if(analysis.begin(), analysis.end(), [](const std::string& l) {
            return starts_with(l, "< ENGINE bestmove ");
        });
    };
    for (int i = 0; i < 600 && answers() < 2; ++i) {
        usleep(100000);
        for (const auto& l : session().sync()) replies.push_back(l);
        for (const auto& l : session().new_log_lines()) log.push_back(l);
    }
    EXPECT_GE(answers(), 2);
    for (const auto& l : replies) EXPECT_FALSE(starts_with(l, "move ")) << l;
    Lines since = after_line(log, "< XBOARD e2e4");
    const Lines to_engine = sent_to_engine(since);
    const Lines expected = {"stop", "position startpos moves e2e4", "go infinite", "stop"};
    EXPECT_EQ(to_engine, expected);
    EXPECT_TRUE(contains(since, "KORBIDEX ANALYSE -> ANALYSE"));
    EXPECT_TRUE(contains(since, "KORBIDEX WAIT"));
}

// Moves and take-backs sent in analysis faster than they are handled: each one
// stops the engine and starts it again, so the engine writes while the adapter is
// still writing to it. Neither may wait for the other for ever.
TEST_F(ProgramXboard, AnalysisKeepsUpWithABurstOfMovesAndTakeBacks) {
    session().send("new");
    session().send("force");
    const char* const opening[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4",
                                   "g8f6", "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6"};
    std::string position = "position startpos moves";
    for (const char* move : opening) {
        session().send(move);
        position += std::string(" ") + move;
    }
    session().send("analyze");
    session().sync();
    std::string burst;
    for (int i = 0; i < 600; ++i) burst += "c2c3\nundo\n";
    burst += "c2c3\nping 4242\n";
    ASSERT_TRUE(write_all(pipefd_f2a[1], burst));
    bool pong = false;
    for (;;) {
        auto line = session().read_line(zz_test::SearchSeconds);
        if (!line) break;
        EXPECT_FALSE(starts_with(*line, "move ")) << "analysis plays no move";
        if (*line == "pong 4242") {
            pong = true;
            break;
        }
    }
    ASSERT_TRUE(pong) << "the adapter no longer answers";
    session().send("exit");
    session().sync();
    Lines log = session().new_log_lines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "> ENGINE go infinite"), 1202);
    EXPECT_EQ(std::count(log.begin(), log.end(), "> ENGINE " + position + " c2c3"), 601);
    session().send("force");
    session().sync();
}

// A GUI that writes a long run of commands before it reads any answer: the
// answers fill their pipe long before the commands are all written.
TEST_F(ProgramXboard, CommandsWrittenBeforeAnyAnswerIsRead) {
    constexpr int Count = 30000;
    std::string storm;
    for (int i = 0; i < Count; ++i) storm += "ping " + std::to_string(100000 + i) + "\n";
    auto writer = std::async(std::launch::async, [&] { return write_all(pipefd_f2a[1], storm); });
    bool written = writer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(written) << "the adapter stopped reading while its answers were not read";
    int pongs = 0;
    for (int i = 0; i < Count; ++i) {
        auto line = session().read_line(zz_test::SearchSeconds);
        if (!line) break;
        if (*line == "pong " + std::to_string(100000 + pongs)) ++pongs;
    }
    EXPECT_EQ(pongs, Count);
    EXPECT_TRUE(writer.get());
}

TEST_F(ProgramXboard, WholeGameWithTheEngineOnBothSides) {
    session().send("new");
    session().send("post");
    session().send("level 0 1 0");
    session().send("sd 3");
    session().sync();

    session().send("time 6000");
    session().send("otim 6000");
    session().send("usermove e2e4");
    Referee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    bool no_move = false;
    auto first = engine_move(session(), &no_move);
    ASSERT_FALSE(no_move) << "the engine found no move after 1. e4";
    ASSERT_TRUE(first) << "no move from the engine";
    ASSERT_TRUE(referee.play(*first)) << *first;

    // Then: a few moves of the GUI's own in force mode, the engine taking over
    // the side to move with "go", the other side with "playother", and finally
    // the engine on both sides in turn until the game ends.
    std::string result;
    int ply = 2;
    auto check_end = [&](const Lines& replies) {
        std::string expected = referee.expected_result();
        for (const auto& r : replies) {
            if (starts_with(r, "1-0") || starts_with(r, "0-1") || starts_with(r, "1/2-1/2")) {
                result = r;
            }
        }
        EXPECT_EQ(result, expected) << "after ply " << ply;
        return !expected.empty();
    };

    session().send("force");
    for (int i = 0; i < 4 && referee.expected_result().empty(); ++i, ++ply) {
        std::string move = referee.some_move(7 * i + 3);
        ASSERT_TRUE(referee.play(move));
        session().send(move);
    }
    bool over = check_end(session().sync());
    if (!over) {
        session().send("playother"); // the engine takes the side not to move
        std::string move = referee.some_move(5);
        ASSERT_TRUE(referee.play(move));
        session().send("usermove " + move);
        ++ply;
        auto reply = engine_move(session());
        ASSERT_TRUE(reply);
        ASSERT_TRUE(referee.play(*reply)) << *reply;
        ++ply;
        over = check_end(session().sync());
    }
    while (!over && ply < 1200) {
        session().send("time 6000");
        session().send("otim 6000");
        session().send("go"); // the engine now plays the side to move
        auto move = engine_move(session());
        ASSERT_TRUE(move) << "no move at ply " << ply;
        ASSERT_TRUE(referee.play(*move)) << "illegal move " << *move << " at ply " << ply;
        ++ply;
        over = check_end(session().sync());
    }
    ASSERT_TRUE(over) << "the game did not end within " << ply << " plies";
    std::printf("game over after %d plies: %s\n", ply, result.c_str());
    // The GUI confirms the result, as xboard does.
    session().send("result " + result);
    session().sync();
    EXPECT_TRUE(contains(session().new_log_lines(), "KORBIDEX GAME END"));
}

// The "go" line of the engine's search after a clock set-up and a move, in a new game.
std::string go_line_after(Session& session, const std::vector<std::string>& clock) {
    for (const char* line : {"new", "easy", "sd 2", "time 500", "otim 500"}) session.send(line);
    for (const std::string& line : clock) session.send(line);
    session.sync();
    session.new_log_lines();
    session.send("e2e4");
    auto move = engine_move(session);
    EXPECT_TRUE(move) << "no answer to e2e4";
    std::string go;
    for (const std::string& line : sent_to_engine(session.new_log_lines()))
        if (starts_with(line, "go ")) go = line;
    session.send("force");
    session.sync();
    return go;
}

TEST_F(ProgramXboard, LevelEndsAFixedTimePerMoveAndStAfterItSetsOne) {
    // The settings last from game to game: a GUI that changes the time control between games
    // sends "level" and expects the clocks to count again.
    const struct {
        std::vector<std::string> clock;
        const char* go;
    } steps[] = {
        {{"st 2"}, "go movetime 2000 depth 2"},
        {{}, "go movetime 2000 depth 2"},
        {{"level 40 0:05 0"}, "go wtime 5000 btime 5000 movestogo 40 depth 2"},
        {{"st 3"}, "go movetime 3000 depth 2"},
        // A level without "time" after it starts the clocks at its base time.
        {{"level 0 5 2"}, "go wtime 300000 btime 300000 winc 2000 binc 2000 depth 2"},
        {{"level 0 5 2", "time 500", "otim 700"},
         "go wtime 7000 btime 5000 winc 2000 binc 2000 depth 2"},
        {{"st 1", "level 0 5 0", "st 4"}, "go movetime 4000 depth 2"},
    };
    for (const auto& step : steps) {
        std::string trace;
        for (const std::string& line : step.clock) trace += line + "; ";
        EXPECT_EQ(go_line_after(session(), step.clock), step.go) << trace;
    }
    session().send("level 0 5 0");
    session().sync();
}

TEST_F(ProgramXboard, VariantsTheEngineCannotPlayAreRefused) {
    // The engine declares no "UCI_Chess960": only normal chess can be played.
    const struct {
        const char* variant;
        Lines reply;
    } cases[] = {
        {"fischerandom", {"Error (unsupported variant): variant fischerandom"}},
        {"crazyhouse", {"Error (unsupported variant): variant crazyhouse"}},
        {"normal", {}},
    };
    for (const auto& c : cases) {
        session().send("new");
        session().send(std::string("variant ") + c.variant);
        EXPECT_EQ(session().sync(), c.reply) << c.variant;
    }

    // After a refused variant the game goes on as normal chess: castling reaches the engine
    // as the king's move, and the engine answers with a legal move.
    session().send("new");
    session().send("variant fischerandom");
    session().sync();
    for (const char* line : {"easy", "sd 2", "time 500", "otim 500", "force"}) session().send(line);
    Referee referee;
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1"}) {
        ASSERT_TRUE(referee.play(move)) << move;
        session().send(move);
    }
    session().sync();
    session().new_log_lines();
    session().send("go");
    auto move = engine_move(session());
    ASSERT_TRUE(move) << "no move after the castling";
    EXPECT_TRUE(referee.play(*move)) << *move;
    const Lines sent = sent_to_engine(session().new_log_lines());
    EXPECT_TRUE(contains(sent, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1"))
        << "the castling as the king's move";
    EXPECT_FALSE(contains(sent, "setoption name UCI_Chess960 value true"));
    session().send("force");
    session().sync();
}

} // namespace
