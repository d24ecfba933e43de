// SPDX-License-Identifier: GPL-3.0-or-later
// The program in xboard mode as GUIs drive it, with their exact lines: a variant the engine
// cannot play, time controls changed between games, the engine's options in the GUI's
// settings, the thinking lines, and a whole session's output. The adapter's log shows what
// reached the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::line_matches;
using zz_test::Process;
using zz_test::ProcessOptions;

namespace {

using Lines = std::vector<std::string>;

constexpr double Answer = zz_test::SearchSeconds;

// A scratch folder with a configuration that logs and keeps the engine's book off.
class XboardClient : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "zz_xboard_client_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::ofstream(dir_ + "/zeruzariz.ini")
            << "Log = true\nLogFile = adapter.log\n[engine]\nOwnBook = false\n";
        ProcessOptions options;
        options.cwd = dir_;
        program_ = std::make_unique<Process>(std::vector<std::string>{"--xboard"}, options);
        send("xboard");
        send("protover 2");
        auto lines = program_->read_until("feature done=1", Answer);
        ASSERT_TRUE(lines) << "no handshake";
        handshake_ = *lines;
    }
    void TearDown() override {
        if (program_) {
            send("quit");
            EXPECT_EQ(program_->wait(Answer), 0);
        }
        const std::string command = "rm -rf '" + dir_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    }

    void send(const std::string& line) { ASSERT_TRUE(program_->write_line(line)) << line; }

    // The lines the program wrote before the answer to a fresh ping.
    Lines sync() {
        const std::string pong = "pong " + std::to_string(++ping_);
        send("ping " + std::to_string(ping_));
        auto lines = program_->read_until(pong, zz_test::AnswerSeconds);
        if (!lines) {
            ADD_FAILURE() << "no " << pong << "; the program wrote:\n" << program_->last_output();
            return {};
        }
        Lines replies;
        for (const std::string& line : *lines)
            if (line.rfind("pong ", 0) != 0 && line.rfind("TimeLimit[", 0) != 0)
                replies.push_back(line);
        return replies;
    }

    // The engine's move, "" if none came.
    std::string engine_move() {
        auto lines = program_->read_until("move ", Answer);
        return lines ? lines->back().substr(5) : "";
    }

    // The lines sent to the engine so far, from the log.
    Lines sent_to_engine() const {
        std::ifstream log(dir_ + "/adapter.log");
        Lines sent;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("> ENGINE ", 0) == 0) sent.push_back(line.substr(9));
        return sent;
    }

    std::string last_go() const {
        std::string go;
        for (const std::string& line : sent_to_engine())
            if (line.rfind("go ", 0) == 0) go = line;
        return go;
    }

    std::string dir_;
    std::unique_ptr<Process> program_;
    int ping_ = 0;
    Lines handshake_; // from the start to "feature done=1"
};

// What xboard's "feature option" line for a UCI declaration should say, worked out here from
// the declaration's words ("option name N type T default D min A max B var V ..."); empty for
// one the adapter does not offer.
std::string expected_feature(const std::string& declaration) {
    static const std::vector<std::string> keys = {"name", "type", "default", "min", "max", "var"};
    std::istringstream words(declaration.substr(7));
    std::string key, word, name, type, def, min, max;
    std::vector<std::string> vars;
    std::string* field = nullptr;
    while (words >> word) {
        if (std::find(keys.begin(), keys.end(), word) != keys.end()) {
            key = word;
            if (key == "var") vars.emplace_back();
            field = key == "name"      ? &name
                    : key == "type"    ? &type
                    : key == "default" ? &def
                    : key == "min"     ? &min
                    : key == "max"     ? &max
                                       : &vars.back();
            continue;
        }
        if (field == nullptr) continue;
        if (!field->empty()) *field += " ";
        *field += word;
    }
    if (name == "Ponder" || name.rfind("UCI_Chess960", 0) == 0 || name == "UCI_AnalyseMode" ||
        name == "UCI_Opponent")
        return "";
    if (def == "<empty>") def = "";
    if (type == "spin") return name + " -spin " + def + " " + min + " " + max;
    if (type == "check") return name + " -check " + (def == "true" ? "1" : "0");
    if (type == "string") return name + " -string " + def;
    if (type == "button") return name + " -button";
    if (type == "combo") {
        std::string text = name + " -combo";
        for (size_t i = 0; i < vars.size(); ++i)
            text += (i == 0 ? " " : " /// ") + std::string(vars[i] == def ? "*" : "") + vars[i];
        return text;
    }
    return "?" + declaration;
}

