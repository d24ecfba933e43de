// SPDX-License-Identifier: GPL-3.0-or-later
// The match referee: its rating arithmetic, its rules of the game, its command-line
// splitting, and whole matches of the real program and of scripted engines that break the
// rules, with the PGN it writes read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/pgn.h"
#include "adapter/san.h"
#include "engine_process.h"
#include "match_rules.h"
#include "match_stats.h"
#include "support/process.h"
#include "support/programs.h"

using zz_test::Process;

namespace {

constexpr double Answer = 120.0;

TEST(MatchStats, EloAndMarginOfKnownScores) {
    // Margins worked out by hand from the per-game spread: 1.96 standard errors of the mean
    // score, turned into Elo at both ends of the band and halved.
    const struct {
        int wins, draws, losses;
        const char* text;
    } cases[] = {
        {10, 10, 10, "+0.0 +/- 104.6"},
        {30, 40, 30, "+0.0 +/- 53.2"},
        {60, 20, 20, "+147.2 +/- 66.0"},
        {70, 10, 20, "+190.8 +/- 75.2"},
        {20, 10, 70, "-190.8 +/- 75.2"},
        {5, 90, 5, "+0.0 +/- 21.6"},
        {1, 0, 1, "+0.0 +/- inf"},
        {0, 1, 0, "+0.0 +/- 0.0"},
        {3, 0, 0, "+inf"},
        {0, 0, 4, "-inf"},
        {0, 0, 0, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wins) + "-" + std::to_string(c.draws) + "-" +
                     std::to_string(c.losses));
        char text[64];
        elo_format(elo_estimate(c.wins, c.draws, c.losses), text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_NEAR(elo_from_score(0.75), 190.85, 0.01);
    EXPECT_NEAR(elo_from_score(0.25), -190.85, 0.01);
    EXPECT_DOUBLE_EQ(elo_estimate(3, 2, 1).score, 4.0 / 6.0);
}

TEST(MatchStats, SprtBoundsAndLogLikelihoodRatioOfKnownPairCounts) {
    // Worked out apart from the tool: each hypothesis's likelihood maximised over the pair
    // distributions of its mean score, through the dual problem in one variable, maximised by
    // golden-section search (an empty count taken as 0.001 pair).
    const struct {
        pentanomial_t pairs; // LL, LD, DD+WL, WD, WW
        double elo0, elo1, llr;
    } cases[] = {
        {{{0, 0, 0, 0, 0}}, 0, 5, 0.0},           {{{1, 4, 10, 4, 1}}, 0, 5, -0.010348},
        {{{2, 10, 30, 20, 8}}, 0, 5, 0.603698},   {{{0, 1, 3, 6, 10}}, 0, 200, 8.170011},
        {{{3, 9, 12, 5, 1}}, 50, 100, -4.425980}, {{{0, 0, 12, 0, 0}}, 50, 100, -2.093291},
        {{{0, 0, 0, 0, 7}}, 0, 200, 2.929162},    {{{150, 600, 1400, 700, 170}}, -1, 3, 3.300606},
        {{{1, 0, 0, 0, 1}}, 0, 10, -0.000831},
    };
    for (const auto& c : cases) {
        const long* n = c.pairs.count;
        SCOPED_TRACE(std::to_string(n[0]) + " " + std::to_string(n[1]) + " " +
                     std::to_string(n[2]) + " " + std::to_string(n[3]) + " " +
                     std::to_string(n[4]));
        EXPECT_NEAR(sprt_llr(c.pairs, c.elo0, c.elo1), c.llr, 1e-5);
    }
    const struct {
        double alpha, beta, lower, upper;
    } bounds[] = {
        {0.05, 0.05, -2.944439, 2.944439},
        {0.05, 0.1, -2.251292, 2.890372},
        {0.1, 0.1, -2.197225, 2.197225},
    };
    for (const auto& b : bounds) {
        const sprt_bounds_t got = sprt_bounds(b.alpha, b.beta);
        EXPECT_NEAR(got.lower, b.lower, 1e-6) << b.alpha << " " << b.beta;
        EXPECT_NEAR(got.upper, b.upper, 1e-6) << b.alpha << " " << b.beta;
    }
    EXPECT_NEAR(score_from_elo(200.0), 0.759747, 1e-6);
}

TEST(MatchStats, NormalisedEloOfKnownPairCounts) {
    const struct {
        pentanomial_t pairs;
        const char* text;
    } cases[] = {
        {{{1, 4, 10, 4, 1}}, "+0.0 +/- 107.7"},
        {{{2, 10, 30, 20, 8}}, "+81.3 +/- 57.6"},
        {{{0, 1, 3, 6, 10}}, "+346.1 +/- 107.7"},
        {{{150, 600, 1400, 700, 170}}, "+12.3 +/- 8.8"},
        // No spread: an even result, or a sweep.
        {{{0, 0, 5, 0, 0}}, "+0.0 +/- inf"},
        {{{0, 0, 0, 0, 3}}, "+inf"},
        {{{4, 0, 0, 0, 0}}, "-inf"},
        {{{0, 0, 0, 0, 0}}, "none"},
    };
    for (const auto& c : cases) {
        char text[64];
        elo_format(normalised_elo(c.pairs), text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(MatchRules, PositionsThatEndTheGame) {
    match_rules_init();
    const struct {
        const char* fen;
        const char* moves;
        GameEnd end;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "", GameEnd::Mate},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", GameEnd::Stalemate},
        // Mate on the hundredth half-move is still mate.
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", "", GameEnd::Mate},
        {"8/8/4k3/8/8/3K4/8/R7 w - - 100 80", "", GameEnd::FiftyMoves},
        {"8/8/4k3/8/8/3K4/8/R7 w - - 99 80", "", GameEnd::None},
        {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", "", GameEnd::Material},
        {"8/8/4k3/8/8/3K4/8/6N1 w - - 0 1", "", GameEnd::Material},
        {"8/8/4k3/8/8/3K4/8/2B5 b - - 0 1", "", GameEnd::Material},
        // Bishops on squares of one colour (c1 and f8), then of both (c1 and c8).
        {"5b2/8/4k3/8/8/3K4/8/2B5 w - - 0 1", "", GameEnd::Material},
        {"2b5/8/4k3/8/8/3K4/8/2B5 w - - 0 1", "", GameEnd::None},
        {"8/8/4k3/8/8/3K4/8/5NN1 w - - 0 1", "", GameEnd::None},
        {"8/8/4k3/8/8/3K4/4P3/8 w - - 0 1", "", GameEnd::None},
        {"8/8/4k3/8/8/3K4/8/2B1N3 w - - 0 1", "", GameEnd::None},
        // The initial position for the third time, then only for the second.
        {adapter::StartFen, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", GameEnd::Repetition},
        {adapter::StartFen, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", GameEnd::None},
        // A pawn move between the repetitions: the earlier positions no longer count.
        {adapter::StartFen, "g1f3 g8f6 f3g1 f6g8 e2e3 g8f6 g1f3 f6g8 f3g1 g8f6 g1f3 f6g8",
         GameEnd::None},
        {adapter::StartFen, "", GameEnd::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " moves " + c.moves);
        adapter::board_t board;
        adapter::board_from_fen(&board, c.fen);
        std::vector<uint64_t> keys{board.key};
        std::istringstream moves(c.moves);
        std::string text;
        while (moves >> text) {
            const int move = adapter::move_from_can(text.c_str(), &board);
            ASSERT_TRUE(adapter::move_is_legal(move, &board)) << text;
            adapter::move_do(&board, move);
            keys.push_back(board.key);
        }
        EXPECT_EQ(game_end_text(game_end(board, keys)), std::string(game_end_text(c.end)));
    }
}

TEST(MatchCommand, SplitsWordsAndKeepsQuotedBlanks) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"/usr/games/phalanx", {"/usr/games/phalanx"}},
        {"  hoichess   -x ", {"hoichess", "-x"}},
        {"engine \"a b\" 'c d' e\"f g\"", {"engine", "a b", "c d", "ef g"}},
        {"engine \"\"", {"engine", ""}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_command(c.text), c.words);
    }
}

// One PGN game as read back: its tags of interest and its moves replayed.
struct ReadGame {
    std::string result;
    int plies = 0;
    bool legal = true;
};

class MatchTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The PGN read-back replays moves on the adapter's model.
        match_rules_init();
        dir_ = ::testing::TempDir() + "zz_match_XXXXXX";
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override {
        for (const std::string& file : files_) std::remove(file.c_str());
        rmdir(dir_.c_str());
    }

    std::string write_file(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        files_.push_back(path);
        return path;
    }

    // A shell engine that speaks enough xboard and answers every "go" and move with the
    // action.
    std::string fake_xboard(const std::string& name, const std::string& action) {
        const std::string path = write_file(
            name, "#!/bin/sh\n"
                  "while read line; do\n"
                  "  case \"$line\" in\n"
                  "    protover*) echo 'feature usermove=1 ping=1 setboard=1 myname=\"fake\" "
                  "done=1' ;;\n"
                  "    ping*) echo \"pong ${line#ping }\" ;;\n"
                  "    go|usermove*) " +
                      action +
                      " ;;\n"
                      "    quit) exit 0 ;;\n"
                      "  esac\n"
                      "done\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // Runs the referee; its exit status, and its standard output in *output.
    int run(const std::vector<std::string>& args, std::string* output) {
        zz_test::ProcessOptions options;
        options.program = ZZ_BUILD_DIR "/match";
        Process referee(args, options);
        output->clear();
        for (const std::string& line : referee.read_all(Answer)) *output += line + "\n";
        return referee.wait(Answer);
    }

    // Every game of the file, its moves replayed on the adapter's model.
    static std::vector<ReadGame> read_pgn(const std::string& path) {
        std::vector<ReadGame> games;
        adapter::pgn_t pgn;
        if (!adapter::pgn_open(&pgn, path.c_str())) return games;
        while (adapter::pgn_next_game(&pgn)) {
            ReadGame game;
            game.result = pgn.result;
            adapter::board_t board;
            adapter::board_from_fen(&board, pgn.fen[0] != '\0' ? pgn.fen : adapter::StartFen);
            char text[adapter::PgnStringSize];
            while (adapter::pgn_next_move(&pgn, text, sizeof text)) {
                const int move = adapter::move_from_san(text, &board);
                if (move == adapter::MoveNone || !adapter::move_is_legal(move, &board)) {
                    game.legal = false;
                    break;
                }
                adapter::move_do(&board, move);
                game.plies++;
            }
            games.push_back(game);
        }
        EXPECT_FALSE(pgn.error) << pgn.error_text;
        adapter::pgn_close(&pgn);
        return games;
    }

    static std::string read_text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    }

    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(MatchTool, GamesOfTheProgramEndByTheRulesAndTheirPgnReadsBack) {
    const struct {
        const char* name;
        const char* fen;
        const char* max_moves;
        const char* reason;
        const char* result; // of both games: each side has the winning move once
    } cases[] = {
        {"mate", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "200", "White mates", "1-0"},
        {"material", "8/8/4k3/8/8/3K4/8/8 w - - 0 1", "200", "insufficient material", "1/2-1/2"},
        {"fifty", "4k3/8/8/8/8/8/8/R3K3 w - - 100 80", "200", "fifty moves", "1/2-1/2"},
        {"cap", adapter::StartFen, "2", "move cap", "1/2-1/2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string epd = write_file(std::string(c.name) + ".epd", std::string(c.fen) + "\n");
        const std::string pgn = dir_ + "/" + c.name + ".pgn";
        files_.push_back(pgn);
        std::string out;
        ASSERT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--name1", "one", "--name2",
                       "two", "--games", "2", "--depth", "3", "--openings", epd, "--max-moves",
                       c.max_moves, "--pgn", pgn},
                      &out),
                  0)
            << out;
        const std::string tail = std::string(": ") + c.result + " (" + c.reason + ")";
        EXPECT_NE(out.find(std::string("game 1: one (White) vs two (Black)") + tail),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(std::string("game 2: two (White) vs one (Black)") + tail),
                  std::string::npos)
            << out;
        const bool won = std::string(c.result) == "1-0";
        EXPECT_NE(out.find(won ? "games 2: one 1-0-1 (W-D-L) against two, score 50.0%"
                               : "games 2: one 0-2-0 (W-D-L) against two, score 50.0%"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("one: losses on time 0, illegal moves 0, crashes or hangs 0"),
                  std::string::npos)
            << out;
        const std::vector<ReadGame> games = read_pgn(pgn);
        ASSERT_EQ(games.size(), 2u);
        for (const ReadGame& game : games) {
            EXPECT_EQ(game.result, c.result);
            EXPECT_TRUE(game.legal);
        }
        const std::string text = read_text(pgn);
        EXPECT_EQ(
            count(text, "[Termination \"" +
                            std::string(std::string(c.name) == "cap" ? "adjudication" : "normal") +
                            "\"]"),
            2)
            << text;
        EXPECT_EQ(count(text, "{" + std::string(c.reason) + "} " + c.result), 2) << text;
    }
}

TEST_F(MatchTool, ClockedGamesCarryClockCommentsAndPassAnotherReader) {
    const std::string pgn = dir_ + "/clocked.pgn";
    files_.push_back(pgn);
    std::string out;
    ASSERT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--games", "2", "--time", "2000",
                   "--inc", "20", "--max-moves", "12", "--openings",
                   ZZ_TEST_DATA_DIR "/../../docs/openings.pgn", "--plies", "6", "--pgn", pgn},
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("Elo difference "), std::string::npos) << out;
    const std::vector<ReadGame> games = read_pgn(pgn);
    ASSERT_EQ(games.size(), 2u);
    const std::string text = read_text(pgn);
    for (const ReadGame& game : games) {
        EXPECT_TRUE(game.legal);
        EXPECT_GT(game.plies, 6);
    }
    // The opening's six plies are marked as such; every move after them has its clock.
    EXPECT_EQ(count(text, "{book}"), 12) << text;
    int clocked = 0;
    for (const ReadGame& game : games) clocked += game.plies - 6;
    EXPECT_EQ(count(text, "{[%clk 0:00:0"), clocked) << text;
    EXPECT_EQ(count(text, "[TimeControl \"2+0.02\"]"), 2) << text;

    const std::string reader = zz_test::find_program("pgn-extract");
    if (reader.empty()) GTEST_SKIP() << "pgn-extract is not installed";
    const std::string log = dir_ + "/pgn-extract.log";
    files_.push_back(log);
    const std::string command = reader + " -s -o /dev/null " + pgn + " > " + log + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_text(log);
    EXPECT_EQ(read_text(log), "") << read_text(log);
}

TEST_F(MatchTool, SeesWhatBrokenXboardEnginesDo) {
    const struct {
        const char* name;
        const char* action; // of both engines, or of White's when Black's is given
        const char* black;
        const char* clock;
        int status;
        const char* line;
        const char* faults;
    } cases[] = {
        // Castling in SAN, as some engines write it, is taken as a GUI takes it.
        {"castles", "echo 'move O-O'", "echo 'move O-O-O'", "10000", 0,
         "game 1: first (White) vs second (Black): 1/2-1/2 (move cap), 2 plies",
         "first: losses on time 0, illegal moves 0, crashes or hangs 0"},
        {"illegal", "echo 'move e2e5'", nullptr, "10000", 1,
         "game 1: first (White) illegal move \"move e2e5\" at ply 0",
         "first: losses on time 0, illegal moves 1, crashes or hangs 0"},
        // Three times its 100 ms clock: lost whatever the machine's load.
        {"slow", "sleep 0.3; echo 'move e1g1'", nullptr, "100", 1,
         "game 1: first (White) lost on time at ply 0",
         "first: losses on time 1, illegal moves 0, crashes or hangs 0"},
        {"dead", "exit 0", nullptr, "10000", 1, "game 1: first (White) ended (crash) at ply 0",
         "first: losses on time 0, illegal moves 0, crashes or hangs 1"},
        {"claims", "echo '1-0 {White mates}'", nullptr, "10000", 1,
         "game 1: first (White) claimed \"1-0 {White mates}\" at ply 0",
         "first: losses on time 0, illegal moves 1, crashes or hangs 0"},
        {"resigns", "echo resign", nullptr, "10000", 0,
         "game 1: first (White) vs second (Black): 0-1 (White resigns), 0 plies",
         "first: losses on time 0, illegal moves 0, crashes or hangs 0"},
    };
    const std::string epd = write_file("castle.epd", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string engine = fake_xboard(c.name, c.action);
        const std::string black =
            c.black ? fake_xboard(std::string(c.name) + "-black", c.black) : engine;
        std::string out;
        EXPECT_EQ(run({"--engine1", engine,  "--proto1",   "xboard", "--name1",     "first",
                       "--engine2", black,   "--proto2",   "xboard", "--name2",     "second",
                       "--games",   "1",     "--openings", epd,      "--max-moves", "1",
                       "--time",    c.clock, "--inc",      "0"},
                      &out),
                  c.status)
            << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_NE(out.find(c.faults), std::string::npos) << out;
    }
}

TEST_F(MatchTool, BookOpeningsFollowTheWeightedEntries) {
    // Two plies of book: e2e4 (d2d4 has no weight, a7a6 is not legal) and then e7e5. Written
    // out of key order: the referee sorts them itself.
    adapter::board_t board;
    adapter::board_from_fen(&board, adapter::StartFen);
    std::vector<adapter::book_entry_t> entries;
    auto add = [&](const adapter::board_t& at, const char* move, int weight) {
        entries.push_back({at.key, static_cast<uint16_t>(adapter::move_from_can(move, &at)),
                           static_cast<uint16_t>(weight), 0, 0});
    };
    adapter::board_t after = board;
    adapter::move_do(&after, adapter::move_from_can("e2e4", &board));
    add(after, "e7e5", 7);
    add(board, "d2d4", 0);
    add(board, "e2e4", 3);
    entries.push_back({board.key,
                       static_cast<uint16_t>(adapter::move_make(adapter::SquareA1 + 16 * 6,
                                                                adapter::SquareA1 + 16 * 5)),
                       100, 0, 0});
    std::string bytes;
    for (const adapter::book_entry_t& entry : entries) {
        unsigned char raw[adapter::BookEntrySize];
        adapter::book_entry_to_bytes(&entry, raw);
        bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
    }
    const std::string book = write_file("small.bin", bytes);
    std::string out;
    ASSERT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--games", "2", "--depth", "2",
                   "--max-moves", "3", "--book", book, "--plies", "6"},
                  &out),
              0)
        << out;
    EXPECT_EQ(count(out, "(move cap), 8 plies, opening e2e4 e7e5\n"), 2) << out;
}

