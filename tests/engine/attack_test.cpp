// SPDX-License-Identifier: GPL-3.0-or-later
// Attacks, pins, the check summary, checking moves and evasions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/list.h"
#include "engine/move_check.h"
#include "engine/move_evasion.h"
#include "engine/move_gen.h"
#include "engine/move_legal.h"
#include "model_support.h"

using namespace engine;

namespace engine_test {
namespace {

class EngineAttack : public ModelTest {
  protected:
    static std::set<std::string> texts(const list_t& list) {
        std::set<std::string> result;
        for (int i = 0; i < list.size; ++i) result.insert(move_text(list.move[i]));
        return result;
    }

    // The reference answer: make the move and look at the mover's king.
    static bool leaves_king_safe(board_t* board, int move) {
        const int me = board->turn;
        undo_t undo;
        move_do(board, move, &undo);
        const bool safe = !is_attacked(board, king_square(board, me), colour_opp(me));
        move_undo(board, move, &undo);
        return safe;
    }

    static bool gives_check(board_t* board, int move) {
        undo_t undo;
        move_do(board, move, &undo);
        const bool check = board_is_check(board);
        move_undo(board, move, &undo);
        return check;
    }
};

TEST_F(EngineAttack, Tables) {
    EXPECT_EQ(delta_inc_line(A8 - A1), 16);
    EXPECT_EQ(delta_inc_line(A1 - H8), -17);
    EXPECT_EQ(delta_inc_line(B3 - A1), 0); // a knight jump is no line
    EXPECT_EQ(delta_inc_all(B3 - A1), 33);
    EXPECT_EQ(delta_mask(17), WhitePawnFlag | BishopFlag | KingFlag);
    EXPECT_EQ(delta_mask(-15), BlackPawnFlag | BishopFlag | KingFlag);
    EXPECT_EQ(delta_mask(32), RookFlag);
    EXPECT_EQ(delta_mask(31), KnightFlag);
    EXPECT_EQ(delta_mask(3 * 15), BishopFlag);
    EXPECT_EQ(delta_mask(8), 0);
    EXPECT_EQ(inc_mask(-1), RookFlag);
    EXPECT_EQ(inc_mask(15), BishopFlag);
    EXPECT_EQ(inc_mask(14), 0);

    // King-zone displacements: at most two, in the order the table is built.
    struct Case {
        int piece, delta, first, second;
    } cases[] = {
        {WhiteKnight, 1, 18, -14}, {WhiteKnight, 33, 18, 0},    {WhiteBishop, 0, 17, 15},
        {BlackRook, -16, 1, -1},   {BlackRook, -1, 16, -2},     {WhiteRook, 0, 1, 16},
        {WhiteRook, 1, 2, 16},     {WhiteRook, 16, 1, 32},      {WhiteRook, 3, 2, 0},
        {WhiteRook, 48, 32, 0},    {WhiteQueen, -32, -16, -15}, {WhiteQueen, -17, -16, -1},
        {WhiteQueen, -16, -15, 1}, {WhiteQueen, -15, -16, 1},   {WhiteQueen, -2, -1, 15},
        {WhiteQueen, -1, 15, 16},  {WhiteQueen, 0, 1, 16},      {WhiteQueen, 1, 2, 16},
        {WhiteQueen, 2, 1, 17},    {WhiteQueen, 15, -1, 16},    {BlackQueen, 16, 1, 32},
        {BlackQueen, 17, 1, 16},   {BlackQueen, 32, 16, 17},
    };
    for (const Case& c : cases) {
        const int code = PieceCode[c.piece];
        const int* list = PieceDeltaDelta[code][DeltaOffset + c.delta];
        EXPECT_EQ(list[0], c.first) << c.piece << " " << c.delta;
        EXPECT_EQ(list[1], c.second) << c.piece << " " << c.delta;
        EXPECT_GE(PieceDeltaSize[code][DeltaOffset + c.delta], c.second != 0 ? 2 : 1);
    }
    EXPECT_EQ(PieceCode[WhiteKing], -1);
    EXPECT_EQ(PieceCode[BlackPawn], -1);
}

TEST_F(EngineAttack, PieceAttacksKingZone) {
    board_t board;
    set(&board, "7k/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(piece_attack_king(&board, WhiteRook, A1, A3)); // reaches a2
    set(&board, "7k/8/8/8/8/8/N7/R3K3 w - - 0 1");
    EXPECT_TRUE(piece_attack_king(&board, WhiteRook, A1, A3)); // the occupied target counts
    EXPECT_FALSE(piece_attack_king(&board, WhiteRook, A1, A4));
    EXPECT_TRUE(piece_attack_king(&board, WhiteKnight, A2, C4)); // b4 is next to c4
    EXPECT_FALSE(piece_attack_king(&board, WhiteKnight, A2, H8));
}

// Against the plain meaning, on positions from play and their colour mirrors: does
// the piece reach a cell next to the king over empty cells (the cell itself may be taken)?
TEST_F(EngineAttack, KingZoneAttacksMatchTheDefinition) {
    auto reaches_zone = [](const board_t* board, int piece, int from, int king) {
        for (const int* step = KingInc; *step != 0; ++step) {
            const int cell = king + *step;
            if (!square_is_ok(cell) || cell == from) continue;
            const int delta = cell - from;
            if (!pseudo_attack(piece, delta)) continue;
            if (piece_is_knight(piece) || line_is_empty(board, from, cell)) return true;
        }
        return false;
    };
    int attacks = 0;
    for (const std::string& fen : walk_fens(30)) {
        board_t board;
        set(&board, fen);
        for (int colour = White; colour <= Black; ++colour) {
            const int king = king_square(&board, colour_opp(colour));
            for (const int* p = board.piece_list[colour] + 1; *p != 0; ++p) {
                const int piece = board.square[*p];
                const bool expected = reaches_zone(&board, piece, *p, king);
                EXPECT_EQ(piece_attack_king(&board, piece, *p, king), expected)
                    << fen << " " << piece << " on " << *p;
                attacks += expected;
            }
        }
    }
    EXPECT_GT(attacks, 50);
    // Near the top edge as near the bottom one.
    board_t board;
    set(&board, "1kQr4/1p2rp1p/5n2/pRb3p1/2P5/N3p2P/P4PP1/3q1R1K b - - 1 1");
    EXPECT_TRUE(piece_attack_king(&board, WhiteQueen, C8, B8));
    set(&board, "3Q1r1k/p4pp1/n3P2p/2p5/PrB3P1/5N2/1P2RP1P/1KqR4 w - - 1 1");
    EXPECT_TRUE(piece_attack_king(&board, BlackQueen, C1, B1));
}

TEST_F(EngineAttack, AttackedCellsAndEmptyLines) {
    board_t board;
    set(&board, "4k3/8/8/3p4/8/2N5/8/R3K2b w - - 0 1");
    EXPECT_TRUE(is_attacked(&board, C4, Black)); // the d5 pawn
    EXPECT_TRUE(is_attacked(&board, E4, Black));
    EXPECT_FALSE(is_attacked(&board, D4, Black)); // pawns take diagonally only
    EXPECT_TRUE(is_attacked(&board, D5, White));  // the knight; occupied cells count
    EXPECT_FALSE(is_attacked(&board, H1, White)); // the rook is blocked by its own king
    EXPECT_TRUE(is_attacked(&board, G2, Black));  // the h1 bishop
    EXPECT_FALSE(is_attacked(&board, B7, Black)); // the long diagonal is blocked at d5
    EXPECT_TRUE(line_is_empty(&board, A1, D1));
    EXPECT_FALSE(line_is_empty(&board, A1, H1));
    EXPECT_TRUE(line_is_empty(&board, A1, B1));
    EXPECT_TRUE(line_is_empty(&board, C3, D5)); // a knight jump has nothing between
}

TEST_F(EngineAttack, PinsAndDiscoveredCandidates) {
    board_t board;
    set(&board, "6k1/8/8/8/1b6/8/3N4/4K3 w - - 0 1");
    EXPECT_TRUE(is_pinned(&board, D2, White)); // by the b4 bishop
    set(&board, "6k1/8/8/8/1b6/8/3N4/4KB2 w - - 0 1");
    EXPECT_TRUE(is_pinned(&board, D2, White));
    EXPECT_FALSE(is_pinned(&board, F1, White));
    set(&board, "6k1/8/8/8/1r6/8/3N4/4K3 w - - 0 1");
    EXPECT_FALSE(is_pinned(&board, D2, White)); // a rook does not pin along a diagonal
    set(&board, "6k1/8/8/8/1b6/2N5/3N4/4K3 w - - 0 1");
    EXPECT_FALSE(is_pinned(&board, D2, White)); // two pieces between
    // A piece of the other side between: a discovered-check candidate for it.
    set(&board, "4k3/8/8/8/4n3/8/8/4R1K1 b - - 0 1");
    EXPECT_TRUE(is_pinned(&board, E4, Black));
}

TEST_F(EngineAttack, CheckSummary) {
    struct Case {
        const char* fen;
        int count;
        int squares[2];
        int incs[2];
    } cases[] = {
        {StartFen, 0, {0, 0}, {0, 0}},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 1, {A1, 0}, {-1, 0}},
        {"4k3/8/8/8/8/3n4/8/r3K3 w - - 0 1", 2, {A1, D3}, {-1, 0}}, // list order: rook first
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 1, {D2, 0}, {0, 0}},
        {"4k3/8/8/8/8/8/5p2/4K3 w - - 0 1", 1, {F2, 0}, {0, 0}},
        {"4k3/8/8/b7/8/8/8/4K3 w - - 0 1", 1, {A5, 0}, {15, 0}},
        {"4k3/4q3/8/8/8/8/8/4K3 w - - 0 1", 1, {E7, 0}, {16, 0}},
        {"4k3/4q3/8/8/8/8/4P3/4K3 w - - 0 1", 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        attack_t attack;
        attack_set(&attack, &board);
        EXPECT_EQ(attack.count, c.count) << c.fen;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(attack.checker_square[i], c.squares[i]) << c.fen;
            EXPECT_EQ(attack.checker_inc[i], c.incs[i]) << c.fen;
        }
        EXPECT_EQ(attack.checker_square[c.count], 0);
        EXPECT_EQ(attack.checker_inc[c.count], 0);
    }
}

TEST_F(EngineAttack, KingDoesNotStepAwayAlongTheCheckingLine) {
    board_t board;
    set(&board, "4r3/8/8/8/4K3/8/8/7k w - - 0 1");
    // With the king still on e4, e3 looks safe; it is not once the king leaves.
    EXPECT_FALSE(is_attacked(&board, E3, Black));
    attack_t attack;
    attack_set(&attack, &board);
    list_t list;
    gen_legal_evasions(&list, &board, &attack);
    EXPECT_EQ(texts(list), (std::set<std::string>{"e4d3", "e4d4", "e4d5", "e4f3", "e4f4", "e4f5"}));
    // Without the attack test the step towards the rook stays; the step away does not.
    gen_pseudo_evasions(&list, &board, &attack);
    EXPECT_EQ(texts(list).count("e4e3"), 0u);
    EXPECT_EQ(texts(list).count("e4e5"), 1u);
}

TEST_F(EngineAttack, DoubleCheckAllowsKingMovesOnly) {
    board_t board;
    // The d3 knight and the a1 rook both check; the b2 bishop could take either alone.
    set(&board, "4k3/8/8/8/8/3n4/1B6/r3K3 w - - 0 1");
    attack_t attack;
    attack_set(&attack, &board);
    ASSERT_EQ(attack.count, 2);
    list_t list;
    gen_legal_evasions(&list, &board, &attack);
    EXPECT_EQ(texts(list), (std::set<std::string>{"e1d2", "e1e2"}));
    gen_pseudo_evasions(&list, &board, &attack);
    for (int i = 0; i < list.size; ++i) EXPECT_EQ(move_from(list.move[i]), E1);
}

TEST_F(EngineAttack, SingleCheckEvasions) {
    struct Case {
        const char* fen;
        std::set<std::string> moves;
    } cases[] = {
        // Capture by a piece, interposition by a piece and by a pawn push (single and double).
        {"4k3/8/8/8/8/8/2N5/r3K3 w - - 0 1", {"e1d2", "e1e2", "e1f2", "c2a1"}},
        {"4k3/8/8/8/8/2B5/8/r3K3 w - - 0 1", {"e1d2", "e1e2", "e1f2", "c3a1"}},
        {"4k3/8/8/8/8/8/8/r3K1N1 w - - 0 1", {"e1d2", "e1e2", "e1f2"}}, // nothing reaches the line
        {"4k3/8/8/q7/8/8/1PP5/4K3 w - - 0 1", {"e1d1", "e1e2", "e1f1", "e1f2", "c2c3", "b2b4"}},
        {"4k3/8/8/q7/8/8/2N5/4K3 w - - 0 1", {"e1d1", "e1e2", "e1f1", "e1f2", "c2b4"}},
        // The checking pawn taken en passant.
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
         {"c5b4", "c5b5", "c5b6", "c5c4", "c5c6", "c5d5", "c5d6", "c5d4", "e4d3"}},
        // Capture with promotion.
        {"1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1",
         {"a7b8q", "a7b8n", "a7b8r", "a7b8b", "b1a1", "b1a2", "b1c1", "b1c2"}},
        // Set up with the en-passant cell on the checking diagonal: the capture blocks.
        {"5b2/8/8/3pP3/8/K7/8/7k w - d6 0 1", {"a3a2", "a3b2", "a3b3", "a3a4", "e5d6"}},
        {"1r3b1k/8/8/3pP3/8/K1n5/8/8 w - d6 0 1", {"e5d6"}},
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        attack_t attack;
        attack_set(&attack, &board);
        ASSERT_TRUE(attack_is_check(&attack)) << c.fen;
        list_t list;
        gen_legal_evasions(&list, &board, &attack);
        EXPECT_EQ(texts(list), c.moves) << c.fen;
        EXPECT_TRUE(legal_evasion_exist(&board, &attack));
        EXPECT_FALSE(board_is_mate(&board));
    }
}

