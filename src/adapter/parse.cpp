// SPDX-License-Identifier: GPL-3.0-or-later
// Word parser and command pattern matcher.
#include "parse.h"

#include <cstring>
#include <vector>

#include "util.h"

namespace adapter {

// Takes text apart in two independent ways. The word parser walks a text by an offset, from
// parse_open through keywords and reads to parse_close, and leaves the text unchanged. The matcher
// compares a whole line with a pattern by backtracking, and writes into the line and Star after a
// full match. Star is shared by all calls and points into the line last matched, so its entries
// last no longer than that line.
const char* Star[StarNb];

static bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Keeps a pointer to the text, which must outlive the parser. Keywords of an earlier use are
// forgotten here, not freed, so parse_close comes before reopening.
void parse_open(parse_t* parse, const char text[]) {
    parse->text = text;
    parse->offset = 0;
    parse->keyword_count = 0;
}

void parse_close(parse_t* parse) {
    for (int i = 0; i < parse->keyword_count; ++i) my_free(const_cast<char*>(parse->keywords[i]));
    // Makes a second close harmless: there is nothing left to free.
    parse->keyword_count = 0;
}

void parse_add_keyword(parse_t* parse, const char keyword[]) {
    if (parse->keyword_count >= KeywordNb) return;
    parse->keywords[parse->keyword_count++] = my_strdup(keyword);
}

static void skip_blanks(parse_t* parse) {
    while (is_blank(parse->text[parse->offset])) ++parse->offset;
}

// Length of the word starting at offset.
static int word_length(const parse_t* parse, int offset) {
    int len = 0;
    while (parse->text[offset + len] != '\0' && !is_blank(parse->text[offset + len])) ++len;
    return len;
}

// A whole-word, case-sensitive comparison; the length test keeps "type" from matching "typed".
static bool is_keyword(const parse_t* parse, int offset, int len) {
    for (int i = 0; i < parse->keyword_count; ++i) {
        const char* keyword = parse->keywords[i];
        if (static_cast<int>(std::strlen(keyword)) == len &&
            std::strncmp(keyword, parse->text + offset, static_cast<size_t>(len)) == 0) {
            return true;
        }
    }
    return false;
}

bool parse_get_word(parse_t* parse, char word[], int size) {
    skip_blanks(parse);
    int len = word_length(parse, parse->offset);
    if (len == 0 || size < 1) {
        if (size >= 1) word[0] = '\0';
        return false;
    }
    int copy = len < size - 1 ? len : size - 1;
    std::memcpy(word, parse->text + parse->offset, static_cast<size_t>(copy));
    word[copy] = '\0';
    // Skips the full word even when the copy was cut, so its rest is not returned as the next
    // word.
    parse->offset += len;
    return true;
}

// Takes words until a keyword or the end. With "type" as keyword, "Skill Level type spin" gives
// "Skill Level", and the next parse_get_word returns "type". A keyword in first place gives an
// empty string and false.
bool parse_get_string(parse_t* parse, char string[], int size) {
    if (size < 1) return false;
    skip_blanks(parse);
    int start = parse->offset;
    int end = start; // end of the last word taken
    int pos = start;
    for (;;) {
        int word_start = pos;
        while (is_blank(parse->text[word_start])) ++word_start;
        int len = word_length(parse, word_start);
        if (len == 0 || is_keyword(parse, word_start, len)) break;
        end = word_start + len;
        pos = end;
    }
    int len = end - start;
    int copy = len < size - 1 ? len : size - 1;
    std::memcpy(string, parse->text + start, static_cast<size_t>(copy));
    string[copy] = '\0';
    parse->offset = end;
    return len > 0;
}

namespace {

// One match attempt: the capture bounds found so far and the failed states,
// so that a pathological line cannot make the search explode.
struct matcher_t {
    const char* line;
    const char* pattern;
    int line_len;
    int pattern_len;
    std::vector<bool> failed; // (pattern index, line index) known not to match
    int star_begin[StarNb];
    int star_end[StarNb];
};

// Tries to match the pattern from p against the line from l. The number of stars before p is fixed
// by p, so the pair (p, l) is enough to remember a failure, and no pair is worked out twice after
// failing.
bool match_from(matcher_t* m, int p, int l, int star) {
    int state = p * (m->line_len + 1) + l;
    if (m->failed[state]) return false;
    const char* line = m->line;
    bool ok = false;
    if (p == m->pattern_len) {
        while (is_blank(line[l])) ++l;
        ok = line[l] == '\0';
    } else if (m->pattern[p] == ' ') {
        if (is_blank(line[l])) {
            while (is_blank(line[l])) ++l;
            ok = match_from(m, p + 1, l, star);
        }
    } else if (m->pattern[p] == '*') {
        if (star < StarNb) {
            int begin = l;
            while (is_blank(line[begin])) ++begin;
            // Tries the shortest capture first and lengthens it until the rest matches. For "* x"
            // on "a b x", "a" fails at 'b' and "a b" succeeds. At the end of the line the loop
            // does not run, so an empty capture is refused.
            for (int end = begin + 1; end <= m->line_len && !ok; ++end) {
                if (is_blank(line[end - 1])) continue;
                // A longer try overwrites these bounds, so after success they belong to the path
                // that matched.
                m->star_begin[star] = begin;
                m->star_end[star] = end;
                ok = match_from(m, p + 1, end, star + 1);
            }
        }
    } else if (line[l] == m->pattern[p]) {
        ok = match_from(m, p + 1, l + 1, star);
    }
    if (!ok) m->failed[state] = true;
    return ok;
}

} // namespace

bool match(char line[], const char pattern[]) {
    matcher_t m;
    m.line = line;
    m.pattern = pattern;
    m.line_len = static_cast<int>(std::strlen(line));
    m.pattern_len = static_cast<int>(std::strlen(pattern));
    // One row per pattern index and one column per line index, both including the end position.
    m.failed.assign(static_cast<size_t>(m.pattern_len + 1) * static_cast<size_t>(m.line_len + 1),
                    false);
    if (!match_from(&m, 0, 0, 0)) return false;
    int stars = 0;
    for (int p = 0; p < m.pattern_len; ++p) {
        if (pattern[p] == '*') ++stars;
    }
    if (stars > StarNb) stars = StarNb;
    for (int i = 0; i < stars; ++i) {
        // Done just after the whole match succeeded, because the search itself needs the line
        // intact.
        line[m.star_end[i]] = '\0';
        Star[i] = line + m.star_begin[i];
    }
    return true;
}

} // namespace adapter