TEST_F(MatchTool, FirstGamePlaysOnlyTheRestOfTheMatch) {
    std::string out;
    ASSERT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--name1", "one", "--name2", "two",
                   "--games", "4", "--first-game", "3", "--depth", "1", "--max-moves", "1"},
                  &out),
              0)
        << out;
    EXPECT_EQ(count(out, "game 1:"), 0) << out;
    EXPECT_EQ(count(out, "game 2:"), 0) << out;
    // Game 3 begins the second pair, the first engine White, as in the whole match.
    EXPECT_EQ(count(out, "game 3: one (White) vs two (Black)"), 1) << out;
    EXPECT_EQ(count(out, "game 4: two (White) vs one (Black)"), 1) << out;
    EXPECT_EQ(count(out, "games 2: one 0-2-0"), 1) << out;
    EXPECT_EQ(
        run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--games", "4", "--first-game", "5"},
            &out),
        2);
}

// The sequential test ends a match by itself: against a much weaker engine with H1, against
// itself with H0. At a fixed depth the program plays both games of a pair alike, so every
// pair is even (DD or WL) and H0 comes at the 17th (worked out as in the table above).
TEST_F(MatchTool, SprtAcceptsH0AgainstItselfAndCountsPairs) {
    const std::string pgn = dir_ + "/sprt.pgn";
    files_.push_back(pgn);
    // Without the engine's book, which picks among its moves at random, the two games of a
    // pair are the same game.
    std::vector<std::string> args = split_command(
        "--name1 one --name2 two --depth 2 --plies 8 --sprt 50 100 0.05 0.05 --concurrency 2 "
        "--option1 OwnBook=false --option2 OwnBook=false");
    args.insert(args.end(), {"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--openings",
                             ZZ_TEST_DATA_DIR "/../../docs/openings.pgn", "--pgn", pgn});
    std::string out;
    ASSERT_EQ(run(args, &out), 0) << out;
    EXPECT_NE(out.find("sprt: 1 pairs, LLR -0.17 (-2.94, +2.94)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sprt: 16 pairs, LLR -2.79 (-2.94, +2.94)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sprt: H0 accepted after 17 pairs: LLR -2.97 <= -2.94\n"), std::string::npos)
        << out;
    EXPECT_EQ(count(out, "accepted"), 1) << out;
    EXPECT_EQ(count(out, "sprt: 18 pairs"), 0) << out;
    // Games already running when the verdict came are finished, and none is started after.
    EXPECT_LE(count(out, "\ngame ") + 1, 36) << out;
    // Every pair even, the one a game still running may have ended too.
    EXPECT_TRUE(out.find("pairs 17: LL 0, LD 0, DD+WL 17, WD 0, WW 0\n") != std::string::npos ||
                out.find("pairs 18: LL 0, LD 0, DD+WL 18, WD 0, WW 0\n") != std::string::npos)
        << out;
    EXPECT_NE(out.find(", normalised Elo +0.0 +/- inf\n"), std::string::npos) << out;

    // Taken up again from its file, the match has its verdict without another game.
    std::vector<std::string> again = args;
    again.push_back("--resume");
    ASSERT_EQ(run(again, &out), 0) << out;
    EXPECT_EQ(count(out, "game "), 0) << out;
    EXPECT_NE(out.find("sprt: H0 accepted after 17 pairs: LLR -2.97 <= -2.94\n"), std::string::npos)
        << out;
}