// The search sorts these lists stably, so their order matters: king steps, captures of
// the checker (pawns, then pieces in list order), then the cells of the line from the king out.
TEST_F(EngineAttack, EvasionOrder) {
    board_t board;
    set(&board, "7k/3R4/8/q7/2N5/8/1PP5/4K3 w - - 0 1");
    attack_t attack;
    attack_set(&attack, &board);
    list_t list;
    gen_legal_evasions(&list, &board, &attack);
    std::vector<std::string> moves;
    for (int i = 0; i < list.size; ++i) moves.push_back(move_text(list.move[i]));
    EXPECT_EQ(moves, (std::vector<std::string>{"e1d1", "e1f1", "e1e2", "e1f2", "c4a5", "d7d2",
                                               "c4d2", "c2c3", "b2b4"}));

    // Pawn captures of the checker come before the en-passant capture and the pieces.
    set(&board, "8/8/8/1p1k4/2Pp4/4n3/8/4K3 b - c3 0 1");
    attack_set(&attack, &board);
    gen_legal_evasions(&list, &board, &attack);
    moves.clear();
    for (int i = 0; i < list.size; ++i) moves.push_back(move_text(list.move[i]));
    EXPECT_EQ(moves, (std::vector<std::string>{"d5c4", "d5e4", "d5c5", "d5e5", "d5c6", "d5d6",
                                               "d5e6", "b5c4", "d4c3", "e3c4"}));

    // Two pawns take the checker: the one on the higher file first.
    set(&board, "7k/8/8/8/8/3n4/2P1P3/4K3 w - - 0 1");
    attack_set(&attack, &board);
    gen_legal_evasions(&list, &board, &attack);
    moves.clear();
    for (int i = 0; i < list.size; ++i) moves.push_back(move_text(list.move[i]));
    EXPECT_EQ(moves, (std::vector<std::string>{"e1d1", "e1f1", "e1d2", "e2d3", "c2d3"}));
}

