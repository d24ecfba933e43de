// SPDX-License-Identifier: GPL-3.0-or-later
// The annotator through the binary: marks, better lines, evaluations that a fresh engine
// gives again, the same file for any number of jobs, the graphs, and the bad inputs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

using zz_test::Process;

namespace {

// A folder of its own for each test, removed at the end.
class Scratch {
  public:
    // mkdtemp fills in the XXXXXX in place, which is why it gets the string's own writable buffer.
    // If it fails, dir_ stays empty, and that is the sign the destructor looks for.
    Scratch() {
        std::string pattern = testing::TempDir() + "zz_annotate_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~Scratch() {
        // The quotes keep a temporary path with blanks in one piece for the shell. With an empty
        // dir_ there is no folder of ours, so no command is run.
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const {
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before the path goes to a child process. Binary mode keeps zero bytes
        // and line ends as given.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // The names come in whatever order the system lists them, so callers compare the count, or a
    // list of one name. Temporary files of the program under test show up here too, which the
    // clean-up checks rely on.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }

  private:
    std::string dir_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file. Use exists()
// where the difference matters.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct Outcome {
    int status = -1;
    std::string err;
    std::vector<std::string> out;
};

// Runs the program to its end. Its input is closed first, so it cannot wait for more, and its
// output is drained before the wait, since a child blocked on a full pipe would not exit. The
// timeout applies to the reading and to the wait separately.
Outcome run(const std::vector<std::string>& args, double timeout = 120.0) {
    Process p(args);
    p.close_input();
    Outcome r;
    r.out = p.read_all(timeout);
    r.status = p.wait(timeout);
    r.err = p.error_output();
    return r;
}

// One move of a main line as written, with what follows it.
struct Move {
    // The word as it stands in the movetext, check and mate signs included, such as "Qxf7#".
    std::string san;
    std::vector<std::string> comments;
    std::vector<std::string> nags;
    std::vector<std::string> variations;
};

struct Game {
    // The tag lines as raw text with their line ends, so has_tag can search them directly.
    std::string tags;
    std::vector<Move> moves;
    // Stays empty when the movetext stops without one of the four result words.
    std::string result;
};

// Declared ahead because read_games cuts the text into games and hands each piece to this
// function, which is defined after it.
Game read_game(const std::string& text);

// A small reader of our own output: the games (a tag line after movetext starts the next),
// each with its tags, then the main line with its comments, glyphs and variations as text.
std::vector<Game> read_games(const std::string& text) {
    std::vector<Game> games;
    std::string game;
    // True once the current game has a line that is neither blank nor a tag. Only then does a tag
    // line open a new game; otherwise each tag of a header would.
    bool moves = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A movetext line must not begin with "[", or the game would be cut there. Evaluations
        // pass because their brace comes first, as in "{[%eval 0.35]}".
        if (line.rfind("[", 0) == 0 && moves) {
            games.push_back(read_game(game));
            game.clear();
            moves = false;
        }
        if (!line.empty() && line[0] != '[') moves = true;
        game += line + "\n";
    }
    // No tag line follows the last game, so it is added here. The test for something other than
    // blanks makes an empty file give no games rather than one empty game.
    if (game.find_first_not_of(" \n") != std::string::npos) games.push_back(read_game(game));
    return games;
}

// Reads one game in a single pass, with i as the position of the next unread character. Comments,
// glyphs and variations are attached to the last main-line move read, so their order in the text
// decides where they land.
Game read_game(const std::string& text) {
    size_t i = 0;
    Game g;
    {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        while (i < text.size() && text[i] == '[') {
            // A line end is always found, because read_games puts one after each line it collects.
            const size_t end = text.find('\n', i);
            g.tags += text.substr(i, end - i + 1);
            i = end + 1;
        }
        for (;;) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            if (i >= text.size()) break;
            const char c = text[i];
            // A comment ends at the first closing brace, since brace comments do not nest. One
            // that is never closed ends the reading, and the moves found so far are kept.
            if (c == '{') {
                const size_t end = text.find('}', i);
                if (end == std::string::npos) break;
                std::string comment = text.substr(i + 1, end - i - 1);
                // Line ends become blanks, so a test can look for a phrase without knowing where
                // the writer wrapped the line.
                for (char& ch : comment)
                    if (ch == '\n') ch = ' ';
                // A comment ahead of the first move has no move to belong to and is dropped. Tests
                // that care about such a comment search the file's text instead.
                if (!g.moves.empty()) g.moves.back().comments.push_back(comment);
                i = end + 1;
            } else if (c == '(') {
                // Counting the depth keeps nested variations in one string: "(3... Bc5 4. c3
                // {main} (4. O-O))" goes 1, 2, 1, 0 and ends at the last parenthesis. None of its
                // moves reach the main line.
                int depth = 0;
                const size_t start = i;
                do {
                    if (text[i] == '(') ++depth;
                    if (text[i] == ')') --depth;
                    ++i;
                } while (depth > 0 && i < text.size());
                std::string variation = text.substr(start, i - start);
                for (char& ch : variation)
                    if (ch == '\n') ch = ' ';
                if (!g.moves.empty()) g.moves.back().variations.push_back(variation);
            } else {
                size_t end = i;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                       text[end] != '{' && text[end] != '(')
                    ++end;
                const std::string word = text.substr(i, end - i);
                i = end;
                // Results must be tested before the digit rule below, or "1-0" would be skipped as
                // a move number. Whatever follows the result is not read.
                if (word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*") {
                    g.result = word;
                    break;
                }
                if (word[0] == '$') {
                    if (!g.moves.empty()) g.moves.back().nags.push_back(word);
                } else if (!std::isdigit(static_cast<unsigned char>(word[0]))) {
                    g.moves.push_back({word, {}, {}, {}});
                }
            }
        }
    }
    return g;
}