TEST_F(MatchTool, SprtAcceptsH1AgainstAMuchWeakerEngine) {
    if (access("/usr/games/fairymax", X_OK) != 0) GTEST_SKIP() << "fairymax is not installed";
    // A fixed depth for both, so that neither the machine's load nor a slower build (the
    // sanitizers) changes the games.
    std::vector<std::string> args =
        split_command("--engine2 /usr/games/fairymax --proto2 xboard --name1 one --depth 4 "
                      "--max-moves 100 --plies 8 --sprt 0 200 0.1 0.1 --games 60 --jobs 2");
    args.insert(args.end(), {"--openings", ZZ_TEST_DATA_DIR "/../../docs/openings.pgn"});
    std::string out;
    const int status = run(args, &out);
    EXPECT_NE(out.find("sprt: H1 accepted after "), std::string::npos) << out;
    EXPECT_EQ(count(out, "accepted"), 1) << out;
    EXPECT_EQ(count(out, "game 60:"), 0) << out;
    EXPECT_NE(out.find("one: losses on time 0, illegal moves 0, crashes or hangs 0"),
              std::string::npos)
        << out;
    // Only the opponent may have broken a rule.
    if (status != 0) {
        EXPECT_EQ(count(out, "(one) "), 0) << out;
    }
}

