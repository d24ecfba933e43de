// SPDX-License-Identifier: GPL-3.0-or-later
// The static evaluation: its groups of terms, draw scaling, colour symmetry,
// cache consistency and the bench tool's "eval" sub-command.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "engine/eval.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/recog.h"
#include "engine/see.h"
#include "eval_setup.h"
#include "support/process.h"

using namespace engine;

namespace {

// The same position with the board turned over and the colours exchanged.
std::string flip_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, turn, castle, ep, rest;
    in >> placement >> turn >> castle >> ep;
    std::getline(in, rest);

    std::vector<std::string> ranks;
    std::stringstream rows(placement);
    for (std::string rank; std::getline(rows, rank, '/');) ranks.push_back(rank);
    std::reverse(ranks.begin(), ranks.end());
    std::string flipped;
    for (const std::string& rank : ranks) {
        if (!flipped.empty()) flipped += '/';
        for (char c : rank)
            flipped +=
                std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    }

    std::string rights;
    for (char want : std::string("KQkq")) {
        const char was = std::isupper(static_cast<unsigned char>(want)) ? std::tolower(want)
                                                                        : std::toupper(want);
        if (castle.find(was) != std::string::npos) rights += want;
    }
    if (rights.empty()) rights = "-";
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return flipped + (turn == "w" ? " b " : " w ") + rights + " " + ep + rest;
}

int eval_fen(const std::string& fen) {
    const board_t b = eval_test::board(fen);
    return eval(&b);
}

// Openings, middlegames with attacks on the king, passed pawns, trapped pieces
// and the small endgames with their draw rules.
const char* const SymmetryPositions[] = {
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2kr3r/pp1q1ppp/5n2/1Nb5/2Pp1B2/7Q/P4PPP/1R3RK1 w - - 0 1",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/R4R1K b - - 0 14",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "6k1/pp3ppp/8/3P4/8/8/PP3PPP/6K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/B7/1p6/8/8/8/5PPP/6K1 b - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "8/8/8/3k4/8/8/3P4/3K4 w - - 0 1",
    "8/8/4k3/8/2p5/8/1P6/2K5 b - - 0 1",
    "1k6/8/8/P7/8/8/8/2B1K3 w - - 0 1",
    "8/PK6/8/8/8/8/8/6qk w - - 0 1",
    "2k4r/8/8/2P5/8/8/8/R3K3 w - - 0 1",
    "4k3/3b4/8/2P1P3/8/8/8/2B1K3 b - - 0 1",
    "3q1rk1/5ppp/8/3Q4/8/6P1/5PBP/6K1 w - - 0 1",
    "7k/P5pp/8/8/8/8/6PP/1r5K w - - 0 1",
    "4k3/8/8/8/8/8/4P3/1N2K2n w - - 0 1",
};

} // namespace

TEST(EngineEval, ColourFlippedPositionsScoreTheSameForTheSideToMove) {
    int nonzero = 0;
    for (const char* fen : SymmetryPositions) {
        const std::string mirror = flip_fen(fen);
        SCOPED_TRACE(std::string(fen) + "  vs  " + mirror);
        const int score = eval_fen(fen);
        EXPECT_EQ(score, eval_fen(mirror));
        if (score != 0) nonzero++;
    }
    // The table must exercise real scores, not only draws.
    EXPECT_GE(nonzero, 15);
}

TEST(EngineEval, RandomGamesAgreeWithFreshBoardsAndTheirMirrors) {
    // From every perft position and every position above, play seeded random
    // legal moves. After each move the incrementally kept board must score as
    // a board set up afresh from its FEN, and the mirrored board must agree on
    // the score, the sure-draw answer and the exchange value of every move.
    std::vector<std::string> starts(std::begin(SymmetryPositions), std::end(SymmetryPositions));
    std::ifstream epd(ZZ_TEST_DATA_DIR "/perft.epd");
    for (std::string line; std::getline(epd, line);)
        if (!line.empty()) starts.push_back(line.substr(0, line.find(" ;")));
    ASSERT_GT(starts.size(), std::size(SymmetryPositions));

    uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>(seed >> 16);
    };
    int checked = 0;
    for (int game = 0; game < 3 * static_cast<int>(starts.size()); game++) {
        board_t b = eval_test::board(starts[game % starts.size()]);
        for (int ply = 0; ply < 60; ply++) {
            char fen[256];
            ASSERT_TRUE(board_to_fen(&b, fen, sizeof fen));
            SCOPED_TRACE(fen);
            const board_t fresh = eval_test::board(fen);
            const board_t mirror = eval_test::board(flip_fen(fen));
            const int score = eval(&b);
            ASSERT_EQ(score, eval(&fresh));
            ASSERT_EQ(score, eval(&mirror));
            ASSERT_EQ(recog_draw(&b), recog_draw(&mirror));

            list_t list;
            gen_legal_moves(&list, &b);
            if (list.size == 0) break;
            for (int i = 0; i < list.size; i++) {
                const int move = list.move[i];
                const int flipped = move_make_flags(square_flip(move_from(move)),
                                                    square_flip(move_to(move)), move & 0xF000);
                ASSERT_EQ(see_move(move, &b), see_move(flipped, &mirror)) << i;
            }
            undo_t undo;
            move_do(&b, list.move[next() % list.size], &undo);
            checked++;
        }
    }
    EXPECT_GT(checked, 3000);
}

