// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading standard algebraic notation, and lines of moves.
#include <gtest/gtest.h>

#include <string>

#include "adapter/line.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/san.h"
#include "model_init.h"

using namespace adapter;

namespace {

// Checks that moves turn into SAN text and back, and that whole lines of moves do so until the
// first illegal one. Cases name a position by FEN and a move by its squares; mv packs the squares
// and an optional promotion into the integer the adapter uses, and board_of builds the board.
// Castling is encoded as the king moving onto its own rook, so e1 to h1 stands for O-O. Reading
// yields MoveNone for text that gives no single move, and the line functions use the same value as
// their end mark.
int mv(const char* from, const char* to, int promote = PromoteNone) {
    return move_make(sq(from), sq(to), promote);
}

std::string san(const board_t& board, int move) {
    char text[SanSize];
    if (!move_to_san(move, &board, text, sizeof(text))) return "<none>";
    return text;
}

} // namespace

TEST(AdapterSan, WritingWithEveryDisambiguation) {
    struct Case {
        const char* fen;
        int move;
        const char* text;
    };
    // In the three-queen cases, the e1 queen shares its file with e7 and its rank with h1, so it
    // needs both: "Qe1e4". The e7 queen shares only the file and is told apart by rank, while the
    // h1 queen shares only the rank and is told apart by file.
    const Case cases[] = {
        {StartFen, mv("g1", "f3"), "Nf3"},
        {StartFen, mv("e2", "e4"), "e4"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", mv("b1", "d2"), "Nbd2"}, // file
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", mv("f3", "d2"), "Nfd2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", mv("a1", "a3"), "R1a3"}, // rank
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", mv("a5", "a3"), "R5a3"},
        // Three queens reaching e4: two on the e-file, two on the first rank.
        {"1k6/4Q3/8/8/8/8/8/4Q1KQ w - - 0 1", mv("e1", "e4"), "Qe1e4"},
        {"1k6/4Q3/8/8/8/8/8/4Q1KQ w - - 0 1", mv("e7", "e4"), "Q7e4"},
        {"1k6/4Q3/8/8/8/8/8/4Q1KQ w - - 0 1", mv("h1", "e4"), "Qhe4"},
        // A pinned knight is no rival.
        {"4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1", mv("b1", "c3"), "Nc3"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", mv("e5", "d6"), "exd6"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", mv("e4", "d5"), "exd5"},
        {"3nk3/2P5/8/8/8/8/8/4K3 w - - 0 1", mv("c7", "d8", PromoteQueen), "cxd8=Q+"},
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", mv("c7", "c8", PromoteKnight), "c8=N"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", mv("e1", "h1"), "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", mv("e8", "a8"), "O-O-O"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", mv("e1", "h1"), "O-O+"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", mv("d8", "h4"), "Qh4#"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", mv("a1", "a8"), "Ra8+"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", mv("e1", "d2"), "Kd2"},
    };
    for (const Case& c : cases) {
        board_t board = board_of(c.fen);
        // Legality is checked first, so that a mistyped case stops here instead of looking like a
        // fault in the notation.
        ASSERT_TRUE(move_is_legal(c.move, &board)) << c.fen << " " << c.text;
        EXPECT_EQ(san(board, c.move), c.text) << c.fen;
        // Every written move reads back as itself.
        EXPECT_EQ(move_from_san(c.text, &board), c.move) << c.text;
    }
    board_t start = board_of(StartFen);
    char small[SanSize - 1];
    // A buffer one byte short of SanSize is refused even though "Nf3" would fit: the required room
    // is fixed, not measured from the move.
    EXPECT_FALSE(move_to_san(mv("g1", "f3"), &start, small, sizeof(small)));
}

