// SPDX-License-Identifier: GPL-3.0-or-later
// MultiPV through the binary: the N best root moves, each once, legal, ordered by
// score, with "bestmove" the first of them; more lines asked than there are moves
// reports them all.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "engine/protocol.h"
#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::line_matches;
using zz_test::Process;
using zz_test::split_words;

namespace {

constexpr double Answer = 60.0;

struct Line {
    int multipv = 0; // 0: a line without the word
    int depth = 0;
    long score = 0; // mates far beyond any centipawn score, nearer ones higher
    std::string move;
};

// The words of an "info ... score ... pv ..." line; false for other lines.
bool read_line(const std::string& text, Line* line) {
    const std::vector<std::string> words = split_words(text);
    if (words.empty() || words[0] != "info") return false;
    bool has_score = false, has_pv = false;
    for (size_t i = 1; i + 1 < words.size(); i++) {
        if (words[i] == "multipv") line->multipv = std::stoi(words[i + 1]);
        if (words[i] == "depth") line->depth = std::stoi(words[i + 1]);
        if (words[i] == "score" && i + 2 < words.size()) {
            const long n = std::stol(words[i + 2]);
            has_score = true;
            line->score = words[i + 1] == "cp" ? n : n > 0 ? 1000000 - n : -1000000 - n;
        }
        if (words[i] == "pv") {
            line->move = words[i + 1];
            has_pv = true;
        }
    }
    return has_score && has_pv;
}

// The legal moves of a position in coordinate text.
std::set<std::string> legal_moves(const char* fen) {
    engine::engine_tables_init();
    engine::board_t board;
    engine::board_from_fen(&board, fen);
    engine::list_t list[1];
    engine::gen_legal_moves(list, &board);
    std::set<std::string> moves;
    for (int i = 0; i < list->size; i++) {
        char text[8];
        engine::move_to_string(list->move[i], text, sizeof text);
        moves.insert(text);
    }
    return moves;
}

struct Case {
    const char* name;
    const char* fen;
};

// The start position, and one with two legal moves (the king's two ways out of check).
const Case Positions[] = {
    {"start", engine::StartFen},
    {"two moves", "k7/8/8/8/8/8/8/K6r w - - 0 1"},
};

// With helper threads too: the main thread reports, its lines and its answer agree.
TEST(UciMultiPv, ReportsTheBestMovesInOrder) {
    for (const Case& c : Positions) {
        const std::set<std::string> legal = legal_moves(c.fen);
        for (int wanted : {1, 3, 300}) {
            for (int threads : {1, 3}) {
                SCOPED_TRACE(std::string(c.name) + ", MultiPV " + std::to_string(wanted) +
                             ", Threads " + std::to_string(threads));
                Process engine{{"--uci"}};
                engine.write_line("uci");
                engine.write_line("setoption name OwnBook value false");
                engine.write_line("setoption name Threads value " + std::to_string(threads));
                engine.write_line("setoption name MultiPV value " + std::to_string(wanted));
                engine.write_line(std::string("position fen ") + c.fen);
                engine.write_line("go depth 5");
                auto lines = engine.read_until("bestmove", Answer);
                ASSERT_TRUE(lines) << "no bestmove";

                // The last full set of lines: going back from the end, multipv K down to 1.
                std::vector<Line> set;
                for (auto it = lines->rbegin(); it != lines->rend(); ++it) {
                    Line line;
                    if (!read_line(*it, &line)) continue;
                    if (wanted == 1) {
                        EXPECT_EQ(line.multipv, 0) << *it;
                        set.push_back(line);
                        break;
                    }
                    if (!set.empty() && line.multipv != set.back().multipv - 1) continue;
                    if (set.empty() && line.multipv < 1) continue;
                    set.push_back(line);
                    if (line.multipv == 1) break;
                }
                std::vector<Line> ordered(set.rbegin(), set.rend());

                const size_t expected = std::min<size_t>(size_t(wanted), legal.size());
                ASSERT_EQ(ordered.size(), expected);
                std::set<std::string> seen;
                for (size_t k = 0; k < ordered.size(); k++) {
                    if (wanted > 1) {
                        EXPECT_EQ(ordered[k].multipv, int(k + 1));
                    }
                    EXPECT_EQ(ordered[k].depth, ordered[0].depth);
                    EXPECT_TRUE(legal.count(ordered[k].move)) << ordered[k].move;
                    EXPECT_TRUE(seen.insert(ordered[k].move).second)
                        << "twice: " << ordered[k].move;
                    if (k > 0) {
                        EXPECT_LE(ordered[k].score, ordered[k - 1].score) << ordered[k].move;
                    }
                }
                const std::vector<std::string> best = split_words(lines->back());
                ASSERT_GE(best.size(), 2u);
                EXPECT_EQ(best[1], ordered[0].move);
                engine.write_line("quit");
                EXPECT_EQ(engine.wait(Answer), 0);
            }
        }
    }
}

// A clear best move comes first and the other lines are scored on their own, well
// below it, rather than all given the best line's score or a bound.
TEST(UciMultiPv, OtherLinesScoreBelowAClearBest) {
    Process engine{{"--uci"}};
    engine.write_line("uci");
    engine.write_line("setoption name OwnBook value false");
    engine.write_line("setoption name MultiPV value 4");
    // Rxd8 mates; any other move leaves the rook to the queen.
    engine.write_line("position fen 3q2k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    engine.write_line("go depth 4");
    auto lines = engine.read_until("bestmove", Answer);
    ASSERT_TRUE(lines);
    std::vector<Line> last(5);
    for (const std::string& text : *lines) {
        Line line;
        if (read_line(text, &line) && line.multipv >= 1 && line.multipv <= 4)
            last[size_t(line.multipv)] = line;
    }
    EXPECT_EQ(last[1].move, "d1d8");
    for (int k = 2; k <= 4; k++) {
        EXPECT_FALSE(last[size_t(k)].move.empty()) << "no line " << k;
        EXPECT_LT(last[size_t(k)].score, last[1].score - 300) << last[size_t(k)].move;
    }
    EXPECT_TRUE(line_matches(lines->back(), "bestmove d1d8 ponder %m") ||
                line_matches(lines->back(), "bestmove d1d8"));
    engine.write_line("quit");
    EXPECT_EQ(engine.wait(Answer), 0);
}

} // namespace