// The prefix "[%eval " is 7 characters long. In "[%eval 0.35]" the closing bracket is at index 11,
// so 11 - 7 = 4 characters are taken: "0.35". An empty string means that no comment of the move
// starts with an evaluation.
std::string eval_of(const Move& m) {
    for (const std::string& c : m.comments)
        if (c.rfind("[%eval ", 0) == 0) return c.substr(7, c.find(']') - 7);
    return "";
}

// A plain substring search, so a test may give a whole tag with its value, or only its beginning,
// as "[WhiteACPL \"", when the value is free.
bool has_tag(const Game& g, const std::string& tag) {
    return g.tags.find(tag) != std::string::npos;
}

// Queens left where a knight takes them.
const char BlunderGame[] = "[Event \"Blunder\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"0-1\"]\n\n"
                           "1. d4 d5 2. Bf4 Nf6 3. e3 e6 4. Qg4 Nxg4 5. Nf3 Bd6 0-1\n";

// Three games with different demands: one of 20 plies with a leading comment, a glyph, nested
// variations and a ";" comment; one of 5 plies from a FEN with Black to move; one of 7 plies
// ending in mate. The tests below depend on these counts and on the order.
const char MixedGames[] =
    "[Event \"Kept\"]\n[Site \"Here\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n"
    "[ECO \"C50\"]\n\n"
    "{Before the first move} 1. e4 e5 2. Nf3 $1 Nc6 3. Bc4 {the Italian} Nf6 (3... Bc5 4. c3 "
    "{main} (4. O-O)) 4. Ng5 ; rest of the line\n d5 5. exd5 Na5 6. Bb5+ c6 7. dxc6 bxc6 "
    "8. Be2 h6 9. Nf3 e4 10. Ne5 Bd6 1-0\n\n"
    "[Event \"Set up\"]\n[White \"C\"]\n[Black \"D\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n"
    "[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 30\"]\n\n30... h6 31. Ra8+ Kh7 32. g3 g5 1-0\n\n"
    "[Event \"Mate\"]\n[White \"E\"]\n[Black \"F\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6?? 4. Qxf7# 1-0\n";

