// SPDX-License-Identifier: GPL-3.0-or-later
// Taking text apart: a word parser for engine lines, whose string arguments end
// at the next keyword, and the pattern matcher of the xboard command table.
#pragma once

namespace adapter {

constexpr int KeywordNb = 256;
// Captures a pattern can have.
constexpr int StarNb = 16;

// Parser state; all of it is local to the caller (other threads split text meanwhile).
struct parse_t {
    const char* text;
    int offset;
    int keyword_count;
    const char* keywords[KeywordNb]; // owned copies
};

void parse_open(parse_t* parse, const char text[]);
// Frees the keywords.
void parse_close(parse_t* parse);
// Ignored beyond KeywordNb keywords.
void parse_add_keyword(parse_t* parse, const char keyword[]);
// The next blank-separated word, cut to size - 1 characters; false when none is left.
bool parse_get_word(parse_t* parse, char word[], int size);
// The words up to the next keyword or the end, with the blanks between them,
// cut to size - 1 characters; false when nothing was read.
bool parse_get_string(parse_t* parse, char string[], int size);

// Texts matched by the stars of the last successful match.
extern const char* Star[StarNb];

// Matches the line against a pattern in which a blank stands for one or more
// blanks and "*" for the shortest non-empty text that starts and ends on a
// non-blank character. On success the captures are ended in place in the line
// and listed in Star; on failure the line is left untouched.
bool match(char line[], const char pattern[]);

} // namespace adapter