TEST(AdapterSan, ReadingEveryForm) {
    // White's b1, c1 and d1 are still occupied here while both castling rights stand, which lets
    // O-O-O be read although it cannot be played.
    const char* open = "r1bqk2r/pppp1ppp/2n2n2/4p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1";
    const char* knights = "4k3/8/8/4p3/8/8/8/1N2KN2 w - - 0 1";
    const char* pawns = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
    const char* promote = "3n3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
    struct Case {
        const char* fen;
        const char* text;
        int move;
    };
    // MoveNone covers both ambiguous and unreadable text, so a caller cannot tell them apart.
    // Check marks are accepted without being verified: "exd5+" reads as the capture although it
    // gives no check. The "=" before a promotion piece may be left out, and coordinate moves take
    // it in lower case.
    const Case cases[] = {
        {StartFen, "Nf3", mv("g1", "f3")},
        {StartFen, "e4", mv("e2", "e4")},
        {StartFen, "e3", mv("e2", "e3")},
        {StartFen, "e2e4", mv("e2", "e4")},
        {StartFen, "e2-e4", mv("e2", "e4")},
        {StartFen, "g1f3", mv("g1", "f3")},
        {knights, "Ngd2", MoveNone}, // no knight on the g-file
        {knights, "Nfd2", mv("f1", "d2")},
        {knights, "Nbd2", mv("b1", "d2")},
        {knights, "Nd2", MoveNone}, // ambiguous
        {"4k3/8/8/8/8/8/8/N1N1K3 w - - 0 1", "Nab3", mv("a1", "b3")},
        {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "N1b3", mv("a1", "b3")},
        {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "N5b3", mv("a5", "b3")},
        {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "Nb3", MoveNone}, // ambiguous
        {"4k3/8/8/4p3/2N5/8/8/4K3 w - - 0 1", "Nxe5", mv("c4", "e5")},
        {"4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "Nc3", mv("b1", "c3")}, // e2 is pinned
        {pawns, "exd5", mv("e4", "d5")},
        {pawns, "exd5+", mv("e4", "d5")},
        {pawns, "Pe4", MoveNone}, // a push written with P finds no attacking pawn
        {promote, "exd8=Q", mv("e7", "d8", PromoteQueen)},
        {promote, "exd8Q", mv("e7", "d8", PromoteQueen)},
        {promote, "e7d8q", mv("e7", "d8", PromoteQueen)},
        {promote, "e7d8n", mv("e7", "d8", PromoteKnight)},
        {promote, "exd8=K", MoveNone},
        {promote, "e8=Q", mv("e7", "e8", PromoteQueen)},
        {open, "O-O", mv("e1", "h1")},
        {open, "O-O+", mv("e1", "h1")},
        {open, "O-O-O", mv("e1", "a1")}, // read from the right alone; refused later as illegal
        {open, "0-0", MoveNone},
        {open, "o-o", MoveNone},
        {open, "e1g1", mv("e1", "h1")},
        {open, "Nf3!", MoveNone},
        {open, "N", MoveNone},
        {open, "+", MoveNone},
        {open, "", MoveNone},
        {open, "e", MoveNone},
        {open, "Bxf7+", mv("c4", "f7")},
        {open, "Bcxf7", mv("c4", "f7")},
        {open, "Qd2", mv("d1", "d2")},
    };
    for (const Case& c : cases) {
        board_t board = board_of(c.fen);
        EXPECT_EQ(move_from_san(c.text, &board), c.move) << c.fen << " \"" << c.text << "\"";
    }
}

TEST(AdapterSan, CastlingWithoutTheRightReadsAsNoMove) {
    // White keeps only the queenside right. The kingside squares are just as empty, so it is the
    // missing right that makes both "O-O" and "e1g1" fail.
    board_t board = board_of("r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1");
    EXPECT_EQ(move_from_san("O-O", &board), MoveNone);
    EXPECT_EQ(move_from_san("e1g1", &board), MoveNone);
    EXPECT_EQ(move_from_san("O-O-O", &board), mv("e1", "a1"));
    // Chess960: O-O is the king taking its own rook wherever they stand.
    board_t b960 = board_of("7k/8/8/8/8/8/8/RK3R2 w FA - 0 1");
    EXPECT_EQ(move_from_san("O-O", &b960), mv("b1", "f1"));
    EXPECT_EQ(move_from_san("O-O-O", &b960), mv("b1", "a1"));
    // The king's target holds its own rook, so this one-square step is read as castling on the
    // a-side, the same move as "O-O-O" above.
    EXPECT_EQ(move_from_san("b1a1", &b960), mv("b1", "a1"));
    EXPECT_TRUE(move_is_legal(mv("b1", "f1"), &b960));
}

TEST(AdapterLine, SanTextStopsAtTheFirstIllegalMove) {
    board_t start = board_of(StartFen);
    move_t line[LineSize];
    line[0] = static_cast<move_t>(mv("e2", "e4"));
    line[1] = static_cast<move_t>(mv("e7", "e5"));
    line[2] = static_cast<move_t>(mv("e4", "e5")); // blocked
    // This move would be legal in the position after e4 e5, so its absence from the text shows
    // that writing stops at the bad move and does not skip over it.
    line[3] = static_cast<move_t>(mv("g1", "f3"));
    line[4] = MoveNone;
    char text[1024];
    ASSERT_TRUE(line_to_san(line, &start, text, sizeof(text)));
    // An illegal move shortens the text but still counts as success. The blank after "e5" remains
    // in that case, whereas a line ending at MoveNone has no trailing blank.
    EXPECT_STREQ(text, "e4 e5 ");
    line[2] = static_cast<move_t>(mv("g1", "f3"));
    line[3] = MoveNone;
    ASSERT_TRUE(line_to_san(line, &start, text, sizeof(text)));
    EXPECT_STREQ(text, "e4 e5 Nf3");
    char small[1023];
    // The text needs ten bytes, yet 1023 are refused where 1024 were accepted: as with a single
    // move, the minimum size does not depend on the content.
    EXPECT_FALSE(line_to_san(line, &start, small, sizeof(small)));
}

TEST(AdapterLine, CoordinateTextReadWhileLegal) {
    board_t start = board_of(StartFen);
    move_t line[LineSize];
    ASSERT_TRUE(line_from_can(line, &start, "e2e4  e7e5 g1f3 e5e4 b8c6", LineSize));
    EXPECT_EQ(line_length(line), 3); // e5e4 is blocked: the line ends there
    EXPECT_EQ(line[2], mv("g1", "f3"));
    // Castling is blocked in the starting position, so the result is an empty line, which is still
    // reported as success.
    ASSERT_TRUE(line_from_can(line, &start, "e1g1", LineSize));
    EXPECT_EQ(line_length(line), 0);
    // Room for two moves and the end mark only.
    EXPECT_FALSE(line_from_can(line, &start, "e2e4 e7e5 g1f3", 3));
    // Running out of room returns false, unlike stopping at an illegal move, but the two moves
    // that fit are kept and properly ended, so the line can be copied below.
    EXPECT_EQ(line_length(line), 2);
    move_t copy[LineSize];
    line_copy(copy, line);
    EXPECT_EQ(line_length(copy), 2);
    EXPECT_EQ(copy[1], mv("e7", "e5"));
    EXPECT_TRUE(line_is_ok(copy));

    // Text beyond 1023 characters is cut, and a move cut in two is dropped, not
    // read as its first four characters (a queen with PromoteWorkAround).
    option_set("PromoteWorkAround", "true");
    board_t promote = board_of("1n5k/4P3/8/8/8/8/8/4K1N1 w - - 0 1");
    std::string shuffle;
    // Each round is 20 characters and brings both knights home, so after 50 rounds there are 1000
    // characters, 200 moves and the starting position again, with White to promote. Adding 18
    // blanks and "e7e8n" makes 1023 characters, which fit; 19 blanks make 1024, and the final "n"
    // falls off.
    for (int i = 0; i < 50; ++i) shuffle += "g1f3 b8c6 f3g1 c6b8 ";
    std::string fits = shuffle + std::string(18, ' ') + "e7e8n";
    std::string cut = shuffle + std::string(19, ' ') + "e7e8n";
    ASSERT_EQ(cut.size(), 1024u);
    ASSERT_TRUE(line_from_can(line, &promote, fits.c_str(), LineSize));
    EXPECT_EQ(line_length(line), 201);
    EXPECT_EQ(line[200], mv("e7", "e8", PromoteKnight));
    ASSERT_TRUE(line_from_can(line, &promote, cut.c_str(), LineSize));
    // The remaining "e7e8" would pass for a queen promotion under this option and give 201 moves;
    // a count of 200 proves that it was dropped.
    EXPECT_EQ(line_length(line), 200);
    option_set("PromoteWorkAround", "false");
}
