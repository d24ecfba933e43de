// SPDX-License-Identifier: GPL-3.0-or-later
// Move text: SAN output with disambiguation, check and mate signs; move input
// in SAN, coordinates and the looser forms, with its refusals.
#include "model_support.h"

#include "frontend/atak.h"
#include "frontend/util.h"

using namespace model_test;

namespace {

const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// After 1. d4 d5 2. Nf3 Nf6: both knights reach d2.
const char* const TwoKnights = "rnbqkb1r/ppp1pppp/5n2/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R w KQkq - 2 3";

// The SAN of a coordinate move, with the legal moves of ply 1 in place.
std::string San(const char* fen, const char* coord) {
    // ValidateMove reads the position that SetPosition has just put in the globals, so this call
    // comes first. A refused move returns the marker "(illegal)", which no table row expects, so a
    // mistyped coordinate fails its row.
    SetPosition(fen);
    MoveEntry* p = ValidateMove(coord);
    if (!p) return "(illegal)";
    // SANMove must leave no trace. The board is compared byte for byte with this copy, and GenCnt
    // is zeroed here so that any generation it counts would show up as a nonzero value afterwards.
    const Board before = board;
    GenCnt = 0;
    SANMove(p->move, 1);
    EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0) << coord;
    EXPECT_EQ(GenCnt, 0u) << coord;
    // SANmv is shared and the next SANMove call overwrites it; the conversion to std::string gives
    // the caller its own copy.
    return SANmv;
}

// The coordinates of the move that text selects, or "" when none.
std::string Read(const char* fen, const std::string& text) {
    SetPosition(fen);
    std::string found;
    // Printed captures what ValidateMove writes, such as an ambiguity report, and the text is
    // dropped because only the selected move matters here.
    Printed([&] {
        if (const MoveEntry* p = ValidateMove(text.c_str())) found = Coord(p->move);
    });
    // Illegal, unreadable and ambiguous texts all end as "", so the tables can't tell these
    // refusals apart. The tests on printed output below do that for ambiguity.
    return found;
}

} // namespace

TEST(FrontendSan, WritesMoves) {
    // The origin is named by file when that separates the rivals: knights on b1 and f3 give Nbd2.
    // Knights on b1 and b3 share the file, so the rank is used: N1d2. En passant is written as a
    // capture although its target square is empty. The two h5f7 rows differ in the white bishop:
    // on c4 it guards f7 and the sign is "#", on f1 it doesn't, so the king can take the queen and
    // the sign is "+".
    const struct {
        const char *fen, *coord, *san;
    } cases[] = {
        {Start, "g1f3", "Nf3"},
        {Start, "e2e4", "e4"},
        {TwoKnights, "b1d2", "Nbd2"},
        {TwoKnights, "f3d2", "Nfd2"},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "b1d2", "N1d2"},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "b3d2", "N3d2"},
        {"7k/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1d1", "Rad1"},
        {"7k/8/8/8/8/8/8/R4RK1 w - - 0 1", "f1e1", "Rfe1"},
        {"7k/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1a7", "Ra7"}, // the f1 rook cannot reach a7
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"4k3/8/8/3n4/8/8/8/2B1K3 w - - 0 1", "c1g5", "Bg5"},
        {"4k3/8/8/3n4/8/1B6/8/4K3 w - - 0 1", "b3d5", "Bxd5"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", "exd8=N"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4", "Qh4#"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", "Qxf7#"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 4 4", "h5f7", "Qxf7+"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O"}, // gives check, still no sign
        {"8/8/8/8/8/5k2/4p3/7K b - - 0 1", "e2e1q", "e1=Q+"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
    };
    for (const auto& c : cases) EXPECT_EQ(San(c.fen, c.coord), c.san) << c.fen << " " << c.coord;
}

