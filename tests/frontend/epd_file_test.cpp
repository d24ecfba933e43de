// SPDX-License-Identifier: GPL-3.0-or-later
// EPD files: reading positions one by one, loading the n-th, appending the
// position, and the FEN of the position reached in a game.
#include "files_support.h"

#include "frontend/init.h"

#include <sys/stat.h>

using files_test::Fen;
using files_test::Play;
using files_test::ReadFile;
using files_test::ScratchDir;
using files_test::StartGame;
using files_test::WriteFile;
using model_test::Printed;

namespace {

// The four position fields of a FEN.
std::string Fields(const std::string& fen) {
    // Cuts at the fourth space. A text with just four fields has three spaces, so the last find
    // gives npos and substr keeps the whole string.
    size_t at = 0;
    // The npos test must come before the next find: npos + 1 wraps to 0, and the search would
    // start over at the front of the string.
    for (int i = 0; i < 4 && at != std::string::npos; ++i) at = fen.find(' ', at + 1);
    return fen.substr(0, at);
}

// A round trip: five positions go into one file, each is loaded back by its number, and saving
// each again must rebuild the file byte for byte. The list covers both sides to move, partial
// castling rights and en-passant squares.
TEST(EpdFile, SavedPositionsLoadBackTheSame) {
    ScratchDir dir;
    const char* const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "4k3/8/8/8/3pP3/8/8/4K3 b - e3",
    };
    for (const char* fen : fens) {
        StartGame(fen);
        // Each save adds a line to the same file, so the n-th entry of the array becomes position
        // n.
        ASSERT_TRUE(SaveEPD("suite.epd")) << fen;
    }
    // The opening position is written with the fixed operations.
    const std::string text = ReadFile("suite.epd");
    // Compares the first line with its line end. Without a newline, npos + 1 is 0 and the empty
    // string fails the comparison.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm 1; id 1;\n");
    // LoadEPD counts positions from 1, not from 0.
    int n = 1;
    for (const char* fen : fens) {
        // Back to the opening position, so that a load which changes nothing cannot pass on the
        // board left by the previous round.
        StartGame();
        const std::string args = "suite.epd " + std::to_string(n++);
        bool loaded = false;
        Printed([&] { loaded = LoadEPD(args.c_str()); });
        ASSERT_TRUE(loaded) << args;
        EXPECT_EQ(Fields(Fen()), fen);
        // GameCnt is the index of the last recorded move, so -1 means an empty record: loading
        // starts a new game.
        EXPECT_EQ(GameCnt, -1);
        // Saving it again appends the same line.
        ASSERT_TRUE(SaveEPD("again.epd"));
    }
    EXPECT_EQ(ReadFile("again.epd"), text);
}

// One file is read through to its end and round again. The calls depend on each other, because the
// reader keeps its place from one to the next.
TEST(EpdFile, ReaderSkipsCommentsAndReportsBadLines) {
    ScratchDir dir;
    StartGame();
    WriteFile("mixed.epd", "# a comment\n"
                           "   # an indented comment\n"
                           "\n"
                           "8/8/8/8/8/8/8/K6k x - - bm Ka2;\n"
                           "6k1/5ppp/8/8/8/8/8/4R1K1 w - - bm Re8+; id \"back rank\";\r\n"
                           "4k3/8/8/8/8/8/8/4K2R w K - bm O-O; id \"last\";");
    ReadEPDFile("mixed.epd", EPD_RESET);
    int16_t read = 0;
    std::string out = Printed([&] { read = ReadEPDFile("mixed.epd", EPD_ANNOUNCE); });
    ASSERT_EQ(read, 1);
    // Comments and blank lines are skipped silently but still counted, which makes the bad line
    // number 4. The same call then goes on to the next valid position and announces it.
    EXPECT_EQ(out, "Skipped line 4 of mixed.epd: not a valid position\n"
                   "\n\"back rank\" : Best move = Re8+\n");
    EXPECT_STREQ(solution, "Re8+");
    EXPECT_STREQ(id, "\"back rank\"");
    // The line as read, with a plain line end.
    EXPECT_STREQ(epd_line, "6k1/5ppp/8/8/8/8/8/4R1K1 w - - bm Re8+; id \"back rank\";\n");
    // A last line without a line end is read too.
    out = Printed([&] { read = ReadEPDFile("mixed.epd", EPD_SILENT); });
    ASSERT_EQ(read, 1);
    EXPECT_EQ(out, "");
    EXPECT_STREQ(solution, "O-O");
    EXPECT_STREQ(epd_line, "4k3/8/8/8/8/8/8/4K2R w K - bm O-O; id \"last\";\n");
    // Both valid positions have been used up, so this read meets the end of the file and returns
    // 0.
    EXPECT_EQ(ReadEPDFile("mixed.epd", EPD_SILENT), 0);
    // After the end the next read starts again at the top.
    Printed([&] { read = ReadEPDFile("mixed.epd", EPD_SILENT); });
    EXPECT_EQ(read, 1);
    EXPECT_STREQ(solution, "Re8+");
}

