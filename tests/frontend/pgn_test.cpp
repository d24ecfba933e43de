// SPDX-License-Identifier: GPL-3.0-or-later
// PGN game files: what the writer writes, what the reader loads from files
// of other programs, and that a bad file changes nothing.
#include "files_support.h"

#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/pgn.h"

#include <ctime>
#include <random>
#include <sys/stat.h>

using files_test::Fen;
using files_test::Moves;
using files_test::Play;
using files_test::ReadFile;
using files_test::ScratchDir;
using files_test::StartGame;
using files_test::WriteFile;
using model_test::Printed;

namespace {

// Loads text as the file in.pgn; the printed output goes to *out.
bool Load(const std::string& text, std::string* out = nullptr) {
    // The text goes through a real file, so that opening and line counting are tested too. The
    // name is relative, and every test that calls this holds a ScratchDir.
    WriteFile("in.pgn", text);
    bool loaded = false;
    const std::string printed = Printed([&] { loaded = PGNReadFromFile("in.pgn"); });
    if (out) *out = printed;
    return loaded;
}

// The saved text of the game without the Date line (today's date).
std::string Saved(const char* result = "") {
    // PGNSaveToFile adds to an existing file, as the interoperability test uses to gather many
    // games in one. Without the removal the text of an earlier save would come first.
    std::remove("out.pgn");
    PGNSaveToFile("out.pgn", result);
    std::string text = ReadFile("out.pgn");
    const size_t date = text.find("[Date \"");
    // The length runs from the opening bracket through the line break, hence the + 1, so no empty
    // line is left among the tags.
    if (date != std::string::npos) text.erase(date, text.find('\n', date) - date + 1);
    return text;
}

// The FEN after playing moves from start (the opening position when empty).
std::string FenAfter(const char* start, const std::string& moves) {
    // Starts a new game, so whatever was on the board before is gone. Fetch results of an earlier
    // load before calling this.
    StartGame(start);
    EXPECT_TRUE(Play(moves)) << moves;
    return Fen();
}

// A game of random legal moves (at most plies), recorded as the console does.
void RandomGame(unsigned seed, int plies) {
    StartGame();
    // The standard fixes the number sequence of mt19937 for a given seed. Taking the remainder
    // instead of using a distribution, whose results may differ between libraries, keeps the
    // random choices repeatable.
    std::mt19937 rng(seed);
    for (int i = 0; i < plies; ++i) {
        TreePtr[2] = TreePtr[1];
        GenMoves(1);
        FilterIllegalMoves(1);
        const auto count = TreePtr[2] - TreePtr[1];
        // An empty list means mate or stalemate. Stopping here also keeps the remainder below from
        // dividing by zero.
        if (count == 0) break;
        int move = TreePtr[1][rng() % static_cast<unsigned>(count)].move;
        // The text must be made while the move is still unplayed, but its entry exists after
        // MakeMove has advanced GameCnt. The local copy carries it across.
        SANMove(move, 1);
        char san[SANSIZE];
        std::memcpy(san, SANmv, SANSIZE);
        ASSERT_TRUE(MakeMove(board.side, &move));
        std::memcpy(Game[GameCnt].san, san, SANSIZE);
    }
}

// Today's local date as PGN writes it.
std::string Today() {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char date[40]; // room for any int the fields may hold
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give "2024.01".
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return date;
}

// The whole saved text, Date line included; the date is today's, taken
// before and after the save in case midnight passes in between.
void ExpectSavedWithToday(const char* result, const std::string& before_date,
                          const std::string& after_date) {
    // Compares the complete file, with the two arguments holding what stands before and after the
    // Date line. If the text does not match the first date and the day changed during the save, it
    // is compared with the second date instead.
    std::remove("out.pgn");
    const std::string first = Today();
    PGNSaveToFile("out.pgn", result);
    const std::string last = Today();
    const std::string text = ReadFile("out.pgn");
    const std::string expected = before_date + "[Date \"" + first + "\"]\n" + after_date;
    if (text != expected && last != first)
        EXPECT_EQ(text, before_date + "[Date \"" + last + "\"]\n" + after_date);
    else
        EXPECT_EQ(text, expected);
}

TEST(PgnSave, GameInProgressHasDefaultTagsAndOpenResult) {
    ScratchDir dir;
    StartGame();
    // The name belongs to the opponent, who has White here. Its quotes must be written as \" or
    // they would end the tag value early.
    std::snprintf(name, sizeof name, "%s", "Ann \"A\"");
    myrating = 1500;
    // myrating is the program's own rating and opprating the opponent's, so with the program
    // playing Black WhiteELO is 1700 and BlackELO 1500.
    opprating = 1700;
    ASSERT_TRUE(Play("e4 e5 Nf3"));
    ExpectSavedWithToday("",
                         "[Event \"\"]\n"
                         "[Site \"\"]\n",
                         "[Round \"\"]\n"
                         "[White \"Ann \\\"A\\\"\"]\n"
                         "[Black \"VESK Chess 6.0.1\"]\n"
                         "[WhiteELO \"1700\"]\n"
                         "[BlackELO \"1500\"]\n"
                         "[Result \"*\"]\n"
                         "\n"
                         "1. e4 e5 2. Nf3 *\n"
                         "\n");
    // The program playing White names itself White and takes White's rating.
    computer = white;
    // The moves are the same, but names and ratings change sides with computer. The result given
    // must show up twice, in the Result tag and after the last move.
    ExpectSavedWithToday("0-1",
                         "[Event \"\"]\n"
                         "[Site \"\"]\n",
                         "[Round \"\"]\n"
                         "[White \"VESK Chess 6.0.1\"]\n"
                         "[Black \"Ann \\\"A\\\"\"]\n"
                         "[WhiteELO \"1500\"]\n"
                         "[BlackELO \"1700\"]\n"
                         "[Result \"0-1\"]\n"
                         "\n"
                         "1. e4 e5 2. Nf3 0-1\n"
                         "\n");
    // These globals outlive the test and would turn up in the tags of games saved later.
    name[0] = '\0';
    myrating = opprating = 0;
}

TEST(PgnSave, ResultTextEndsTheGame) {
    ScratchDir dir;
    // tag is the expected value of the Result tag, and ending is the exact tail of the file from
    // the move text on.
    struct Case {
        const char* result;
        const char* tag;
        const char* ending;
    };
    // A text that opens with a result gives the tag that result without the comment behind it, and
    // is itself written in full after the moves. In the last case the inner braces are dropped,
    // because PGN brace comments do not nest and the first closing brace would end the comment.
    const Case cases[] = {
        {"", "*", "1. e4 *\n\n"},
        {"1-0", "1-0", "1. e4 1-0\n\n"},
        {"1/2-1/2", "1/2-1/2", "1. e4 1/2-1/2\n\n"},
        {"1-0 {White mates}", "1-0", "1. e4 1-0 {White mates}\n\n"},
        {"0-1{Black resigns}", "0-1", "1. e4 0-1{Black resigns}\n\n"},
        // Not a result: kept as a comment, the game stays open.
        {"resign {now}", "*", "1. e4 {resign now} *\n\n"},
    };
    for (const Case& c : cases) {
        StartGame();
        ASSERT_TRUE(Play("e4"));
        const std::string text = Saved(c.result);
        EXPECT_NE(text.find(std::string("[Result \"") + c.tag + "\"]\n"), std::string::npos)
            << c.result << "\n"
            << text;
        // Compares just as many characters as the ending has, so anything written after it fails
        // the test.
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.ending)), c.ending) << c.result;
    }
}

