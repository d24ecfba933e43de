// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a whole: command line, version and usage, and the UCI mode
// through the real binary and its standard streams.
#include "support/process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using zz_test::Process;

namespace {

const std::string Version = "VESK Chess 6.0.1";

// Option lines of a fresh engine, in table order.
const std::vector<std::string> DefaultOptions = {
    "option name Hash type spin default 16 min 4 max 65536",
    "option name Ponder type check default false",
    "option name OwnBook type check default true",
    "option name BookFile type string default book_small.bin",
    "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never",
    "option name NullMove Reduction type spin default 3 min 1 max 3",
    "option name Verification Search type combo default Endgame var Always var Endgame var Never",
    "option name Verification Reduction type spin default 5 min 1 max 6",
    "option name History Pruning type check default true",
    "option name History Threshold type spin default 60 min 0 max 100",
    "option name Futility Pruning type check default false",
    "option name Futility Margin type spin default 100 min 0 max 500",
    "option name Delta Pruning type check default false",
    "option name Delta Margin type spin default 50 min 0 max 500",
    "option name Quiescence Check Plies type spin default 1 min 0 max 2",
    "option name Material type spin default 100 min 0 max 400",
    "option name Piece Activity type spin default 100 min 0 max 400",
    "option name King Safety type spin default 100 min 0 max 400",
    "option name Pawn Structure type spin default 100 min 0 max 400",
    "option name Passed Pawns type spin default 100 min 0 max 400",
    "option name Threads type spin default 1 min 1 max 256",
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1500 min 800 max 2400",
#ifdef ZZ_SYZYGY
    // Built with libfathom: the tablebase options.
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name Syzygy50MoveRule type check default true",
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
#endif
};

// Starts the program in UCI mode and checks the version line comes first.
struct UciSession {
    Process p{{"--uci"}};
    UciSession() {
        auto first = p.read_line();
        EXPECT_EQ(first.value_or("<none>"), Version);
    }
    // The answer to "uci": everything up to "uciok".
    std::vector<std::string> handshake() {
        EXPECT_TRUE(p.write_line("uci"));
        auto lines = p.read_until("uciok");
        EXPECT_TRUE(lines.has_value()) << "no uciok";
        return lines.value_or(std::vector<std::string>{});
    }
};

std::vector<std::string> expected_handshake(const std::vector<std::string>& options) {
    std::vector<std::string> lines = {"id name VESK Chess 6.0.1", "id author VESK Chess team"};
    lines.insert(lines.end(), options.begin(), options.end());
    lines.push_back("uciok");
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------
// Command line

struct CommandLineCase {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> first_lines; // exact head of standard output
    bool usage;                           // the usage text follows
};

TEST(ProgramCommandLine, VersionHelpAndMemory) {
    const std::vector<CommandLineCase> cases = {
        {{"--version"}, 0, {Version}, false},
        {{"-v"}, 0, {Version}, false},
        {{"--help", "--version"}, 0, {Version}, false},
        {{"--version", "xboard"}, 0, {"Chess"}, false},
        {{"--xboard", "-v"}, 0, {"Chess"}, false},
        {{"-v", "post"}, 0, {Version}, false},
        {{"--memory=12x"}, 1, {"Memory out of Range or Invalid"}, false},
        {{"-M", "abc", "--version"}, 1, {"Memory out of Range or Invalid"}, false},
        {{"-M", ""}, 1, {"Memory out of Range or Invalid"}, false},
        // Fits a long but not the int it is used as.
        {{"--memory", "4294967312"}, 1, {"Memory out of Range or Invalid"}, false},
        {{"--memory", "99999999999999999999999"}, 1, {"Memory out of Range or Invalid"}, false},
        {{"--memory", "0", "-v"}, 0, {Version}, false},
        {{"--memory=-5", "-v"}, 0, {Version}, false},
        {{"--help"}, 1, {Version}, true},
        {{"-q", "-h"}, 1, {Version, ""}, true},
        {{"xboard", "--help"}, 1, {"Chess", ""}, true},
        {{"--no-such-option"}, 1, {Version}, true},
        {{"-M"}, 1, {Version}, true},
    };
    for (const CommandLineCase& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += " '" + a + "'";
        SCOPED_TRACE("arguments:" + name);
        Process p(c.args);
        p.close_input();
        std::vector<std::string> out = p.read_all();
        EXPECT_EQ(p.wait(), c.status);
        ASSERT_GE(out.size(), c.first_lines.size());
        for (size_t i = 0; i < c.first_lines.size(); i++) EXPECT_EQ(out[i], c.first_lines[i]);
        bool has_usage = false;
        for (const std::string& line : out)
            if (line.rfind("Usage: ", 0) == 0) has_usage = true;
        EXPECT_EQ(has_usage, c.usage);
        if (!c.usage) {
            EXPECT_EQ(out.size(), c.first_lines.size());
        }
    }
}

TEST(ProgramCommandLine, HelpPrintsBannerThenUsage) {
    Process p({"--help"});
    p.close_input();
    std::vector<std::string> out = p.read_all();
    EXPECT_EQ(p.wait(), 1);
    // Version, four banner lines, then the usage text starting with an empty line.
    ASSERT_EQ(out.size(), 1u + 4u + 35u);
    EXPECT_EQ(out[0], Version);
    for (int i = 1; i <= 4; i++) EXPECT_FALSE(out[i].empty()) << "banner line " << i;
    EXPECT_EQ(out[5], "");
    EXPECT_EQ(out[6], "Usage: " ZZ_BUILD_DIR "/zeruzariz [OPTION]...");
    EXPECT_EQ(out[8], "Play the game of chess");
    EXPECT_EQ(out[11], " -h, --help         display this help and exit");
    EXPECT_EQ(out[21], " -M size, --memory=size   specify memory usage in MB for hashtable");
    EXPECT_EQ(out[23], " --annotate IN.pgn [-o OUT.pgn] [--time SECONDS | --depth N | --nodes N]");
    EXPECT_EQ(out[37], " ZERUZARIZ_PKGDATADIR.");
    EXPECT_EQ(out[38], "");
    EXPECT_EQ(out[39], "");
}

TEST(ProgramCommandLine, QuietAndUciSuppressBanner) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-q", "--help"},
                                               {"--silent", "--help"},
                                               {"--uci", "--help"},
                                               {"--xboard", "--help"}}) {
        SCOPED_TRACE(args[0]);
        Process p(args);
        p.close_input();
        std::vector<std::string> out = p.read_all();
        EXPECT_EQ(p.wait(), 1);
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out[1], "");
        EXPECT_EQ(out[2].rfind("Usage: ", 0), 0u);
    }
}

