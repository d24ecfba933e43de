// SPDX-License-Identifier: GPL-3.0-or-later
// The 16-bit move, its coordinate text, and making and unmaking moves with every
// derived field of the board kept in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/list.h"
#include "engine/move_gen.h"
#include "engine/pv.h"
#include "model_support.h"

using namespace engine;

namespace engine_test {
namespace {

// Checks move codes and their text, then plays moves on boards set from FEN and compares the key,
// clock, castling flags, recapture square and piece list with expected values. Moves given as text
// go through move_of, which reads their kind from the board, so it has to run before move_do
// changes that board. move_do fills an undo_t that the matching undo call needs, and nested moves
// are taken back last first. Snapshots compared through same_board show whether an undo left
// anything behind. The final test covers principal variations, which are arrays ended by MoveNone,
// and plays no moves.
class EngineMove : public ModelTest {};

TEST_F(EngineMove, Encoding) {
    // Squares count along the ranks from a1 = 0, so e2 is 8 + 4 = 12 and e4 is 3 * 8 + 4 = 28. The
    // origin sits in bits 6 to 11 and the destination in bits 0 to 5.
    EXPECT_EQ(move_make(E2, E4), (12 << 6) | 28);
    EXPECT_EQ(move_from(move_make(E2, E4)), E2);
    EXPECT_EQ(move_to(move_make(E2, E4)), E4);
    // The null move borrows a from-to pair three files and one rank apart, which no chess piece
    // can travel, so it cannot collide with a real move.
    EXPECT_EQ(MoveNull, move_make(A1, D2));
    EXPECT_FALSE(move_is_ok(MoveNone));
    EXPECT_FALSE(move_is_ok(MoveNull));
    // The check covers the 16-bit range and the two reserved codes, not whether the move makes
    // sense on a board.
    EXPECT_TRUE(move_is_ok(0xFFFF));
    EXPECT_FALSE(move_is_ok(0x10000));
    const int castle = move_make_flags(E1, G1, MoveCastle);
    EXPECT_EQ(castle, 0x4000 | (4 << 6) | 6);
    EXPECT_TRUE(move_is_castle(castle));
    const int promote = move_make_flags(B7, B8, MovePromoteRook);
    // 0x8000 marks a promotion and 0x2000 picks the rook; b7 is 49 and b8 is 57.
    EXPECT_EQ(promote, 0x8000 | 0x2000 | (49 << 6) | 57);
    // The code stores no colour: the destination rank supplies it, so b8 gives a white rook and b1
    // a black knight.
    EXPECT_EQ(move_promote(promote), WhiteRook);
    EXPECT_EQ(move_promote(move_make_flags(B2, B1, MovePromoteKnight)), BlackKnight);
    EXPECT_TRUE(move_is_under_promote(promote));
    EXPECT_FALSE(move_is_under_promote(move_make_flags(B7, B8, MovePromoteQueen)));
    EXPECT_FALSE(move_is_under_promote(castle));
    EXPECT_TRUE(move_is_en_passant(move_make_flags(E5, D6, MoveEnPassant)));
    // The from-to pair is the major part of the sort key and the promotion piece the minor one:
    // here 3193 * 4 + 2 = 12774.
    EXPECT_EQ(move_order(promote), ((promote & 0xFFF) << 2) | 2);
}

TEST_F(EngineMove, Text) {
    board_t board;
    set(&board, "r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    // The text carries no move kind, so the board decides it. A king going two files castles, one
    // file is a normal move, and e5d6 is en passant because d6 is the board's en-passant square.
    struct Case {
        const char* text;
        int move;
    } cases[] = {
        {"a1a8", move_make(A1, A8)},
        {"e1g1", move_make_flags(E1, G1, MoveCastle)},
        {"e1c1", move_make_flags(E1, C1, MoveCastle)},
        {"e1f1", move_make(E1, F1)},
        {"a1c1", move_make(A1, C1)}, // two files, but a rook: a normal move
        {"h1f1", move_make(H1, F1)},
        {"e5d6", move_make_flags(E5, D6, MoveEnPassant)},
        {"e5e6", move_make(E5, E6)},
        {"b7b8q", move_make_flags(B7, B8, MovePromoteQueen)},
        {"b7a8n", move_make_flags(B7, A8, MovePromoteKnight)},
        {"b7b8r", move_make_flags(B7, B8, MovePromoteRook)},
        {"b7b8b", move_make_flags(B7, B8, MovePromoteBishop)},
        // Not checked for legality: the kind comes from the board alone.
        {"h3h4", move_make(H3, H4)},
    };
    // Each row is read in both directions, so text and code must convert into each other without
    // loss.
    for (const Case& c : cases) {
        EXPECT_EQ(move_from_string(c.text, &board), c.move) << c.text;
        EXPECT_EQ(move_text(c.move), c.text) << c.text;
    }
    // Refused here are texts that are too short or too long, squares off the board, an upper-case
    // promotion letter, promotion to a king and a trailing space.
    for (const char* bad : {"", "e1", "e1g", "e1g9", "i1g1", "b7b8Q", "b7b8k", "b7b8qq", "e1g1 "})
        EXPECT_EQ(move_from_string(bad, &board), MoveNone) << bad;

    EXPECT_EQ(move_text(MoveNull), "null");
    char out[8];
    // "e2e4" and its terminator would fit in five bytes, yet five are refused: the buffer must
    // have room for a promotion letter whatever the move is.
    EXPECT_FALSE(move_to_string(move_make(E2, E4), out, 5));
    EXPECT_TRUE(move_to_string(move_make(E2, E4), out, 6));
}

TEST_F(EngineMove, KeysFollowTheMoves) {
    board_t board;
    set(&board, StartFen);
    // The steps build on each other: each is played on the board left by the one before, so their
    // order matters and one wrong key upsets the later ones.
    struct Step {
        const char* move;
        uint64_t key;
        int ep_square;
    } steps[] = {
        {"e2e4", 0x823C9B50FD114196ULL, SquareNone}, // nothing can take: no en-passant entry
        {"d7d5", 0x0756B94461C50FB0ULL, SquareNone}, {"e4e5", 0x662FAFB965DB29D4ULL, SquareNone},
        {"f7f5", 0x22A48B5A8E47FF78ULL, F6},         {"e1e2", 0x652A607CA3F242C1ULL, SquareNone},
        {"e8f7", 0x00FDD303C946BDD9ULL, SquareNone},
    };
    for (const Step& step : steps) {
        undo_t undo;
        move_do(&board, move_of(&board, step.move), &undo);
        EXPECT_EQ(board.key, step.key) << step.move;
        // Only f7f5 leaves an en-passant square, since the white pawn on e5 stands ready to take
        // on f6. The next move clears it again.
        EXPECT_EQ(board.ep_square, step.ep_square) << step.move;
        EXPECT_TRUE(board_is_ok(&board)) << step.move;
    }
    // Both kings have moved without castling, which removes all four rights.
    EXPECT_EQ(board.castle_flags, 0);
}

TEST_F(EngineMove, EnPassantCaptureReadAndPlayed) {
    board_t board;
    set(&board, StartFen);
    for (const char* text : {"e2e4", "d7d5", "e4e5", "f7f5"}) {
        undo_t undo;
        move_do(&board, move_of(&board, text), &undo);
    }
    const int move = move_of(&board, "e5f6");
    EXPECT_TRUE(move_is_en_passant(move));
    // The destination f6 is empty, so the captured piece cannot be read from that square.
    EXPECT_EQ(move_capture(move, &board), BlackPawn);
    EXPECT_TRUE(move_is_tactical(move, &board));
    undo_t undo;
    move_do(&board, move, &undo);
    // The captured pawn disappears from f5, beside the origin, and not from the square the
    // capturer lands on.
    EXPECT_EQ(board.square[F5], Empty);
    EXPECT_EQ(board.square[F6], WhitePawn);
    EXPECT_EQ(board.recapture_square, F6);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_TRUE(board_is_ok(&board));
}

TEST_F(EngineMove, CastlingRights) {
    struct Case {
        const char* fen;
        const char* move;
        // What is left of the four rights: 1 and 2 are White's king and queen side, 4 and 8
        // Black's. A rook taking a rook costs both sides one, so h1h8 leaves 15 - 1 - 4 = 10 and
        // a8a1 leaves 15 - 2 - 8 = 5.
        int flags;
        int rook_from, rook_to;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 12, H1, F1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 12, A1, D1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", 3, H8, F8},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 3, A8, D8},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", 10, 0, 0}, // takes the h8 rook
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a2", 13, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", 5, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 12, 0, 0},
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, c.fen);
        const int move = move_of(&board, c.move);
        undo_t undo;
        move_do(&board, move, &undo);
        EXPECT_EQ(board.castle_flags, c.flags) << c.fen << " " << c.move;
        if (c.rook_from != 0) {
            EXPECT_TRUE(move_is_castle(move));
            EXPECT_EQ(board.square[c.rook_from], Empty);
            // The mask ignores the piece's colour, as the table has moves of both sides.
            EXPECT_EQ(board.square[c.rook_to] & RookFlag, RookFlag);
        }
        EXPECT_TRUE(board_is_ok(&board)) << c.move;
    }
}

