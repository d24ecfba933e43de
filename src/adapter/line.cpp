// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of moves.
#include "line.h"

#include <cstring>

#include "move_do.h"
#include "move_legal.h"
#include "san.h"

namespace adapter {

// Longest text line_to_san and line_from_can work with.
constexpr int LineTextSize = 1024;

// The end mark must turn up within the first LineSize entries. The scan stops there, so a shorter
// array is fine as long as it is ended.
bool line_is_ok(const move_t line[]) {
    if (line == nullptr) return false;
    for (int i = 0; i < LineSize; ++i) {
        if (line[i] == MoveNone) return true;
    }
    return false;
}

void line_clear(move_t line[]) {
    line[0] = MoveNone;
}

// Has no bound of its own: dst needs line_length(src) + 1 entries.
void line_copy(move_t dst[], const move_t src[]) {
    int i = 0;
    while ((dst[i] = src[i]) != MoveNone) ++i;
}

int line_length(const move_t line[]) {
    int len = 0;
    while (line[len] != MoveNone) ++len;
    return len;
}

// Legality and SAN both depend on the position, so the moves are played one after another on a
// private copy and the caller's board stays as it was.
bool line_to_san(const move_t line[], const board_t* board, char text[], int size) {
    if (size < LineTextSize) return false;
    board_t copy;
    board_copy(&copy, board);
    int pos = 0;
    text[0] = '\0';
    for (int i = 0; line[i] != MoveNone; ++i) {
        if (i > 0) {
            // Room for the blank and the terminator: with size 1024, pos 1022 still passes and
            // uses the last two bytes.
            if (pos + 1 >= size) return false;
            text[pos++] = ' ';
            text[pos] = '\0';
        }
        int move = line[i];
        char san[16];
        if (!move_is_legal(move, &copy) || !move_to_san(move, &copy, san, sizeof(san))) break;
        int len = static_cast<int>(std::strlen(san));
        if (pos + len >= size) return false;
        // The extra byte is the terminator, so text is a complete string after each move.
        std::memcpy(text + pos, san, static_cast<size_t>(len) + 1);
        pos += len;
        move_do(&copy, move);
    }
    return true;
}

bool line_from_can(move_t line[], const board_t* board, const char text[], int size) {
    board_t copy;
    board_copy(&copy, board);
    int count = 0;
    line[0] = MoveNone;
    // Words are taken with a local position only: another thread splits its own text meanwhile.
    const char* p = text;
    // At most 1023 characters are used. In a longer text, end points at the first character left
    // out, which shows whether the cut fell inside a word.
    const char* end = text + strnlen(text, LineTextSize - 1);
    // A word cut by that limit is no move ("e7e8n" cut to "e7e8" could read as another one).
    if (*end != '\0' && *end != ' ') {
        while (end > text && end[-1] != ' ') --end;
    }
    while (p < end) {
        while (p < end && *p == ' ') ++p;
        if (p >= end) break;
        const char* word_end = p;
        while (word_end < end && *word_end != ' ') ++word_end;
        char word[16];
        size_t len = static_cast<size_t>(word_end - p);
        if (len >= sizeof(word)) break; // no move is that long
        std::memcpy(word, p, len);
        word[len] = '\0';
        p = word_end;
        int move = move_from_can(word, &copy);
        // An unreadable or illegal word ends the line without failure; the moves before it are
        // kept and the result is true.
        if (move == MoveNone || !move_is_legal(move, &copy)) break;
        // One entry stays reserved for the end mark: with size 256 the 255th move is stored and a
        // legal 256th returns false.
        if (count >= size - 1) {
            line[count] = MoveNone;
            return false;
        }
        line[count++] = static_cast<move_t>(move);
        move_do(&copy, move);
    }
    line[count] = MoveNone;
    return true;
}

} // namespace adapter