// ---------------------------------------------------------------------------
// UCI mode

TEST(ProgramUci, HandshakeListsTheOptionsInOrder) {
    UciSession s;
    EXPECT_EQ(s.handshake(), expected_handshake(DefaultOptions));
    ASSERT_TRUE(s.p.write_line("isready"));
    EXPECT_EQ(s.p.read_line().value_or("<none>"), "readyok");
    ASSERT_TRUE(s.p.write_line("quit"));
    EXPECT_EQ(s.p.wait(), 0);
    EXPECT_EQ(s.p.error_output(), "");
}

TEST(ProgramUci, SetOptionShowsAsNewDefault) {
    UciSession s;
    const char* lines[] = {
        "setoption name Hash value 64",
        "setoption name history threshold value 80", // case ignored, blanks in the name
        "setoption name BookFile value my book.bin", // blanks in the value
        "setoption name Ponder value true",
        "setoption name No Such Option value 3",     // ignored
        "setoption value 5 name Material",           // value before name: ignored
        "setoption name Material",                   // no value: ignored
        "setoption name Futility Margin value 9999", // stored as given
    };
    for (const char* line : lines) ASSERT_TRUE(s.p.write_line(line));
    std::vector<std::string> options = DefaultOptions;
    options[0] = "option name Hash type spin default 64 min 4 max 65536";
    options[1] = "option name Ponder type check default true";
    options[3] = "option name BookFile type string default my book.bin";
    options[9] = "option name History Threshold type spin default 80 min 0 max 100";
    options[11] = "option name Futility Margin type spin default 9999 min 0 max 500";
    EXPECT_EQ(s.handshake(), expected_handshake(options));
}