// Taking the checking pawn en passant: refused when the capturing pawn is pinned, and
// when the taken pawn's cell opens a line to the king (only making the move shows that).
TEST_F(EngineAttack, EnPassantEvasionIsTestedByMakingIt) {
    const std::pair<const char*, bool> cases[] = {
        {"4r3/8/8/3pP3/4K3/8/8/7k w - d6 0 1", false}, // e5 is pinned
        {"8/1b6/8/3pP3/4K3/8/8/7k w - d6 0 1", false}, // d5 leaves the diagonal
        {"8/8/8/3pP3/4K3/8/8/7k w - d6 0 1", true},
    };
    for (const auto& [fen, allowed] : cases) {
        board_t board;
        set(&board, fen);
        ASSERT_EQ(board.ep_square, D6) << fen;
        attack_t attack;
        attack_set(&attack, &board);
        list_t list;
        gen_pseudo_evasions(&list, &board, &attack);
        std::set<std::string> safe;
        for (int i = 0; i < list.size; ++i)
            if (leaves_king_safe(&board, list.move[i])) safe.insert(move_text(list.move[i]));
        EXPECT_EQ(texts(list).count("e5d6"), 1u) << fen;
        gen_legal_evasions(&list, &board, &attack);
        EXPECT_EQ(texts(list), safe) << fen;
        EXPECT_EQ(safe.count("e5d6") == 1, allowed) << fen;
    }
}