TEST(PgnSave, SavedGamesLoadBackToTheSamePosition) {
    ScratchDir dir;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        RandomGame(seed, 120);
        // Position, move texts and count are taken now because StartGame below throws the game
        // away.
        const std::string fen = Fen(), moves = Moves();
        const int count = GameCnt;
        std::remove("game.pgn");
        PGNSaveToFile("game.pgn", "");
        // Lines of at most 79 characters, broken between moves.
        std::istringstream lines(ReadFile("game.pgn"));
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_LE(line.size(), 79u) << line;
            if (!line.empty()) {
                // A line ending in a full stop would mean that a move number such as "12." was
                // parted from its move.
                EXPECT_NE(line.back(), '.') << line;
            }
        }
        StartGame();
        bool loaded = false;
        Printed([&] { loaded = PGNReadFromFile("game.pgn"); });
        ASSERT_TRUE(loaded) << seed;
        EXPECT_EQ(Fen(), fen) << seed;
        EXPECT_EQ(Moves(), moves) << seed;
        EXPECT_EQ(GameCnt, count);
        // RealGameCnt and RealSide must follow the loaded game as well. Values left from the game
        // before would disagree with the board.
        EXPECT_EQ(RealGameCnt, count);
        EXPECT_EQ(RealSide, board.side);
    }
}

