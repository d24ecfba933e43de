// SPDX-License-Identifier: GPL-3.0-or-later
// Making and taking back moves: the whole board record comes back, derived
// fields stay consistent, castling rights and en passant follow the rules.
#include "model_support.h"

#include "frontend/atak.h"
#include "frontend/util.h"

using namespace model_test;

namespace {

// Every derived field agrees with the piece bitboards.
::testing::AssertionResult Consistent() {
    BitBoard seen = 0;
    for (int c = white; c <= black; ++c)
        for (int p = pawn; p <= king; ++p) {
            if (seen & board.pieces[c][p]) return ::testing::AssertionFailure() << "overlap";
            seen |= board.pieces[c][p];
        }
    const Board kept = board;
    int kept_cboard[64];
    std::memcpy(kept_cboard, cboard, sizeof cboard);
    UpdateFriends();
    UpdateCBoard();
    UpdateRotated();
    const bool same = std::memcmp(&kept, &board, sizeof board) == 0 &&
                      std::memcmp(kept_cboard, cboard, sizeof cboard) == 0;
    board = kept;
    std::memcpy(cboard, kept_cboard, sizeof cboard);
    if (!same) return ::testing::AssertionFailure() << "derived fields differ";
    for (int c = white; c <= black; ++c)
        if (BitPosArray[board.king_square[c]] != board.pieces[c][king])
            return ::testing::AssertionFailure() << "king square";
    return ::testing::AssertionSuccess();
}

// Plays the coordinate move text in the current position.
void Play(const char* text) {
    MoveEntry* p = ValidateMove(text);
    ASSERT_NE(p, nullptr) << text;
    ASSERT_TRUE(MakeMove(board.side, &p->move)) << text;
}

} // namespace

TEST(FrontendMove, MakeAndUnmakeRestoreTheWholeBoard) {
    int moves = 0;
    for (const std::string& fen : SuiteFens()) {
        SetPosition(fen.c_str());
        Walk(2, [&](int ply) {
            TreePtr[ply + 1] = TreePtr[ply];
            GenMoves(ply);
            const int side = board.side;
            for (MoveEntry* p = TreePtr[ply]; p < TreePtr[ply + 1]; ++p) {
                const Board before = board;
                int cb[64];
                std::memcpy(cb, cboard, sizeof cb);
                const int count = GameCnt;
                int move = p->move;
                ASSERT_TRUE(MakeMove(side, &move));
                ASSERT_EQ(GameCnt, count + 1);
                ASSERT_EQ(Game[GameCnt].move, move);
                ASSERT_EQ(board.side, 1 ^ side);
                ASSERT_TRUE(Consistent()) << fen << " " << Coord(p->move);
                ASSERT_TRUE(UnmakeMove(1 ^ side, &move));
                ASSERT_EQ(GameCnt, count);
                ASSERT_EQ(std::memcmp(&board, &before, sizeof board), 0)
                    << fen << " " << Coord(p->move);
                ASSERT_EQ(std::memcmp(cboard, cb, sizeof cb), 0) << fen << " " << Coord(p->move);
                ++moves;
            }
        });
    }
    EXPECT_GT(moves, 100000);
}