TEST_F(MatchTool, GauntletHasATablePerOpponentAndATotal) {
    std::string out;
    ASSERT_EQ(run({"--name1",     "one",
                   "--proto2",    "uci",
                   "--engine2",   ZZ_BUILD_DIR "/zeruzariz --uci",
                   "--name2",     "two",
                   "--engine2",   ZZ_BUILD_DIR "/zeruzariz --uci",
                   "--name2",     "three",
                   "--games",     "2",
                   "--depth",     "1",
                   "--max-moves", "1",
                   "--jobs",      "2"},
                  &out),
              0)
        << out;
    // Pairs against the opponents in turn.
    EXPECT_EQ(count(out, "game 1: one (White) vs two (Black)"), 1) << out;
    EXPECT_EQ(count(out, "game 2: two (White) vs one (Black)"), 1) << out;
    EXPECT_EQ(count(out, "game 3: one (White) vs three (Black)"), 1) << out;
    EXPECT_EQ(count(out, "game 4: three (White) vs one (Black)"), 1) << out;
    EXPECT_EQ(count(out, "game 5:"), 0) << out;
    EXPECT_NE(out.find("games 2: one 0-2-0 (W-D-L) against two, score 50.0%\n"
                       "Elo difference +0.0 +/- 0.0 (95%), normalised Elo +0.0 +/- inf\n"
                       "pairs 1: LL 0, LD 0, DD+WL 1, WD 0, WW 0\n"
                       "one: losses on time 0, illegal moves 0, crashes or hangs 0\n"
                       "two: losses on time 0, illegal moves 0, crashes or hangs 0\n"
                       "games 2: one 0-2-0 (W-D-L) against three, score 50.0%\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("total: games 4: one 0-4-0 (W-D-L) against 2 opponents, score 50.0%\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("pairs 2: LL 0, LD 0, DD+WL 2, WD 0, WW 0\n"
                       "one in all: losses on time 0, illegal moves 0, crashes or hangs 0\n"),
              std::string::npos)
        << out;
    // The sequential test is for one opponent.
    EXPECT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--engine2",
                   ZZ_BUILD_DIR "/zeruzariz --uci", "--sprt", "0", "5", "0.05", "0.05"},
                  &out),
              2);
}

