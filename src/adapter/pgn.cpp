// SPDX-License-Identifier: GPL-3.0-or-later
// Strict streaming PGN reader.
#include "pgn.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace adapter {

// Reads PGN in three layers: characters with their line and column, tokens, and then games and
// moves. Both lower layers can push back one item, which is how a symbol's end or the token after
// a move is looked at early. The first error is kept and from then on reading yields the end of
// the file, so callers stop without checks of their own. After pgn_open, call pgn_next_game, then
// pgn_next_move until it returns false, and repeat. The end value 256 lies outside the byte range
// 0..255.
constexpr int CharEof = 256;
// Book files are read in one pass; a large stream buffer keeps system calls rare.
constexpr size_t ReadBufferSize = 1 << 16;

// Keeps the first error only: everything after it is a consequence. A message cut short for
// room (a long file name) still ends its line.
static void pgn_error(pgn_t* pgn, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void pgn_error(pgn_t* pgn, const char* format, ...) {
    if (pgn->error) return;
    pgn->error = true;
    va_list ap;
    va_start(ap, format);
    // The return value is the length the full message would have had, so a value at or above the
    // buffer size means it was cut.
    const int length = std::vsnprintf(pgn->error_text, sizeof(pgn->error_text), format, ap);
    va_end(ap);
    if (length >= static_cast<int>(sizeof(pgn->error_text)))
        pgn->error_text[sizeof(pgn->error_text) - 2] = '\n';
}

// Copies as much of src as fits, always terminated.
static void text_copy(char* dst, const char* src, size_t size) {
    size_t length = std::strlen(src);
    if (length >= size) length = size - 1;
    std::memcpy(dst, src, length);
    dst[length] = '\0';
}

// Plain comparisons, unlike the <cctype> functions, do not depend on the locale and accept
// CharEof.
static bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
static bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
static bool is_alnum(int c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// A NUL byte is no punctuation: it is a lexical error like any other stray byte.
static bool is_punctuation(int c) {
    switch (c) {
    case '.':
    case '[':
    case ']':
    case '(':
    case ')':
    case '<':
    case '>': return true;
    default: return false;
    }
}
// Besides letters and digits, these are the marks found inside moves and results, such as "e8=Q+",
// "O-O" and "1/2-1/2".
static bool is_symbol_char(int c) {
    switch (c) {
    case '_':
    case '+':
    case '#':
    case '=':
    case ':':
    case '-':
    case '/': return true;
    default: return is_alnum(c);
    }
}

// Files saved by some editors start with the UTF-8 byte-order mark: it is no
// text of the file, so positions count from the byte after it.
static void skip_byte_order_mark(FILE* file) {
    static constexpr int Mark[3] = {0xEF, 0xBB, 0xBF};
    for (int i = 0; i < 3; i++) {
        // A file without the full mark is started again from its first byte, so a partly matching
        // beginning is not lost.
        if (getc_unlocked(file) != Mark[i]) {
            std::rewind(file);
            return;
        }
    }
}

bool pgn_open(pgn_t* pgn, const char* file_name) {
    std::memset(pgn, 0, sizeof(*pgn));
    pgn->cur_char = CharEof;
    pgn->char_line = 1;
    pgn->char_column = 0;
    pgn->char_at_start = true;
    pgn->token_kind = -1;
    text_copy(pgn->token_text, "?", sizeof(pgn->token_text));
    pgn->token_len = -1;
    pgn->token_line = -1;
    pgn->token_column = -1;
    pgn->token_at_start = true;
    text_copy(pgn->result, "?", sizeof(pgn->result));
    text_copy(pgn->fen, "?", sizeof(pgn->fen));
    pgn->move_line = -1;
    pgn->move_column = -1;

    pgn->file = std::fopen(file_name, "r");
    if (pgn->file == nullptr) {
        pgn_error(pgn, "pgn_open(): can't open file \"%s\": %s\n", file_name, std::strerror(errno));
        return false;
    }
    // setvbuf has to come before the first read, and so before the byte-order mark is looked for.
    std::setvbuf(pgn->file, nullptr, _IOFBF, ReadBufferSize);
    skip_byte_order_mark(pgn->file);
    return true;
}

void pgn_close(pgn_t* pgn) {
    if (pgn->file != nullptr) std::fclose(pgn->file);
    // Allows a second close, and one after a failed pgn_open.
    pgn->file = nullptr;
}

static void pgn_char_read(pgn_t* pgn) {
    // cur_char and the position still belong to the character pushed back, so there is nothing to
    // do but clear the flag.
    if (pgn->char_pushed_back) {
        pgn->char_pushed_back = false;
        return;
    }
    // The position moves on according to the previous character, so that it names the one about to
    // be read.
    if (!pgn->char_at_start) {
        if (pgn->cur_char == '\n') {
            pgn->char_line++;
            pgn->char_column = 0;
        } else if (pgn->cur_char == '\t') {
            // A tab leads to the next multiple of 8: column 3 gives (3 + 8) & ~7 = 8, and column 8
            // gives 16.
            pgn->char_column = (pgn->char_column + 8) & ~7;
        } else {
            pgn->char_column++;
        }
    }
    pgn->char_at_start = false;
    // After an error the file is not touched again, which ends loops that wait for CharEof.
    if (pgn->error) {
        pgn->cur_char = CharEof;
        return;
    }
    const int c = getc_unlocked(pgn->file);
    if (c == EOF) {
        // EOF from getc_unlocked means either the end or a failed read; the second becomes an
        // error.
        if (std::ferror(pgn->file))
            pgn_error(pgn, "pgn_char_read(): fgetc(): %s\n", std::strerror(errno));
        pgn->cur_char = CharEof;
    } else {
        pgn->cur_char = c;
    }
}

// Reads up to the end of the line; false at the end of the file.
static bool skip_to_end_of_line(pgn_t* pgn) {
    do {
        pgn_char_read(pgn);
        if (pgn->cur_char == CharEof) return false;
    } while (pgn->cur_char != '\n');
    return true;
}

// Leaves the first character that is neither blank nor inside a comment in cur_char.
static void pgn_skip_blanks(pgn_t* pgn) {
    while (true) {
        pgn_char_read(pgn);
        const int c = pgn->cur_char;
        if (is_space(c)) continue;
        bool closed = true;
        if (c == '{') {
            // Brace comments do not nest: the first '}' closes.
            do {
                pgn_char_read(pgn);
            } while (pgn->cur_char != '}' && pgn->cur_char != CharEof);
            closed = pgn->cur_char == '}';
        } else if (c == ';' || (c == '%' && pgn->char_column == 0)) {
            closed = skip_to_end_of_line(pgn);
        } else {
            return;
        }
        if (!closed) {
            // A comment that meets the end of the file is an error, for a brace comment as well as
            // one that runs to the end of its line.
            pgn_error(pgn, "pgn_skip_blanks(): EOF in comment at line %d, column %d\n",
                      pgn->char_line, pgn->char_column);
            return;
        }
    }
}

static void token_set(pgn_t* pgn, int kind, const char* text) {
    pgn->token_kind = kind;
    text_copy(pgn->token_text, text, sizeof(pgn->token_text));
    pgn->token_len = static_cast<int>(std::strlen(pgn->token_text));
}

// Stores one more character of a symbol or string; false (error set) when it would not fit.
static bool token_append(pgn_t* pgn, int c, const char* what) {
    // One byte stays reserved for the terminating NUL, which is rewritten after each character.
    if (pgn->token_len >= PgnStringSize - 1) {
        pgn_error(pgn, "pgn_read_token(): %s too long at line %d, column %d\n", what,
                  pgn->char_line, pgn->char_column);
        return false;
    }
    pgn->token_text[pgn->token_len++] = static_cast<char>(c);
    pgn->token_text[pgn->token_len] = '\0';
    return true;
}

// Expects the first character already in cur_char and reads on to the first one that does not
// belong. "12" becomes an integer, "1-0" a result and "e4" stays a symbol.
static void read_symbol(pgn_t* pgn) {
    pgn->token_kind = PgnTokenSymbol;
    bool digits = true;
    while (is_symbol_char(pgn->cur_char)) {
        if (!is_digit(pgn->cur_char)) digits = false;
        if (!token_append(pgn, pgn->cur_char, "symbol")) return;
        pgn_char_read(pgn);
    }
    // The character that ended the symbol may start the next token, as the '.' in "1." does, so it
    // is given back.
    pgn->char_pushed_back = true;
    if (digits) {
        pgn->token_kind = PgnTokenInteger;
    } else if (std::strcmp(pgn->token_text, "1-0") == 0 ||
               std::strcmp(pgn->token_text, "0-1") == 0 ||
               std::strcmp(pgn->token_text, "1/2-1/2") == 0) {
        pgn->token_kind = PgnTokenResult;
    }
}

static void read_nag(pgn_t* pgn) {
    pgn->token_kind = PgnTokenNag;
    pgn_char_read(pgn);
    while (is_digit(pgn->cur_char)) {
        // Three digits are the limit; a fourth one is an error. The '$' is not stored, so "$14"
        // gives the text "14".
        if (pgn->token_len == 3) {
            pgn_error(pgn, "pgn_read_token(): NAG too long at line %d, column %d\n", pgn->char_line,
                      pgn->char_column);
            return;
        }
        token_append(pgn, pgn->cur_char, "NAG");
        pgn_char_read(pgn);
    }
    // A '$' with no digit behind it.
    if (pgn->token_len == 0) {
        pgn_error(pgn, "pgn_read_token(): malformed NAG at line %d, column %d\n", pgn->char_line,
                  pgn->char_column);
        return;
    }
    pgn->char_pushed_back = true;
}

static void read_string(pgn_t* pgn) {
    pgn->token_kind = PgnTokenString;
    while (true) {
        pgn_char_read(pgn);
        int c = pgn->cur_char;
        if (c == '"') return;
        // A backslash is dropped before a quote or another backslash and kept before other
        // characters: \" is stored as a quote, while \n stays as two characters.
        if (c == '\\') {
            pgn_char_read(pgn);
            c = pgn->cur_char;
            if (c != CharEof && c != '"' && c != '\\' && !token_append(pgn, '\\', "string")) return;
        }
        // Also catches a file that ends right after a backslash, since c was read again above.
        if (c == CharEof) {
            pgn_error(pgn, "pgn_read_token(): EOF in string at line %d, column %d\n",
                      pgn->char_line, pgn->char_column);
            return;
        }
        if (!token_append(pgn, c, "string")) return;
    }
}

// A glyph written as ! or ?, possibly doubled or mixed: "!" "?" "!!" "??" "!?" "?!".
static void read_suffix_glyph(pgn_t* pgn, int first) {
    pgn_char_read(pgn);
    const int second = pgn->cur_char;
    const char* code;
    // Turns the glyph into the number of the matching NAG, so that "e4!?" and "e4 $5" give the
    // same token.
    if (first == '!') {
        code = second == '?' ? "5" : second == '!' ? "3" : "1";
    } else {
        code = second == '!' ? "6" : second == '?' ? "4" : "2";
    }
    // Codes 1 and 2 are the single glyphs; there the second character was not part of the glyph
    // and is given back.
    if (std::strcmp(code, "1") == 0 || std::strcmp(code, "2") == 0) pgn->char_pushed_back = true;
    token_set(pgn, PgnTokenNag, code);
}

static void pgn_token_read(pgn_t* pgn) {
    // The token fields still hold the token pushed back, so it is delivered again as it stands.
    if (pgn->token_pushed_back) {
        pgn->token_pushed_back = false;
        return;
    }
    pgn->token_at_start = false;
    pgn_skip_blanks(pgn);
    // Recorded before the token is read, so later messages can point to its first character.
    pgn->token_line = pgn->char_line;
    pgn->token_column = pgn->char_column;
    pgn->token_text[0] = '\0';
    pgn->token_len = 0;

    const int c = pgn->cur_char;
    if (pgn->error || c == CharEof) {
        token_set(pgn, PgnTokenEof, "");
    } else if (is_punctuation(c)) {
        const char text[2] = {static_cast<char>(c), '\0'};
        // A punctuation mark is its own token kind, which lets callers compare with '[' or '('.
        token_set(pgn, c, text);
    } else if (c == '!' || c == '?') {
        read_suffix_glyph(pgn, c);
    } else if (c == '*') {
        token_set(pgn, PgnTokenResult, "*");
    } else if (is_alnum(c)) {
        read_symbol(pgn);
    } else if (c == '$') {
        read_nag(pgn);
    } else if (c == '"') {
        read_string(pgn);
    } else {
        pgn_error(pgn, "pgn_token_read(): lexical error at line %d, column %d\n", pgn->char_line,
                  pgn->char_column);
    }
    // After an error no token is trusted: the callers see the end of the file and stop.
    if (pgn->error) token_set(pgn, PgnTokenEof, "");
}

static bool token_is(const pgn_t* pgn, int kind) {
    return pgn->token_kind == kind;
}

// Reads the tag pairs and stops at the first token of the moves. Text left from an earlier game
// would be taken for a game without tags, so that game must have been read to its end.
bool pgn_next_game(pgn_t* pgn) {
    // Defaults for a game without these tags: an unknown result and no starting position.
    text_copy(pgn->result, "*", sizeof(pgn->result));
    pgn->fen[0] = '\0';
    if (pgn->error) return false;

    pgn_token_read(pgn);
    while (token_is(pgn, '[')) {
        char name[PgnStringSize];
        pgn_token_read(pgn);
        const bool named = token_is(pgn, PgnTokenSymbol);
        if (named) {
            // The next token overwrites token_text, so the name has to be copied first.
            text_copy(name, pgn->token_text, sizeof(name));
            pgn_token_read(pgn);
        }
        if (!named || !token_is(pgn, PgnTokenString)) {
            pgn_error(pgn, "pgn_next_game(): malformed tag at line %d, column %d\n",
                      pgn->token_line, pgn->token_column);
            return false;
        }
        char value[PgnStringSize];
        text_copy(value, pgn->token_text, sizeof(value));
        pgn_token_read(pgn);
        if (!token_is(pgn, ']')) {
            pgn_error(pgn, "pgn_next_game(): malformed tag at line %d, column %d\n",
                      pgn->token_line, pgn->token_column);
            return false;
        }
        // Other tags are checked for form and dropped. If a tag is repeated, the last value stays.
        if (std::strcmp(name, "Result") == 0) {
            text_copy(pgn->result, value, sizeof(pgn->result));
        } else if (std::strcmp(name, "FEN") == 0) {
            text_copy(pgn->fen, value, sizeof(pgn->fen));
        }
        pgn_token_read(pgn);
    }
    // Tags with nothing after them do not count as a game.
    if (pgn->error || token_is(pgn, PgnTokenEof)) return false;
    // This token is the first one of the moves, and pgn_next_move has to see it.
    pgn->token_pushed_back = true;
    return true;
}

// Delivers the next move of the main line. Variations are read through the same grammar and
// checked, but not copied out; depth counts the open parentheses. False means the result was
// reached or an error occurred, and pgn->error tells the two apart.
bool pgn_next_move(pgn_t* pgn, char* text, int size) {
    pgn->move_line = -1;
    pgn->move_column = -1;
    int depth = 0;
    while (!pgn->error) {
        pgn_token_read(pgn);
        if (token_is(pgn, '(')) {
            depth++;
            continue;
        }
        if (token_is(pgn, ')')) {
            if (depth == 0) break;
            depth--;
            continue;
        }
        if (token_is(pgn, PgnTokenResult)) {
            if (depth == 0) return false;
            break;
        }
        // A move number may be followed by no dot, one or several, so "1 e4", "1. e4" and "1...
        // e5" are read alike.
        if (token_is(pgn, PgnTokenInteger)) {
            do {
                pgn_token_read(pgn);
            } while (token_is(pgn, '.'));
        }
        // The end of the file also lands here: moves that stop without a result are an error.
        if (!token_is(pgn, PgnTokenSymbol)) {
            pgn_error(pgn, "pgn_next_move(): malformed move at line %d, column %d\n",
                      pgn->token_line, pgn->token_column);
            return false;
        }
        if (depth == 0) {
            // The terminating NUL needs a place too, so a move of exactly size characters is
            // refused.
            if (pgn->token_len >= size) {
                pgn_error(pgn, "pgn_next_move(): move too long at line %d, column %d\n",
                          pgn->token_line, pgn->token_column);
                return false;
            }
            std::memcpy(text, pgn->token_text, pgn->token_len + 1);
            pgn->move_line = pgn->token_line;
            pgn->move_column = pgn->token_column;
        }
        // Skips the NAGs behind the move and gives back the first other token, which belongs to
        // the next call or the next round.
        do {
            pgn_token_read(pgn);
        } while (token_is(pgn, PgnTokenNag));
        pgn->token_pushed_back = true;
        // Reading ahead may have hit an error; then the result is false although text was already
        // filled in.
        if (depth == 0) return !pgn->error;
    }
    // A closing parenthesis without an opening one, or a result inside a variation.
    pgn_error(pgn, "pgn_next_move(): malformed variation at line %d, column %d\n", pgn->token_line,
              pgn->token_column);
    return false;
}

} // namespace adapter