TEST(EngineEval, InitialPositionAndDeadMaterialScoreZero) {
    EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
    EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
    // Queen against queen and rook against rook: both scales 0, nothing computed.
    EXPECT_EQ(eval_fen("3qk3/8/8/8/8/8/8/Q3K3 w - - 0 1"), 0);
    EXPECT_EQ(eval_fen("r3k3/8/8/8/8/8/8/4K2R b - - 0 1"), 0);
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1"), 0) << "two knights cannot win";
}

TEST(EngineEval, ScoresStayTheSameAcrossCallsAndCacheTraffic) {
    std::vector<int> first;
    for (const char* fen : SymmetryPositions) first.push_back(eval_fen(fen));
    for (const char* fen : SymmetryPositions) eval_fen(flip_fen(fen));
    for (size_t i = 0; i < first.size(); i++) {
        SCOPED_TRACE(SymmetryPositions[i]);
        const board_t b = eval_test::board(SymmetryPositions[i]);
        EXPECT_EQ(eval(&b), first[i]);
        EXPECT_EQ(eval(&b), first[i]);
    }
}

namespace {

struct TermCase {
    const char* fen;
    int opening, endgame;
    const char* what;
};

void expect_piece_terms(const TermCase& c) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
    const board_t b = eval_test::board(c.fen);
    material_info_t mat;
    pawn_info_t pawn;
    material_get_info(&mat, &b);
    pawn_get_info(&pawn, &b);
    int op = 0, eg = 0;
    eval_piece(&b, &mat, &pawn, &op, &eg);
    EXPECT_EQ(op, c.opening);
    EXPECT_EQ(eg, c.endgame);
}

} // namespace

TEST(EngineEval, PieceMobilityFilesAndSeventhRank) {
    const TermCase cases[] = {
        // Rook d1: 12 squares, mob 5; no pawns on its file, the enemy king on it and
        // a queen beside it: 2*5-10+10+10+20 / 4*5-10+10+10. Queen h1: 17 squares, mob 4.
        {"3k4/8/8/8/8/8/8/K2R3Q b - - 0 1", 40 + 4, 30 + 8, "rook on the king's file"},
        // Without the queen there is no king-file bonus: rook 13 squares, mob 6.
        {"3k4/8/8/8/8/8/8/K2R4 b - - 0 1", 22, 34, "rook, no queen"},
        // King on the next file: +10 instead of +20.
        {"4k3/8/8/8/8/8/8/K2R3Q w - - 0 1", 2 * 5 - 10 + 20 + 10 + 4, 4 * 5 - 10 + 20 + 8,
         "enemy king beside the file"},
        // Rook a7 (14 squares, mob 7) with the enemy king on its last rank.
        {"4k3/R7/8/8/8/8/8/4K3 b - - 0 1", 14 - 10 + 20 + 20, 28 - 10 + 20 + 40, "rook on 7th"},
        // The same for Black mirrors the sign.
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", -44, -78, "black rook on 2nd"},
        // Rook a7 (h7 an enemy pawn: 14 squares) with the king off the last rank but
        // a pawn still at home: the seventh rank counts.
        {"8/R6p/6k1/8/8/8/8/4K3 w - - 0 1", 14 - 10 + 20 + 20, 28 - 10 + 20 + 40, "pawn at home"},
        // Rook d1 on a half-open file (enemy pawn d7): 12 squares, mob 5, only +10.
        {"3k4/3p4/8/8/8/8/8/K2R4 w - - 0 1", 0 + 10, 10 + 10, "half-open file"},
        // Queen a7: 21 squares, mob 8, and the seventh rank: 8 + 10 / 16 + 20.
        {"4k3/Q7/8/8/8/8/8/4K3 b - - 0 1", 18, 36, "queen on 7th"},
        // Knight a1: two targets, mob -2. Bishop a1: seven squares, mob 1.
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", -8, -8, "cornered knight"},
        // Knight e4: seven targets empty or enemy, d2 its own pawn: mob 3.
        {"4k3/8/3p4/8/4N3/8/3P4/4K3 w - - 0 1", 12, 12, "knight among pawns"},
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", 5, 5, "bishop on the long diagonal"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, "initial position"},
    };
    for (const TermCase& c : cases) expect_piece_terms(c);
}