// Every option the engine declares over UCI is offered, in its form, before done=1, and the
// adapter's book after them.
TEST_F(XboardClient, OptionFeaturesFollowTheEnginesDeclarations) {
    Process uci({"--uci"}, ProcessOptions{"", dir_, {}});
    ASSERT_TRUE(uci.write("uci\nquit\n"));
    Lines expected;
    for (const std::string& line : uci.read_all(Answer)) {
        if (line.rfind("option ", 0) != 0) continue;
        const std::string feature = expected_feature(line);
        if (!feature.empty()) expected.push_back("feature option=\"" + feature + "\"");
    }
    ASSERT_GE(expected.size(), 10u);
    // The value offered is the one the engine holds: the configuration file turned its book off.
    auto own_book =
        std::find(expected.begin(), expected.end(), "feature option=\"OwnBook -check 1\"");
    ASSERT_NE(own_book, expected.end());
    *own_book = "feature option=\"OwnBook -check 0\"";
    expected.push_back("feature option=\"Adapter Book -check 0\"");
    expected.push_back("feature option=\"Adapter Book File -string book.bin\"");
    Lines offered;
    for (const std::string& line : handshake_)
        if (line.rfind("feature option=", 0) == 0) offered.push_back(line);
    EXPECT_EQ(offered, expected);
    ASSERT_FALSE(handshake_.empty());
    EXPECT_EQ(handshake_.back(), "feature done=1");
}

TEST_F(XboardClient, OptionValuesReachTheEngineAndBadOnesAreRefused) {
    send("option Hash=64");
    send("option NullMove Pruning=Never");
    send("option Futility Pruning=1");
    EXPECT_EQ(sync(), Lines{});
    send("memory");
    EXPECT_EQ(sync(), Lines{"Current HashSize is 64 MB"});
    const Lines refused = {"option NoSuch=1",
                           "option Hash=abc",
                           "option Hash=100000",
                           "option Ponder=1",
                           "option Futility Pruning=maybe",
                           "option NullMove Pruning=Sometimes"};
    Lines errors;
    for (const std::string& line : refused) {
        send(line);
        errors.push_back("Error (bad option): " + line);
    }
    EXPECT_EQ(sync(), errors);
    Lines options;
    for (const std::string& line : sent_to_engine())
        if (line.rfind("setoption ", 0) == 0) options.push_back(line);
    const Lines expected = {"setoption name OwnBook value false", "setoption name Hash value 64",
                            "setoption name NullMove Pruning value Never",
                            "setoption name Futility Pruning value true"};
    EXPECT_EQ(options, expected);
}

// The thinking lines' score as a plain integer from the engine's side: an extra queen, a
// missing one, and a mate in one.
TEST_F(XboardClient, ThinkingScoresArePlainIntegers) {
    const struct {
        const char* fen;
        const char* sign; // of the last line's score
    } cases[] = {
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "+"},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "-"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "mate"},
    };
    const std::regex thinking("(\\d+) (-?\\d+) (\\d+) (\\d+) (.*)");
    send("post");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        for (const std::string& line :
             Lines{"new", "force", std::string("setboard ") + c.fen, "sd 4", "go"})
            send(line);
        auto lines = program_->read_until("move ", Answer);
        ASSERT_TRUE(lines) << "no move";
        int score = 0, count = 0;
        for (const std::string& line : *lines) {
            if (line.rfind("move ", 0) == 0) continue;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, thinking)) << line;
            score = std::stoi(m[2]);
            ++count;
        }
        ASSERT_GT(count, 0);
        const std::string sign = c.sign;
        if (sign == "+") {
            EXPECT_GT(score, 500);
        } else if (sign == "-") {
            EXPECT_LT(score, -500);
        } else {
            EXPECT_EQ(score, 9999) << "mate in one ply";
        }
        send("force");
        sync();
    }
}