TEST_F(EngineMove, RecaptureSquareAndClock) {
    // Captures and promotions, even quiet ones, record their destination as the recapture square;
    // other moves clear it. The clock starts at 7, so the quiet knight move gives 8 while a pawn
    // move or capture gives 0.
    struct Case {
        const char* move;
        int recapture;
        int clock;
    } cases[] = {
        {"b7a8q", A8, 0}, // promotion with capture
        {"b7b8n", B8, 0}, // quiet promotion
        {"e4d5", D5, 0},  // plain capture
        {"g1h3", H3, 0},  // a piece's capture
        {"e4e5", SquareNone, 0}, {"g1f3", SquareNone, 8},
    };
    for (const Case& c : cases) {
        board_t board;
        set(&board, "r3k3/1P6/8/3p4/4P3/7b/8/4K1N1 w - - 7 40");
        board.recapture_square = E4; // a stale value that every move must replace
        undo_t undo;
        move_do(&board, move_of(&board, c.move), &undo);
        EXPECT_EQ(board.recapture_square, c.recapture) << c.move;
        EXPECT_EQ(board.halfmove_clock, c.clock) << c.move;
    }
}

// The fifty-move clock, one ply short of the draw: a pawn move or a capture
// starts it again, any other move (castling included) reaches the hundredth
// half-move and the draw; taking the move back restores the clock.
TEST_F(EngineMove, FiftyMoveClockRules) {
    // A real double push would have reset the clock, so d6 together with 99 is an artificial
    // set-up that lets en passant be tried from the same count as the other moves.
    const char* const white = "r3k2r/1P6/8/3pP3/8/2n5/6N1/R3K2R w KQkq d6 99 60";
    const char* const black = "r3k2r/1P6/8/3pP3/8/2n5/6N1/R3K2R b KQkq - 99 60";
    struct Case {
        const char* fen;
        const char* move;
        int clock;
        bool draw;
    } cases[] = {
        {white, "g2f4", 100, true}, // a piece's quiet move
        {white, "e1g1", 100, true}, // castling
        {white, "a1a7", 100, true}, // a rook's
        {white, "e5e6", 0, false},  // pawn push
        {white, "e5d6", 0, false},  // en passant
        {white, "b7b8n", 0, false}, // quiet promotion
        {white, "b7a8q", 0, false}, // promotion with capture
        {white, "a1a8", 0, false},  // a piece's capture
        {black, "c3b1", 100, true}, // Black's moves count the same
        {black, "d5d4", 0, false},  // pawn push
        {black, "c3a2", 100, true}, // quiet
        {black, "a8a1", 0, false},  // capture
        {black, "e8g8", 100, true}, // castling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        board_t board;
        set(&board, c.fen);
        // At 99 there is no draw yet, so a draw seen after the move comes from that move. Despite
        // its name, the function reports the fifty-move draw as well.
        ASSERT_FALSE(board_is_repetition(&board));
        const int move = move_of(&board, c.move);
        list_t legal;
        gen_legal_moves(&legal, &board);
        // move_of does not test legality, so the move is looked up in the legal list first;
        // finding the end pointer means it is absent.
        ASSERT_NE(std::find(legal.move, legal.move + legal.size, move), legal.move + legal.size);
        undo_t undo;
        move_do(&board, move, &undo);
        EXPECT_EQ(board.halfmove_clock, c.clock);
        EXPECT_EQ(board_is_repetition(&board), c.draw);
        move_undo(&board, move, &undo);
        EXPECT_EQ(board.halfmove_clock, 99);
        EXPECT_FALSE(board_is_repetition(&board));
    }
    // A null move starts the clock again too, so that no draw is seen across it.
    board_t board;
    set(&board, white);
    undo_t undo;
    move_do_null(&board, &undo);
    EXPECT_EQ(board.halfmove_clock, 0);
    move_undo_null(&board, &undo);
    EXPECT_EQ(board.halfmove_clock, 99);
}