TEST(EpdFile, ReaderFollowsTheFileItIsAskedFor) {
    ScratchDir dir;
    StartGame();
    WriteFile("a.epd", "8/8/8/8/8/8/8/K6k w - - id a1;\n8/8/8/8/8/8/8/K6k w - - id a2;\n");
    WriteFile("b.epd", "8/8/8/8/8/8/8/K6k w - - id b1;\n");
    ReadEPDFile("a.epd", EPD_RESET);
    ASSERT_EQ(ReadEPDFile("a.epd", EPD_SILENT), 1);
    EXPECT_STREQ(id, "a1");
    // No EPD_RESET is needed here: a different name starts at the top of that file, although a.epd
    // still has a second position to read.
    ASSERT_EQ(ReadEPDFile("b.epd", EPD_SILENT), 1);
    EXPECT_STREQ(id, "b1");
    // A file that cannot be opened returns 0, just like the end of a file. The message tells them
    // apart, and it is printed even with EPD_SILENT.
    std::string out = Printed([] { EXPECT_EQ(ReadEPDFile("none.epd", EPD_SILENT), 0); });
    EXPECT_EQ(out, "Error opening file none.epd\n");
    // A directory opens but cannot be read.
    ASSERT_EQ(mkdir("dir.epd", 0700), 0);
    out = Printed([] { EXPECT_EQ(ReadEPDFile("dir.epd", EPD_SILENT), 0); });
    EXPECT_EQ(out, "Error reading file dir.epd: Is a directory\n");
}

TEST(EpdFile, LongLineKeepsWholeOperations) {
    ScratchDir dir;
    StartGame();
    const std::string fen = "6k1/5ppp/8/8/8/8/8/4R1K1 w - -";
    // Makes a line of 207 characters: 30 for the position, 20 for bm and id, 157 for c0. The
    // reader drops c0 as a whole instead of cutting it inside the quotes, and still ends the line
    // with a newline.
    const std::string ops = " bm Re8+; id \"long\"; c0 \"" + std::string(150, 'x') + "\";";
    WriteFile("long.epd", fen + ops + "\n");
    ReadEPDFile("long.epd", EPD_RESET);
    ASSERT_EQ(ReadEPDFile("long.epd", EPD_SILENT), 1);
    EXPECT_STREQ(epd_line, (fen + " bm Re8+; id \"long\";\n").c_str());
    EXPECT_STREQ(solution, "Re8+");
}

TEST(EpdFile, LoadFailuresLeaveBoardAndGameAlone) {
    ScratchDir dir;
    WriteFile("two.epd", "8/8/8/8/8/8/8/K6k w - - id one;\n8/8/8/8/8/8/8/K5k1 b - - id two;\n");
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"two.epd 3", "File position exceeded\n"},
        {"missing.epd", "Error opening file missing.epd\n"},
        {"", "Invalid filename.\n"},
    };
    for (const Case& c : cases) {
        StartGame();
        // Two half-moves put GameCnt at 1, so a failed load that cleared the record would show up
        // below as -1.
        ASSERT_TRUE(Play("e4 e5"));
        const std::string before = Fen();
        // Starts as the opposite of the expected result, so the false must come from LoadEPD.
        bool loaded = true;
        const std::string out = Printed([&] { loaded = LoadEPD(c.args); });
        EXPECT_FALSE(loaded) << c.args;
        EXPECT_EQ(out, c.message) << c.args;
        EXPECT_EQ(Fen(), before) << c.args;
        EXPECT_EQ(GameCnt, 1) << c.args;
    }
}

