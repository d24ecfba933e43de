// SPDX-License-Identifier: GPL-3.0-or-later
// Word-by-word matching of protocol lines against a pattern, so tests can check
// the shape of "info" and "bestmove" lines whatever the numbers and moves are.
#pragma once

#include <string>
#include <vector>

namespace zz_test {

// Pattern words: "%d" an integer, "%m" a coordinate move, "%m+" one or more
// moves to the end, "a|b" either word, a trailing "?" an optional word. The
// line must have single blanks between words and none at either end.
bool line_matches(const std::string& line, const std::string& pattern);

// The blank-separated words of a text.
std::vector<std::string> split_words(const std::string& text);

// A move in coordinate notation ("e2e4", "e7e8q").
bool word_is_move(const std::string& word);

} // namespace zz_test