TEST(FrontendSan, ReadsMoves) {
    const char* const Promote = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
    const char* const Castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    // White pawns on e4 and e6 face black pawns on d5 and d7, so "exd5" and "exd7" each name one
    // capture while "ed" fits both.
    const char* const Captures = "4k3/3p4/4P3/3p4/4P3/8/8/4K3 w - - 0 1";
    const char* const AfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
    // The e2 pawn can only push to e1, and the d2 pawn can also take the rook on c1, which gives
    // Black both a plain and a capturing promotion.
    const char* const BlackPromote = "4k3/8/8/8/8/8/3pp3/K1R5 b - - 0 1";
    const char* const AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    // text is a std::string because some rows build long inputs; an empty coord means that the
    // text must be refused. Blanks are dropped before the length counts, so "e4" with 300 spaces
    // is still a move. "e2e4" with 123 sevens makes exactly 127 characters and passes, while 124
    // sevens make 128 and fail.
    const struct {
        const char* fen;
        std::string text, coord;
    } cases[] = {
        {Start, "e4", "e2e4"},
        {Start, "e2e4", "e2e4"},
        {Start, "Pe4", "e2e4"},
        {Start, "e2 e4", "e2e4"},
        {Start, " e4\n", "e2e4"},
        {Start, "e3", "e2e3"},
        {Start, "e2-e4", ""}, // the hyphen stays: a push to e2
        {Start, "e5", ""},
        {Start, "", ""},
        {Start, "   ", ""},
        {Start, "e1", ""}, // no pawn square behind the first rank
        {Start, "a1", ""},
        {AfterE4, "a8", ""}, // nor behind the eighth for Black
        {AfterE4, "h8", ""},
        {AfterE4, "e5", "e7e5"},
        {AfterE4, "Nc6", "b8c6"},
        {Start, "Nf3", "g1f3"},
        {Start, "nf3", "g1f3"},
        {Start, "Ngf3", "g1f3"},
        {Start, "N1f3", "g1f3"},
        {Start, "Nbf3", ""},
        {Start, "N2f3", ""},
        {Start, "Nf4", ""},
        {Start, "Ke2", ""},
        {Start, "O-O", ""},
        {TwoKnights, "Nd2", ""}, // ambiguous
        {TwoKnights, "Nbd2", "b1d2"},
        {TwoKnights, "Nfd2", "f3d2"},
        {TwoKnights, "N1d2", "b1d2"},
        {TwoKnights, "Nfxd2", "f3d2"},
        {Promote, "e8=Q", "e7e8q"},
        {Promote, "e8Q", "e7e8q"},
        {Promote, "e8q", "e7e8q"},
        {Promote, "e7e8q", "e7e8q"},
        {Promote, "e8=N+", "e7e8n"},
        {Promote, "e8b", "e7e8b"}, // a promotion letter is upper-cased
        {Promote, "e8", ""},
        {Promote, "e7e8", ""},
        {Start, "e2e4q", ""},
        {Castle, "O-O", "e1g1"},
        {Castle, "o-o", "e1g1"},
        {Castle, "0-0", "e1g1"},
        {Castle, "O-O+", "e1g1"},
        {Castle, "O-O-O", "e1c1"},
        {Castle, "o-o-o", "e1c1"},
        {Castle, "0-0-0", "e1c1"},
        {Castle, "e1g1", "e1g1"},
        {Castle, "Kg1", "e1g1"},
        {AfterE4E5, "Qh5", "d1h5"},
        {AfterE4E5, "Qh5+", "d1h5"},
        {AfterE4E5, "Qh5#", "d1h5"},
        {AfterE4E5, "d4#", "d2d4"},
        {AfterE4E5, "d4##", ""}, // only one trailing "#" goes
        {AfterE4E5, "Bb5", "f1b5"},
        {AfterE4E5, "bb5", ""}, // lower-case b is the b-file
        {Captures, "exd5", "e4d5"},
        {Captures, "ed5", "e4d5"},
        {Captures, "exd7", "e6d7"},
        {Captures, "ed", ""}, // both e-pawns capture on the d-file
        {Captures, "e4d5", "e4d5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "ed", "e5d6"},
        {"4k3/8/8/8/3p4/4P3/8/4K3 b - - 0 1", "dxe3", "d4e3"},
        {"4k3/8/8/8/3p4/4P3/8/4K3 b - - 0 1", "de", "d4e3"},
        {"4k3/8/8/8/3p4/4P3/8/4K3 b - - 0 1", "dc", ""},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=R", "e7d8r"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "edQ", "e7d8q"},
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "NB", "e3d5"},
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "NxB", "e3d5"},
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "NBQ", "e3d5"},
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "NB1", ""},
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "NQ", ""},
        {BlackPromote, "e1=Q", "e2e1q"},
        {BlackPromote, "e1n", "e2e1n"},
        {BlackPromote, "e2e1r", "e2e1r"},
        {BlackPromote, "e1", ""},
        {BlackPromote, "Pe1", ""}, // the piece form carries no promotion
        {BlackPromote, "dxc1=Q", "d2c1q"},
        {BlackPromote, "dcB", "d2c1b"},
        {BlackPromote, "dc", ""},
        {Start, "e4" + std::string(300, ' '), "e2e4"},
        {Start, std::string(300, 'e'), ""}, // overlong: not a move
        // Characters after a coordinate move count only towards the bound of
        // 127 cleaned characters.
        {Start, "e2e4" + std::string(123, '7'), "e2e4"},
        {Start, "e2e4" + std::string(124, '7'), ""},
        {Start, "?", ""},
        {Start, "Z", ""},
    };
    // The brackets in the failure message make leading, trailing and lone blanks in the text
    // visible.
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.fen, c.text), c.coord) << c.fen << " [" << c.text << "]";

    // A pawn on its last rank, which no set-up accepts any more, put there by
    // hand: captures by files still look for no square beyond the board.
    const struct {
        const char* fen;
        // The pawn of this side is moved from its legal square "from" to the last-rank square "to"
        // after set-up.
        int side, from, to;
        const char* text;
    } edge_cases[] = {
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", white, B7, B8, "ba"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", white, B7, B8, "bxc"},
        {"4k3/8/8/8/8/8/6p1/4K3 b - - 0 1", black, G2, G1, "gh"},
        {"4k3/8/8/8/8/8/6p1/4K3 b - - 0 1", black, G2, G1, "gf"},
    };
    for (const auto& c : edge_cases) {
        SetPosition(c.fen);
        BitBoard& pawns = board.pieces[c.side][pawn];
        // This changes a single piece bitboard. The Update calls after it bring the other board
        // tables into line, and the cboard assertion confirms that the pawn stands on its new
        // square before any text is read.
        pawns = (pawns & NotBitPosArray[c.from]) | BitPosArray[c.to];
        UpdateFriends();
        UpdateCBoard();
        UpdateRotated();
        ASSERT_EQ(cboard[c.to], pawn);
        const MoveEntry* found = nullptr;
        Printed([&] { found = ValidateMove(c.text); });
        EXPECT_EQ(found, nullptr) << c.fen << " [" << c.text << "]";
    }
}

