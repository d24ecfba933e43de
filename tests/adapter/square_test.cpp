// SPDX-License-Identifier: GPL-3.0-or-later
// Squares, pieces and the attack tests of the adapter's board.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "adapter/attack.h"
#include "adapter/util.h"
#include "model_init.h"

using namespace adapter;

// Squares sit in a board sixteen wide with a margin round the 64 real ones: number = 36 + 16 *
// rank + file, both counted from 0, so e8 is 36 + 112 + 4 = 152. The test fixes a few numbers by
// hand, then takes each of the 64 indices through the conversions to number, file, rank and text
// and back, so an error in one direction can't hide behind the other.
TEST(AdapterSquare, NumbersAndText) {
    adapter_model_init();
    EXPECT_EQ(sq("a1"), 36);
    EXPECT_EQ(sq("h1"), 43);
    EXPECT_EQ(sq("e1"), 40);
    EXPECT_EQ(sq("a8"), 148);
    EXPECT_EQ(sq("e8"), 152);
    EXPECT_EQ(sq("h8"), 155);
    for (int i = 0; i < 64; ++i) {
        // Index 28, for example, is file 4 and rank 3, that is e4 with number 88.
        int square = square_from_64(i);
        EXPECT_TRUE(square_is_ok(square));
        EXPECT_EQ(square_to_64(square), i);
        EXPECT_EQ(square_file(square), i % 8);
        EXPECT_EQ(square_rank(square), i / 8);
        char text[3];
        ASSERT_TRUE(square_to_string(square, text, sizeof(text)));
        EXPECT_EQ(square_from_string(text), square);
    }
    int margin = 0;
    // The comparison adds 1 for each square without a 0..63 index. The sum shows that margin
    // squares give a negative number and that no others do.
    for (int square = 0; square < SquareNb; ++square) margin += square_to_64(square) < 0;
    EXPECT_EQ(margin, SquareNb - 64);
    // A square's text needs three bytes, two characters and the terminator. With room for two the
    // call must fail instead of cutting the text short.
    char small[2];
    EXPECT_FALSE(square_to_string(sq("e4"), small, sizeof(small)));
}

TEST(AdapterSquare, RefusesMalformedText) {
    // The refusal value 0 can't be mistaken for a square, since the lowest real one is a1 with 36.
    // The list covers bad files and ranks, missing and surplus characters, capitals and swapped
    // order.
    for (const char* text : {"i1", "a9", "a0", "a", "", "a1 ", "a12", "A1", "1a"}) {
        EXPECT_EQ(square_from_string(text), 0) << text;
    }
}

TEST(AdapterSquare, ColoursEnPassantDualAndSideRank) {
    EXPECT_EQ(square_colour(sq("a1")), square_colour(sq("h8")));
    EXPECT_NE(square_colour(sq("a1")), square_colour(sq("b1")));
    EXPECT_NE(square_colour(sq("a1")), square_colour(sq("a2")));
    // The dual links the square a pawn passed over with the square it landed on, one row of 16
    // away: e3 (72) gives e4 (88), while d6 (119) gives d5 (103), so the direction depends on the
    // rank.
    EXPECT_EQ(square_ep_dual(sq("e3")), sq("e4"));
    EXPECT_EQ(square_ep_dual(sq("d6")), sq("d5"));
    // The rank is counted from the side's own edge, starting at 0, so both pawn home ranks give 1.
    EXPECT_EQ(square_side_rank(sq("e2"), White), 1);
    EXPECT_EQ(square_side_rank(sq("e7"), Black), 1);
    // No colour is passed, so both outer ranks count as promotion ranks.
    EXPECT_TRUE(square_is_promote(sq("c8")));
    EXPECT_TRUE(square_is_promote(sq("c1")));
    EXPECT_FALSE(square_is_promote(sq("c7")));
}