TEST_F(EngineMove, PromotedPieceTakesItsPlaceInTheList) {
    board_t board;
    set(&board, "4k3/1P6/8/8/8/8/8/RN2K2B w - - 0 1");
    undo_t undo;
    move_do(&board, move_of(&board, "b7b8r"), &undo);
    // King first, then by decreasing code: the new rook goes beside the other rook.
    const int expected[] = {E1, A1, B8, H1, B1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(board.piece_list[White][i], expected[i]) << i;
    EXPECT_EQ(board.pawn_count[White], 0);
    EXPECT_TRUE(board_is_ok(&board));
}

// Every legal move of each position, and every sequence of two, is undone to
// the very same board (lists in order, sums, keys, stack).
TEST_F(EngineMove, UndoRestoresTheWholeBoard) {
    std::vector<std::string> fens = suite_fens();
    fens.push_back("r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1"); // promotions, both sides
    // Here Black is to move and the pawn on d4 can take en passant on e3.
    fens.push_back("r3k2r/1P4P1/8/8/3pP3/8/1p4p1/R3K2R b KQkq e3 0 1");
    for (const std::string& fen : fens) {
        board_t board;
        set(&board, fen);
        const board_t before = board;
        list_t list;
        gen_legal_moves(&list, &board);
        for (int i = 0; i < list.size; ++i) {
            const int move = list.move[i];
            undo_t undo;
            move_do(&board, move, &undo);
            // Checked before the undo too: an error made by move_do and exactly reversed by
            // move_undo would not show in the comparison afterwards.
            ASSERT_TRUE(board_is_ok(&board)) << fen << " " << move_text(move);
            // The replies are compared with this snapshot, taken after the first move, because
            // each must return to the position it was played from and not to the starting one.
            const board_t middle = board;
            list_t replies;
            gen_legal_moves(&replies, &board);
            for (int j = 0; j < replies.size; ++j) {
                undo_t reply_undo;
                move_do(&board, replies.move[j], &reply_undo);
                ASSERT_TRUE(board_is_ok(&board))
                    << fen << " " << move_text(move) << " " << move_text(replies.move[j]);
                move_undo(&board, replies.move[j], &reply_undo);
                ASSERT_TRUE(same_board(board, middle))
                    << fen << " " << move_text(move) << " " << move_text(replies.move[j]);
            }
            // The first move may be taken back only now, when every reply has been undone and the
            // board is again as move_do left it.
            move_undo(&board, move, &undo);
            ASSERT_TRUE(same_board(board, before)) << fen << " " << move_text(move);
        }
    }
}

TEST_F(EngineMove, LongWalkUndoneInReverse) {
    board_t board;
    set(&board, StartFen);
    const board_t start = board;
    std::vector<int> moves;
    // Sized in advance, so that the record for a move has the same index as the move itself.
    std::vector<undo_t> undos(300);
    uint32_t seed = 99;
    for (int ply = 0; ply < 300; ++ply) {
        list_t list;
        gen_legal_moves(&list, &board);
        // Mate or stalemate ends the walk early, so the way back counts the moves played rather
        // than 300.
        if (list.size == 0) break;
        seed = seed * 1103515245u + 12345u;
        // The fixed seed gives the same walk in every run. The choice uses the upper bits because
        // the low bits of such a generator repeat after very short cycles; the lowest merely
        // alternates.
        const int move = list.move[(seed >> 16) % list.size];
        move_do(&board, move, &undos[moves.size()]);
        moves.push_back(move);
        ASSERT_TRUE(board_is_ok(&board)) << ply;
    }
    while (!moves.empty()) {
        // The move is still in the list here, hence size minus one: with one move left, record 0
        // is used.
        move_undo(&board, moves.back(), &undos[moves.size() - 1]);
        moves.pop_back();
    }
    EXPECT_TRUE(same_board(board, start));
}

TEST_F(EngineMove, NullMove) {
    board_t board;
    set(&board, "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 5 3");
    // Set by hand so that the null move has a value to clear and its undo a value to bring back.
    board.recapture_square = D5;
    const board_t before = board;
    undo_t undo;
    move_do_null(&board, &undo);
    EXPECT_EQ(board.turn, Black);
    EXPECT_EQ(board.ep_square, SquareNone);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.recapture_square, SquareNone);
    // A null move pushes a key like any other move, so its undo has to take one off.
    EXPECT_EQ(board.stack_size, before.stack_size + 1);
    // The key updated along the way must equal one computed afresh from the board, with the turn
    // changed and the en-passant square gone.
    EXPECT_EQ(board.key, hash_key(&board));
    move_undo_null(&board, &undo);
    EXPECT_TRUE(same_board(board, before));
}