TEST(FrontendSan, AmbiguityIsReportedWithTheBoard) {
    SetPosition(TwoKnights);
    const std::string out = Printed([] { EXPECT_EQ(ValidateMove("Nxd2"), nullptr); });
    // rfind with position 0 finds the text only at the very start, so this is a starts-with check.
    // The report gives the input as typed and then its cleaned form, in which the "x" is gone.
    EXPECT_EQ(out.rfind("Ambiguous move: Nxd2 Nd2\n", 0), 0u) << out;
    // The side to move and castling rights may appear anywhere after the first line; finding them
    // shows that the board was printed too.
    EXPECT_NE(out.find("\nwhite  KQkq\n"), std::string::npos) << out;

    SetPosition("4k3/3p4/4P3/3p4/4P3/8/8/4K3 w - - 0 1");
    const std::string pawns = Printed([] { EXPECT_EQ(ValidateMove("e x d"), nullptr); });
    EXPECT_EQ(pawns.rfind("Ambiguous move: e x d ed\n", 0), 0u) << pawns;
}

TEST(FrontendSan, PieceTakesPieceShowsEachTry) {
    // The bishops stand on d5 and h3. The knight on e3 can reach d5 but not h3, so one try
    // succeeds and the move is settled.
    SetPosition("4k3/8/8/3b4/8/4N2b/8/4K3 w - - 0 1");
    MoveEntry* found = nullptr;
    const std::string out = Printed([&] { found = ValidateMove("NB"); });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Coord(found->move), "e3d5");
    EXPECT_EQ(out, "Trying e3h3: N  Trying e3d5: Y  ");

    // With the second bishop on c2 the knight reaches both targets, so two tries answer "Y" and
    // the result is null. found still holds the earlier entry until this call replaces it.
    SetPosition("4k3/8/8/3b4/8/4N3/2b5/4K3 w - - 0 1");
    const std::string two = Printed([&] { found = ValidateMove("NB"); });
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(two.rfind("Trying e3c2: Y  Trying e3d5: Y  Ambiguous move: NB NB\n", 0), 0u) << two;
}