// PyChess stops its analyser with "exit" and then an empty board, and tells its own empty board
// apart from a real error by the position in the refusal; the next analysis, of another
// position, runs as before.
TEST_F(XboardClient, AnalysisStoppedWithAnEmptyBoardAsPyChessDoes) {
    const std::regex thinking("\\d+ -?\\d+ \\d+ \\d+ .*");
    for (const std::string& line :
         Lines{"new", "post", "analyze", "force",
               "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"})
        send(line);
    auto first = program_->read_line(Answer);
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::regex_match(*first, thinking)) << *first;
    send("exit");
    send("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
    Lines replies;
    for (const std::string& line : sync())
        if (!std::regex_match(line, thinking)) replies.push_back(line);
    EXPECT_EQ(replies, Lines{"tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1"});

    for (const std::string& line :
         Lines{"force", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "post", "analyze"})
        send(line);
    const std::regex mate("\\d+ 9999 \\d+ \\d+ Ra8#");
    bool found = false;
    for (int n = 0; n < 100 && !found; ++n) {
        auto line = program_->read_line(Answer);
        ASSERT_TRUE(line) << "no mate found in the new position";
        ASSERT_TRUE(std::regex_match(*line, thinking)) << *line;
        found = std::regex_match(*line, mate);
    }
    EXPECT_TRUE(found);
    send("exit");
}

TEST_F(XboardClient, VariantTheEngineCannotPlayIsRefusedAndPlayStaysNormal) {
    const struct {
        const char* line;
        Lines replies;
    } cases[] = {
        {"variant fischerandom", {"Error (unsupported variant): variant fischerandom"}},
        {"variant crazyhouse", {"Error (unsupported variant): variant crazyhouse"}},
        {"variant normal", {}},
    };
    for (const auto& c : cases) {
        send("new");
        send(c.line);
        EXPECT_EQ(sync(), c.replies) << c.line;
    }

    // The GUI goes on after the refusal; castling reaches the engine as the king's move and
    // the engine answers.
    send("new");
    send("variant fischerandom");
    sync();
    for (const char* line :
         {"easy", "sd 2", "force", "e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "go"}) {
        send(line);
    }
    const std::string move = engine_move();
    EXPECT_TRUE(line_matches(move, "%m")) << move;
    bool castled = false;
    for (const std::string& line : sent_to_engine()) {
        EXPECT_NE(line, "setoption name UCI_Chess960 value true");
        castled = castled || line == "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1";
    }
    EXPECT_TRUE(castled);
}

TEST_F(XboardClient, LevelBetweenGamesEndsTheFixedTimePerMove) {
    const struct {
        Lines clock; // what the GUI sends for the game's time control
        const char* go;
    } games[] = {
        {{"st 2"}, "go movetime 2000 depth 2"},
        {{"level 40 0:05 0"}, "go wtime 5000 btime 5000 movestogo 40 depth 2"},
        {{"st 3"}, "go movetime 3000 depth 2"},
        {{"level 0 5 2"}, "go wtime 5000 btime 5000 winc 2000 binc 2000 depth 2"},
    };
    for (const auto& game : games) {
        send("new");
        send("easy");
        for (const std::string& line : game.clock) send(line);
        for (const char* line : {"sd 2", "time 500", "otim 500", "usermove e2e4"}) send(line);
        const std::string move = engine_move();
        EXPECT_TRUE(line_matches(move, "%m")) << game.go << ": " << move;
        EXPECT_EQ(last_go(), game.go);
        send("force");
        sync();
    }
}

} // namespace

