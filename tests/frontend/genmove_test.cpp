// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation per kind: order, promotions, castling, check evasions.
#include "model_support.h"

#include "frontend/atak.h"

#include <algorithm>
#include <random>
#include <set>

using namespace model_test;

using Moves = std::vector<std::string>;

TEST(FrontendGenMove, OpeningPositionInGenerationOrder) {
    SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    GenCnt = 0;
    const Moves expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                            "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                            "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"};
    EXPECT_EQ(Generate(GenMoves), expected);
    EXPECT_EQ(GenCnt, 20u);
}

TEST(FrontendGenMove, BlackPawnsPushDownAndCaptureTowardsBothSides) {
    SetPosition("4k3/8/8/8/3p4/2P1P3/8/4K3 b - - 0 1");
    // King moves first, then the push, then the capture from d4 to e3 (origin = destination + 7)
    // and the one to c3 (origin = destination + 9).
    const Moves expected = {"e8d7", "e8e7", "e8f7", "e8d8", "e8f8", "d4d3", "d4e3", "d4c3"};
    EXPECT_EQ(Generate(GenMoves), expected);
}

TEST(FrontendGenMove, PromotionsComeInFixedOrderAndOnlyAmongCaptures) {
    SetPosition("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const Moves all = Generate(GenMoves);
    const Moves promotions = {"a7a8q", "a7a8n", "a7a8r", "a7a8b",
                              "a7b8q", "a7b8n", "a7b8r", "a7b8b"};
    EXPECT_TRUE(std::search(all.begin(), all.end(), promotions.begin(), promotions.end()) !=
                all.end());
    EXPECT_EQ(Generate(GenCaptures), promotions);
    const Moves quiet = Generate(GenNonCaptures);
    EXPECT_TRUE(std::none_of(quiet.begin(), quiet.end(),
                             [](const std::string& m) { return m.size() == 5; }));
    EXPECT_EQ(quiet.size(), 5u); // the king's moves
}

TEST(FrontendGenMove, EnPassantCaptureCarriesItsFlag) {
    SetPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    TreePtr[2] = TreePtr[1];
    GenCaptures(1);
    ASSERT_EQ(ListOf(1), Moves{"e5d6"});
    EXPECT_TRUE(TreePtr[1]->move & ENPASSANT);
}

// Captures and non-captures together are exactly the whole list, in every
// position of the suite's first two plies.
TEST(FrontendGenMove, CapturesAndNonCapturesPartitionAllMoves) {
    for (const std::string& fen : SuiteFens()) {
        SetPosition(fen.c_str());
        Walk(2, [&](int ply) {
            TreePtr[ply + 1] = TreePtr[ply];
            GenMoves(ply);
            Moves all = ListOf(ply);
            TreePtr[ply + 1] = TreePtr[ply];
            GenCaptures(ply);
            Moves split = ListOf(ply);
            TreePtr[ply + 1] = TreePtr[ply];
            GenNonCaptures(ply);
            for (const std::string& m : ListOf(ply)) split.push_back(m);
            std::sort(all.begin(), all.end());
            std::sort(split.begin(), split.end());
            ASSERT_EQ(all, split) << fen;
        });
    }
}

struct CastleCase {
    const char* fen;
    Moves castles;
};

TEST(FrontendGenMove, CastlingNeedsRightsRookEmptyAndUnattackedSquares) {
    const CastleCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", {"e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", {"e1c1"}},          // g1 occupied
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", {"e1g1"}},          // b1 occupied
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {"e1c1"}},         // f1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}}, // only b1 attacked
        {"r3k2r/8/8/8/8/8/2r5/R3K2R w KQkq - 0 1", {"e1g1"}},         // c1 attacked
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", {}},               // in check
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},
    };
    for (const CastleCase& c : cases) {
        SetPosition(c.fen);
        Moves castles;
        TreePtr[2] = TreePtr[1];
        GenMoves(1);
        for (const MoveEntry* p = TreePtr[1]; p < TreePtr[2]; ++p)
            if (p->move & CASTLING) castles.push_back(Coord(p->move));
        EXPECT_EQ(castles, c.castles) << c.fen;
        const Moves quiet = Generate(GenNonCaptures);
        for (const std::string& m : c.castles)
            EXPECT_NE(std::find(quiet.begin(), quiet.end(), m), quiet.end()) << c.fen;
    }
}

TEST(FrontendGenMove, FilterRemovesMovesIntoCheckAndCountsThem) {
    // The e2 bishop is pinned by the e8 rook; the a2 rook covers d2 but the
    // bishop shields f2 from it.
    SetPosition("4r1k1/8/8/8/8/8/r3B3/4K3 w - - 0 1");
    GenCnt = 0;
    const Moves legal = Generate(GenMoves, true);
    const std::set<std::string> got(legal.begin(), legal.end());
    EXPECT_EQ(got, (std::set<std::string>{"e1d1", "e1f1", "e1f2"}));
    EXPECT_EQ(GenCnt, 3u);
}