TEST_F(EngineAttack, PinnedPieceMovesAlongThePinOnly) {
    board_t board;
    set(&board, "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_TRUE(pseudo_is_legal(move_of(&board, "e2e5"), &board));
    EXPECT_TRUE(pseudo_is_legal(move_of(&board, "e2e8"), &board));
    EXPECT_FALSE(pseudo_is_legal(move_of(&board, "e2d2"), &board));
    set(&board, "4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1");
    EXPECT_FALSE(pseudo_is_legal(move_of(&board, "e2d3"), &board));
    EXPECT_TRUE(pseudo_is_legal(move_of(&board, "e1d1"), &board));
    // Taking en passant would empty the fifth rank between the king and the rook.
    set(&board, "8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    ASSERT_EQ(board.ep_square, C6);
    EXPECT_FALSE(pseudo_is_legal(move_of(&board, "b5c6"), &board));
    EXPECT_TRUE(pseudo_is_legal(move_of(&board, "b5b6"), &board));
    // The king may not step onto an attacked cell.
    set(&board, "3rk3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(pseudo_is_legal(move_of(&board, "e1d1"), &board));
    EXPECT_TRUE(pseudo_is_legal(move_of(&board, "e1f1"), &board));
}

TEST_F(EngineAttack, MoveGivesCheck) {
    struct Case {
        const char* fen;
        const char* move;
        bool check;
    } cases[] = {
        {"7k/8/8/8/8/8/1P6/B6K w - - 0 1", "b2b3", true}, // pawn push off the diagonal
        {"7k/8/8/8/8/8/1P6/B6K w - - 0 1", "b2b4", true},
        {"8/8/8/8/8/8/8/R1K4k w - - 0 1", "c1c2", true},  // king off the line
        {"8/8/8/8/8/8/8/R1K4k w - - 0 1", "c1d1", false}, // along it
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true}, // the rook lands on f1
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h8", true},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h7", false},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1d2", false},
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "d1c3", false},
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "d1f2", false},
        {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5f6", true},
        {"4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", "d6d7", true},
        {"3nk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7d8n", false},
        {"3nk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7d8q", true},
        {"4k3/8/8/3pP3/8/8/8/B3K3 w - d6 0 1", "e5d6", false},
        {"7k/8/8/3pP3/8/8/8/B3K3 w - d6 0 1", "e5d6", true},   // the capturing pawn uncovers
        {"6k1/8/8/3pP3/8/1B6/8/4K3 w - d6 0 1", "e5d6", true}, // the captured pawn uncovers
        {"7k/8/8/3pP3/8/1B6/8/4K3 w - d6 0 1", "e5d6", false},
        {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "e5d6", true}, // both pawns leave the rank
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        const board_t before = board;
        const int move = move_of(&board, c.move);
        EXPECT_EQ(move_is_check(move, &board), c.check) << c.fen << " " << c.move;
        EXPECT_EQ(gives_check(&board, move), c.check) << c.fen << " " << c.move;
        EXPECT_TRUE(same_board(before, board)) << c.fen << " " << c.move;
    }
}