TEST(ProgramUci, QuitAndEndOfInputEndWithStatusZero) {
    {
        UciSession s;
        ASSERT_TRUE(s.p.write_line("isready"));
        ASSERT_TRUE(s.p.write_line("quit"));
        EXPECT_EQ(s.p.read_line().value_or("<none>"), "readyok");
        EXPECT_EQ(s.p.wait(), 0);
    }
    {
        UciSession s;
        s.handshake();
        s.p.close_input();
        EXPECT_EQ(s.p.wait(), 0);
    }
    {
        // Lines sent just before the end of input are still answered.
        UciSession s;
        ASSERT_TRUE(s.p.write("uci\nisready\n"));
        s.p.close_input();
        std::vector<std::string> out = s.p.read_all();
        EXPECT_EQ(s.p.wait(), 0);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "readyok");
        EXPECT_EQ(out.size(), 2u + DefaultOptions.size() + 1u + 1u);
    }
}

// A GUI that ends its lines with CR LF is understood as one that sends LF.
TEST(ProgramUci, CrLfLinesAreCommandsAsUsual) {
    UciSession s;
    ASSERT_TRUE(s.p.write("uci\r\nisready\r\n"));
    auto lines = s.p.read_until("readyok");
    ASSERT_TRUE(lines.has_value()) << "no readyok";
    ASSERT_GE(lines->size(), 2u);
    EXPECT_EQ(lines->front(), "id name VESK Chess 6.0.1");
    EXPECT_EQ((*lines)[lines->size() - 2], "uciok");
    ASSERT_TRUE(
        s.p.write("position startpos moves e2e4 e7e5 d1h5 b8c6 f1c4 g8f6\r\ngo depth 2\r\n"));
    auto answer = s.p.read_until("bestmove");
    ASSERT_TRUE(answer.has_value()) << "no bestmove";
    EXPECT_EQ(answer->back().substr(0, 13), "bestmove h5f7");
}

TEST(ProgramUci, GoKeywordWithoutValueIsFatal) {
    for (const char* line : {"go wtime", "go depth", "go infinite movetime", "go nodes"}) {
        SCOPED_TRACE(line);
        UciSession s;
        ASSERT_TRUE(s.p.write_line(line));
        EXPECT_EQ(s.p.wait(), 1);
        EXPECT_EQ(s.p.error_output(), "parse_go(): missing argument\n");
    }
}

TEST(ProgramUci, PositionAndGoDoNotCrash) {
    UciSession s;
    const char* lines[] = {
        "position startpos moves e2e4 e7e5",
        "position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8q",
        "position moves e2e4",
        "position fen",
        "position startpos moves e2",
        "ucinewgame",
        "hashoff",
        "hashon",
        "debug on",
    };
    for (const char* line : lines) ASSERT_TRUE(s.p.write_line(line));
    ASSERT_TRUE(s.p.write_line("go depth 1"));
    auto out = s.p.read_until("bestmove");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->back().rfind("bestmove ", 0), 0u);
    ASSERT_TRUE(s.p.write_line("isready"));
    EXPECT_EQ(s.p.read_line().value_or("<none>"), "readyok");
    ASSERT_TRUE(s.p.write_line("quit"));
    EXPECT_EQ(s.p.wait(), 0);
}

