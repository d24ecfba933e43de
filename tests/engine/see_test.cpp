// Exchange balance of single moves: captures, recaptures through x-rays,
// promotions, en passant and king captures.
#include <gtest/gtest.h>

#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/see.h"
#include "eval_setup.h"

using namespace engine;

namespace {

struct SeeCase {
    const char* fen;
    const char* move;
    int expected;
    const char* what;
};

const SeeCase SeeCases[] = {
    {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", 0, "quiet move, nothing attacks"},
    {"4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -325, "knight into a pawn's attack"},
    {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 325, "pawn takes a loose knight"},
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -900, "queen takes a guarded pawn"},
    {"3rk3/8/8/3r4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 500, "rear rook recaptures through x-ray"},
    {"3rk3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, "rook for rook"},
    {"3rk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7d8q", 400, "capture-promotion taken by the king"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 900, "free promotion"},
    {"4R3/3P3k/8/8/8/8/4r3/K7 b - - 0 1", "e2e8", -900, "recapture by a pawn that promotes"},
    {"8/Pk6/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100, "promotion the king takes"},
    {"4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1", "e1d2", -9900, "king takes a guarded pawn"},
    {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100, "king takes a loose pawn"},
    {"4k3/8/8/3pP3/8/8/3r4/4K3 w - d6 0 1", "e5d6", 0, "en passant, rook behind the taken pawn"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100, "en passant, nothing behind"},
    {"3rk3/8/8/8/3P4/3R4/8/4K3 w - - 0 1", "d4d5", 0, "push backed by a rook behind it"},
    {"3rk3/8/8/8/3P4/8/8/4K3 w - - 0 1", "d4d5", -100, "push into a rook's file"},
    {"4k3/5n2/8/4p3/3P4/2B5/8/4K3 w - - 0 1", "d4e5", 100, "bishop behind the pawn guards"},
    {"4k3/5n2/8/4p3/3P4/8/8/4K3 w - - 0 1", "d4e5", 0, "pawn for pawn"},
    // The pawn recaptures before the queen: 100 - 325.
    {"3qk3/8/4p3/3p4/8/2N5/8/3RK3 w - - 0 1", "c3d5", -225, "cheapest defender first"},
    // Sixteen men, fifteen of them guarding one square.
    {"7k/8/3N1N2/2NpRBN1/3QNQ2/2NKRQN1/3N1N2/8 b - - 0 1", "d5e4", 225, "fifteen defenders"},
};

} // namespace

TEST(EngineSee, BalanceOfMoves) {
    for (const SeeCase& c : SeeCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen + " " + c.move);
        const board_t b = eval_test::board(c.fen);
        const int move = move_from_string(c.move, &b);
        ASSERT_NE(move, MoveNone);
        EXPECT_EQ(see_move(move, &b), c.expected);
    }
}

TEST(EngineSee, EqualPiecesGoInTheSameOrderWhateverTheListOrder) {
    // Two white queens guard a8; the one on b7 shields the black bishop d5. Reached
    // by Qh3-c8 the queens stand in the opposite list order to the same position
    // set up from its FEN; both boards must give the same balance. Among equal
    // pieces the lower file goes first: Qb7 recaptures, the bishop joins, 900 - 1000.
    board_t played = eval_test::board("8/PQn5/8/3b2k1/8/7Q/8/4K3 w - - 0 1");
    undo_t undo[2];
    move_do(&played, move_from_string("h3c8", &played), &undo[0]);
    move_do(&played, move_from_string("g5g6", &played), &undo[1]);
    const board_t fresh = eval_test::board("2Q5/PQn5/6k1/3b4/8/8/8/4K3 w - - 2 2");
    ASSERT_EQ(played.key, fresh.key);
    ASSERT_NE(played.piece_list[White][1], fresh.piece_list[White][1]);
    EXPECT_EQ(see_move(move_from_string("a7a8q", &played), &played), -100);
    EXPECT_EQ(see_move(move_from_string("a7a8q", &fresh), &fresh), -100);
}