namespace {

std::vector<int> LegalMoves() {
    // The moves of ply 1 lie between TreePtr[1] and TreePtr[2]. Setting the end back to the start
    // empties that range before it is filled again.
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    FilterIllegalMoves(1);
    // The moves are copied out because later generation reuses the same stretch of the tree.
    std::vector<int> moves;
    for (const MoveEntry* p = TreePtr[1]; p < TreePtr[2]; ++p) moves.push_back(p->move);
    return moves;
}

// Each legal move's SAN selects that move again; returns how many were checked.
int CheckSanRoundTrip(const std::string& where) {
    int checked = 0;
    // The loop walks its own vector, so rebuilding the ply 1 list inside the body doesn't disturb
    // it.
    for (int move : LegalMoves()) {
        // ValidateMove in the previous round may have changed the ply 1 list, which SANMove needs
        // in place, so it is rebuilt for each move.
        LegalMoves();
        SANMove(move, 1);
        const std::string san = SANmv;
        std::string back;
        const std::string out = Printed([&] {
            if (const MoveEntry* p = ValidateMove(san.c_str())) back = Coord(p->move);
        });
        // SAN names only the first rival piece, so a third one can leave it ambiguous.
        if (out.find("Ambiguous") != std::string::npos) continue;
        // Only moves that get this far are counted; the ambiguous ones skipped above don't add to
        // the result.
        EXPECT_EQ(back, Coord(move)) << where << " " << san;
        ++checked;
    }
    return checked;
}

} // namespace

// Every legal move of the suite's positions and their children reads back
// from its own SAN.
TEST(FrontendSan, EveryMoveReadsBackFromItsSan) {
    int moves = 0;
    for (const std::string& fen : SuiteFens()) {
        SetPosition(fen.c_str());
        moves += CheckSanRoundTrip(fen);
        // Saved before any move is made, because the turn passes to the other side in the child
        // position.
        const int side = board.side;
        for (int root : LegalMoves()) {
            // MakeMove takes the address of the move, and root is a copy that the loop owns.
            // UnmakeMove gets the same variable along with the side then to move, 1 ^ side.
            MakeMove(side, &root);
            moves += CheckSanRoundTrip(fen + " " + Coord(root));
            UnmakeMove(1 ^ side, &root);
        }
    }
    // Skipped moves and an empty suite would otherwise pass unnoticed; this floor demands that
    // enough moves were really compared.
    EXPECT_GT(moves, 5000);
}

// The check and mate signs agree with the opponent's legal replies, in random
// set-up positions.
TEST(FrontendSan, CheckAndMateSignsMatchTheReplies) {
    // Positions enter through ParseEPD and NewPosition here instead of SetPosition, so the test
    // runs the initialisation itself.
    InitOnce();
    // The fixed seed gives the same generator sequence on each run.
    std::mt19937 rng(11);
    int checks = 0, mates = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::string fen = RandomFen(rng);
        // Random set-ups that the parser refuses are skipped, so 3000 is an upper limit on the
        // positions tested.
        if (ParseEPD(fen.c_str()) != 0) continue;
        NewPosition();
        const int side = board.side;
        for (int move : LegalMoves()) {
            LegalMoves();
            SANMove(move, 1);
            const std::string san = SANmv;
            // MakeMove works on this copy, which leaves move unchanged for the castling test
            // below.
            int made = move;
            ASSERT_TRUE(MakeMove(side, &made));
            const bool check = SqAtakd(board.king_square[1 ^ side], side);
            // Ply 2 starts where ply 1 ends, so the opponent's replies are generated behind the
            // ply 1 moves. An empty range after filtering means no legal reply: mate if in check,
            // stalemate otherwise.
            TreePtr[3] = TreePtr[2];
            GenMoves(2);
            FilterIllegalMoves(2);
            const bool replies = TreePtr[3] != TreePtr[2];
            // The move is taken back before the comparisons, so the next round starts from the
            // root position again.
            UnmakeMove(1 ^ side, &made);
            const char sign = san.back();
            // Castling carries no sign even when the rook gives check, so it is tested before the
            // check itself.
            if (move & CASTLING)
                EXPECT_TRUE(sign != '+' && sign != '#') << fen << " " << san;
            else if (!check)
                EXPECT_TRUE(sign != '+' && sign != '#') << fen << " " << san;
            else
                EXPECT_EQ(sign, replies ? '+' : '#') << fen << " " << san;
            // Each bool adds 0 or 1. Castling moves that give check are counted here as well.
            checks += check && replies;
            mates += check && !replies;
        }
    }
    // These floors make sure that both signs came up often; without them a run with hardly any
    // checks would still pass.
    EXPECT_GT(checks, 1000);
    EXPECT_GT(mates, 50);
}
