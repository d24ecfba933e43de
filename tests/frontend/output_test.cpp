// SPDX-License-Identifier: GPL-3.0-or-later
// Board diagram, game listing and move listing texts.
#include "model_support.h"

#include "frontend/output.h"

using namespace model_test;

namespace {

// Plays one move and records it as a full game entry. SANMove comes before MakeMove because the
// text depends on the position the move starts from. The copy comes after it because MakeMove has
// by then moved GameCnt on to the new entry, whose san field the listing tests read. A failed
// ASSERT leaves this helper but not the calling test.
void Play(const char* text) {
    MoveEntry* p = ValidateMove(text);
    ASSERT_NE(p, nullptr) << text;
    SANMove(p->move, 1);
    ASSERT_TRUE(MakeMove(board.side, &p->move));
    std::snprintf(Game[GameCnt].san, sizeof Game[GameCnt].san, "%s", SANmv);
}

} // namespace

TEST(FrontendOutput, BoardDiagram) {
    SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(Printed(ShowBoard), "\n"
                                  "white  KQkq\n"
                                  "r n b q k b n r \n"
                                  "p p p p p p p p \n"
                                  ". . . . . . . . \n"
                                  ". . . . . . . . \n"
                                  ". . . . . . . . \n"
                                  ". . . . . . . . \n"
                                  "P P P P P P P P \n"
                                  "R N B Q K B N R \n"
                                  "\n");
    Play("e4");
    const std::string after = Printed(ShowBoard);
    // The 21 characters are the line break, the 15 of "black  KQkq  e3", a second line break and
    // the first four of the top rank.
    EXPECT_EQ(after.substr(0, 21), "\nblack  KQkq  e3\nr n ");
    EXPECT_NE(after.find("\n. . . . P . . . \n"), std::string::npos);
}

TEST(FrontendOutput, BoardHeaderFollowsRights) {
    // The header is the side, two blanks, the castling letters, then two blanks and the en passant
    // square if there is one. With no rights but d6 set, the two gaps meet, which gives the four
    // blanks in the last case.
    const struct {
        const char *fen, *header;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "\nwhite  Kq\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1", "\nblack  Qk\n"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "\nwhite  \n"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "\nwhite    d6\n"},
    };
    for (const auto& c : cases) {
        SetPosition(c.fen);
        // rfind with position 0 can match at the start alone, so this is a prefix test. The line
        // break closing each header makes a surplus castling letter fail.
        EXPECT_EQ(Printed(ShowBoard).rfind(c.header, 0), 0u) << c.fen;
    }
    SetPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    Play("Ke2");
    EXPECT_EQ(Printed(ShowBoard).rfind("\nblack  kq\n", 0), 0u);
}

TEST(FrontendOutput, DiagramGoesToTheLogStream) {
    SetPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    Play("Kd2");
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ofp = log;
    const std::string screen = Printed(ShowBoard);
    // The game and move listings stay on the screen.
    const std::string game = Printed(ShowGame);
    // Empties the list of ply 1, which runs from TreePtr[1] up to TreePtr[2], before GenMoves
    // fills it.
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    const std::string moves = Printed([] { ShowMoveList(1); });
    // Goes back to stdout before any check and before the log is closed, so that no later diagram
    // is sent to a closed stream.
    ofp = stdout;
    EXPECT_EQ(screen, "");
    EXPECT_EQ(game, "      White   Black\n  1.  Kd2            \n\n");
    EXPECT_EQ(moves.substr(0, 10), "  Kd7   0\t");
    // A stream open for both writing and reading needs a repositioning call between the two.
    std::rewind(log);
    char buf[512] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, log);
    std::fclose(log);
    EXPECT_EQ(std::string(buf, n).substr(0, 17), "\nblack  \n. . . . ");
}

TEST(FrontendOutput, GameListing) {
    SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(Printed(ShowGame), "");
    Play("e4");
    Play("e5");
    Play("Nf3");
    EXPECT_EQ(Printed(ShowGame), "      White   Black\n"
                                 "  1.  e4      e5     \n"
                                 "  2.  Nf3            \n"
                                 "\n");
    // GameCnt falls from 2 to 0, so the listing must end after e4 even though two more moves had
    // been recorded.
    UnmakeMove(board.side, &Game[GameCnt].move);
    UnmakeMove(board.side, &Game[GameCnt].move);
    EXPECT_EQ(Printed(ShowGame), "      White   Black\n"
                                 "  1.  e4             \n"
                                 "\n");

    // A game that began with Black to move.
    SetPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // Black's first move shares number 1 with an empty White column, so Nf3 opens row 2.
    Play("e5");
    Play("Nf3");
    Play("Nc6");
    EXPECT_EQ(Printed(ShowGame), "      White   Black\n"
                                 "  1.          e5     \n"
                                 "  2.  Nf3     Nc6    \n"
                                 "\n");
}

TEST(FrontendOutput, MoveListing) {
    SetPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    FilterIllegalMoves(1);
    // The fifth move ends its row with a line break and the listing adds a closing one, hence two
    // here and a single one after the three moves below.
    EXPECT_EQ(Printed([] { ShowMoveList(1); }),
              "  Kd1   0\t  Kf1   0\t  Kd2   0\t  Ke2   0\t  Kf2   0\t\n\n");
    // The pawn on b2 gives check. The king can step to b1 or a2 or take the pawn, and the capture
    // is listed with 100 where the quiet moves show 0.
    SetPosition("k7/8/8/8/8/8/1p6/K7 w - - 0 1");
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    FilterIllegalMoves(1);
    EXPECT_EQ(Printed([] { ShowMoveList(1); }), "  Kb1   0\t  Ka2   0\t Kxb2 100\t\n");
    EXPECT_EQ(Printed(ShowTime), "");
}