TEST(EngineEval, PieceActivityWeightScalesMobility) {
    eval_test::OptionScope half("Piece Activity", "50", eval_init);
    // 44 * 128 / 256 and 38 * 128 / 256.
    expect_piece_terms({"3k4/8/8/8/8/8/8/K2R3Q b - - 0 1", 22, 19, "half weight"});
}

TEST(EngineEval, TrappedAndBlockedPiecePatterns) {
    const TermCase cases[] = {
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100, "white bishop a7 behind b6"},
        {"4k3/1pB5/8/8/8/8/8/4K3 w - - 0 1", 0, 0, "bishop b8 needs a pawn on c7"},
        {"1B2k3/2p5/8/8/8/8/8/4K3 w - - 0 1", -100, -100, "white bishop b8 behind c7"},
        {"4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", -100, -100, "white bishop g8 behind f7"},
        {"4k3/8/8/8/8/1P6/b7/4K3 w - - 0 1", 100, 100, "black bishop a2 behind b3"},
        {"4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1", 100, 100, "black bishop h2 behind g3"},
        {"4k3/8/8/8/8/8/2P5/1b2K3 w - - 0 1", 100, 100, "black bishop b1 behind c2"},
        {"4k3/8/8/8/8/8/5P2/4K1b1 w - - 0 1", 100, 100, "black bishop g1 behind f2"},
        {"4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -50, -50, "white bishop h6 behind g5"},
        {"4k3/8/8/8/1P6/b7/8/4K3 w - - 0 1", 50, 50, "black bishop a3 behind b4"},
        {"4k3/8/8/8/8/3N4/3P4/2B1K3 w - - 0 1", -50, 0, "c1 bishop behind a blocked d2"},
        {"4k3/8/8/8/8/4n3/4P3/4KB2 w - - 0 1", -50, 0, "f1 bishop behind a blocked e2"},
        {"2b1k3/3p4/3B4/8/8/8/8/4K3 w - - 0 1", 50, 0, "c8 bishop behind a blocked d7"},
        {"4k3/8/8/8/8/8/8/5K1R w - - 0 1", -50, 0, "rook shut in by its king"},
        {"1kr5/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, "black rook c8 is free"},
        {"rk6/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0, "black rook shut in on a8"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, "initial position"},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        const board_t b = eval_test::board(c.fen);
        int op = 1, eg = 1;
        eval_pattern(&b, &op, &eg);
        EXPECT_EQ(op, c.opening);
        EXPECT_EQ(eg, c.endgame);
    }
}

namespace {

void expect_passer_terms(const TermCase& c) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
    const board_t b = eval_test::board(c.fen);
    pawn_info_t pawn;
    pawn_get_info(&pawn, &b);
    int op = 0, eg = 0;
    eval_passer(&b, &pawn, &op, &eg);
    EXPECT_EQ(op, c.opening);
    EXPECT_EQ(eg, c.endgame);
}

} // namespace

TEST(EngineEval, PassedPawnsByFreedomAndKingDistance) {
    // Pawn d5: opening quad(10, 70, 5th) = 28, endgame 20 + quad(0, delta, 5th) with
    // delta = base + 20 * 4 (enemy king h8 to d6) - 5 * 5 (own king a1 to d6).
    const TermCase cases[] = {
        {"7k/8/8/3P4/8/8/8/K6n w - - 0 1", 28, 20 + 71, "free: base 180"},
        {"7k/8/3n4/3P4/8/8/8/K7 w - - 0 1", 28, 20 + 53, "front square occupied: base 120"},
        {"4n2k/8/8/3P4/8/8/8/K7 w - - 0 1", 28, 20 + 53, "front square lost to a knight: 120"},
        {"7k/8/8/3P4/8/8/8/K7 w - - 0 1", 28, 20 + 293, "outside the king's square: 920"},
        {"7k/8/8/3P4/8/8/8/K7 b - - 0 1", 28, 20 + 71, "king to move catches it: 180"},
        // Its own king ahead on the file: no square rule, no escort (two squares
        // behind it): free, 180 + 20 * 4 - 5 * 1, quad(0, 255, 5th) = 77.
        {"7k/3K4/8/3P4/8/8/8/8 w - - 0 1", 28, 20 + 77, "own king in the way"},
        // Inside the king's square but escorted by its own king: 920 + 20 * 2 - 5 * 1
        // on the 6th, quad(0, 955, 6th) = 574; opening quad(10, 70, 6th) = 46.
        {"8/2K5/3P1k2/8/8/8/8/8 b - - 0 1", 46, 20 + 574, "escorted by its king"},
        // Outside the square on the 7th: 920 + 20 * 7 - 5 * 1, the full bonus.
        {"8/2KP4/8/8/8/8/8/6k1 b - - 0 1", 70, 20 + 1055, "unstoppable on the 7th"},
        // The same for Black, with the sign turned.
        {"k7/8/8/8/3p4/8/8/7K b - - 0 1", -28, -(20 + 293), "black outside the square"},
        // A rook pawn's king beside the corner does not escort it: blocked, 120 +
        // 20 * 4; quad(0, 200, 6th) = 120. The same on the a- and h-files.
        {"8/7K/7P/8/8/3k4/8/8 w - - 0 1", 46, 20 + 120, "h-pawn, own king in front"},
        {"8/K7/P7/8/8/4k3/8/8 w - - 0 1", 46, 20 + 120, "a-pawn, own king in front"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, "no passers"},
    };
    for (const TermCase& c : cases) expect_passer_terms(c);
}

TEST(EngineEval, PassedPawnWeightZeroRemovesPassers) {
    eval_test::OptionScope off("Passed Pawns", "0", eval_init);
    expect_passer_terms({"7k/8/8/3P4/8/8/8/K7 w - - 0 1", 0, 0, "weight 0"});
}

TEST(EngineEval, KingAttackAndShelter) {
    eval_test::setup();
    {
        // Castled king behind three unmoved pawns: the minimum penalty 11 (2*0+0+0).
        const board_t b = eval_test::board("6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1");
        EXPECT_EQ(shelter_square(&b, G1, White), 11);
        EXPECT_EQ(shelter_square(&b, G8, Black), 11);
        // g-pawn on g3 (11 * 2), the h-file empty (36), an enemy pawn on h4, its
        // fifth rank, storming (30).
        const board_t c = eval_test::board("6k1/5pp1/8/8/7p/6P1/5P2/6K1 w - - 0 1");
        EXPECT_EQ(shelter_square(&c, G1, White), 2 * 11 + 0 + 36 + 30);
        // Enemy pawns on their sixth (h3: 60) and fourth (f5: 10) ranks; h-file empty.
        const board_t d = eval_test::board("6k1/8/8/5p2/8/7p/5PP1/6K1 w - - 0 1");
        EXPECT_EQ(shelter_square(&d, G1, White), 36 + 60 + 10);
        // Pawns level with a king on g2 still shelter it: g3 (2 * 11), f2 and h2 (0).
        const board_t e = eval_test::board("6k1/8/8/8/8/6P1/5PKP/8 w - - 0 1");
        EXPECT_EQ(shelter_square(&e, G2, White), 22);
    }
    {
        // No king danger without an enemy queen and a second piece: no king term.
        const board_t b = eval_test::board("6k1/8/8/8/8/8/8/4K2R w - - 0 1");
        material_info_t mat;
        material_get_info(&mat, &b);
        int op = 1;
        eval_king(&b, &mat, &op);
        EXPECT_EQ(op, 0);
    }
    {
        // White king g1 with an open g- and h-file (36*2+36+0 = 108 at g1, and no
        // castling right to average with); Black's shelter on g8 is 11. The black
        // queen g5 and rook h6 attack squares next to the king: 4 + 2 units at
        // weight 128: 6 * 128 * 20 / 256 = 60.
        const board_t b = eval_test::board("6k1/5ppp/7r/6q1/8/8/5P2/6K1 w - - 0 1");
        material_info_t mat;
        material_get_info(&mat, &b);
        int op = 0;
        eval_king(&b, &mat, &op);
        EXPECT_EQ(op, -(60 + 108));
    }
    {
        // Queen h5, knight g5 and bishop b3 reach h7 and f7 beside the black king:
        // 4 + 1 + 1 units at weight 192 (three pieces): 6 * 192 * 20 / 256 = 90,
        // plus the shelter of three unmoved pawns, 11.
        const board_t b = eval_test::board("6k1/5ppp/8/6NQ/8/1B6/5PPP/6K1 w - - 0 1");
        material_info_t mat;
        material_get_info(&mat, &b);
        int op = 0;
        eval_king(&b, &mat, &op);
        EXPECT_EQ(op, 90 + 11);
    }
    {
        // White king e1 bare of pawns (2*36+36+36 = 144); the long castling square b1
        // behind a2-b2-c2 (11), the short one g1 behind f2-g2 only (36 for the
        // h-file). Black's knights and queen reach nothing beside the king.
        const struct {
            const char* fen;
            int opening;
        } castles[] = {
            {"qn2k1n1/8/8/8/8/8/PPP5/R3K3 w Q - 0 1", -(144 + 11) / 2},
            {"qn2k1n1/8/8/8/8/8/PPP5/R3K3 w - - 0 1", -144},
            {"qn2k1n1/8/8/8/8/8/5PP1/4K2R w K - 0 1", -(108 + 36) / 2},
        };
        for (const auto& c : castles) {
            SCOPED_TRACE(c.fen);
            const board_t b = eval_test::board(c.fen);
            material_info_t mat;
            material_get_info(&mat, &b);
            int op = 0;
            eval_king(&b, &mat, &op);
            EXPECT_EQ(op, c.opening);
        }
    }
    {
        // Black king e8 with no pawns on d and e (2*36+36+0 = 108) but the right to
        // castle behind f7-g7-h7 (11): the average counts, 59. White has no danger
        // (no black queen), and the queen on d1 alone reaches d7 (count 1, weight 0).
        const board_t b = eval_test::board("r3k2r/5ppp/8/8/8/8/8/3QK2R b k - 0 1");
        material_info_t mat;
        material_get_info(&mat, &b);
        int op = 0;
        eval_king(&b, &mat, &op);
        EXPECT_EQ(op, 59);
    }
}

TEST(EngineEval, KingSafetyWeightScalesTheKingTerms) {
    // The attack (60) and shelter (108) of the open king above, at half weight.
    eval_test::OptionScope half("King Safety", "50", eval_init);
    const board_t b = eval_test::board("6k1/5ppp/7r/6q1/8/8/5P2/6K1 w - - 0 1");
    material_info_t mat;
    material_get_info(&mat, &b);
    int op = 0;
    eval_king(&b, &mat, &op);
    EXPECT_EQ(op, -(60 + 108) * 128 / 256);
}

namespace {

struct ScaleCase {
    const char* fen;
    int white, black;
    const char* what;
};

} // namespace

// Scales as eval() applies them: the rules' result, never above the material's.
TEST(EngineEval, DrawishMaterialLowersTheScales) {
    const ScaleCase cases[] = {
        {"8/PK6/8/8/8/8/8/6qk w - - 0 1", 1, 1, "a7 pawn holds the queen"},
        {"8/1PK5/8/8/8/8/8/6qk w - - 0 1", 16, 16, "b7 pawn does not"},
        // c7 pawn, king b7: the queen on the 7th pins the pawn to the king, which
        // costs the defence one square (king g8 four squares away).
        {"6k1/1KP4q/8/8/8/8/8/8 b - - 0 1", 16, 16, "c7 pawn pinned to its king"},
        {"6k1/1KP5/7q/8/8/8/8/8 b - - 0 1", 1, 1, "c7 pawn, no pin"},
        // a7 pawn, king c8: holds with the pawn side to move, or with the queen on the b-file.
        {"2K5/P7/8/8/8/8/8/q6k w - - 0 1", 1, 1, "a7, king c8, pawn side to move"},
        {"1K6/P7/8/8/8/8/8/6qk w - - 0 1", 1, 1, "a7, king b8"},
        {"1K6/2P5/8/8/8/7k/8/q7 b - - 0 1", 1, 1, "c7, king b8"},
        {"3K4/2P5/8/8/8/7k/8/q7 b - - 0 1", 1, 1, "c7, king d8"},
        {"4K3/2P5/8/8/8/7k/8/q7 w - - 0 1", 1, 1, "c7, king e8"},
        {"2K5/P7/8/8/8/8/8/q6k b - - 0 1", 16, 16, "a7, king c8, queen side to move"},
        // c7 pawn, king c8: the defender must be more than 5 (4 with the pawn side to move) away.
        {"2K5/2P5/8/8/8/7k/8/q7 w - - 0 1", 1, 1, "c7, king c8, five squares, pawn side to move"},
        {"2K5/2P5/8/8/8/7k/8/q7 b - - 0 1", 16, 16, "c7, king c8, five squares, queen to move"},
        // c7 pawn, king e7: with the queen side to move only a queen on the d-file fails.
        {"8/2P1K3/8/8/8/8/8/q6k b - - 0 1", 16, 16, "c7, king e7, queen free"},
        {"8/2P1K3/8/8/8/8/8/3q3k b - - 0 1", 1, 1, "c7, king e7, queen on the d-file"},
        {"7K/8/8/4R3/8/1pk5/8/8 b - - 0 1", 1, 1, "pawn and king hold the rook"},
        // The rook's king three squares from the queening square: a tempo decides.
        {"8/8/8/4R3/8/1pk5/8/4K3 b - - 0 1", 1, 1, "pawn side to move holds"},
        {"8/8/8/4R3/8/1pk5/8/4K3 w - - 0 1", 16, 8, "rook side to move wins"},
        {"8/K7/P7/8/8/8/8/4r2k w - - 0 1", 8, 16, "a-pawn with its king in front loses"},
        {"1k6/8/8/P7/P7/8/8/2B1K3 w - - 0 1", 0, 2, "rook pawns, wrong bishop"},
        {"k7/8/8/P7/P7/8/8/2B1K2n w - - 0 1", 1, 0, "king in front: the later rule wins"},
        {"4k3/8/8/4P3/8/8/8/3NK2n w - - 0 1", 1, 0, "knight pawn with the king in front"},
        {"4k3/4P3/8/8/8/8/8/3NK2n w - - 0 1", 4, 0, "knight pawn already on the 7th"},
        {"3k4/8/8/4P3/8/8/8/3NK2n w - - 0 1", 4, 0, "knight pawn, king beside its file"},
        {"4b2k/8/8/2P5/8/8/8/4K3 w - - 0 1", 1, 0, "bishop guards the pawn's path"},
        {"4b3/3k4/8/2P5/8/8/8/4K3 w - - 0 1", 8, 0, "own king blocks the bishop"},
        // Both bishop colours; only the bishop on the king's colour drives it away.
        {"8/2k5/8/2P5/8/8/8/2B1K2n w - - 0 1", 4, 0, "king in front, bishop of its colour"},
        {"8/2k5/8/2P5/8/8/8/3BK2n w - - 0 1", 1, 0, "king in front, other bishop"},
        {"1k6/8/8/P7/P7/8/8/3BK3 w - - 0 1", 16, 2, "rook pawns, right bishop"},
        {"6k1/8/8/7P/7P/8/8/3BK3 w - - 0 1", 0, 2, "h-pawns, wrong bishop"},
        // a7 pawn, king b7: the defender four squares away holds only on the pawn's move.
        {"8/PK6/8/8/4k3/8/8/6q1 w - - 0 1", 1, 1, "a7, king b7, pawn side to move"},
        {"8/PK6/8/8/4k3/8/8/6q1 b - - 0 1", 16, 16, "a7, king b7, queen side to move"},
        {"q1K5/P7/8/8/8/8/8/7k w - - 0 1", 16, 16, "a7, king c8, queen in the corner"},
        {"K1q5/2P5/8/8/8/8/8/7k w - - 0 1", 16, 16, "c7, king a8, queen on c8"},
        // c7 pawn, king d7: pinned along the 7th it needs the defender one square nearer.
        {"8/q1PK4/8/8/8/7k/8/8 b - - 0 1", 16, 16, "c7, king d7, pinned"},
        {"8/2PK4/8/8/8/7k/8/q7 b - - 0 1", 1, 1, "c7, king d7, not pinned"},
        // King two files from its pawn: with the rook to move it must stand between them.
        {"8/8/1K1P4/8/8/8/7k/2r5 b - - 0 1", 1, 1, "rook between king and pawn"},
        {"8/8/1K1P4/8/8/8/7k/4r3 b - - 0 1", 8, 16, "rook elsewhere, rook to move"},
        {"8/8/1K1P4/8/8/8/7k/4r3 w - - 0 1", 1, 1, "rook elsewhere, pawn to move"},
        {"8/8/3P4/8/3K4/8/8/r6k w - - 0 1", 8, 16, "king two ranks behind its pawn"},
        {"3K4/3P4/5k2/8/8/8/8/r7 b - - 0 1", 8, 16, "king on the queening square"},
        {"7r/8/1K1P4/6k1/8/8/8/8 w - - 0 1", 8, 16, "rook on the last rank"},
        {"8/8/4b3/3k4/8/2P5/8/K7 w - - 0 1", 1, 0, "one diagonal blocked, the other free"},
        {"4k3/8/8/8/8/2n5/2P5/4K3 w - - 0 1", 1, 0, "knight on the pawn's path"},
        {"2k4r/8/8/2P5/8/8/8/R3K3 w - - 0 1", 1, 1, "defender on the queening square"},
        {"r1k5/8/8/2P5/8/8/8/4K2R w - - 0 1", 16, 2, "defending rook on the short side"},
        {"8/3k4/8/3P4/8/8/8/R3K2r w - - 0 1", 1, 1, "defending king in front of the pawn"},
        {"R7/P5k1/8/8/8/8/r7/4K3 w - - 0 1", 1, 1, "rook behind the a7 pawn, king away"},
        {"R7/P5k1/1K6/8/8/8/r7/8 w - - 0 1", 16, 2, "rook behind the a7 pawn, king near"},
        {"R7/P6k/8/8/8/8/r7/4K3 w - - 0 1", 1, 1, "rook behind the a7 pawn, king on h7"},
        {"8/8/8/2P5/8/2k5/7r/R3K3 w - - 0 1", 16, 2, "defending king behind the pawn"},
        {"7k/8/1n6/P7/8/8/8/4K3 w - - 0 1", 8, 0, "knight reaches only the rook pawn's corner"},
        {"k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", 1, 1, "knight and rook pawn"},
        {"8/P7/8/8/8/8/8/k3K1N1 w - - 0 1", 16, 2, "knight and rook pawn, defender far"},
        {"4k3/3b4/8/2P5/8/8/8/2B1K3 w - - 0 1", 1, 0, "opposite bishops, path guarded"},
        {"4k3/3b4/8/2P5/8/8/8/3BK3 w - - 0 1", 4, 0, "same-coloured bishops"},
        // Rook behind the pawn on a7 against a rook on its file: the white king must
        // be farther off when the rook stands higher than the third rank.
        {"R7/P5k1/2K5/8/8/r7/8/8 w - - 0 1", 1, 1, "rook on the 3rd, king two away"},
        {"R7/P5k1/2K5/8/r7/8/8/8 w - - 0 1", 16, 2, "rook on the 4th, king two away"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        const board_t b = eval_test::board(c.fen);
        material_info_t mat;
        pawn_info_t pawn;
        material_get_info(&mat, &b);
        pawn_get_info(&pawn, &b);
        int scale[ColourNb] = {mat.scale[White], mat.scale[Black]};
        eval_draw(&b, &mat, &pawn, scale);
        EXPECT_EQ(std::min<int>(scale[White], mat.scale[White]), c.white);
        EXPECT_EQ(std::min<int>(scale[Black], mat.scale[Black]), c.black);
    }
}

TEST(EngineEval, PhaseSelectsOpeningOrEndgameTerms) {
    // With every piece on the board only the opening sums count, with kings and
    // pawns only the endgame sums.
    const struct {
        const char* fen;
        int phase;
        bool endgame;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0, false},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", 0, false},
        {"8/5k2/8/3p4/8/2P1P3/5K2/8 w - - 0 1", 256, true},
        {"8/8/2k5/1pP5/1P6/8/5K2/8 b - - 0 1", 256, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const board_t b = eval_test::board(c.fen);
        material_info_t mat;
        pawn_info_t pawn;
        material_get_info(&mat, &b);
        pawn_get_info(&pawn, &b);
        ASSERT_EQ(mat.phase, c.phase);
        ASSERT_EQ(mat.scale[White], 16);
        ASSERT_EQ(mat.scale[Black], 16);
        int op = 0, eg = 0, sum = 0;
        if (c.endgame) {
            sum = b.endgame + mat.endgame + pawn.endgame;
        } else {
            sum = b.opening + mat.opening + pawn.opening;
            eval_king(&b, &mat, &op);
            sum += op;
        }
        eval_piece(&b, &mat, &pawn, &op, &eg);
        sum += c.endgame ? eg : op;
        eval_passer(&b, &pawn, &op, &eg);
        sum += c.endgame ? eg : op;
        eval_pattern(&b, &op, &eg);
        sum += c.endgame ? eg : op;
        EXPECT_NE(sum, 0);
        EXPECT_EQ(eval(&b), b.turn == White ? sum : -sum);
    }
}

TEST(EngineEval, DrawRulesNeverRaiseTheMaterialScale) {
    // The bishop blockade gives both sides 1, but a lone bishop cannot win at all:
    // the side ahead keeps its material scale 0 and the score is a draw.
    EXPECT_EQ(eval_fen("4b2k/8/8/2P5/8/8/8/4K3 w - - 0 1"), 0);
    EXPECT_EQ(eval_fen("4k3/8/8/8/2p5/8/8/4B2K b - - 0 1"), 0);
}

TEST(EngineEval, OppositeBishopsHalveTwoExtraPawnsButNotThree) {
    // Black's bishop on d6 (same colour as c1) or e6 (opposite): both squares have
    // the same square values and eleven moves each, so only the scaling differs.
    const int two_same = eval_fen("8/7k/3b4/8/8/8/PP6/2B1K3 w - - 0 1");
    const int two_opposite = eval_fen("8/7k/4b3/8/8/8/PP6/2B1K3 w - - 0 1");
    ASSERT_GT(two_same, 100);
    EXPECT_EQ(two_opposite, two_same * 8 / 16);
    // Black to move sees the same halving from its side.
    EXPECT_EQ(eval_fen("8/7k/4b3/8/8/8/PP6/2B1K3 b - - 0 1"), -two_opposite);
    const int three_same = eval_fen("8/7k/3b4/8/8/8/PPP5/2B1K3 w - - 0 1");
    const int three_opposite = eval_fen("8/7k/4b3/8/8/8/PPP5/2B1K3 w - - 0 1");
    ASSERT_GT(three_same, 100);
    EXPECT_EQ(three_opposite, three_same);
}

TEST(EngineEval, BenchPrintsTheEvaluation) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    zz_test::ProcessOptions options;
    options.program = ZZ_BUILD_DIR "/bench";
    // The FEN may come as one word or as the six words a shell splits it into.
    std::vector<std::string> args = {"eval"};
    std::istringstream words(fen);
    for (std::string w; words >> w;) args.push_back(w);
    zz_test::Process bench(args, options);
    const std::vector<std::string> lines = bench.read_all(60.0);
    EXPECT_EQ(bench.wait(60.0), 0) << bench.error_output();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "eval " + std::to_string(eval_fen(fen)));

    zz_test::Process bad({"eval", "not a fen"}, options);
    bad.read_all(60.0);
    EXPECT_NE(bad.wait(60.0), 0);
}