// Check evasions are exactly the legal moves, in every in-check position
// reached within three plies of the suite.
TEST(FrontendGenMove, CheckEscapesMatchFilteredMovesWheneverInCheck) {
    int positions = 0;
    for (const std::string& fen : SuiteFens()) {
        SetPosition(fen.c_str());
        Walk(3, [&](int ply) {
            const int side = board.side;
            if (!SqAtakd(board.king_square[side], 1 ^ side)) return;
            ++positions;
            TreePtr[ply + 1] = TreePtr[ply];
            GenCheckEscapes(ply);
            Moves escapes = ListOf(ply);
            TreePtr[ply + 1] = TreePtr[ply];
            GenMoves(ply);
            FilterIllegalMoves(ply);
            Moves legal = ListOf(ply);
            std::sort(escapes.begin(), escapes.end());
            std::sort(legal.begin(), legal.end());
            ASSERT_EQ(escapes, legal) << fen << " at ply " << ply;
        });
    }
    EXPECT_GT(positions, 1000);
}

struct EscapeCase {
    const char* fen;
    Moves escapes; // in generation order
};

TEST(FrontendGenMove, CheckEscapesKindsAndOrder) {
    const EscapeCase cases[] = {
        // Double check (rook e8 and knight f3): king moves only.
        {"4r1k1/8/8/8/8/5n2/3B4/4K3 w - - 0 1", {"e1d1", "e1f1", "e1f2"}},
        // Rook check on the file: the king may not step back along it to e2.
        {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", {"e1d1", "e1f1", "e1d2", "e1f2"}},
        // Capture of the checker first, then interpositions, then king moves.
        {"4r1k1/8/8/8/B7/8/1B3PPP/R3K3 w - - 0 1", {"a4e8", "b2e5", "e1d1", "e1f1", "e1d2"}},
        // A checking pawn taken en passant.
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
         {"e4d3", "c5b4", "c5c4", "c5d4", "c5b5", "c5d5", "c5b6", "c5c6", "c5d6"}},
        // Blocking by a push that promotes.
        {"K6r/2P5/8/8/8/8/8/7k w - - 0 1", {"c7c8q", "c7c8n", "c7c8r", "c7c8b", "a8a7", "a8b7"}},
        // Back-rank checks of the Black king: the pawn lookup stays on the board.
        {"R5k1/5ppp/8/8/8/8/8/4K3 b - - 0 1", {}},
        {"R5k1/3n1ppp/8/8/8/8/8/4K3 b - - 0 1", {"d7b8", "d7f8"}},
        // A pinned piece may neither capture the checker nor block.
        {"6k1/8/8/8/8/2b5/3N4/r3K3 w - - 0 1", {"e1e2", "e1f2"}},
        // Blocking by a double step, for each side; not when the square in front is taken.
        {"8/8/8/8/K6r/8/3P4/7k w - - 0 1", {"d2d4", "a4a3", "a4b3", "a4a5", "a4b5"}},
        {"8/3p4/8/R6k/8/8/8/7K b - - 0 1", {"d7d5", "h5g4", "h5h4", "h5g6", "h5h6"}},
        {"8/8/8/8/K6r/3N4/3P4/7k w - - 0 1", {"d3b4", "d3f4", "a4a3", "a4b3", "a4a5", "a4b5"}},
        // Not when the checking pawn shields a bishop from the king (a set-up position).
        {"8/2b5/8/4pP2/5K2/8/8/7k w - e6 0 1", {"f4e3", "f4f3", "f4g3", "f4e4", "f4g4", "f4g5"}},
        {"7K/8/8/5k2/3pP3/8/2B5/8 b - e3 0 1",
         {"f5f4", "f5g4", "f5e5", "f5g5", "f5e6", "f5f6", "f5g6"}},
        // White takes a checking pawn en passant.
        {"8/8/8/3pP3/4K3/8/8/7k w - d6 0 1",
         {"e5d6", "e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5"}},
    };
    for (const EscapeCase& c : cases) {
        SetPosition(c.fen);
        EXPECT_EQ(Generate(GenCheckEscapes), c.escapes) << c.fen;
    }
}

// Set-up positions reach cases that games do not. Every evasion is legal;
// without an en-passant square they are all the legal moves. (With one, a
// pawn taking en passant onto the checking line is not among them: that
// needs a position no game can reach.)
TEST(FrontendGenMove, CheckEscapesInRandomSetUpPositions) {
    InitOnce();
    std::mt19937 rng(7);
    int in_check = 0, with_ep = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        const std::string fen = RandomFen(rng);
        if (ParseEPD(fen.c_str()) != 0) continue;
        NewPosition();
        if (!SqAtakd(board.king_square[board.side], 1 ^ board.side)) continue;
        ++in_check;
        Moves escapes = Generate(GenCheckEscapes);
        Moves legal = Generate(GenMoves, true);
        std::sort(escapes.begin(), escapes.end());
        std::sort(legal.begin(), legal.end());
        if (board.ep_square == -1) {
            ASSERT_EQ(escapes, legal) << fen;
        } else {
            ++with_ep;
            ASSERT_TRUE(std::includes(legal.begin(), legal.end(), escapes.begin(), escapes.end()))
                << fen;
        }
    }
    EXPECT_GT(in_check, 20000);
    EXPECT_GT(with_ep, 500);
}