TEST(PgnSave, SetUpGameKeepsItsPositionAndNumbers) {
    ScratchDir dir;
    // Black moves first at number 12, so the saved text has to open with "12... Nf6" and count on
    // to 13 for White's reply.
    const char* start = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 12";
    StartGame(start);
    ASSERT_TRUE(Play("Nf6 O-O Bc5"));
    const std::string fen = Fen();
    const std::string text = Saved();
    // The search string runs from the Result tag to the end of the moves, so it also fixes the
    // order of the SetUp and FEN tags and the empty line after them.
    EXPECT_NE(text.find(std::string("[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"") + start +
                        "\"]\n\n12... Nf6 13. O-O Bc5 *\n"),
              std::string::npos)
        << text;
    StartGame();
    bool loaded = false;
    // Reads the out.pgn that Saved left behind a few steps earlier.
    Printed([&] { loaded = PGNReadFromFile("out.pgn"); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Fen(), fen);
    EXPECT_EQ(Moves(), "Nf6 O-O Bc5");
    // Saved again, the loaded game is the same text.
    EXPECT_EQ(Saved(), text);
    // A new game forgets the set-up position.
    InitVars();
    NewPosition();
    const std::string fresh = Saved();
    EXPECT_EQ(fresh.find("SetUp"), std::string::npos) << fresh;
    EXPECT_EQ(fresh.find("FEN"), std::string::npos) << fresh;
    // The opening position set up by hand is no set-up game.
    StartGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // The FEN given equals the normal starting position, so a SetUp tag would say nothing new.
    EXPECT_EQ(Saved().find("SetUp"), std::string::npos);
}

TEST(PgnLoad, KeepsTagsAndCommentsForTheNextSave) {
    ScratchDir dir;
    // WhiteElo and BlackElo are spelled and placed differently from what the writer produces, and
    // Annotator and WhiteTitle stand for tags it has no fixed place for.
    const std::string game = "[Event \"Club\"]\n"
                             "[Site \"Here\"]\n"
                             "[Date \"2024.01.02\"]\n"
                             "[Round \"3\"]\n"
                             "[White \"Alice \\\"Al\\\"\"]\n"
                             "[Black \"Bob\"]\n"
                             "[Result \"1-0\"]\n"
                             "[WhiteElo \"1800\"]\n"
                             "[BlackElo \"1750\"]\n"
                             "[Annotator \"Carol\"]\n"
                             "[WhiteTitle \"FM\"]\n"
                             "\n"
                             "{Opening comment} 1. e4 {best by test} e5 $1 2. Nf3 (2. f4 exf4 "
                             "{gambit (accepted)}) Nc6 3. Bb5 a6 1-0\n";
    StartGame();
    ASSERT_TRUE(Load(game));
    // Text before the first move goes to initial_comments. Text after a move goes to that move's
    // entry, so Game[0] belongs to e4 and Game[2] to Nf3.
    ASSERT_NE(initial_comments, nullptr);
    EXPECT_STREQ(initial_comments, "{Opening comment}");
    ASSERT_NE(Game[0].comments, nullptr);
    EXPECT_STREQ(Game[0].comments, "{best by test}");
    EXPECT_STREQ(Game[2].comments, "(2. f4 exf4 {gambit (accepted)})");
    // The two rating tags move ahead of Result under the writer's own spelling, and the extra tags
    // follow in the order they were read. Each comment gets a line of its own. A Black move after
    // one repeats its number, as in "1... e5", while "Nc6 3. Bb5" with nothing between runs on.
    const std::string expected = "[Event \"Club\"]\n"
                                 "[Site \"Here\"]\n"
                                 "[Date \"2024.01.02\"]\n"
                                 "[Round \"3\"]\n"
                                 "[White \"Alice \\\"Al\\\"\"]\n"
                                 "[Black \"Bob\"]\n"
                                 "[WhiteELO \"1800\"]\n"
                                 "[BlackELO \"1750\"]\n"
                                 "[Result \"1-0\"]\n"
                                 "[Annotator \"Carol\"]\n"
                                 "[WhiteTitle \"FM\"]\n"
                                 "\n"
                                 "{Opening comment}\n"
                                 "1. e4\n"
                                 "{best by test}\n"
                                 "1... e5\n"
                                 "$1\n"
                                 "2. Nf3\n"
                                 "(2. f4 exf4 {gambit (accepted)})\n"
                                 "2... Nc6 3. Bb5 a6 1-0\n"
                                 "\n";
    // Saving adds to an existing file, so an old one must go first.
    std::remove("a.pgn");
    // The empty result argument lets the loaded result 1-0 stand instead of turning it into "*".
    PGNSaveToFile("a.pgn", "");
    EXPECT_EQ(ReadFile("a.pgn"), expected);
    // What was written loads back to the same text.
    StartGame();
    bool loaded = false;
    Printed([&] { loaded = PGNReadFromFile("a.pgn"); });
    ASSERT_TRUE(loaded);
    std::remove("b.pgn");
    PGNSaveToFile("b.pgn", "");
    // Writing is stable: a second load and save changes nothing, so comments gain no blanks or
    // line breaks on each round.
    EXPECT_EQ(ReadFile("b.pgn"), expected);
}

// Zero bytes (a damaged file) in comments, variations and tags must not cut the
// text kept for the next save, or the saved game could not be read back.
TEST(PgnLoad, ZeroBytesAreNoText) {
    ScratchDir dir;
    // The length is given explicitly because a string built from the literal alone would end at
    // its first zero byte, inside the Event tag.
    const std::string game =
        std::string("[Event \"Cl\0ub\"]\n\n1. e4 {be\0st} e5 2. Nf3 (2. f4\0\0 exf4 "
                    "(2... d5) g5) 2... Nc6 ; end\0 of line\n3. Bb5 *\n",
                    102);
    ASSERT_EQ(game.size(), 102u) << "the zero bytes are part of the text";
    StartGame();
    ASSERT_TRUE(Load(game));
    // The zero byte is left out and the text on both sides of it joined, so the tag does not stop
    // at "Cl".
    EXPECT_STREQ(pgn_event, "Club");
    EXPECT_STREQ(Game[0].comments, "{best}");
    EXPECT_STREQ(Game[2].comments, "(2. f4 exf4 (2... d5) g5)");
    const std::string saved = Saved();
    StartGame();
    ASSERT_TRUE(Load(saved));
    // Five moves were loaded and GameCnt is the index of the last, so Bb5 behind the damaged line
    // comment was reached.
    EXPECT_EQ(GameCnt, 4);
    EXPECT_EQ(Saved(), saved);
}

TEST(PgnLoad, RealWorldFormsLoad) {
    ScratchDir dir;
    const std::string main_line = "e4 e5 Nf3 Nc6 Bb5 a6";
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string text;
        const char* start; // the position the moves start from
        std::string moves; // the main line, as the console would play it
    };
    // The same string goes into the FEN tag of the case and into its start field, so the two
    // cannot drift apart.
    const char* set_up = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const char* set_up_black = "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 12";
    // Some texts carry traps. In "{a {comment}" the first closing brace ends the comment, whatever
    // was opened inside. In "; a line comment )" the bracket belongs to the line comment, so the
    // variation is closed by the one on the next line. The castling case writes 0-0 with zeros
    // where its expected moves have O-O.
    const Case cases[] = {
        {"comments and NAGs",
         "[Event \"x\"]\n\n1. e4 {best by test} e5 $1 2. Nf3 Nc6 $2 {a {comment}\n3. Bb5 a6 1-0\n",
         "", main_line},
        {"nested variations",
         "1. e4 e5 (1... c5 2. Nf3 (2. c3) d6) 2. Nf3 (2. f4 exf4 {gambit (accepted)}) Nc6\n"
         "(2... d6 ; a line comment )\n) 3. Bb5 a6 *\n",
         "", main_line},
        {"move numbers before Black's moves", "1. e4 {c} 1... e5 2. Nf3 2... Nc6 3. Bb5 3...a6 *",
         "", main_line},
        {"CR LF line ends",
         "[Event \"x\"]\r\n[Site \"y\"]\r\n\r\n1. e4 e5 {two\r\nlines} 2. Nf3 Nc6\r\n3. Bb5 a6 "
         "1/2-1/2\r\n",
         "", main_line},
        {"byte-order mark", bom + "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 0-1\n", "",
         main_line},
        {"clock comments",
         "1. e4 {[%clk 0:05:00]} 1... e5 {[%clk 0:04:59]} 2. Nf3 {[%clk 0:04:58]}\n"
         "2... Nc6 {[%clk 0:04:50] [%emt 0:00:09]} 3. Bb5 a6 *\n",
         "", main_line},
        {"set-up position",
         std::string("[SetUp \"1\"]\n[FEN \"") + set_up + "\"]\n\n3. Bb5 a6 4. Ba4 *\n", set_up,
         "Bb5 a6 Ba4"},
        {"set-up position, Black to move",
         std::string("[Event \"x\"]\n[SetUp \"1\"]\n[FEN \"") + set_up_black +
             "\"]\n\n12... a6 13. Ba4 Nf6 *\n",
         set_up_black, "a6 Ba4 Nf6"},
        {"escape lines and line comments",
         "% exported by hand\n1. e4 ; best by test (with a paren\ne5 2. Nf3 Nc6 3. Bb5 a6 *", "",
         main_line},
        {"annotation signs", "1. e4! e5?! 2. Nf3!! Nc6?? 3. Bb5!? a6? *", "", main_line},
        {"tags on one line, names in any case",
         "[Event \"a\"] [site \"b\"]\n[whiteelo \"2000\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *", "",
         main_line},
        {"a header comment before the tags",
         "; written by hand\n{a file of one game}\n[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 "
         "*",
         "", main_line},
        {"no blank after the move number", "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *", "", main_line},
        {"castling with zeros and promotion",
         "1. e4 d5 2. exd5 c6 3. dxc6 Qd6 4. cxb7 Kd8 5. bxa8=Q Nc6 6. Nf3 e5 7. Bc4 Nf6 8. 0-0 "
         "Qe7 9. Re1 *",
         "", "e4 d5 exd5 c6 dxc6 Qd6 cxb7 Kd8 bxa8=Q Nc6 Nf3 e5 Bc4 Nf6 O-O Qe7 Re1"},
        {"no result at the end", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6", "", main_line},
        {"two games: the first is loaded",
         "[Event \"1\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n[Event \"2\"]\n\n1. d4 d5 *\n", "",
         main_line},
        {"a game without a result before the next",
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n[Event \"2\"]\n1. d4 *\n", "", main_line},
    };
    for (const Case& c : cases) {
        // The expected position comes from playing the plain move list, before StartGame clears
        // the board for the load. Comparing FENs also covers castling rights, the en passant
        // square and the move counters.
        const std::string fen = FenAfter(c.start, c.moves);
        StartGame();
        std::string out;
        EXPECT_TRUE(Load(c.text, &out)) << c.what << "\n" << out;
        EXPECT_EQ(Fen(), fen) << c.what << "\n" << out;
    }
}

TEST(PgnLoad, MovesAreMadeForTheSideToMove) {
    ScratchDir dir;
    StartGame();
    // By its dots "2..." announces a Black move, yet White is to move after e5. The reader goes by
    // the board and not by the number.
    ASSERT_TRUE(Load("1. e4 e5 2... Nf3 Nc6 *"));
    EXPECT_EQ(Fen(), FenAfter("", "e4 e5 Nf3 Nc6"));
    // Without a FEN tag "12..." names no position: the move is White's and illegal.
    StartGame();
    std::string out;
    EXPECT_FALSE(Load("12... Nf6 *", &out));
    EXPECT_NE(out.find("Invalid move: Nf6\n"), std::string::npos) << out;
}

TEST(PgnLoad, CommentsAfterTheLastMoveStayWithIt) {
    ScratchDir dir;
    StartGame();
    ASSERT_TRUE(Load("1. e4 e5 {the end} $14 (1... c5) *"));
    // Everything behind e5 is joined in file order with no blank between the pieces, and the save
    // below writes it as a single line.
    EXPECT_STREQ(Game[1].comments, "{the end}$14(1... c5)");
    const std::string text = Saved();
    EXPECT_NE(text.find("1. e4 e5\n{the end}$14(1... c5)\n*\n"), std::string::npos) << text;
}

TEST(PgnLoad, BadFilesChangeNothing) {
    ScratchDir dir;
    std::string long_game;
    // Each round is four half-moves that bring the knights home again. 150 rounds make exactly
    // 600, so the first move of round 151, Nf3, is the one refused. Each round spans two full
    // moves, which is why the numbers go 1, 3, 5.
    for (int i = 0; i < 151; ++i) long_game += std::to_string(2 * i + 1) + ". Nf3 Nf6 Ng1 Ng8 ";
    struct Case {
        const char* what;
        std::string text;
        std::string message; // what is printed, up to the board
    };
    const std::string not_loaded = "Error on line 1 of in.pgn: the game was not loaded\n";
    // Each text isolates one fault. The overlong FEN is the valid opening position with 30 blanks
    // added, so its length alone gets it refused. The faults come at different stages: several
    // appear after legal moves have already been read, others within the tags.
    const Case cases[] = {
        {"illegal move", "1. e4 e5 2. Nf9 Nc6 *", "Invalid move: Nf9\n" + not_loaded},
        {"move too long", "1. e4 e5\n2. Nbd7xe5+ *",
         "Error: move too long: Nbd7xe5+\nError on line 2 of in.pgn: the game was not loaded\n"},
        {"bad character", "1. e4 & e5 *", "Invalid character & in input stream.\n" + not_loaded},
        {"lone NAG sign", "1. e4 $ e5 *", "Invalid character $ in input stream.\n" + not_loaded},
        {"unclosed comment", "1. e4 {unclosed\ne5 *",
         "Error: comment opened on line 1 is not closed\n"
         "Error on line 2 of in.pgn: the game was not loaded\n"},
        {"unclosed variation", "1. e4 (1. d4 d5\n\n[White \"x\"]\n1. e4 *",
         "Error: variation opened on line 1 is not closed\n"
         "Error on line 3 of in.pgn: the game was not loaded\n"},
        {"no blank after the tag name", "[Event\"x\"]\n1. e4 *",
         "Bad character as tag separator: \"\n" + not_loaded},
        {"tag value not closed", "[Event \"x]\n1. e4 *",
         "Error: tag value without its closing quote: x]\n" + not_loaded},
        {"tag not closed", "[Event \"x\" 1. e4 *",
         "Error: tag Event is not closed by ]\n" + not_loaded},
        {"tag name too long", "[" + std::string(79, 'A') + " \"x\"]\n1. e4 *",
         "Error, tagname too long: " + std::string(79, 'A') + "\n" + not_loaded},
        {"FEN too long",
         "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" + std::string(30, ' ') +
             "\"]\n*",
         "Error: FEN too long: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" +
             std::string(30, ' ') + "\n" + not_loaded},
        {"bad FEN", "[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n*",
         "Error: not a valid position: 8/8/8/8/8/8/8/8 w - - 0 1\n" + not_loaded},
        {"longer than the game record", long_game + "*",
         "Game record full (600 moves): no more moves can be played.\nInvalid move: Nf3\n" +
             not_loaded},
        {"empty file", "", "No game found in in.pgn\n"},
        {"only blanks", " \n\r\n\t", "No game found in in.pgn\n"},
    };
    for (const Case& c : cases) {
        StartGame();
        // Builds a game with moves, a tag and a comment before each load, so that a reader that
        // clears or half replaces the state is caught by the checks below.
        ASSERT_TRUE(Play("d4 d5 c4"));
        append_str(&pgn_event, "Mine");
        // Five bytes hold the four characters of "{ok}" and the terminating zero.
        Game[1].comments = static_cast<char*>(std::malloc(5));
        std::strcpy(Game[1].comments, "{ok}");
        const std::string fen = Fen();
        std::string out;
        EXPECT_FALSE(Load(c.text, &out)) << c.what;
        // Compares the whole output, so a failed load may print neither a board nor a second
        // message.
        EXPECT_EQ(out, c.message) << c.what;
        EXPECT_EQ(Fen(), fen) << c.what;
        EXPECT_EQ(Moves(), "d4 d5 c4") << c.what;
        ASSERT_NE(pgn_event, nullptr) << c.what;
        EXPECT_STREQ(pgn_event, "Mine") << c.what;
        ASSERT_NE(Game[1].comments, nullptr) << c.what;
        EXPECT_STREQ(Game[1].comments, "{ok}") << c.what;
    }
    StartGame();
    ASSERT_TRUE(Play("e4"));
    // Starts as true so that false can come from the reader alone.
    bool loaded = true;
    const std::string out = Printed([&] { loaded = PGNReadFromFile("missing.pgn"); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(out, "Cannot open file missing.pgn\n");
    EXPECT_EQ(Moves(), "e4");
    // A directory opens but cannot be read.
    ASSERT_EQ(mkdir("dir.pgn", 0700), 0);
    // On Linux fopen accepts a directory for reading and the first read then fails. The reader
    // must tell that failure from an ordinary end of file, or it would report an empty file
    // instead.
    const std::string dir_out = Printed([&] { loaded = PGNReadFromFile("dir.pgn"); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(dir_out, "Error reading file dir.pgn: Is a directory\n"
                       "Error on line 1 of dir.pgn: the game was not loaded\n");
    EXPECT_EQ(Moves(), "e4");
}

// The text of a brace comment as one line, without braces and outer blanks.
std::string CommentText(const char* comment) {
    std::string text;
    // Line breaks become blanks, so "{ 8/8 w\n- - 0 1 }" gives "8/8 w - - 0 1".
    for (const char* p = comment; *p; ++p)
        if (*p != '{' && *p != '}') text += *p == '\n' ? ' ' : *p;
    text.erase(0, text.find_first_not_of(' '));
    // For a text of blanks alone the line above has already emptied it. find_last_not_of then
    // returns npos, which wraps to 0 with the + 1, and the erase stays valid.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(PgnLoad, FixtureWithThePositionAfterEveryMove) {
    // Written by pgn-extract --fencomments from a set-up game saved here: each
    // move carries the FEN of the position after it, in a comment that runs
    // over line ends.
    StartGame();
    bool loaded = false;
    Printed([&] { loaded = PGNReadFromFile(ZZ_TEST_DATA_DIR "/pgn/extracted-fen.pgn"); });
    ASSERT_TRUE(loaded);
    ASSERT_EQ(GameCnt, 12);
    EXPECT_STREQ(Game[0].san, "Nf6");
    EXPECT_STREQ(game_origin.fen,
                 "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 12");
    // Walks from the last of the thirteen moves back to the start. The comparison comes before
    // UnmakeMove because the comment describes the position after its move. This checks both the
    // loaded comments and the taking back of every move.
    while (GameCnt >= 0) {
        ASSERT_NE(Game[GameCnt].comments, nullptr);
        EXPECT_EQ(Fen(), CommentText(Game[GameCnt].comments)) << Game[GameCnt].san;
        // A local copy is handed over, so the call does not work on the game entry itself.
        int move = Game[GameCnt].move;
        UnmakeMove(board.side, &move);
    }
    // With every move taken back, the board must equal the position from the file's FEN tag, move
    // counters included.
    EXPECT_EQ(Fen(), game_origin.fen);
}

TEST(PgnLoad, FixtureWithCommentsVariationsAndNags) {
    // A game saved here with comments, nested variations, NAGs and a clock
    // comment, as pgn-extract writes it out again.
    const std::string fen = FenAfter("", "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O");
    StartGame();
    bool loaded = false;
    Printed([&] { loaded = PGNReadFromFile(ZZ_TEST_DATA_DIR "/pgn/extracted-annotated.pgn"); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Fen(), fen);
    // The value is kept as it stands in the file, backslashes included.
    EXPECT_STREQ(pgn_white, "Alice \\\"Al\\\"");
    EXPECT_STREQ(pgn_whiteELO, "1800");
    EXPECT_STREQ(pgn_result, "1-0");
    // Tags without a variable of their own are gathered as complete lines in file order, ready to
    // be written out again.
    EXPECT_STREQ(pgn_othertags, "[WhiteTitle \"FM\"]\n[Annotator \"Carol\"]\n");
    EXPECT_STREQ(initial_comments, "{ Opening comment }");
    EXPECT_STREQ(Game[0].comments, "{ best by test }");
    // The line break inside the variation comes from the file and is kept, as are the blanks
    // inside the braces. The nested variation stays part of the one text held for Nf3.
    EXPECT_STREQ(Game[2].comments, "(2. f4 exf4 { gambit (accepted) }\n3. Nf3 (3. Bc4))");
    EXPECT_STREQ(Game[3].comments, "$14{ a comment }");
    EXPECT_STREQ(Game[5].comments, "{ [%clk 0:04:50] }");
}

} // namespace
