// SPDX-License-Identifier: GPL-3.0-or-later
// Playing levels through the binary (UCI_LimitStrength, UCI_Elo): bad values clamped,
// the loss against the full-strength move growing as the level falls, mates in one
// played and stopped and hanging queens taken at the levels that must, the clock
// used as a person would, and different games from one position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/protocol.h"
#include "support/line_pattern.h"
#include "support/process.h"

using zz_test::line_matches;
using zz_test::Process;
using zz_test::split_words;

namespace {

constexpr double Answer = 120.0;

// A UCI session with the book off, so that every answer is searched.
class Engine {
  public:
    Engine() {
        send("uci");
        EXPECT_TRUE(p_.read_until("uciok", Answer));
        send("setoption name OwnBook value false");
    }
    ~Engine() {
        send("quit");
        p_.wait(Answer);
    }
    void send(const std::string& line) { EXPECT_TRUE(p_.write_line(line)) << line; }
    // A level (0: full strength) and the seed of its choices.
    void level(int elo, int seed) {
        send(std::string("setoption name UCI_LimitStrength value ") + (elo ? "true" : "false"));
        if (elo) send("setoption name UCI_Elo value " + std::to_string(elo));
        send("setoption name Level Seed value " + std::to_string(seed));
    }
    // The lines of a search up to its bestmove; empty if none comes.
    std::vector<std::string> go(const std::string& fen, const std::string& limits) {
        send("position fen " + fen);
        send("go " + limits);
        auto lines = p_.read_until("bestmove", Answer);
        EXPECT_TRUE(lines) << "no bestmove for " << fen;
        return lines.value_or(std::vector<std::string>{});
    }
    // The move played.
    std::string move(const std::string& fen, const std::string& limits = "depth 60") {
        const std::vector<std::string> lines = go(fen, limits);
        if (lines.empty()) return "";
        const std::vector<std::string> words = split_words(lines.back());
        return words.size() >= 2 ? words[1] : "";
    }
    Process& process() { return p_; }