TEST_F(EngineAttack, QuietChecks) {
    board_t board;
    set(&board, StartFen);
    list_t list;
    gen_quiet_checks(&list, &board);
    EXPECT_EQ(list.size, 0);

    // Every move of the e4 bishop uncovers the e1 rook; no rook move checks.
    set(&board, "4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1");
    gen_quiet_checks(&list, &board);
    EXPECT_EQ(list.size, 13);
    EXPECT_EQ(static_cast<int>(texts(list).size()), 13);
    for (int i = 0; i < list.size; ++i) EXPECT_EQ(move_from(list.move[i]), E4);

    // Direct checks by a rook and by castling, by a knight, by pawn pushes.
    struct Case {
        const char* fen;
        std::set<std::string> moves;
    } cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", {"h1h8", "h1f1", "e1g1"}},
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", {"e4d6", "e4f6"}},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", {}},
        {"8/8/8/5k2/8/8/4P1P1/4K3 w - - 0 1", {"e2e4", "g2g4"}},
        {"8/8/8/8/5k2/8/4P1P1/4K3 w - - 0 1", {"e2e3", "g2g3"}},
        // The c7 pawn uncovers the rook but can only move by promoting: no quiet check.
        {"8/R1P4k/8/8/8/8/8/K7 w - - 0 1", {}},
        // The king uncovers the rook by leaving the fourth rank, not by moving along it.
        {"8/8/8/8/R1K4k/8/8/8 w - - 0 1", {"c4b3", "c4c3", "c4d3", "c4b5", "c4c5", "c4d5"}},
    };
    for (const Case& c : cases) {
        set(&board, c.fen);
        gen_quiet_checks(&list, &board);
        EXPECT_EQ(texts(list), c.moves) << c.fen;
    }

    // In order: moves of the discovering piece, direct checks by pieces in list order, pawn
    // pushes, castling.
    set(&board, "R1N2k2/8/6P1/2N5/7B/8/8/4K2R w K - 0 1");
    gen_quiet_checks(&list, &board);
    std::vector<std::string> moves;
    for (int i = 0; i < list.size; ++i) moves.push_back(move_text(list.move[i]));
    EXPECT_EQ(moves, (std::vector<std::string>{"c8b6", "c8d6", "c8a7", "c8e7", "h1f1", "h4e7",
                                               "c5e6", "c5d7", "g6g7", "e1g1"}));
    // Pawn pushes: the one onto the cell towards the h-file first.
    const std::pair<const char*, std::vector<std::string>> pushes[] = {
        {"8/8/8/8/5k2/8/4P1P1/4K3 w - - 0 1", {"g2g3", "e2e3"}},
        {"8/8/8/5k2/8/8/4P1P1/4K3 w - - 0 1", {"g2g4", "e2e4"}},
        {"4k3/3p1p2/8/8/4K3/8/8/8 b - - 0 1", {"f7f5", "d7d5"}},
    };
    for (const auto& [fen, expected] : pushes) {
        set(&board, fen);
        gen_quiet_checks(&list, &board);
        moves.clear();
        for (int i = 0; i < list.size; ++i) moves.push_back(move_text(list.move[i]));
        EXPECT_EQ(moves, expected) << fen;
    }
}