TEST(Annotate, KnownBlunderGetsItsMarkAndTheBetterLine) {
    Scratch s;
    const std::string in = s.write("in.pgn", BlunderGame);
    Outcome r = run({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "3", "--jobs", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Game> games = read_games(read_file(s.path("out.pgn")));
    ASSERT_EQ(games.size(), 1u);
    const std::vector<Move>& moves = games[0].moves;
    ASSERT_EQ(moves.size(), 10u);
    // White's move n is at index 2 * (n - 1) in a game from the start position, so the fourth is
    // at 6 and Black's reply at 7.
    const Move& qg4 = moves[6];
    EXPECT_EQ(qg4.san, "Qg4");
    ASSERT_EQ(qg4.nags.size(), 1u);
    EXPECT_EQ(qg4.nags[0], "$4");
    // The engine's line: another fourth move for White, with its evaluation, named.
    ASSERT_FALSE(qg4.variations.empty());
    const std::string& line = qg4.variations[0];
    // A variation replaces the move it follows, so it has to start with the same move number, and
    // the move played must not appear in it.
    EXPECT_EQ(line.rfind("(4. ", 0), 0u) << line;
    EXPECT_EQ(line.find("Qg4"), std::string::npos) << line;
    EXPECT_NE(line.find("{[%eval "), std::string::npos) << line;
    EXPECT_NE(line.find("{VESK Chess 6.0.1 depth 3})"), std::string::npos) << line;
    // The reply that takes the queen is not a mistake, and White's summary counts the blunder.
    EXPECT_TRUE(moves[7].nags.empty());
    EXPECT_TRUE(has_tag(games[0], "[WhiteBlunders \"1\"]")) << games[0].tags;
    EXPECT_TRUE(has_tag(games[0], "[BlackBlunders \"0\"]")) << games[0].tags;
    // The summary is the last comment of the last move, after that move's own evaluation.
    ASSERT_FALSE(moves.back().comments.empty());
    EXPECT_NE(moves.back().comments.back().find("White: average centipawn loss"),
              std::string::npos);
    EXPECT_NE(moves.back().comments.back().find("1 blunder."), std::string::npos);
}

#ifdef ZZ_HAVE_BOOKS
// The longest shipped line of the named opening, as PGN.
std::string shipped_line(const std::string& opening) {
    const std::string all = read_file(ZZ_BUILD_DIR "/share/zeruzariz/openings.pgn");
    const std::string tag = "[Opening \"" + opening + "\"]";
    std::string best;
    // Several games can carry the same Opening tag. Each is cut out and the longest text wins; an
    // opening that is not found gives an empty string.
    for (size_t at = all.find(tag); at != std::string::npos; at = all.find(tag, at + 1)) {
        // The tag is in the middle of the header, so the start is searched backwards, to the ECO
        // tag before it.
        const size_t start = all.rfind("[ECO", at);
        // The first blank line after the tag closes the header, and the second closes the
        // movetext. Adding 2 steps over the first, which would otherwise be found again.
        const size_t end = all.find("\n\n", all.find("\n\n", at) + 2);
        const std::string game = all.substr(start, end - start + 1);
        if (game.size() > best.size()) best = game;
    }
    return best;
}
#endif

TEST(Annotate, ShippedOpeningMainLinesGetNoMark) {
#ifndef ZZ_HAVE_BOOKS
    GTEST_SKIP() << "the opening lines are not built";
#else
    Scratch s;
    const std::string text = shipped_line("Ruy Lopez: Closed, Chigorin Defense") + "\n" +
                             shipped_line("Queen's Gambit Declined: Orthodox Defense, Classical "
                                          "Variation");
    const std::string in = s.write("in.pgn", text);
    Outcome r = run({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "7", "--jobs", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Game> games = read_games(read_file(s.path("out.pgn")));
    ASSERT_EQ(games.size(), 2u);
    for (const Game& g : games) {
        // A lower bound on the plies, so the test cannot pass on a line that is missing or cut
        // short, where there would be hardly a move to mark.
        EXPECT_GE(g.moves.size(), 12u);
        for (const Move& m : g.moves) {
            EXPECT_TRUE(m.nags.empty()) << m.san << " in\n" << g.tags;
            EXPECT_TRUE(m.variations.empty()) << m.san;
        }
        for (const char* tag : {"[WhiteInaccuracies \"0\"]", "[WhiteMistakes \"0\"]",
                                "[BlackBlunders \"0\"]", "[BlackMistakes \"0\"]"})
            EXPECT_TRUE(has_tag(g, tag)) << tag;
    }
#endif
}

TEST(Annotate, EveryMoveGetsAnEvalAndWhatWasThereIsKept) {
    Scratch s;
    const std::string in = s.write("in.pgn", MixedGames);
    Outcome r = run({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "2", "--jobs", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out = read_file(s.path("out.pgn"));
    std::vector<Game> games = read_games(out);
    ASSERT_EQ(games.size(), 3u);
    // Done after read_games, which needs the real line ends to find the tags. From here on, out
    // serves only for phrase searches, which a wrapped line would otherwise break.
    for (char& c : out)
        if (c == '\n') c = ' ';
    // Plies expected for each game of MixedGames, in file order.
    const size_t plies[] = {20, 5, 7};
    for (size_t g = 0; g < 3; ++g) {
        ASSERT_EQ(games[g].moves.size(), plies[g]) << games[g].tags;
        for (const Move& m : games[g].moves) {
            const std::string eval = eval_of(m);
            ASSERT_FALSE(eval.empty()) << m.san;
            // Pawns with two decimals, or a mate count.
            EXPECT_TRUE(eval[0] == '#' || eval.find('.') == eval.size() - 3) << eval;
        }
        for (const char* tag : {"[WhiteACPL \"", "[BlackACPL \"", "[WhiteInaccuracies \"",
                                "[BlackMistakes \"", "[BlackBlunders \""})
            EXPECT_TRUE(has_tag(games[g], tag)) << tag;
    }
    // Tags, comments, glyphs and variations of the input are all there.
    for (const char* kept :
         {"[Site \"Here\"]", "[ECO \"C50\"]", "{Before the first move}", "{the Italian}",
          "(3... Bc5 4. c3 {main} (4. O-O))", "{rest of the line}", "[SetUp \"1\"]",
          "[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 30\"]"})
        EXPECT_NE(out.find(kept), std::string::npos) << kept;
    EXPECT_EQ(games[0].moves[2].san, "Nf3");
    // The input's own glyph has to come first; front() allows others after it.
    EXPECT_EQ(games[0].moves[2].nags.front(), "$1");
    // The set-up game starts with Black's 30th move; the mate ends in a mate evaluation.
    EXPECT_NE(out.find("30... h6 {[%eval "), std::string::npos);
    EXPECT_EQ(games[2].moves.back().san, "Qxf7#");
    // The side to move is already mated, so the count of moves to mate is zero.
    EXPECT_EQ(eval_of(games[2].moves.back()), "#0");
    EXPECT_EQ(games[2].moves[5].nags.front(), "$4"); // the input's own "??"

    // Another reader takes the file without a word.
    const char* extract = "/usr/games/pgn-extract";
    // The skip comes last on purpose: everything above has been checked by then, and only the
    // reading by the other program is left out.
    if (access(extract, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
    Process p({"-s", "-o", s.path("copy.pgn"), s.path("out.pgn")}, {extract, "", {}});
    p.close_input();
    p.read_all(30);
    EXPECT_EQ(p.wait(30), 0);
    EXPECT_EQ(p.error_output(), "");
    const std::string copy = read_file(s.path("copy.pgn"));
    size_t events = 0;
    for (size_t at = copy.find("[Event "); at != std::string::npos;
         at = copy.find("[Event ", at + 1))
        ++events;
    EXPECT_EQ(events, 3u);
}

// Scores of a fresh engine at that depth, from White's side, as the annotator writes them.
std::vector<std::string> engine_evals(const std::vector<std::string>& moves, int depth) {
    // One process serves all positions. The moves are in the coordinate form that UCI uses, and
    // the result has one text per ply, the score of the position after that move.
    Process p({"--uci"});
    p.write_line("uci");
    // With its book on, the engine could answer without a search, and there would be no score to
    // compare.
    p.write_line("setoption name OwnBook value false");
    p.write_line("isready");
    p.read_until("readyok");
    std::vector<std::string> evals;
    std::string line = "position startpos moves";
    for (size_t i = 0; i < moves.size(); ++i) {
        line += " " + moves[i];
        // Tells the engine that the next position belongs to a new game, so that each search
        // starts fresh instead of building on the one before.
        p.write_line("ucinewgame");
        p.write_line(line);
        p.write_line("go depth " + std::to_string(depth));
        auto lines = p.read_until("bestmove");
        std::string score;
        // A search reports a score for each depth it finishes. Every hit overwrites the one
        // before, so the last one stays. No answer in time gives an empty score, which ends up as
        // "0.00".
        for (const std::string& l : lines ? *lines : std::vector<std::string>{}) {
            const size_t at = l.find(" score ");
            if (at != std::string::npos) score = l.substr(at + 7);
        }
        std::istringstream words(score);
        std::string kind;
        int value = 0;
        words >> kind >> value;
        // After White's move Black is to move: the score turns round.
        if (i % 2 == 0) value = -value;
        char text[32];
        if (kind == "mate")
            std::snprintf(text, sizeof text, "#%d", value);
        else
            std::snprintf(text, sizeof text, "%.2f", value / 100.0);
        evals.push_back(text);
    }
    p.write_line("quit");
    return evals;
}

TEST(Annotate, AFreshEngineAtTheStatedDepthGivesTheSameEvals) {
    Scratch s;
    // The same 14 plies are given below in coordinate form for the engine; the two lists must be
    // changed together.
    const std::string in = s.write("in.pgn", "[Event \"Again\"]\n\n1. e4 c5 2. Nf3 d6 3. d4 cxd4 "
                                             "4. Nxd4 Nf6 5. Nc3 a6 6. Bg5 e6 7. f4 Qb6 *\n");
    Outcome r = run({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "5", "--jobs", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Game> games = read_games(read_file(s.path("out.pgn")));
    ASSERT_EQ(games.size(), 1u);
    ASSERT_FALSE(games[0].moves.back().comments.empty());
    EXPECT_EQ(games[0].moves.back().comments.back().rfind("VESK Chess 6.0.1, depth 5.", 0), 0u);
    const std::vector<std::string> expected =
        engine_evals({"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4", "f3d4", "g8f6", "b1c3",
                      "a7a6", "c1g5", "e7e6", "f2f4", "d8b6"},
                     5);
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(games[0].moves.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(eval_of(games[0].moves[i]), expected[i]) << "ply " << i + 1;
}

TEST(Annotate, TheNumberOfJobsDoesNotChangeTheOutput) {
    Scratch s;
    std::string text;
    const char* const lines[] = {
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0",
        "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 0-1",
        "1. c4 e5 2. Nc3 Nf6 3. g3 d5 4. cxd5 Nxd5 5. Bg2 Nb6 1/2-1/2",
        "1. e4 c6 2. d4 d5 3. e5 Bf5 4. Nf3 e6 5. Be2 c5 *",
        "1. Nf3 d5 2. g3 Nf6 3. Bg2 e6 4. O-O Be7 5. d3 O-O 1-0",
        "1. e4 e6 2. d4 d5 3. Nd2 c5 4. exd5 Qxd5 5. Ngf3 cxd4 0-1",
    };
    int n = 0;
    for (const char* line : lines)
        text += "[Event \"G" + std::to_string(++n) + "\"]\n\n" + std::string(line) + "\n\n";
    const std::string in = s.write("in.pgn", text);
    Outcome one = run({"--annotate", in, "-o", s.path("one.pgn"), "--depth", "3", "--jobs", "1"});
    Outcome four = run({"--annotate", in, "-o", s.path("four.pgn"), "--depth", "3", "--jobs", "4"});
    // Without "-o" the annotated games go to standard output, and they must be the same text as in
    // the file.
    Outcome piped = run({"--annotate", in, "--depth", "3", "--jobs", "3"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(four.status, 0) << four.err;
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::string first = read_file(s.path("one.pgn"));
    EXPECT_EQ(read_games(first).size(), 6u);
    EXPECT_EQ(first, read_file(s.path("four.pgn")));
    std::string out;
    // read_all gives the lines without their ends, so they are put back before the comparison.
    for (const std::string& line : piped.out) out += line + "\n";
    EXPECT_EQ(out, first);
    // In the input's order; on a pipe, a line per game on standard error.
    for (int g = 1; g <= 6; ++g) {
        // For the last game the search for "G7" finds nothing and gives npos, which is larger than
        // any position, so the comparison holds there too.
        EXPECT_LT(first.find("[Event \"G" + std::to_string(g) + "\"]"),
                  first.find("[Event \"G" + std::to_string(g + 1) + "\"]"));
        EXPECT_NE(four.err.find("game " + std::to_string(g) + "/6: ? - ?"), std::string::npos)
            << four.err;
    }
}

TEST(Annotate, GraphsAreWellFormedAndConvert) {
    Scratch s;
    // A player's name longer than any line of the graph's own text.
    const std::string long_name(600, 'W');
    const std::string long_named = "[Event \"Long name\"]\n[White \"" + long_name +
                                   "\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n";
    // One game, three and one make five; the graphs are numbered in that order, so the blunder is
    // game 1 and the long name game 5.
    const std::string in =
        s.write("in.pgn", std::string(BlunderGame) + "\n" + MixedGames + "\n" + long_named);
    Outcome r =
        run({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "2", "--svg", s.path("graphs")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(s.path("graphs/game-0005.svg")).find("<title>" + long_name + " - B, *"),
              std::string::npos);
    for (int g = 1; g <= 5; ++g) {
        // The number is padded to four digits. The fixed "000" works here because there are fewer
        // than ten games.
        const std::string svg = s.path("graphs/game-000" + std::to_string(g) + ".svg");
        ASSERT_TRUE(exists(svg)) << svg;
        const std::string text = read_file(svg);
        EXPECT_NE(text.find("<polyline"), std::string::npos);
    }
    const std::string blunder = read_file(s.path("graphs/game-0001.svg"));
    EXPECT_NE(blunder.find("<title>A - B, 0-1</title>"), std::string::npos);
    EXPECT_NE(blunder.find("<title>4. Qg4??, blunder</title>"), std::string::npos);
    EXPECT_NE(blunder.find(">5</text>"), std::string::npos); // a move number on the axis
    // Leaves the whole test when either tool is missing, so the loop below can count on both. The
    // checks on the graphs' text have already run.
    for (const char* tool : {"/usr/bin/xmllint", "/usr/bin/rsvg-convert"})
        if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    for (int g = 1; g <= 5; ++g) {
        const std::string svg = s.path("graphs/game-000" + std::to_string(g) + ".svg");
        Process lint({"--noout", svg}, {"/usr/bin/xmllint", "", {}});
        lint.close_input();
        lint.read_all(30);
        EXPECT_EQ(lint.wait(30), 0) << lint.error_output();
        EXPECT_EQ(lint.error_output(), "");
        const std::string png = s.path("game" + std::to_string(g) + ".png");
        Process convert({"-o", png, svg}, {"/usr/bin/rsvg-convert", "", {}});
        convert.close_input();
        convert.read_all(30);
        EXPECT_EQ(convert.wait(30), 0) << convert.error_output();
        // A PNG file has these letters at bytes 1 to 3, after one byte that is not text.
        EXPECT_EQ(read_file(png).compare(1, 3, "PNG"), 0);
    }
}

// A bad input: its text, the exit status, words of the message, and what the output holds.
struct BadInput {
    const char* name;
    std::string text;
    // In these cases 0 means that all was annotated, 1 that nothing was written, and 2 that some
    // games were reported while the output was still written.
    int status;
    std::vector<std::string> message;
    bool output;                  // an output file is written
    std::vector<std::string> out; // text found in it
    size_t games;                 // games in it
};

std::string long_game() {
    // 151 rounds of knights out and back, then one more move: 605 plies.
    std::string moves;
    // Each round takes two move numbers and four plies and brings the knights home. 151 rounds
    // give 604 plies and leave the number at 1 + 302 = 303, so the last move is "303. e4", the one
    // the case looks for.
    int number = 1;
    for (int i = 0; i < 151; ++i) {
        moves += std::to_string(number) + ". Nf3 Nf6 " + std::to_string(number + 1) + ". Ng1 Ng8 ";
        number += 2;
    }
    return "[Event \"Long\"]\n[Result \"*\"]\n\n" + moves + std::to_string(number) + ". e4 *\n";
}

TEST(Annotate, BadInputsAreReportedAndTheRestIsDone) {
    const std::string good = "[Event \"Good\"]\n\n1. e4 e5 2. Nf3 *\n\n";
    const std::string broken = "[Event \"Broken\"]\n\n1. e4 e5 2. Nf3 {never closed 1-0\n\n";
    const BadInput cases[] = {
        {"empty", "", 1, {"in.pgn holds no game"}, false, {}, 0},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0garbage",
                     16),
         1,
         {"in.pgn is not a PGN file (binary data at byte 7)"},
         false,
         {},
         0},
        {"broken among good",
         good + broken + good,
         2,
         {"in.pgn:7: game 2: a comment is not closed; the game is copied unchanged"},
         true,
         {broken},
         3},
        {"illegal move",
         good + "[Event \"Illegal\"]\n\n1. e4 e5\n2. Ke3 Nf6 *\n\n" + good,
         2,
         {"in.pgn:8: game 2: an illegal move \"Ke3\"; the game is copied unchanged"},
         true,
         {"2. Ke3 Nf6 *"},
         3},
        {"FEN not a position",
         "[Event \"Fen\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2r b - - 0 1\"]\n\n1... Rh2 "
         "*\n\n" +
             good,
         2,
         {"in.pgn:3: game 1: the FEN tag is not a legal position"},
         true,
         {"1... Rh2 *"},
         2},
        {"game over 600 plies",
         long_game(),
         0,
         {"1 game annotated"},
         true,
         {"303. e4 {[%eval "},
         1},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the file count below starts from the input alone.
        Scratch s;
        const std::string in = s.write("in.pgn", c.text);
        Outcome r = run({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "1", "--jobs", "2"});
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& words : c.message)
            EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
        EXPECT_EQ(exists(s.path("out.pgn")), c.output);
        // Never a temporary file left behind.
        EXPECT_EQ(s.files().size(), c.output ? 2u : 1u);
        if (!c.output) continue;
        const std::string out = read_file(s.path("out.pgn"));
        for (const std::string& text : c.out) EXPECT_NE(out.find(text), std::string::npos) << out;
        // The games are split at their tags before any comment is read, so the open brace in the
        // broken game cannot swallow the good game after it.
        std::vector<Game> games = read_games(out);
        EXPECT_EQ(games.size(), c.games);
        for (const Game& g : games) {
            // Games that were copied unchanged have no evaluations, so only those tagged Good or
            // Long are held to having one on every move.
            if (g.tags.find("Good") == std::string::npos &&
                g.tags.find("Long") == std::string::npos)
                continue;
            for (const Move& m : g.moves) EXPECT_FALSE(eval_of(m).empty()) << m.san;
            if (g.tags.find("Long") != std::string::npos) {
                EXPECT_EQ(g.moves.size(), 605u);
            }
        }
    }
}

TEST(Annotate, TheInputIsNeverTheOutput) {
    Scratch s;
    const std::string in = s.write("in.pgn", BlunderGame);
    // The same file under two spellings: a comparison of the path texts alone would let the second
    // through.
    for (const std::string& out : {in, s.path("./in.pgn")}) {
        Outcome r = run({"--annotate", in, "-o", out, "--depth", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("names the input; the input is never overwritten"), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(read_file(in), BlunderGame);
    EXPECT_EQ(s.files().size(), 1u);
    // Bad settings are refused before anything is read or written.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--depth", "0"},
                                               {"--jobs", "x"},
                                               {"--time", "-1"},
                                               {"--depth", "3", "--nodes", "5"},
                                               {"--svg", in}}) {
        // The input and output are fine in each call, so the refusal can only come from the
        // settings added at the end. The last of them gives an existing plain file as the folder
        // for the graphs.
        std::vector<std::string> full = {"--annotate", in, "-o", s.path("out.pgn")};
        full.insert(full.end(), args.begin(), args.end());
        Outcome r = run(full);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(exists(s.path("out.pgn")));
    }
}

TEST(Annotate, AHugeFileIsStreamedInOrder) {
    Scratch s;
    // 100,000 games; every ten-thousandth has moves to analyse.
    std::string text;
    text.reserve(100000 * 40);
    for (int g = 1; g <= 100000; ++g) {
        text += "[Event \"E\"]\n[Round \"" + std::to_string(g) + "\"]\n\n";
        // Ten games have two plies each. The others hold only a result, which still counts as
        // movetext, so read_games can tell them apart.
        text += g % 10000 == 0 ? "1. e4 e5 *\n\n" : "*\n\n";
    }
    const std::string in = s.write("in.pgn", text);
    Outcome r =
        run({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "1", "--jobs", "2"}, 300);
    // Shows just the last 2000 characters of the messages, as a run over so many games may print a
    // great many.
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    std::vector<Game> games = read_games(read_file(s.path("out.pgn")));
    ASSERT_EQ(games.size(), 100000u);
    for (int g = 1; g <= 100000; ++g) {
        const Game& game = games[static_cast<size_t>(g - 1)];
        // The Round tag carries the game's place in the input, so a game that is lost, doubled or
        // out of order shows at the first wrong number.
        ASSERT_TRUE(has_tag(game, "[Round \"" + std::to_string(g) + "\"]")) << g;
        ASSERT_EQ(game.moves.size(), g % 10000 == 0 ? 2u : 0u) << g;
        for (const Move& m : game.moves) ASSERT_FALSE(eval_of(m).empty());
    }
}

TEST(Annotate, AnInterruptedRunLeavesNoFile) {
    Scratch s;
    const std::string in = s.write("in.pgn", BlunderGame);
    // The depth is far beyond what ends quickly, so the signal arrives while the search is still
    // running.
    Process p({"--annotate", in, "-o", s.path("out.pgn"), "--depth", "40", "--jobs", "1"});
    // The temporary file is there while the engine thinks.
    for (int i = 0; i < 100 && s.files().size() < 2; ++i) usleep(20000);
    EXPECT_EQ(s.files().size(), 2u);
    kill(p.pid(), SIGTERM);
    // The usual shell convention for a run ended by a signal: 128 plus its number.
    EXPECT_EQ(p.wait(30), 128 + SIGTERM);
    // Neither the temporary file nor a partial output may remain, and the input must still be
    // there.
    EXPECT_EQ(s.files(), std::vector<std::string>{"in.pgn"});
}

} // namespace