TEST(AdapterPiece, CodesLettersAndIndices) {
    adapter_model_init();
    // The codes come in pairs for the two colours, told apart by the lowest two bits: 17 is 16 + 1
    // and 18 is 16 + 2. The pawns differ in a higher bit as well, 5 being 4 + 1 and 10 being 8 +
    // 2.
    const int codes[12] = {5, 10, 17, 18, 33, 34, 65, 66, 97, 98, 129, 130};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(PieceFrom12[i], codes[i]);
        EXPECT_EQ(piece_to_12(codes[i]), i);
        EXPECT_EQ(piece_to_char(codes[i]), PieceString[i]);
        EXPECT_EQ(piece_from_char(PieceString[i]), codes[i]);
    }
    EXPECT_EQ(piece_to_12(PieceEdge), -1);
    EXPECT_EQ(piece_from_char('x'), PieceNone);
    EXPECT_EQ(piece_pawn_opp(WhitePawn), BlackPawn);
    EXPECT_EQ(piece_make_pawn(Black), BlackPawn);
    EXPECT_TRUE(char_is_piece('K'));
    EXPECT_FALSE(char_is_piece('k'));
    // The terminator needs its own check: a lookup with strchr would find it at the end of the
    // letter string and accept it.
    EXPECT_FALSE(char_is_piece('\0'));
    // The margin is neither empty nor of any colour.
    EXPECT_FALSE(colour_equal(PieceEdge, White));
    EXPECT_FALSE(colour_equal(PieceEdge, Black));
}

