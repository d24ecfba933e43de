// SPDX-License-Identifier: GPL-3.0-or-later
// The strict PGN reader: accepted forms, tags, and every error message with its position.
#include "adapter/pgn.h"

#include <string>

#include "book_fixture.h"

using namespace adapter;

namespace {

// Reads every game of the text and describes what the reader returned:
// "<result>|<fen>: move move ...;" per game, then the error message if one stopped it.
std::string transcript(const std::string& text, int size = 256) {
    book_test::ScratchDir dir;
    if (!dir.ok()) return "no scratch directory";
    const std::string path = dir.write("games.pgn", text);
    pgn_t pgn;
    if (!pgn_open(&pgn, path.c_str())) return pgn.error_text;
    std::string out;
    while (pgn_next_game(&pgn)) {
        out += std::string(pgn.result) + "|" + pgn.fen + ":";
        char move[256];
        while (pgn_next_move(&pgn, move, size)) out += std::string(" ") + move;
        if (pgn.error) break;
        out += ";";
    }
    if (pgn.error) out += std::string(" ERROR ") + pgn.error_text;
    pgn_close(&pgn);
    return out;
}

struct Case {
    const char* text;
    const char* expected;
};

TEST(AdapterPgn, AcceptedMovetext) {
    const Case cases[] = {
        {"1. e4 e5 2. Nf3 {good} Nc6 (2... d6 3. d4) 3. Bb5 a6 1-0", "*|: e4 e5 Nf3 Nc6 Bb5 a6;"},
        {"1... e5 2. Nf3 *", "*|: e5 Nf3;"},
        {"1. e4!? e5? 2. Nf3!! Nc6?? 3. Bb5?! $14 a6! $1 $255 0-1", "*|: e4 e5 Nf3 Nc6 Bb5 a6;"},
        {"1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) (1. c4) e5 1/2-1/2", "*|: e4 e5;"},
        {"1.e4 e5 2.O-O-O+ exd8=Q# 3.Rxh1 0-0 *", "*|: e4 e5 O-O-O+ exd8=Q# Rxh1 0-0;"},
        {"% escaped line\n1. e4 ; to the end of the line\n e5 {multi\nline} *", "*|: e4 e5;"},
        {"\t1.\r\n\v\fe4 *", "*|: e4;"},
        {"*", "*|:;"},
        {"", ""},
        {"  \n{only a comment}\n", ""},
        // Two games, the second without tags and without a blank line between.
        {"1. e4 * 1. d4 d5 *", "*|: e4;*|: d4 d5;"},
        // A UTF-8 byte-order mark at the very start is not text of the file.
        {"\xef\xbb\xbf[Result \"1-0\"] 1. e4 1-0", "1-0|: e4;"},
        {"\xef\xbb\xbf", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(transcript(c.text), c.expected) << c.text;
}

TEST(AdapterPgn, TagsGiveResultAndFen) {
    const Case cases[] = {
        {"[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 *", "1-0|: e4;"},
        // The marker need not agree with the tag.
        {"[Result \"0-1\"] 1. e4 1-0", "0-1|: e4;"},
        {"[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 1\"] 1. Kb1 *", "*|8/8/8/8/8/8/8/K1k5 w - - 0 1: Kb1;"},
        // Escaped quotes and backslashes are resolved; other escapes are kept as written.
        {"[FEN \"a \\\"b\\\" c\\\\d \\n\"] *", "*|a \"b\" c\\d \\n:;"},
        // Tags belong to their own game only.
        {"[Result \"1-0\"] [FEN \"f\"] e4 * d4 *", "1-0|f: e4;*|: d4;"},
        {"[Result \"\"] *", "|:;"},
        // Bytes above 127 (Latin-1, UTF-8, and 0xFF, which must not read as the end of the
        // file) pass through tags and comments; CR LF line ends are blanks.
        {"[White \"M\xc3\xbcller\"]\r\n[Result \"1-0\"]\r\n[Event \"Caf\xe9\"]\r\n\r\n"
         "1. e4 {\xff\xe9\r\n\xc3\xa9} e5 ; \xff\r\n1-0\r\n",
         "1-0|: e4 e5;"},
        {"[FEN \"\xff\xe9\"] *", "*|\xff\xe9:;"},
    };
    for (const Case& c : cases) EXPECT_EQ(transcript(c.text), c.expected) << c.text;
}

TEST(AdapterPgn, ErrorsNameTheirPlace) {
    const std::string long_symbol(256, 'a');
    const std::string long_string(256, 's');
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"$1 1. e4 *", "pgn_next_move(): malformed move at line 1, column 0\n"},
        {"1. e4 $1234 *", "pgn_read_token(): NAG too long at line 1, column 10\n"},
        {"1. e4 $x *", "pgn_read_token(): malformed NAG at line 1, column 7\n"},
        {"1. e4 {never closed", "pgn_skip_blanks(): EOF in comment at line 1, column 19\n"},
        {"1. e4 ; no newline", "pgn_skip_blanks(): EOF in comment at line 1, column 18\n"},
        {"%line\n%no newline", "pgn_skip_blanks(): EOF in comment at line 2, column 11\n"},
        {"[Event \"abc", "pgn_read_token(): EOF in string at line 1, column 11\n"},
        {"[Event \"ab\\", "pgn_read_token(): EOF in string at line 1, column 11\n"},
        {"[Event \"" + long_string + "\"] *",
         "pgn_read_token(): string too long at line 1, column 263\n"},
        {"1. " + long_symbol + " *", "pgn_read_token(): symbol too long at line 1, column 258\n"},
        {"1. e4 e5 ) *", "pgn_next_move(): malformed variation at line 1, column 9\n"},
        {"1. e4 (1... e5 1-0)", "pgn_next_move(): malformed variation at line 1, column 15\n"},
        {"1. e4\n\n  e5 )", "pgn_next_move(): malformed variation at line 3, column 5\n"},
        {"[Event \"x\"]\n1. e4", "pgn_next_move(): malformed move at line 2, column 5\n"},
        {"1. e4 e5\n[Event \"y\"] *", "pgn_next_move(): malformed move at line 2, column 0\n"},
        {"1. e4 . e5 *", "pgn_next_move(): malformed move at line 1, column 6\n"},
        {"1. \"e4\" *", "pgn_next_move(): malformed move at line 1, column 3\n"},
        {"[Event x] *", "pgn_next_game(): malformed tag at line 1, column 7\n"},
        {"[\"Event\" \"x\"] *", "pgn_next_game(): malformed tag at line 1, column 1\n"},
        {"[Event \"x\" *", "pgn_next_game(): malformed tag at line 1, column 11\n"},
        {"1. e4 & e5 *", "pgn_token_read(): lexical error at line 1, column 6\n"},
        {" %x\n*", "pgn_token_read(): lexical error at line 1, column 1\n"},
        // A tab moves the column to the next multiple of 8.
        {"1. \t&", "pgn_token_read(): lexical error at line 1, column 8\n"},
        {"1.\t\t&", "pgn_token_read(): lexical error at line 1, column 16\n"},
        {"1. e4\n\t  \t&", "pgn_token_read(): lexical error at line 2, column 16\n"},
        {"1. e4 \xc3\xa9 *", "pgn_token_read(): lexical error at line 1, column 6\n"},
        {std::string("1. e4 \0 *", 9), "pgn_token_read(): lexical error at line 1, column 6\n"},
        // Columns count from after a byte-order mark; one elsewhere is an error.
        {"\xef\xbb\xbf"
         "1. &",
         "pgn_token_read(): lexical error at line 1, column 3\n"},
        {"\xef\xbb\xbf\xef\xbb\xbf*", "pgn_token_read(): lexical error at line 1, column 0\n"},
        {"\xef\xbb*", "pgn_token_read(): lexical error at line 1, column 0\n"},
    };
    for (const auto& c : cases) {
        const std::string out = transcript(c.text);
        const size_t at = out.find(" ERROR ");
        ASSERT_NE(at, std::string::npos) << c.text << " gave " << out;
        EXPECT_EQ(out.substr(at + 7), c.error) << c.text;
    }
}

TEST(AdapterPgn, MovesBeforeAnErrorAreReturned) {
    EXPECT_EQ(transcript("1. e4 * 1. d4 d5 2. & *"),
              "*|: e4;*|: d4 d5 ERROR pgn_token_read(): lexical error at line 1, column 20\n");
}

TEST(AdapterPgn, MovePlaceAndRoomForTheMove) {
    book_test::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.write("games.pgn", "[Result \"1-0\"]\n1. e4\n  e8=Q+ *");
    pgn_t pgn;
    ASSERT_TRUE(pgn_open(&pgn, path.c_str()));
    ASSERT_TRUE(pgn_next_game(&pgn));
    char move[6];
    ASSERT_TRUE(pgn_next_move(&pgn, move, sizeof(move)));
    EXPECT_STREQ(move, "e4");
    EXPECT_EQ(pgn.move_line, 2);
    EXPECT_EQ(pgn.move_column, 3);
    // "e8=Q+" needs six bytes with its terminator: five are too few.
    EXPECT_FALSE(pgn_next_move(&pgn, move, 5));
    EXPECT_TRUE(pgn.error);
    EXPECT_STREQ(pgn.error_text, "pgn_next_move(): move too long at line 3, column 2\n");
    EXPECT_EQ(pgn.move_line, -1);
    // The reader stays stopped.
    EXPECT_FALSE(pgn_next_move(&pgn, move, sizeof(move)));
    EXPECT_FALSE(pgn_next_game(&pgn));
    pgn_close(&pgn);
}

TEST(AdapterPgn, MissingFileIsReportedNotFatal) {
    book_test::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("missing.pgn");
    pgn_t pgn;
    EXPECT_FALSE(pgn_open(&pgn, path.c_str()));
    EXPECT_EQ(std::string(pgn.error_text),
              "pgn_open(): can't open file \"" + path + "\": No such file or directory\n");
    pgn_close(&pgn);
}

} // namespace