// A line that reaches the program in pieces must reach the engine as one line.
TEST(ProgramUci, LineWrittenInPiecesStaysOneCommand) {
    UciSession s;
    // Each piece is read on its own before the next is written.
    ASSERT_TRUE(s.p.write("setoption name Ha"));
    ASSERT_TRUE(s.p.wait_input_taken());
    ASSERT_TRUE(s.p.write("sh value 5"));
    ASSERT_TRUE(s.p.wait_input_taken());
    ASSERT_TRUE(s.p.write("12\n"));
    std::vector<std::string> lines = s.handshake();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "option name Hash type spin default 512 min 4 max 65536");
}

// Lines longer than the pass-through's buffer, and option lines longer than
// the engine's output buffer, arrive whole or cut cleanly.
TEST(ProgramUci, LongLinesAreForwardedAndCutCleanly) {
    UciSession s;
    const std::string book(10000, 'b');
    ASSERT_TRUE(s.p.write_line("setoption name BookFile value " + book));
    std::vector<std::string> lines = s.handshake();
    ASSERT_EQ(lines.size(), DefaultOptions.size() + 3u);
    const std::string head = "option name BookFile type string default ";
    const std::string& line = lines[5];
    ASSERT_EQ(line.compare(0, head.size(), head), 0);
    // The engine's lines hold at most 4094 characters before the newline.
    EXPECT_EQ(line.size(), 4094u);
    EXPECT_EQ(line.find_first_not_of('b', head.size()), std::string::npos);
    EXPECT_EQ(lines[6], DefaultOptions[4]);

    // Longer than one read of the pass-through: split, neither half would be
    // a setoption line.
    ASSERT_TRUE(s.p.write_line("setoption " + std::string(9000, ' ') + "name Hash value 64"));
    lines = s.handshake();
    ASSERT_EQ(lines.size(), DefaultOptions.size() + 3u);
    EXPECT_EQ(lines[2], "option name Hash type spin default 64 min 4 max 65536");

    // Beyond the engine's 65535-character line, the rest is dropped rather
    // than read as a command of its own.
    ASSERT_TRUE(s.p.write_line("debug " + std::string(65535 - 6, 'x') + "isready"));
    lines = s.handshake();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "id name VESK Chess 6.0.1");
    ASSERT_TRUE(s.p.write_line("quit"));
    EXPECT_EQ(s.p.wait(), 0);
}

// Input that makes much more output than it takes, sent faster than it is
// answered: the pass-through must keep copying the engine's output while the
// engine's input is full, or the engine and the pass-through wait on each other.
TEST(ProgramUci, HeavyInputBurstIsAnsweredInFull) {
    constexpr int Rounds = 500;
    const std::string filler = "debug " + std::string(400, 'x') + "\n";
    std::string input;
    for (int i = 0; i < Rounds; i++) input += "uci\n" + filler;
    input += "isready\n";
    UciSession s;
    // Written from a second thread, as a GUI would, while this one reads.
    std::thread writer([&] { EXPECT_TRUE(s.p.write(input)); });
    auto answered = s.p.read_until("readyok", zz_test::SearchSeconds);
    // A stuck program is killed, so that the writer is released.
    if (!answered) s.p.wait(0.0);
    writer.join();
    ASSERT_TRUE(answered.has_value()) << s.p.lines_read().size() << " lines before it stuck";
    s.p.close_input();
    EXPECT_EQ(s.p.wait(), 0);
    const std::vector<std::string>& out = *answered;
    const std::vector<std::string> handshake = expected_handshake(DefaultOptions);
    const int size = static_cast<int>(handshake.size());
    ASSERT_EQ(out.size(), static_cast<size_t>(Rounds) * size + 1);
    for (int i = 0; i < Rounds; i++) {
        const std::vector<std::string> got(out.begin() + i * size, out.begin() + (i + 1) * size);
        ASSERT_EQ(got, handshake) << "round " << i;
    }
    EXPECT_EQ(out.back(), "readyok");
}

// Without --uci the console starts: the first prompt, and the end of input
// ends the program as "quit" does.
TEST(ProgramConsole, WithoutUciStartsTheConsole) {
    Process p({"-q"});
    p.close_input();
    std::vector<std::string> out = p.read_all();
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(out, (std::vector<std::string>{Version, "White (1) : "}));
}