TEST_F(EngineMove, PrincipalVariation) {
    board_t board;
    set(&board, StartFen);
    uint16_t line[PvSize], longer[PvSize];
    pv_clear(line);
    EXPECT_EQ(pv_length(line), 0);
    // pv_cat writes the new move in front of the source line, so g1f3, added second, is printed
    // first. Both moves are read from the starting position, as neither is played.
    pv_cat(longer, line, move_of(&board, "e2e4"));
    pv_cat(line, longer, move_of(&board, "g1f3"));
    EXPECT_EQ(pv_length(line), 2);
    char text[512];
    EXPECT_TRUE(pv_to_string(line, text, sizeof text));
    EXPECT_STREQ(text, "g1f3 e2e4");
    // The text needs only ten bytes, but a buffer below 512 is refused whatever the length of the
    // line.
    EXPECT_FALSE(pv_to_string(line, text, 511));

    // A full line of promotions does not fit in 512 characters: it is cut cleanly.
    uint16_t full[PvSize];
    for (int i = 0; i < PvMoves; ++i)
        full[i] = static_cast<uint16_t>(move_make_flags(B7, B8, MovePromoteQueen));
    // The end mark takes a slot of its own after PvMoves moves, so an array must have more than
    // PvMoves entries.
    full[PvMoves] = MoveNone;
    EXPECT_EQ(pv_length(full), PvMoves);
    EXPECT_TRUE(pv_to_string(full, text, sizeof text));
    EXPECT_LT(std::strlen(text), sizeof text);
    // Each move takes five characters and a space, without a space after the last, so n whole
    // moves give 6n - 1. Within 512 bytes that is at most 85 moves, or 509 characters.
    EXPECT_EQ(std::strlen(text) % 6, 5u); // whole moves only
    uint16_t copy[PvSize];
    pv_copy(copy, full);
    EXPECT_EQ(pv_length(copy), PvMoves);
    pv_cat(full, copy, move_make(E2, E4)); // one more than fits: the tail is dropped
    EXPECT_EQ(pv_length(full), PvMoves);
    EXPECT_EQ(full[0], move_make(E2, E4));
}

} // namespace
} // namespace engine_test