namespace {

// The forms of the lines a program may write to an xboard GUI once "protover 2" is said.
bool is_protocol_line(const std::string& line) {
    static const std::regex forms[] = {
        std::regex("feature .+"),
        std::regex("move \\S+"),
        std::regex("\\d+ -?\\d+ \\d+ \\d+( .*)?"), // thinking: depth score time nodes PV
        std::regex("pong \\S+"),
        std::regex("(1-0|0-1|1/2-1/2|\\*) \\{[^}]*\\}"),
        std::regex("Error \\([^)]+\\): .+"),
        std::regex("Illegal move( \\([^)]+\\))?: .+"),
        std::regex("tellusererror .+"),
        std::regex("stat01: \\d+ \\d+ \\d+ \\d+ \\d+( \\S+)?"),
        std::regex("Hint: \\S+"),
        std::regex("resign"),
        std::regex("offer draw"),
        std::regex("(tellall|kibitz|whisper|tellothers) .+"),
        std::regex("#.*"), // debug lines, which GUIs skip
    };
    for (const std::regex& form : forms)
        if (std::regex_match(line, form)) return true;
    return false;
}

// A whole GUI session through the program: a game with take-backs, "?", analysis with ".",
// set-up positions, refused moves and options, and the commands xboard sends around a game.
// After "protover 2" every line written is one of the protocol's.
TEST(XboardStream, EveryLineAfterProtover2IsAProtocolLine) {
    std::string dir = testing::TempDir() + "zz_xboard_stream_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::ofstream(dir + "/zeruzariz.ini") << "[engine]\nOwnBook = false\n";
    Process program({"--xboard"}, ProcessOptions{"", dir, {}});
    Lines all;
    int ping = 0;
    // Sends the lines and keeps everything written up to the answer to a ping after them.
    auto stage = [&](const Lines& lines, const std::string& until = "") {
        for (const std::string& line : lines) ASSERT_TRUE(program.write_line(line)) << line;
        if (!until.empty()) {
            auto got = program.read_until(until, Answer);
            ASSERT_TRUE(got) << "no " << until << " after " << lines.back();
            all.insert(all.end(), got->begin(), got->end());
        }
        const std::string pong = "pong " + std::to_string(++ping);
        ASSERT_TRUE(program.write_line("ping " + std::to_string(ping)));
        auto got = program.read_until(pong, Answer);
        ASSERT_TRUE(got) << "no " << pong << " after " << lines.back();
        all.insert(all.end(), got->begin(), got->end());
    };
    ASSERT_TRUE(program.write_line("xboard"));
    auto start = program.read_line(Answer);
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, "Chess");
    // Before any protover the console's clock lines stay.
    ASSERT_TRUE(program.read_until("TimeLimit[1] = ", Answer));
    stage({"protover 2", "accepted done", "accepted myname", "rejected sigint"}, "feature done=1");
    stage({"new", "random", "computer", "name Tester", "rating 2100 1900", "level 0 1 0", "post",
           "hard", "easy", "sd 3", "time 6000", "otim 6000", "usermove e2e4"},
          "move ");
    // Take-backs in force mode, one more than there are moves.
    stage({"force", "undo", "undo", "undo", "remove", "usermove d2d4", "usermove d7d5", "go"},
          "move ");
    stage({"force", "remove", "remove"});
    // "?" during a long search.
    stage({"new", "level 0 60 0", "time 360000", "otim 360000", "post", "usermove c2c4"});
    stage({"?"}, "move ");
    // Analysis, its status line, a move and a take-back in it, then out.
    stage({"force", "post", "analyze"});
    auto thinking = program.read_line(Answer); // the first thinking line
    ASSERT_TRUE(thinking);
    all.push_back(*thinking);
    stage({".", "usermove g2g3", "undo", ".", "exit"});
    // A set-up position the engine mates in, and the result the GUI confirms.
    stage({"new", "force", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "sd 3", "go"}, "1-0");
    stage({"result 1-0 {White mates}"});
    // What is refused: a position, moves, commands and options.
    stage({"new",
           "setboard 8/8/8/8/8/8/8/8 w - - 0 1",
           "usermove e2e5",
           "e2e5",
           "Nf6",
           "frobnicate",
           "edit",
           "black",
           "white",
           "option NoSuch=1",
           "option Hash=lots",
           "option Hash=32",
           "hint",
           "bk",
           "draw",
           "ics -",
           "nopost",
           "level 40 5 0",
           "level 0 5 0",
           "st 2",
           "variant normal",
           "playother",
           "force"});
    ASSERT_TRUE(program.write_line("quit"));
    for (const std::string& line : program.read_all(Answer)) all.push_back(line);
    EXPECT_EQ(program.wait(Answer), 0);

    for (const std::string& line : all) EXPECT_TRUE(is_protocol_line(line)) << "\"" << line << "\"";
    // The session did give the lines it is about.
    for (const char* form : {"feature done=1", "move ", "stat01: ", "1-0 {White mates}",
                             "Illegal move: e2e5", "Error (unknown command): frobnicate",
                             "Error (bad option): option NoSuch=1", "tellusererror "}) {
        EXPECT_NE(std::find_if(all.begin(), all.end(),
                               [&](const std::string& l) { return l.rfind(form, 0) == 0; }),
                  all.end())
            << form;
    }
    const std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