// The engine ends the process from its own thread right after its last lines;
// none of them may be lost, whether "quit" or the end of input ends it. Many
// short sessions side by side make a lost line or a hang show up.
TEST(ProgramUci, LastLinesSurviveTheEndOfTheProcess) {
    constexpr int Rounds = 6, Parallel = 8;
    const std::vector<std::string> expected = [] {
        std::vector<std::string> lines = {Version};
        std::vector<std::string> handshake = expected_handshake(DefaultOptions);
        lines.insert(lines.end(), handshake.begin(), handshake.end());
        lines.push_back("readyok");
        return lines;
    }();
    for (int round = 0; round < Rounds; round++) {
        std::vector<std::unique_ptr<Process>> sessions;
        for (int i = 0; i < Parallel; i++) {
            sessions.push_back(std::make_unique<Process>(std::vector<std::string>{"--uci"}));
            Process& p = *sessions.back();
            // Half end with "quit", half with the end of input.
            EXPECT_TRUE(p.write(i % 2 == 0 ? "uci\nisready\nquit\n" : "uci\nisready\n"));
            p.close_input();
        }
        for (int i = 0; i < Parallel; i++) {
            SCOPED_TRACE("round " + std::to_string(round) + " session " + std::to_string(i));
            Process& p = *sessions[static_cast<size_t>(i)];
            EXPECT_EQ(p.read_all(60.0), expected);
            EXPECT_EQ(p.wait(60.0), 0);
            EXPECT_EQ(p.error_output(), "");
        }
    }
    // Input closed before anything was sent.
    Process p({"--uci"});
    p.close_input();
    EXPECT_EQ(p.read_all(), std::vector<std::string>{Version});
    EXPECT_EQ(p.wait(), 0);
}

// "go infinite" and "go ponder" never answer by themselves; meanwhile the
// engine answers "isready" and ignores commands that would change its game.
TEST(ProgramUci, InfiniteAndPonderHoldTheAnswer) {
    auto has_bestmove = [](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            if (line.rfind("bestmove", 0) == 0) return true;
        return false;
    };
    struct Case {
        const char* go;
        const char* release;
    };
    for (const Case& c :
         {Case{"go infinite", "stop"}, Case{"go ponder wtime 1000 btime 1000", "ponderhit"},
          Case{"go ponder", "stop"}}) {
        SCOPED_TRACE(std::string(c.go) + " / " + c.release);
        UciSession s;
        ASSERT_TRUE(s.p.write_line("position startpos"));
        ASSERT_TRUE(s.p.write_line(c.go));
        ASSERT_TRUE(s.p.write_line("setoption name Hash value 32"));
        ASSERT_TRUE(s.p.write_line("go depth 1"));
        ASSERT_TRUE(s.p.write_line("isready"));
        auto before = s.p.read_until("readyok");
        ASSERT_TRUE(before.has_value());
        EXPECT_FALSE(has_bestmove(*before));
        // "uci" is answered during the search too; the search's own "info"
        // lines may come in between.
        std::vector<std::string> answer;
        for (const std::string& line : s.handshake())
            if (line.rfind("info", 0) != 0) answer.push_back(line);
        EXPECT_EQ(answer, expected_handshake(DefaultOptions));
        ASSERT_TRUE(s.p.write_line(c.release));
        auto after = s.p.read_until("bestmove");
        ASSERT_TRUE(after.has_value());
        // Exactly one answer: the ignored "go depth 1" gives none of its own.
        ASSERT_TRUE(s.p.write_line("isready"));
        auto rest = s.p.read_until("readyok");
        ASSERT_TRUE(rest.has_value());
        EXPECT_FALSE(has_bestmove(*rest));
        std::vector<std::string> lines = s.handshake();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], DefaultOptions[0]);
        ASSERT_TRUE(s.p.write_line("quit"));
        EXPECT_EQ(s.p.wait(), 0);
    }
}