TEST(EpdFile, LoadNextGoesOnFromTheLastPosition) {
    ScratchDir dir;
    WriteFile("two.epd", "8/8/8/8/8/8/8/K6k w - - id one;\n8/8/8/8/8/8/8/K5k1 b - - id two;\n");
    StartGame();
    bool loaded = false;
    // A name without a number loads the first position.
    std::string out = Printed([&] { loaded = LoadEPD("two.epd"); });
    ASSERT_TRUE(loaded);
    // rfind with position 0 matches only at the start, so this is a prefix test. The best move is
    // blank because the line has no bm operation.
    EXPECT_EQ(out.rfind("\none : Best move = \n", 0), 0u) << out;
    Printed([&] { loaded = LoadEPD("next"); });
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(id, "two");
    EXPECT_EQ(Fields(Fen()), "8/8/8/8/8/8/8/K5k1 b - -");
    out = Printed([&] { loaded = LoadEPD("next"); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(out, "File position exceeded\n");
}

TEST(EpdFile, SaveToAnUnwritableFileSaysSo) {
    ScratchDir dir;
    StartGame();
    bool saved = true;
    const std::string out = Printed([&] { saved = SaveEPD("no/such/dir.epd"); });
    EXPECT_FALSE(saved);
    EXPECT_EQ(out.rfind("Cannot write to file no/such/dir.epd", 0), 0u) << out;
}

// The clock carries on from the counters of the starting FEN and returns to 0 on a pawn move or
// capture. With "7 40", Kd1 and Kd7 give 9, and Black's move raises the move number to 41. Without
// counters the start counts as 0 1.
TEST(EpdFile, FenCountsMovesAndTheHalfmoveClock) {
    struct Case {
        const char* start; // "" for the opening position
        const char* moves;
        const char* fen;
    };
    const Case cases[] = {
        {"", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"", "e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"", "e4 e5 Nf3 Nc6", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
        {"", "e4 d5 exd5", "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 7 40", "Kd1 Kd7", "8/3k4/8/8/8/8/8/R2K4 w - - 9 41"},
        {"4k3/8/8/8/8/8/8/R3K3 b - - 3 12", "Kd7", "8/3k4/8/8/8/8/8/R3K3 w - - 4 13"},
        {"4k3/8/8/8/8/8/8/R3K3 b - -", "Kd7 Ra7+", "8/R2k4/8/8/8/8/8/4K3 b - - 2 2"},
    };
    for (const Case& c : cases) {
        StartGame(c.start);
        ASSERT_TRUE(Play(c.moves)) << c.moves;
        // Working out the clock leaves the game record as it was.
        std::vector<std::string> sans;
        // Copies the texts before the first Fen call, for comparison afterwards. With no moves
        // GameCnt is -1 and neither loop runs.
        for (int i = 0; i <= GameCnt; ++i) sans.push_back(Game[i].san);
        const std::string board_before = Fields(Fen());
        EXPECT_EQ(Fen(), c.fen) << c.start << " / " << c.moves;
        EXPECT_EQ(Fields(Fen()), board_before);
        for (int i = 0; i <= GameCnt; ++i) EXPECT_EQ(Game[i].san, sans[static_cast<size_t>(i)]);
    }
}

TEST(EpdFile, ClockKeepsTheCommentsOfTheGame) {
    StartGame();
    ASSERT_TRUE(Play("e4 e5 Nf3"));
    // Index 1 is Black's e5. The text takes 7 bytes with its terminator.
    Game[1].comments = static_cast<char*>(std::malloc(8));
    std::strcpy(Game[1].comments, "{good}");
    EXPECT_EQ(Fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    ASSERT_NE(Game[1].comments, nullptr);
    EXPECT_STREQ(Game[1].comments, "{good}");
    EXPECT_EQ(GameCnt, 2);
}

// Numbers count only directly after the four position fields: the 5 and 6 inside the id string are
// ignored. A missing counter gets its default, 0 or 1, and a move number of 0 becomes 1.
TEST(EpdFile, ParseReadsFenCounters) {
    struct Case {
        const char* text;
        int halfmove, fullmove;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 12 57", 12, 57},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"x 5 6\";", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 3", 3, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 0, 1},
    };
    for (const Case& c : cases) {
        model_test::InitOnce();
        // A value no case expects, so a parser that leaves the counter untouched fails.
        epd_halfmove = -5;
        ASSERT_EQ(ParseEPD(c.text), 0) << c.text;
        EXPECT_EQ(epd_halfmove, c.halfmove) << c.text;
        EXPECT_EQ(epd_fullmove, c.fullmove) << c.text;
    }
}

} // namespace