TEST(AdapterAttack, SlidersPawnsKnightsAndKings) {
    board_t rook = board_of("4k3/8/8/8/8/8/7K/R7 w - - 0 1");
    EXPECT_TRUE(is_attacked(&rook, sq("d1"), White)); // through the rook, b1 and c1 empty
    // The black knight on c1 now ends the rook's line one square before d1.
    board_t blocked = board_of("4k3/8/8/8/8/8/7K/R1n5 w - - 0 1");
    EXPECT_FALSE(is_attacked(&blocked, sq("d1"), White));

    // Black pawns capture down the board: the pawn on e5 hits d4 and f4, but neither the squares
    // behind it nor e4 straight ahead.
    board_t pawn = board_of("4k3/8/8/4p3/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(is_attacked(&pawn, sq("d4"), Black));
    EXPECT_TRUE(is_attacked(&pawn, sq("f4"), Black));
    EXPECT_FALSE(is_attacked(&pawn, sq("d6"), Black));
    EXPECT_FALSE(is_attacked(&pawn, sq("f6"), Black));
    EXPECT_FALSE(is_attacked(&pawn, sq("e4"), Black));

    board_t knight = board_of("4k3/8/8/8/8/8/8/N3K3 w - - 0 1");
    // Trying all 64 targets from the corner shows that b3 and c2 are the only ones, so no jump
    // that leaves the board comes back in on another file.
    int reached = 0;
    for (int i = 0; i < 64; ++i) {
        if (piece_attack(&knight, WhiteKnight, sq("a1"), square_from_64(i))) ++reached;
    }
    EXPECT_EQ(reached, 2);
    EXPECT_TRUE(piece_attack(&knight, WhiteKnight, sq("a1"), sq("b3")));
    EXPECT_TRUE(piece_attack(&knight, WhiteKnight, sq("a1"), sq("c2")));

    board_t check = board_of("4k3/8/8/8/8/8/4q3/4K3 w - - 0 1");
    EXPECT_TRUE(board_is_check(&check));
    EXPECT_TRUE(is_in_check(&check, White));
    // The queen stands on the e-file of both kings, but it is Black's own piece and so gives Black
    // no check.
    EXPECT_FALSE(is_in_check(&check, Black));
}

TEST(AdapterAttack, PinsAlongLines) {
    // The pin test takes the destination too, because a piece on the line may still move along it.
    // A knight can't, so all six of its moves from e2 expose the king to the rook on e8.
    board_t knight = board_of("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    for (const char* to : {"c1", "c3", "d4", "f4", "g3", "g1"}) {
        EXPECT_TRUE(is_pinned(&knight, sq("e2"), sq(to), White)) << to;
    }
    board_t rook = board_of("4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_FALSE(is_pinned(&rook, sq("e2"), sq("e5"), White));
    // Capturing the pinning rook stays on the line and is allowed.
    EXPECT_FALSE(is_pinned(&rook, sq("e2"), sq("e8"), White));
    EXPECT_TRUE(is_pinned(&rook, sq("e2"), sq("d2"), White));
    // A second piece between shields the king; a knight behind pins nothing.
    board_t shield = board_of("4r1k1/8/8/8/8/4N3/4N3/4K3 w - - 0 1");
    EXPECT_FALSE(is_pinned(&shield, sq("e3"), sq("c4"), White));
    // The line runs a4, b3, c2, d1. Going to b3 keeps it closed, going to d3 opens it.
    board_t diagonal = board_of("6k1/8/8/8/b7/8/2B5/3K4 w - - 0 1");
    EXPECT_TRUE(is_pinned(&diagonal, sq("c2"), sq("d3"), White));
    EXPECT_FALSE(is_pinned(&diagonal, sq("c2"), sq("b3"), White));
    // The same diagonal, but a rook stands on a4 and can't move along it, so there is no pin.
    board_t wrong_kind = board_of("6k1/8/8/8/r7/8/2B5/3K4 w - - 0 1");
    EXPECT_FALSE(is_pinned(&wrong_kind, sq("c2"), sq("d3"), White));
}

TEST(AdapterBoard, ListsPutTheKingFirst) {
    for (const char* fen :
         {StartFen, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          "8/8/8/8/8/8/PP6/K6k b - - 3 40", "1r2k3/8/8/8/8/8/8/4K2Q w - - 0 1"}) {
        board_t board = board_of(fen);
        EXPECT_TRUE(board_is_ok(&board)) << fen;
        for (int colour : {White, Black}) {
            int king = king_pos(&board, colour);
            // Slot 0 must hold the king wherever it stands, since king_pos is expected to find it
            // there without a search. The positions put kings both early and late in square order.
            EXPECT_EQ(board.piece_at[king], KingFlag | colour) << fen;
            EXPECT_EQ(board.slot_of[king], 0);
        }
        // The key stored with the board must equal one computed afresh from the position.
        EXPECT_EQ(board.key, hash_key(&board));
    }
    board_t start = board_of(StartFen);
    // The count includes the king in slot 0, so the other fifteen pieces fill slots 1 to 15.
    EXPECT_EQ(start.piece_list_len[White], 16);
    EXPECT_EQ(start.kind_count[piece_to_12(BlackPawn)], 8);
    EXPECT_EQ(board_flags(&start), 15);
    // Other pieces in square order after the king.
    EXPECT_EQ(start.piece_list[White][1], sq("a1"));
    EXPECT_EQ(start.piece_list[White][2], sq("b1"));
    // Square order starts from White's side for both colours: a7 (132) comes before a8 (148).
    EXPECT_EQ(start.piece_list[Black][1], sq("a7"));
}

TEST(AdapterBoard, DisplayGoesToTheLog) {
    board_t board = board_of("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    LogFile = log;
    board_disp(&board);
    // The log is switched off before the file is closed, so that no later log call writes to a
    // closed stream.
    LogFile = nullptr;
    // C requires a reposition between writing to a stream and reading from it. Going to the start
    // also makes the whole output readable.
    std::rewind(log);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), log) != nullptr) text += buffer;
    std::fclose(log);
    std::string expected = "KORBIDEX 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\nKORBIDEX\n"
                           "KORBIDEX - - - - k - - - \n";
    // Ranks are printed from the eighth down, so the five empty ones here are ranks 7 to 3.
    for (int i = 0; i < 5; ++i) expected += "KORBIDEX - - - - - - - - \n";
    expected += "KORBIDEX - - - - P - - - \n"
                "KORBIDEX - - - - K - - - \n"
                "KORBIDEX\nKORBIDEX black to play\nKORBIDEX\n";
    EXPECT_EQ(text, expected);
}
