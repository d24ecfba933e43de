// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange values of moves.
#include "model_support.h"

#include "frontend/swap.h"

using namespace model_test;

TEST(FrontendSwap, ExchangeValues) {
    const struct {
        const char *fen, *move;
        int value;
    } cases[] = {
        {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 250},    // pawn takes a defended knight
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1000},   // queen takes a defended pawn
        {"4k3/8/8/3r4/8/1B6/8/4K3 w - - 0 1", "b3d5", 550},      // bishop takes a lone rook
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},    // the d1 rook backs up d2
        {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", -450},    // ... and without it
        {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", -450}, // Black doubled too
        {"4k3/8/2p5/3n4/4P3/5Q2/8/4K3 w - - 0 1", "e4d5", 350},  // the f3 queen behind the pawn
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 250},    // ... and without it
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},      // en passant
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},      // en passant, retaken
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 1000},       // promotion
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100},     // promotion, retaken
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", 0},           // quiet and safe
        {"4k3/8/3p4/8/8/8/8/1N2K3 w - - 0 1", "b1c3", 0},
        {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3b5", 0},
        {"4k3/8/2p5/8/8/2N5/8/4K3 w - - 0 1", "c3b5", -350},  // into a pawn's capture
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 b - - 0 1", "d5e4", 100}, // Black's view
        {"4k3/8/8/3p4/2P1P3/1P6/8/4K3 b - - 0 1", "d5c4", 0}, // retaken by the b3 pawn
    };
    for (const auto& c : cases) {
        SetPosition(c.fen);
        const MoveEntry* p = ValidateMove(c.move);
        ASSERT_NE(p, nullptr) << c.fen << " " << c.move;
        EXPECT_EQ(SwapOff(p->move), c.value) << c.fen << " " << c.move;
    }
}

TEST(FrontendSwap, XrayBehindTheMovingPiece) {
    // The b2 bishop stands behind the c3 queen on the long diagonal.
    SetPosition("4k3/8/8/3r4/8/2Q5/1B6/4K3 w - - 0 1");
    BitBoard own = 0, other = 0;
    AddXrayPiece(D4, C3, white, &own, &other);
    EXPECT_EQ(own, BitPosArray[B2]);
    EXPECT_EQ(other, 0u);
    // A rook behind on a diagonal is no x-ray attacker.
    SetPosition("4k3/8/8/8/8/2Q5/1r6/4K3 w - - 0 1");
    own = other = 0;
    AddXrayPiece(D4, C3, white, &own, &other);
    EXPECT_EQ(own | other, 0u);
    // An enemy queen behind goes to the other set.
    SetPosition("4k3/8/8/8/8/2Q5/1q6/4K3 w - - 0 1");
    own = other = 0;
    AddXrayPiece(D4, C3, white, &own, &other);
    EXPECT_EQ(other, BitPosArray[B2]);
}