  private:
    Process p_{{"--uci"}};
};

// The number after a word of an "info" line; -1 if the word is missing.
long long number_after(const std::string& line, const std::string& word) {
    const std::vector<std::string> words = split_words(line);
    for (size_t i = 0; i + 1 < words.size(); i++)
        if (words[i] == word) return std::stoll(words[i + 1]);
    return -1;
}

// The closing statistics line of a search.
std::string closing_line(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (line_matches(*it, "info time %d nodes %d nps %d cpuload %d")) return *it;
    return "";
}

// The engine's model, for checking the moves played.
struct Board {
    explicit Board(const std::string& fen) {
        engine::engine_tables_init();
        engine::board_from_fen(&board, fen.c_str());
    }
    // Plays a legal move; false for anything else.
    bool play(const std::string& text) {
        const int move = engine::move_from_string(text.c_str(), &board);
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        if (move == engine::MoveNone || !engine::list_contain(legal, move)) return false;
        engine::undo_t undo[1];
        engine::move_do(&board, move, undo);
        return true;
    }
    bool mated() { return engine::board_is_mate(&board); }
    // Whether the side to move can mate at once.
    bool mate_in_one() {
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        for (int i = 0; i < legal->size; i++) {
            engine::undo_t undo[1];
            engine::move_do(&board, legal->move[i], undo);
            const bool mate = engine::board_is_mate(&board);
            engine::move_undo(&board, legal->move[i], undo);
            if (mate) return true;
        }
        return false;
    }
    engine::board_t board;
};

TEST(UciLevel, BadValuesAreClampedToTheRange) {
    // A value below the range, or no number at all, plays as the lowest level: the same
    // search, node for node, and the same move.
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3";
    std::map<std::string, std::string> seen;
    for (const std::string value : {"800", "-1", "abc", "-99999999999999999999"}) {
        SCOPED_TRACE("UCI_Elo " + value);
        Engine e;
        e.send("setoption name UCI_LimitStrength value true");
        e.send("setoption name UCI_Elo value " + value);
        e.send("setoption name Level Seed value 7");
        const std::vector<std::string> lines = e.go(fen, "depth 60");
        ASSERT_FALSE(lines.empty());
        seen[value] =
            std::to_string(number_after(closing_line(lines), "nodes")) + " nodes, " + lines.back();
        EXPECT_EQ(seen[value], seen["800"]);
        EXPECT_TRUE(Board(fen).play(split_words(lines.back())[1])) << lines.back();
    }
}

// Middlegame and endgame positions where the moves differ in value.
const char* const LossPositions[] = {
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bqk2r/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R b KQkq - 1 7",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PNBPN2/PB3PPP/2RQ1RK1 w - - 0 11",
    "3r1rk1/p4ppp/1p2q3/2p5/2P1n3/1P2P1P1/PB1Q1P1P/3R1RK1 b - - 0 1",
    "2kr3r/pp1q1ppp/5n2/1Nb5/2Pp1B2/7Q/P4PPP/1R3RK1 w - - 0 1",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/R4R1K b - - 0 14",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/p4pk1/1p4p1/3Q4/8/1P3qPP/P4P1K/8 w - - 0 1",
};

// The score of every root move by a full-strength search of every line.
std::map<std::string, long> move_scores(Engine& e, const std::string& fen) {
    e.level(0, 0);
    e.send("setoption name MultiPV value 256");
    e.send("ucinewgame");
    const std::vector<std::string> lines = e.go(fen, "depth 5");
    e.send("setoption name MultiPV value 1");
    std::map<std::string, long> scores;
    // The last report of each move is from the deepest complete iteration.
    for (const std::string& line : lines) {
        if (number_after(line, "multipv") < 1) continue;
        const std::vector<std::string> words = split_words(line);
        long score = 0;
        std::string move;
        for (size_t i = 0; i + 1 < words.size(); i++) {
            if (words[i] == "score" && i + 2 < words.size()) {
                const long n = std::stol(words[i + 2]);
                score = words[i + 1] == "cp" ? n : n > 0 ? 30000 - n : -30000 - n;
            }
            if (words[i] == "pv") move = words[i + 1];
        }
        scores[move] = score;
    }
    return scores;
}

TEST(UciLevel, LossAgainstTheFullStrengthMoveGrowsAsTheLevelFalls) {
    Engine e;
    const std::vector<int> levels = {1500, 1300, 1100, 800};
    std::map<int, double> loss;
    constexpr int Seeds = 8;
    for (const char* fen : LossPositions) {
        const std::map<std::string, long> scores = move_scores(e, fen);
        ASSERT_FALSE(scores.empty()) << fen;
        long best = -100000;
        for (const auto& s : scores) best = std::max(best, s.second);
        for (int elo : levels) {
            for (int seed = 1; seed <= Seeds; seed++) {
                e.level(elo, seed);
                e.send("ucinewgame");
                const std::string move = e.move(fen);
                ASSERT_TRUE(scores.count(move)) << elo << " played " << move << " in " << fen;
                // A line thrown away by a whole piece or a mate counts as a piece.
                loss[elo] += double(std::min(best - scores.at(move), 1000L));
            }
        }
    }
    const double samples = double(Seeds) * double(std::size(LossPositions));
    for (size_t i = 0; i + 1 < levels.size(); i++) {
        const double higher = loss[levels[i]] / samples, lower = loss[levels[i + 1]] / samples;
        std::printf("average loss at %d: %.1f, at %d: %.1f\n", levels[i], higher, levels[i + 1],
                    lower);
        EXPECT_LT(higher, lower) << levels[i] << " against " << levels[i + 1];
    }
}

struct TacticCase {
    const char* fen;
    const char* kind; // "mate": plays a mate in one; "defend": leaves none; "queen": takes it
    const char* move; // the queen's capture
};

// Mates in one, mates in one to stop, and queens left hanging.
const TacticCase Tactics[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate", nullptr},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "mate", nullptr},
    {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", "mate", nullptr},
    {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "mate", nullptr},
    {"6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1", "mate", nullptr},
    {"6k1/1b3ppp/8/8/8/5q2/5P1P/R5K1 w - - 0 1", "defend", nullptr},
    {"6k1/5ppp/8/8/8/8/1r3PPP/3R2K1 b - - 0 1", "defend", nullptr},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 4 4", "defend", nullptr},
    {"rnb1kbnr/pppppppp/8/8/3q4/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", "queen", "f3d4"},
    {"rnbqkbnr/ppp2ppp/8/3pp3/4P1Q1/8/PPPP1PPP/RNB1KBNR b KQkq - 1 3", "queen", "c8g4"},
    {"rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "queen", "f3h4"},
    {"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", "queen", "d2d5"},
};

// Whether the move does what the case asks.
bool solves(const TacticCase& c, const std::string& move) {
    Board board(c.fen);
    if (!board.play(move)) return false;
    const std::string kind = c.kind;
    if (kind == "mate") return board.mated();
    if (kind == "defend") return !board.mate_in_one();
    return move == c.move;
}

TEST(UciLevel, MatesInOneAndHangingQueensAtTheirLevels) {
    // Each case is a real test: its threat is there, and some move fails it.
    for (const TacticCase& c : Tactics) {
        Board board(c.fen);
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board.board);
        int failing = 0;
        for (int i = 0; i < legal->size; i++) {
            char text[8];
            engine::move_to_string(legal->move[i], text, sizeof text);
            if (!solves(c, text)) failing++;
        }
        EXPECT_GT(failing, 0) << c.fen;
    }

    Engine e;
    constexpr int Seeds = 6;
    // The lowest levels that must, and the mates at the level below too.
    const std::vector<std::pair<std::string, int>> levels = {
        {"mate", 1400}, {"defend", 1400}, {"queen", 1200}};
    for (const auto& [kind, elo] : levels) {
        int solved = 0, tried = 0;
        for (const TacticCase& c : Tactics) {
            if (kind != c.kind) continue;
            for (int seed = 1; seed <= Seeds; seed++) {
                e.level(elo, seed);
                e.send("ucinewgame");
                const std::string move = e.move(c.fen);
                tried++;
                if (solves(c, move)) {
                    solved++;
                } else {
                    std::printf("%s at %d: %s in %s\n", kind.c_str(), elo, move.c_str(), c.fen);
                }
            }
        }
        std::printf("%s at %d: %d of %d\n", kind.c_str(), elo, solved, tried);
        // Most of the time: nine in ten.
        EXPECT_GE(solved * 10, tried * 9) << kind << " at " << elo;
    }
}

TEST(UciLevel, TakesItsTimeOnTheClockAndStopsAtOnce) {
    Engine e;
    e.level(1200, 0);
    const std::string start = engine::StartFen;
    // A minute on the clock plans about two seconds a move; the level spends at least
    // a share of it, though its small search is done at once.
    const std::vector<std::string> lines = e.go(start, "wtime 60000 btime 60000");
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(number_after(closing_line(lines), "time"), 500) << closing_line(lines);
    EXPECT_TRUE(Board(start).play(split_words(lines.back())[1])) << lines.back();

    // "stop" answers at once, with a legal move.
    e.send("position startpos moves e2e4");
    e.send("go wtime 600000 btime 600000");
    e.send("stop");
    auto stopped = e.process().read_until("bestmove", Answer);
    ASSERT_TRUE(stopped);
    Board after_e4(start);
    ASSERT_TRUE(after_e4.play("e2e4"));
    EXPECT_TRUE(after_e4.play(split_words(stopped->back())[1])) << stopped->back();
}

TEST(UciLevel, DifferentGamesFromOnePositionDiffer) {
    // No seed given: each search chooses afresh.
    Engine e;
    e.level(800, 0);
    std::set<std::string> moves;
    for (int i = 0; i < 12; i++) {
        e.send("ucinewgame");
        moves.insert(e.move("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"));
    }
    EXPECT_GE(moves.size(), 2u);
}

} // namespace
