// SPDX-License-Identifier: GPL-3.0-or-later
// Syzygy tablebases through the real program in UCI mode: the moves it plays in
// table positions, checked against Debian's fathom prober; whole endings converted
// to mate against an engine without tables; the hit counts; and folders or files
// that are missing, empty or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/san.h"
#include "match_rules.h"
#include "support/process.h"

using zz_test::Process;
using zz_test::ProcessOptions;
using Lines = std::vector<std::string>;

namespace {

constexpr double Answer = 60.0;
const char* const Fathom = "/usr/games/fathom";
const char* const Stockfish = "/usr/games/stockfish";

#ifdef ZZ_SYZYGY
constexpr bool Built = true;
#else
constexpr bool Built = false;
#endif

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string tables_dir() {
    const char* env = std::getenv("ZZ_SYZYGY_TEST_DIR");
    return env != nullptr && env[0] != '\0' ? env : ZZ_SYZYGY_TEST_DIR;
}

bool have_tables() {
    return !tables_dir().empty() && exists(tables_dir() + "/KQvK.rtbw");
}

bool starts_with(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// The word after `key` in an info line, or "".
std::string info_field(const std::string& line, const std::string& key) {
    std::istringstream words(line);
    std::string word;
    while (words >> word)
        if (word == key && words >> word) return word;
    return "";
}

// A scratch folder removed with its files at the end of the test.
struct Scratch {
    std::string dir;
    Scratch() {
        char pattern[] = "/tmp/zz-syzygy-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made != nullptr ? made : "";
    }
    ~Scratch() { remove_tree(dir); }
    static void remove_tree(const std::string& path) {
        if (path.empty()) return;
        if (DIR* d = opendir(path.c_str())) {
            while (const dirent* entry = readdir(d)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") remove_tree(path + "/" + name);
            }
            closedir(d);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
    std::string sub(const std::string& name) const {
        const std::string path = dir + "/" + name;
        mkdir(path.c_str(), 0755);
        return path;
    }
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The program in UCI mode, optionally with tables.
struct Engine {
    Process p{{"--uci"}};
    Lines seen;
    Engine() {
        p.write_line("uci");
        EXPECT_TRUE(p.read_until("uciok", Answer)) << "no handshake";
    }
    ~Engine() {
        p.write_line("quit");
        p.wait(Answer);
    }
    // Lines from "setoption name SyzygyPath" up to the "readyok" after it.
    Lines set_path(const std::string& path) {
        p.write_line("setoption name SyzygyPath value " + path);
        p.write_line("isready");
        auto lines = p.read_until("readyok", Answer);
        EXPECT_TRUE(lines) << "no readyok";
        if (!lines) return {};
        lines->pop_back();
        return *lines;
    }
    // The move played from the position after "go ..."; the info lines are kept in seen.
    std::string play(const std::string& position, const std::string& go) {
        p.write_line(position);
        p.write_line(go);
        auto lines = p.read_until("bestmove", Answer);
        if (!lines) return "";
        seen = *lines;
        return info_field(lines->back(), "bestmove");
    }
    // The score of the last reported best line: "cp N" or "mate N".
    std::string last_score() const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
            const std::string kind = info_field(*it, "score");
            if (!kind.empty()) return kind + " " + info_field(*it, kind);
        }
        return "";
    }
};

// ---------------------------------------------------------------------------
// The tablebase options

TEST(Syzygy, LoadingReportsTheTablesFound) {
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables at '" << tables_dir() << "'";
    Engine e;
    if (!Built) {
        // Without libfathom the option is unknown: nothing is loaded and nothing said.
        EXPECT_EQ(e.set_path(tables_dir()), Lines{});
        return;
    }
    EXPECT_EQ(e.set_path(tables_dir()), Lines{"info string Found 35 tablebases, up to 4 pieces"});
    // The same folder twice: its tables are counted once.
    EXPECT_EQ(e.set_path(tables_dir() + ":" + tables_dir()),
              Lines{"info string Found 35 tablebases, up to 4 pieces"});
    // A missing folder beside it is reported, and the tables are used all the same.
    EXPECT_EQ(e.set_path("/no/such/folder:" + tables_dir()),
              (Lines{"info string Cannot open tablebase folder /no/such/folder: No such file or "
                     "directory",
                     "info string Found 35 tablebases, up to 4 pieces"}));
    // Back to none: silently.
    EXPECT_EQ(e.set_path("<empty>"), Lines{});
    EXPECT_EQ(e.set_path(""), Lines{});
}

// ---------------------------------------------------------------------------
// Moves in table positions, against the fathom prober

// fathom's lists of the moves that win, draw and lose, in coordinates.
std::map<std::string, Lines> fathom_moves(const std::string& fen) {
    ProcessOptions options;
    options.program = Fathom;
    Process f({"--path=" + tables_dir(), fen}, options);
    const Lines out = f.read_all(Answer);
    f.wait(Answer);
    adapter::board_t board;
    std::map<std::string, Lines> lists;
    if (!adapter::board_from_fen(&board, fen.c_str())) return lists;
    for (const std::string& line : out) {
        for (const char* kind : {"WinningMoves", "DrawingMoves", "LosingMoves"}) {
            const std::string head = std::string("[") + kind + " \"";
            if (!starts_with(line, head)) continue;
            std::string list = line.substr(head.size());
            list = list.substr(0, list.find('"'));
            std::istringstream items(list);
            std::string san;
            Lines& moves = lists[kind];
            while (std::getline(items, san, ',')) {
                san.erase(0, san.find_first_not_of(' '));
                if (san.empty()) continue;
                const int move = adapter::move_from_san(san.c_str(), &board);
                char text[8];
                if (move != 0 && adapter::move_to_can(move, &board, text, sizeof text))
                    moves.push_back(text);
            }
        }
    }
    return lists;
}

struct TablePosition {
    const char* what;
    const char* fen;
};

const TablePosition TablePositions[] = {
    {"won: bishop and knight, 4 of 13 moves win", "8/8/8/8/8/8/8/KBNk4 w - - 0 1"},
    {"won by a capture, the rest draws or loses", "8/8/8/8/8/2k5/8/KQ5r w - - 0 1"},
    {"won by Black, by a capture", "k7/2K5/8/8/8/8/8/6Rr b - - 0 1"},
    {"drawn only by taking en passant", "8/8/8/8/1pP5/8/8/K6k b - c3 0 1"},
    {"lost", "8/8/8/3k4/8/8/8/KBN5 b - - 0 1"},
    {"won, but with the fifty-move counter at 50 one winning move no longer wins",
     "8/8/8/8/8/8/8/KBNk4 w - - 50 1"},
    {"won only by promoting to a queen or a rook", "8/4P3/3k4/8/8/8/8/K7 w - - 0 1"},
    {"in check: only taking the checker wins", "K7/8/2k5/8/8/8/8/r2Q4 w - - 0 1"},
};

TEST(Syzygy, PlaysAMoveThatFathomListsAmongTheBest) {
    if (!Built) GTEST_SKIP() << "built without libfathom";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables at '" << tables_dir() << "'";
    if (!exists(Fathom)) GTEST_SKIP() << "no " << Fathom << " (Debian package fathom)";
    match_rules_init();
    Engine e;
    e.set_path(tables_dir());
    for (const TablePosition& c : TablePositions) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        const std::map<std::string, Lines> lists = fathom_moves(c.fen);
        std::string best_kind;
        for (const char* kind : {"WinningMoves", "DrawingMoves", "LosingMoves"}) {
            auto it = lists.find(kind);
            if (it != lists.end() && !it->second.empty()) {
                best_kind = kind;
                break;
            }
        }
        ASSERT_FALSE(best_kind.empty()) << "fathom gave no moves";
        const Lines& best = lists.at(best_kind);
        const std::string move = e.play(std::string("position fen ") + c.fen, "go depth 8");
        EXPECT_NE(std::find(best.begin(), best.end(), move), best.end())
            << move << " is not among the " << best_kind;

        // Wins and losses are scored in the band below the mates, draws as draws;
        // a win is a mate only when the search found one.
        const std::string score = e.last_score();
        const int value = std::atoi(score.c_str() + score.find(' ') + 1);
        if (starts_with(score, "cp") && best_kind == "WinningMoves") {
            EXPECT_GT(value, 28000) << score;
            EXPECT_LT(value, 29744) << score;
        } else if (starts_with(score, "cp") && best_kind == "LosingMoves") {
            EXPECT_LT(value, -28000) << score;
        } else if (best_kind == "DrawingMoves") {
            EXPECT_EQ(score, "cp 0");
        } else {
            EXPECT_EQ(value > 0, best_kind == "WinningMoves") << score;
        }
        bool hits = false;
        for (const std::string& line : e.seen)
            if (starts_with(line, "info ") && std::atoll(info_field(line, "tbhits").c_str()) > 0)
                hits = true;
        EXPECT_TRUE(hits) << "no info line reports tbhits";
    }
}

// Five men: the root is not in the tables, but the search reaches them.
TEST(Syzygy, TheSearchProbesBelowTheRoot) {
    if (!Built) GTEST_SKIP() << "built without libfathom";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables at '" << tables_dir() << "'";
    Engine e;
    e.set_path(tables_dir());
    // White's rook takes Black's, or the queen takes the rook: four men.
    e.play("position fen 8/8/3k4/8/3r4/8/3R4/K2Q4 w - - 0 1", "go depth 8");
    long long hits = 0;
    for (const std::string& line : e.seen)
        if (starts_with(line, "info depth ") && !info_field(line, "tbhits").empty())
            hits = std::max(hits, std::atoll(info_field(line, "tbhits").c_str()));
    EXPECT_GT(hits, 0);
    // Probing at depth 100 and more only: nothing reaches the tables.
    e.p.write_line("setoption name SyzygyProbeDepth value 100");
    e.p.write_line("ucinewgame");
    e.play("position fen 8/8/3k4/8/3r4/8/3R4/K2Q4 w - - 0 1", "go depth 8");
    for (const std::string& line : e.seen) {
        if (starts_with(line, "info depth ") && !info_field(line, "tbhits").empty()) {
            EXPECT_EQ(info_field(line, "tbhits"), "0") << line;
        }
    }
}

// ---------------------------------------------------------------------------
// Whole endings

struct Ending {
    const char* what;
    const char* fen; // the side to move wins
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.fen;
}

class SyzygyEnding : public ::testing::TestWithParam<Ending> {};

// The program with tables converts the ending to mate, with no draw by the fifty-move
// rule or by repetition, against Stockfish at full strength without tables (or the
// program itself without tables when Stockfish is missing).
TEST_P(SyzygyEnding, ConvertsToMate) {
    if (!Built) GTEST_SKIP() << "built without libfathom";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables at '" << tables_dir() << "'";
    match_rules_init();
    const Ending& ending = GetParam();
    Engine winner;
    winner.set_path(tables_dir());
    ProcessOptions options;
    if (exists(Stockfish)) options.program = Stockfish;
    Process defender(exists(Stockfish) ? std::vector<std::string>{} : Lines{"--uci"}, options);
    defender.write_line("uci");
    ASSERT_TRUE(defender.read_until("uciok", Answer));

    adapter::board_t board;
    ASSERT_TRUE(adapter::board_from_fen(&board, ending.fen));
    const int winning_side = board.side_to_move;
    std::vector<uint64_t> keys{board.key};
    std::string moves;
    GameEnd end = GameEnd::None;
    int plies = 0;
    while (end == GameEnd::None && plies < 300) {
        const std::string position =
            std::string("position fen ") + ending.fen + (moves.empty() ? "" : " moves" + moves);
        std::string move;
        if (board.side_to_move == winning_side) {
            move = winner.play(position, "go movetime 40");
        } else {
            defender.write_line(position);
            defender.write_line("go movetime 40");
            auto lines = defender.read_until("bestmove", Answer);
            ASSERT_TRUE(lines) << "the defender did not answer";
            move = info_field(lines->back(), "bestmove");
        }
        const int m = adapter::move_from_can(move.c_str(), &board);
        ASSERT_TRUE(m != 0 && adapter::move_is_legal(m, &board)) << move << " after" << moves;
        adapter::move_do(&board, m);
        keys.push_back(board.key);
        moves += " " + move;
        plies++;
        end = game_end(board, keys);
    }
    defender.write_line("quit");
    defender.wait(Answer);
    EXPECT_EQ(std::string(game_end_text(end)), game_end_text(GameEnd::Mate)) << "moves" << moves;
    EXPECT_NE(board.side_to_move, winning_side) << "the wrong side is mated";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SyzygyEnding,
    ::testing::Values(Ending{"KBNvK_White", "8/8/8/4k3/8/8/8/KBN5 w - - 0 1"},
                      Ending{"KBNvK_Black", "5nbk/8/8/8/3K4/8/8/8 b - - 0 1"},
                      Ending{"KQvKR_White", "8/8/4k3/8/2r5/8/8/4K2Q w - - 0 1"},
                      Ending{"KQvKR_Black", "4k2q/8/8/2R5/8/4K3/8/8 b - - 0 1"},
                      Ending{"KRvK_White", "8/8/8/4k3/8/8/8/R3K3 w - - 0 1"},
                      Ending{"KRvK_Black", "r3k3/8/8/8/3K4/8/8/8 b - - 0 1"}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// Bad folders and files

// A folder with copies of two tables, one of them damaged as the case says.
struct Damage {
    const char* what;
    const char* file;  // the file damaged
    long long cut;     // new length, or -1
    long long at;      // first byte overwritten, or -1
    const char* fault; // the message's reason
};

TEST(Syzygy, DamagedFilesAreLeftOutAndTheEnginePlaysOn) {
    if (!Built) GTEST_SKIP() << "built without libfathom";
    if (!have_tables()) GTEST_SKIP() << "no Syzygy tables at '" << tables_dir() << "'";
    const Damage cases[] = {
        {"cut short", "KBNvK.rtbw", 1000, -1, "has a length no table has (cut short?)"},
        {"cut to nothing", "KBNvK.rtbz", 0, -1, "has a length no table has (cut short?)"},
        {"cut at a 64-byte boundary", "KBNvK.rtbw", 7632 - 64, -1,
         "has not the length of the published table"},
        {"magic overwritten", "KBNvK.rtbw", -1, 0, "does not start as a table of its kind"},
        {"header overwritten", "KBNvK.rtbz", -1, 8, "differs from the published table (damaged)"},
        {"bytes in the middle overwritten", "KBNvK.rtbw", -1, 3800,
         "differs from the published table (damaged)"},
    };
    Scratch scratch;
    ASSERT_FALSE(scratch.dir.empty());
    Engine e;
    int n = 0;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch.sub("case" + std::to_string(n++));
        for (const char* name : {"KQvK.rtbw", "KQvK.rtbz", "KBNvK.rtbw", "KBNvK.rtbz"})
            write_file(dir + "/" + name, read_file(tables_dir() + "/" + name));
        std::string bytes = read_file(dir + "/" + c.file);
        if (c.cut >= 0) bytes.resize(static_cast<size_t>(c.cut));
        if (c.at >= 0)
            for (size_t i = static_cast<size_t>(c.at); i < bytes.size() && i < size_t(c.at) + 40;
                 i++)
                bytes[i] = static_cast<char>(bytes[i] * 31 + 7);
        write_file(dir + "/" + c.file, bytes);

        const Lines expected = {
            "info string Tablebase file " + dir + "/" + c.file + " " + c.fault + ": not used",
            std::string("info string Found ") + (std::string(c.file) == "KBNvK.rtbw"
                                                     ? "1 tablebase, up to 3 pieces"
                                                     : "2 tablebases, up to 4 pieces")};
        EXPECT_EQ(e.set_path(dir), expected);
        // The sound table is used; the damaged one is not: no tablebase score for it.
        EXPECT_EQ(e.play("position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1", "go depth 4").size(), 4u);
        EXPECT_EQ(e.last_score().substr(0, 4), "cp 2") << "KQvK is in the tables";
        const std::string move = e.play("position fen 8/8/8/8/8/8/8/KBNk4 w - - 0 1", "go depth 6");
        EXPECT_EQ(move.size(), 4u);
        if (std::string(c.file) == "KBNvK.rtbw") {
            const int value = std::atoi(e.last_score().substr(3).c_str());
            EXPECT_LT(value, 28000) << "a win read from the damaged table";
        }
        EXPECT_TRUE(e.p.running());
    }
    // Loading other tables, the library unmaps the old ones and reports each munmap as
    // failed although it succeeded: its only words, on standard error.
    std::istringstream errors(e.p.error_output());
    std::string line;
    while (std::getline(errors, line)) EXPECT_TRUE(starts_with(line, "munmap: ")) << line;
}

TEST(Syzygy, BadFoldersAreReportedAndTheEnginePlaysOn) {
    if (!Built) GTEST_SKIP() << "built without libfathom";
    Scratch scratch;
    ASSERT_FALSE(scratch.dir.empty());
    const std::string empty = scratch.sub("empty");
    write_file(scratch.dir + "/file", "not a folder");
    const std::string long_name(5000, 'x');
    const struct {
        std::string path;
        Lines lines;
    } cases[] = {
        {"/no/such/folder",
         {"info string Cannot open tablebase folder /no/such/folder: No such file or directory",
          "info string Found 0 tablebases"}},
        {empty, {"info string Found 0 tablebases"}},
        {scratch.dir + "/file",
         {"info string Cannot open tablebase folder " + scratch.dir + "/file: Not a directory",
          "info string Found 0 tablebases"}},
        {":", {"info string Found 0 tablebases"}},
        {":::" + empty + "::", {"info string Found 0 tablebases"}},
        {"/" + long_name,
         {"info string Tablebase folder name too long (5001 characters): not used",
          "info string Found 0 tablebases"}},
    };
    Engine e;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60));
        EXPECT_EQ(e.set_path(c.path), c.lines);
        EXPECT_EQ(e.play("position fen 8/8/8/8/8/8/8/KBNk4 w - - 0 1", "go depth 5").size(), 4u);
        EXPECT_TRUE(e.p.running());
    }
    EXPECT_EQ(e.p.error_output(), "");
}

} // namespace
