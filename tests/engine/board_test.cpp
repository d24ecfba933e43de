// SPDX-License-Identifier: GPL-3.0-or-later
// The board record: set-up refusals, list order and derived fields, the
// repetition and fifty-move test, and the small vocabularies (squares, values).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model_support.h"

using namespace engine;

namespace engine_test {
namespace {

class EngineBoard : public ModelTest {
  protected:
    // Plays coordinate moves on the board, checking the invariants after each.
    void play(board_t* board, const std::vector<const char*>& moves) {
        for (const char* text : moves) {
            undo_t undo;
            move_do(board, move_of(board, text), &undo);
            ASSERT_TRUE(board_is_ok(board)) << text;
        }
    }
};

TEST_F(EngineBoard, ImpossiblePositionsAreRefused) {
    const char* fens[] = {
        "8/8/8/8/8/8/8/8 w - - 0 1",                   // no kings
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",              // two White kings
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                 // no White king
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",              // pawn on rank 8
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",              // pawn on rank 1
        "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",       // nine pawns
        "4k3/8/8/8/NNNNNNNN/8/PPPPPPPP/4K3 w - - 0 1", // 17 men
        "NNNNNNNN/NNNNNNNN/8/8/8/8/8/k3K3 w - - 0 1",  // 17 pieces
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",             // the side not to move in check
        "4k3/8/8/8/8/3n1n2/8/r3K3 w - - 0 1",          // three checkers
    };
    for (const char* fen : fens) {
        board_t board;
        int pos = 0;
        EXPECT_FALSE(board_try_from_fen(&board, fen, &pos)) << fen;
        EXPECT_EQ(pos, -1) << fen;
    }
    // Two checkers are a double check, which a game can reach.
    board_t board;
    set(&board, "4k3/8/8/8/8/3n1n2/8/4K3 w - - 0 1");
    EXPECT_TRUE(board_is_ok(&board));
}

TEST_F(EngineBoard, IllegalPositionIsFatal) {
    board_t board;
    board_clear(&board);
    board.square[E1] = WhiteKing;
    board.square[E2] = WhiteKing;
    board.square[E8] = BlackKing;
    board.turn = White;
    EXPECT_EXIT(board_init_list(&board), ::testing::ExitedWithCode(1),
                "^board_init_list\\(\\): illegal position\n$");
}

TEST_F(EngineBoard, InitialPositionLists) {
    board_t board;
    set(&board, StartFen);
    const int white[] = {E1, D1, A1, H1, C1, F1, B1, G1, 0};
    const int black[] = {E8, D8, A8, H8, C8, F8, B8, G8, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(board.piece_list[White][i], white[i]) << i;
        EXPECT_EQ(board.piece_list[Black][i], black[i]) << i;
    }
    EXPECT_EQ(board.piece_count[White], 8);
    EXPECT_EQ(board.pawn_count[Black], 8);
    EXPECT_EQ(board.pawn_list[White][0], A2);
    EXPECT_EQ(board.pawn_list[White][8], 0);
    EXPECT_EQ(board.total_count, 32);
    EXPECT_EQ(board.kind_count[WhiteRook12], 2);
    EXPECT_EQ(board.kind_count[BlackQueen12], 1);
    for (int sq = 0; sq < SquareNb; ++sq) {
        if (board.square[sq] == Empty || board.square[sq] == Edge) {
            EXPECT_EQ(board.list_index[sq], -1) << sq;
        }
    }
    // Bit k of a file word is the pawn's rank seen from its own side (0 = first rank).
    EXPECT_EQ(board.pawn_file_bits[White][FileE], 1 << 1);
    EXPECT_EQ(board.pawn_file_bits[Black][FileE], 1 << 1);
    EXPECT_EQ(board.pawn_file_bits[White][0], 0);
    EXPECT_EQ(board.opening, 0);
    EXPECT_EQ(board.endgame, 0);
    EXPECT_EQ(board.recapture_square, SquareNone);
    EXPECT_TRUE(board_is_ok(&board));
}

TEST_F(EngineBoard, ClearedBoard) {
    board_t board;
    board_clear(&board);
    EXPECT_EQ(board.turn, -1);
    EXPECT_EQ(board.square[A1], Empty);
    EXPECT_EQ(board.square[H8], Empty);
    EXPECT_EQ(board.square[A1 - 1], Edge);
    EXPECT_EQ(board.square[H8 + 16], Edge);
    EXPECT_EQ(board.square[0], Edge);
}

TEST_F(EngineBoard, FiftyMoveRule) {
    struct Case {
        const char* fen;
        bool draw;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80", false}, // mate beats the clock
        {"R5k1/5pp1/8/8/8/8/8/6K1 b - - 100 80", true},  // in check but h7 is free
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 101 80", true},
        {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 100 80", true},
        {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 99 80", false},
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        EXPECT_EQ(board_is_repetition(&board), c.draw) << c.fen;
    }
}

TEST_F(EngineBoard, RepetitionLooksBackOverReversibleMovesOnly) {
    board_t board;
    set(&board, StartFen);
    play(&board, {"g1f3", "g8f6", "f3g1"});
    EXPECT_FALSE(board_is_repetition(&board));
    play(&board, {"f6g8"});
    EXPECT_TRUE(board_is_repetition(&board));
    play(&board, {"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_TRUE(board_is_repetition(&board));
    play(&board, {"d2d4"});
    EXPECT_FALSE(board_is_repetition(&board));

    // A clock read from FEN is backed by zero keys, which match nothing.
    set(&board, "4k3/8/8/8/8/8/8/4K3 w - - 60 80");
    EXPECT_FALSE(board_is_repetition(&board));
    // Only even distances from 4 on are examined: 2 plies back no game repeats, and odd
    // distances have the other side to move.
    for (const int back : {2, 5, 6}) {
        board_t probe = board;
        probe.key_stack[probe.stack_size - back] = probe.key;
        EXPECT_EQ(board_is_repetition(&probe), back == 6) << back;
    }
    play(&board, {"e1e2", "e8e7", "e2e1"});
    EXPECT_FALSE(board_is_repetition(&board));
    play(&board, {"e7e8"});
    EXPECT_TRUE(board_is_repetition(&board));
}

TEST_F(EngineBoard, NullMoveHidesEarlierPositions) {
    board_t board;
    set(&board, StartFen);
    play(&board, {"g1f3", "g8f6", "f3g1", "f6g8"});
    ASSERT_TRUE(board_is_repetition(&board));
    undo_t null_undo;
    move_do_null(&board, &null_undo);
    undo_t undo;
    move_do_null(&board, &undo);
    EXPECT_FALSE(board_is_repetition(&board));
    move_undo_null(&board, &undo);
    move_undo_null(&board, &null_undo);
    EXPECT_TRUE(board_is_repetition(&board));
    EXPECT_TRUE(board_is_ok(&board));

    // The same position again, White to move, after a null move and a king's triangle:
    // the clock would reach it, but the null move has reset the clock.
    set(&board, "4k3/8/8/8/8/8/8/4K3 w - - 60 80");
    const uint64_t start = board.key;
    move_do_null(&board, &null_undo);
    play(&board, {"e8d8", "e1e2", "d8d7", "e2e1", "d7e8"});
    ASSERT_EQ(board.key, start);
    EXPECT_FALSE(board_is_repetition(&board));
}

TEST_F(EngineBoard, CheckAndMate) {
    struct Case {
        const char* fen;
        bool check, mate;
    } cases[] = {
        {StartFen, false, false},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, true},
        {"rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 3", true, true},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", true, false},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false}, // stalemate is no mate
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        EXPECT_EQ(board_is_check(&board), c.check) << c.fen;
        EXPECT_EQ(board_is_mate(&board), c.mate) << c.fen;
    }
}

TEST_F(EngineBoard, KeyStackNeverOverflows) {
    // Heap allocation lets the address sanitizer see a write past the stack.
    auto board = std::make_unique<board_t>();
    set(board.get(), "4k3/8/8/8/8/8/8/4K1N1 w - - 9999 1");
    ASSERT_LE(board->stack_size, StackSize);
    const char* shuffle[] = {"g1f3", "e8d8", "f3g1", "d8e8"};
    for (int ply = 0; ply < 3 * StackSize; ++ply) {
        const uint64_t key = board->key;
        undo_t undo;
        move_do(board.get(), move_of(board.get(), shuffle[ply % 4]), &undo);
        ASSERT_LE(board->stack_size, StackSize);
        ASSERT_EQ(board->key_stack[board->stack_size - 1], key);
    }
    EXPECT_TRUE(board_is_repetition(board.get()));
    EXPECT_TRUE(board_is_ok(board.get()));

    // The same with a clock under 100, so the keys decide.
    set(board.get(), "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    for (int ply = 0; ply < 2 * StackSize + 2; ++ply) {
        undo_t undo;
        move_do(board.get(), move_of(board.get(), shuffle[ply % 4]), &undo);
        board->halfmove_clock = 50; // so that the keys decide, not the fifty-move rule
        ASSERT_LE(board->stack_size, StackSize);
    }
    EXPECT_TRUE(board_is_repetition(board.get()));
}

TEST_F(EngineBoard, Squares) {
    EXPECT_EQ(square_from_string("a1"), A1);
    EXPECT_EQ(square_from_string("h8"), H8);
    EXPECT_EQ(square_from_string("e4"), 0x78);
    for (const char* bad : {"i1", "a9", "a", "a1x", "", "A1", "a0"})
        EXPECT_EQ(square_from_string(bad), SquareNone) << bad;
    char text[3];
    EXPECT_TRUE(square_to_string(G7, text, sizeof text));
    EXPECT_STREQ(text, "g7");
    EXPECT_FALSE(square_to_string(G7, text, 2));
    for (int sq64 = 0; sq64 < 64; ++sq64) EXPECT_EQ(SquareTo64[SquareFrom64[sq64]], sq64);
    EXPECT_EQ(SquareTo64[0], -1);
    EXPECT_EQ(SquareTo64[A1 - 1], -1);
    EXPECT_TRUE(SquareIsPromote[A8]);
    EXPECT_TRUE(SquareIsPromote[H1]);
    EXPECT_FALSE(SquareIsPromote[A2]);
    EXPECT_FALSE(SquareIsPromote[0xB3]); // the border next to a8
    // Every knight or king step from a playing cell stays in the array.
    for (int sq64 = 0; sq64 < 64; ++sq64)
        for (const int* inc = KnightInc; *inc != 0; ++inc) {
            const int to = SquareFrom64[sq64] + *inc;
            EXPECT_TRUE(to >= 0 && to < SquareNb);
        }
}

TEST_F(EngineBoard, PiecesAndValues) {
    for (int piece12 = 0; piece12 < PieceNb; ++piece12) {
        const int piece = PieceFrom12[piece12];
        EXPECT_EQ(PieceTo12[piece], piece12);
        EXPECT_EQ(piece_from_char(piece_to_char(piece)), piece);
        EXPECT_TRUE(piece_is_ok(piece));
        EXPECT_EQ(PieceOrder[piece], piece12 / 2);
    }
    EXPECT_FALSE(piece_is_ok(Empty));
    EXPECT_FALSE(piece_is_ok(Edge));
    EXPECT_FALSE(piece_is_ok(3));
    EXPECT_EQ(piece_from_char('x'), 0);
    EXPECT_EQ(piece_from_char(0), 0);
    EXPECT_EQ(pawn_opp(WhitePawn), BlackPawn);
    EXPECT_FALSE(colour_is(Edge, White));
    EXPECT_FALSE(colour_is(Edge, Black));
    EXPECT_EQ(PieceInc[WhitePawn], nullptr);
    EXPECT_EQ(PieceInc[BlackQueen][7], 17);
    EXPECT_EQ(ValuePiece[WhiteKnight], 325);
    EXPECT_EQ(ValuePiece[BlackQueen], 1000);
    EXPECT_EQ(ValuePiece[Edge], 0);
    EXPECT_EQ(ValuePiece[3], -1);

    const int mate[][2] = {{29999, 1},   {29998, 1}, {29997, 2}, {-29998, -1}, {-29997, -1},
                           {-29996, -2}, {500, 0},   {29744, 0}, {-29744, 0}};
    for (const auto& c : mate) EXPECT_EQ(value_to_mate(c[0]), c[1]) << c[0];
    EXPECT_TRUE(value_is_mate(29745));
    EXPECT_FALSE(value_is_mate(29744));
    EXPECT_EQ(value_to_trans(29990, 5), 29995);
    EXPECT_EQ(value_to_trans(-29990, 5), -29995);
    EXPECT_EQ(value_to_trans(100, 5), 100);
    for (int v : {29990, -29990, 100, -7}) EXPECT_EQ(value_from_trans(value_to_trans(v, 9), 9), v);

    // Tablebase wins and losses, like mates, are kept relative to the node: a win found
    // 5 plies below the root reads 2 plies nearer from a node 3 plies further up.
    EXPECT_EQ(value_from_trans(value_to_trans(ValueTbWin - 5, 5), 3), ValueTbWin - 3);
    EXPECT_EQ(value_from_trans(value_to_trans(-ValueTbWin + 5, 5), 3), -ValueTbWin + 3);
    // The band lies below the mates and above any evaluation; the capped null-move
    // score 29744 is in neither band.
    EXPECT_TRUE(value_is_tb(ValueTbWin) && value_is_tb(-ValueTbWin + 300));
    EXPECT_FALSE(value_is_tb(29744) || value_is_tb(-29744) || value_is_tb(ValueTbLimit));
    EXPECT_EQ(value_to_trans(29744, 7), 29744);
    EXPECT_EQ(value_to_mate(ValueTbWin - 10), 0) << "a tablebase win is no mate";
}

TEST_F(EngineBoard, Distance) {
    EXPECT_EQ(distance(A1, H8), 7);
    EXPECT_EQ(distance(A1, B3), 2);
    EXPECT_EQ(distance(E4, E4), 0);
    EXPECT_EQ(distance(H1, A2), 7);
    int unused = 0;
    for (int d : Distance) unused += d == -1;
    EXPECT_EQ(unused, 14);
}

} // namespace
} // namespace engine_test