TEST_F(MatchTool, ResumedMatchPlaysOnlyTheGamesMissingFromItsPgn) {
    const std::string pgn = dir_ + "/resume.pgn";
    files_.push_back(pgn);
    const std::vector<std::string> match = {"--engine2",   ZZ_BUILD_DIR "/zeruzariz --uci",
                                            "--name1",     "one",
                                            "--name2",     "two",
                                            "--depth",     "1",
                                            "--max-moves", "2",
                                            "--pgn",       pgn,
                                            "--resume"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = match;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    std::string out;
    // The first run stops after three games of six (as an interrupted run would).
    ASSERT_EQ(run(with({"--games", "3"}), &out), 0) << out;
    ASSERT_EQ(count(read_text(pgn), "[Event "), 3);
    ASSERT_EQ(run(with({"--games", "6"}), &out), 0) << out;
    EXPECT_NE(out.find("resumed: 3 games already in " + pgn + "\n"), std::string::npos) << out;
    for (const char* game : {"game 1:", "game 2:", "game 3:"})
        EXPECT_EQ(count(out, game), 0) << out;
    EXPECT_EQ(count(out, "game 4: two (White) vs one (Black)"), 1) << out;
    EXPECT_EQ(count(out, "game 6: two (White) vs one (Black)"), 1) << out;
    EXPECT_NE(out.find("games 6: one 0-6-0 (W-D-L) against two, score 50.0%\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("pairs 3: LL 0, LD 0, DD+WL 3,"), std::string::npos) << out;
    const std::string whole = read_text(pgn);
    EXPECT_EQ(count(whole, "[Event "), 6) << whole;
    for (int round = 1; round <= 6; round++)
        EXPECT_EQ(count(whole, "[Round \"" + std::to_string(round) + "\"]"), 1) << whole;

    // A file whose games are not those of the match, or whose last game was cut short, is
    // refused before any game: the games played so far stay as they are.
    EXPECT_EQ(
        run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--name1", "one", "--name2", "other",
             "--depth", "1", "--max-moves", "2", "--games", "8", "--pgn", pgn, "--resume"},
            &out),
        2);
    EXPECT_EQ(read_text(pgn), whole);
    const std::string cut = write_file("cut.pgn", whole.substr(0, whole.size() - 12));
    EXPECT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--name1", "one", "--name2", "two",
                   "--depth", "1", "--max-moves", "2", "--games", "8", "--pgn", cut, "--resume"},
                  &out),
              2);
    EXPECT_EQ(read_text(cut), whole.substr(0, whole.size() - 12));
    // --resume needs the file to resume from.
    EXPECT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--resume"}, &out), 2);
}

TEST_F(MatchTool, RefusesEnginesThatDoNotStartAndBadOptions) {
    std::string out;
    EXPECT_EQ(run({"--engine2", dir_ + "/no-such-engine"}, &out), 2) << out;
    EXPECT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--proto2", "winboard"}, &out), 2);
    EXPECT_EQ(run({"--engine2", ZZ_BUILD_DIR "/zeruzariz --uci", "--games", "x"}, &out), 2);
    EXPECT_EQ(run({"--games", "2"}, &out), 2);
}

} // namespace