// The fast answers agree with making the move, on positions from play.
TEST_F(EngineAttack, FastTestsAgreeWithMakingTheMove) {
    for (const std::string& fen : walk_fens(40)) {
        board_t board;
        set(&board, fen);
        attack_t attack;
        attack_set(&attack, &board);
        EXPECT_EQ(attack_is_check(&attack), board_is_check(&board)) << fen;

        list_t pseudo;
        gen_moves(&pseudo, &board);
        std::set<std::string> legal;
        for (int i = 0; i < pseudo.size; ++i) {
            const int move = pseudo.move[i];
            const bool safe = leaves_king_safe(&board, move);
            // Castling out of check is never legal, whatever the destination.
            const bool is_legal = safe && !(move_is_castle(move) && attack_is_check(&attack));
            if (is_legal) legal.insert(move_text(move));
            if (!attack_is_check(&attack)) {
                EXPECT_EQ(pseudo_is_legal(move, &board), safe) << fen << " " << move_text(move);
            }
            if (is_legal) {
                EXPECT_EQ(move_is_check(move, &board), gives_check(&board, move))
                    << fen << " " << move_text(move);
            }
        }
        list_t list;
        gen_legal_moves(&list, &board);
        EXPECT_EQ(texts(list), legal) << fen;
        if (!attack_is_check(&attack)) {
            // Out of check the legal list is the filtered full list, in the same order.
            list_filter(&pseudo, &board, &pseudo_is_legal, true);
            ASSERT_EQ(list.size, pseudo.size) << fen;
            for (int i = 0; i < list.size; ++i) EXPECT_EQ(list.move[i], pseudo.move[i]) << fen;
        }
        EXPECT_EQ(board_is_mate(&board), attack_is_check(&attack) && legal.empty()) << fen;

        if (attack_is_check(&attack)) {
            EXPECT_EQ(legal_evasion_exist(&board, &attack), !legal.empty()) << fen;
            list_t evasions;
            gen_pseudo_evasions(&evasions, &board, &attack);
            const std::set<std::string> pseudo_evasions = texts(evasions);
            EXPECT_TRUE(std::includes(pseudo_evasions.begin(), pseudo_evasions.end(), legal.begin(),
                                      legal.end()))
                << fen;
        } else {
            // Quiet checks: exactly the quiet moves after which the enemy king is attacked.
            list_t quiet;
            gen_quiet_moves(&quiet, &board);
            std::set<std::string> expected;
            const int enemy_king = king_square(&board, colour_opp(board.turn));
            for (int i = 0; i < quiet.size; ++i) {
                const int move = quiet.move[i];
                // A king stepping next to the other king "attacks" it, but no such move is legal.
                if (move_from(move) == king_square(&board, board.turn) &&
                    distance(move_to(move), enemy_king) == 1)
                    continue;
                if (gives_check(&board, move)) expected.insert(move_text(move));
            }
            list_t checks;
            gen_quiet_checks(&checks, &board);
            EXPECT_EQ(texts(checks), expected) << fen;
        }
    }
}

} // namespace
} // namespace engine_test