TEST(FrontendMove, MakeMoveRecordsCaptureEnPassantCastlingAndPromotion) {
    SetPosition("r2qk2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    // En passant: the d5 pawn disappears; the destination was empty, so the
    // flag and not the captured code tells what was taken.
    MoveEntry* p = ValidateMove("exd6");
    ASSERT_NE(p, nullptr);
    int m = p->move;
    ASSERT_TRUE(MakeMove(white, &m));
    EXPECT_EQ(CapturePiece(m), empty);
    EXPECT_TRUE(m & ENPASSANT);
    EXPECT_EQ(cboard[D5], empty);
    EXPECT_EQ(cboard[D6], pawn);
    EXPECT_EQ(Game[0].ep_square, D6);
    EXPECT_EQ(Game[0].castle_rights, 15);
    EXPECT_EQ(board.ep_square, -1);
    EXPECT_TRUE(Consistent());
    UnmakeMove(black, &m);

    // Promotion with capture of the a8 rook: Black loses queen-side castling.
    Play("b7a8q");
    EXPECT_EQ(cboard[A8], queen);
    EXPECT_TRUE(board.pieces[white][queen] & BitPosArray[A8]);
    EXPECT_EQ(CapturePiece(Game[GameCnt].move), rook);
    EXPECT_EQ(board.castle_rights, WKINGCASTLE | WQUEENCASTLE | BKINGCASTLE);
    EXPECT_TRUE(Consistent());

    // Black castles king side: the rook jumps to f8, Black's rights are gone.
    Play("O-O");
    EXPECT_EQ(cboard[G8], king);
    EXPECT_EQ(cboard[F8], rook);
    EXPECT_EQ(cboard[H8], empty);
    EXPECT_EQ(board.king_square[black], G8);
    EXPECT_EQ(board.castle_rights, WKINGCASTLE | WQUEENCASTLE);
    EXPECT_TRUE(Consistent());

    // A rook leaving h1 takes king-side castling away; a double step sets ep.
    Play("h1h5");
    EXPECT_EQ(board.castle_rights, WQUEENCASTLE);
    Play("g8g7");
    Play("O-O-O");
    EXPECT_EQ(cboard[C1], king);
    EXPECT_EQ(cboard[D1], rook);
    EXPECT_EQ(board.castle_rights, 0);
    EXPECT_TRUE(Consistent());

    // Back to the start, move by move.
    while (GameCnt >= 0) UnmakeMove(board.side, &Game[GameCnt].move);
    const Board after = board;
    SetPosition("r2qk2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    EXPECT_EQ(std::memcmp(&board, &after, sizeof board), 0);
    EXPECT_FALSE(UnmakeMove(board.side, &m)); // nothing left to take back
}

TEST(FrontendMove, CastlingRightsAfterEachKindOfMove) {
    const char* const Corners = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* const CornersBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const int K = WKINGCASTLE, Q = WQUEENCASTLE, k = BKINGCASTLE, q = BQUEENCASTLE;
    const struct {
        const char *fen, *move;
        int rights;
    } cases[] = {
        {Corners, "a1a2", K | k | q},
        {Corners, "h1h2", Q | k | q},
        {Corners, "e1e2", k | q},
        {Corners, "e1g1", k | q},
        {Corners, "e1c1", k | q},
        {Corners, "a1a8", K | k}, // leaves a1 and takes the a8 rook
        {Corners, "h1h8", Q | q},
        {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1", "g2a8", K | Q | k},
        {CornersBlack, "a8a7", K | Q | k},
        {CornersBlack, "h8h7", K | Q | q},
        {CornersBlack, "e8d8", K | Q},
        {CornersBlack, "e8g8", K | Q},
        {CornersBlack, "a8a1", K | k},
        {CornersBlack, "h8h1", Q | q},
        {Corners, "a1b1", K | k | q},
        {Corners, "e1f1", k | q},
    };
    for (const auto& c : cases) {
        SetPosition(c.fen);
        const Board before = board;
        Play(c.move);
        EXPECT_EQ(board.castle_rights, c.rights) << c.fen << " " << c.move;
        EXPECT_EQ(Game[GameCnt].castle_rights, 15) << c.move;
        UnmakeMove(board.side, &Game[GameCnt].move);
        EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0) << c.move;
    }
}

TEST(FrontendMove, CapturingARookOnItsCornerRemovesTheRight) {
    SetPosition("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1");
    Play("g2h1");
    EXPECT_EQ(board.castle_rights, WQUEENCASTLE | BKINGCASTLE | BQUEENCASTLE);
    Play("e1d1");
    EXPECT_EQ(board.castle_rights, BKINGCASTLE | BQUEENCASTLE);
}

TEST(FrontendMove, DoubleStepSetsTheSquarePassedOver) {
    SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Play("e4");
    EXPECT_EQ(board.ep_square, E3);
    Play("e6");
    EXPECT_EQ(board.ep_square, -1);
    Play("d4");
    Play("d5");
    EXPECT_EQ(board.ep_square, D6);
}

TEST(FrontendMove, FullGameRecordRefusesFurtherMoves) {
    SetPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const char* shuffle[] = {"a1a2", "e8d8", "a2a1", "d8e8"};
    for (int i = 0; i < MAXGAME; ++i) Play(shuffle[i % 4]);
    ASSERT_EQ(GameCnt, MAXGAME - 1);
    const Board before = board;
    const std::string out = Printed([] { EXPECT_EQ(ValidateMove("a1a2"), nullptr); });
    EXPECT_NE(out.find("Game record full"), std::string::npos) << out;
    int m = MoveCode(A1, A2);
    const std::string refused = Printed([&] { EXPECT_FALSE(MakeMove(white, &m)); });
    EXPECT_NE(refused.find("move refused"), std::string::npos) << refused;
    EXPECT_EQ(GameCnt, MAXGAME - 1);
    EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
    // Generation still works; SAN of a listed move is written without the
    // trial move (so without a check sign) and without a message.
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    EXPECT_EQ(Printed([] { SANMove(MoveCode(A1, A8), 1); }), "");
    EXPECT_STREQ(SANmv, "Ra8");
    // The filter plays nothing.
    FilterIllegalMoves(1);
    EXPECT_EQ(TreePtr[2], TreePtr[1]);
    EXPECT_EQ(GameCnt, MAXGAME - 1);
    // Taking a move back makes room again.
    UnmakeMove(board.side, &Game[GameCnt].move);
    EXPECT_NE(ValidateMove("d8e8"), nullptr);
}