namespace {

// The score of a depth-1 search of a passed-pawn ending by the real engine, with
// "Passed Pawns" set to 0 before or after the first "isready", or not at all.
enum class WeightChange { None, BeforeInit, AfterInit };

int engine_depth1_score(WeightChange change) {
    zz_test::Process engine({"--uci"});
    engine.write_line("uci");
    engine.write_line("setoption name OwnBook value false");
    if (change == WeightChange::BeforeInit)
        engine.write_line("setoption name Passed Pawns value 0");
    engine.write_line("isready");
    if (!engine.read_until("readyok", 60.0)) return -100000;
    if (change == WeightChange::AfterInit) engine.write_line("setoption name Passed Pawns value 0");
    engine.write_line("position fen 7k/8/8/3P4/8/8/8/K7 w - - 0 1");
    engine.write_line("go depth 1");
    const auto lines = engine.read_until("bestmove", 60.0);
    engine.write_line("quit");
    engine.wait(60.0);
    if (!lines) return -100000;
    int score = -100000;
    for (const std::string& line : *lines) {
        const size_t at = line.find(" score cp ");
        if (at != std::string::npos) score = std::stoi(line.substr(at + 10));
    }
    return score;
}

} // namespace

TEST(EngineEval, WeightsAreFixedAtTheEnginesFirstInitialisation) {
    const int normal = engine_depth1_score(WeightChange::None);
    ASSERT_GT(normal, 300) << "an unstoppable passer";
    // Read at the lazy initialisation: the passer's bonus is gone...
    EXPECT_LT(engine_depth1_score(WeightChange::BeforeInit), normal - 300);
    // ...but a change after it is stored without effect.
    EXPECT_EQ(engine_depth1_score(WeightChange::AfterInit), normal);
}
