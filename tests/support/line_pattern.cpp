// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_pattern.h"

#include <sstream>

namespace zz_test {

// Compares a protocol line with a pattern word by word. line_matches() checks the blanks, splits
// both texts and hands them to matches_from(), which walks the two lists together and asks
// word_matches() about each pair. Only a match that uses up both lists counts.
bool word_is_move(const std::string& w) {
    if (w.size() != 4 && w.size() != 5) return false;
    if (w[0] < 'a' || w[0] > 'h' || w[1] < '1' || w[1] > '8') return false;
    if (w[2] < 'a' || w[2] > 'h' || w[3] < '1' || w[3] > '8') return false;
    return w.size() == 4 || std::string("qrbn").find(w[4]) != std::string::npos;
}

static bool word_matches(const std::string& word, const std::string& pattern) {
    if (pattern == "%d") {
        // A lone "-" keeps i at 0 and then fails the digit test.
        size_t i = word.size() > 1 && word[0] == '-' ? 1 : 0;
        if (i == word.size()) return false;
        for (; i < word.size(); i++)
            if (word[i] < '0' || word[i] > '9') return false;
        return true;
    }
    if (pattern == "%m") return word_is_move(word);
    size_t start = 0;
    while (true) {
        const size_t bar = pattern.find('|', start);
        // After the last bar, bar is npos and the count runs past the end, so substr takes the
        // rest.
        if (pattern.substr(start, bar - start) == word) return true;
        if (bar == std::string::npos) return false;
        start = bar + 1;
    }
}

static bool matches_from(const std::vector<std::string>& words, size_t w,
                         const std::vector<std::string>& pattern, size_t p) {
    if (p == pattern.size()) return w == words.size();
    std::string token = pattern[p];
    if (token == "%m+") {
        if (w == words.size()) return false;
        for (; w < words.size(); w++)
            if (!word_is_move(words[w])) return false;
        // Because it takes all remaining words, "%m+" can match only as the last pattern word.
        return p + 1 == pattern.size();
    }
    const bool optional = token.size() > 1 && token.back() == '?';
    if (optional) token.pop_back();
    if (w < words.size() && word_matches(words[w], token) &&
        matches_from(words, w + 1, pattern, p + 1))
        return true;
    // Skipping is tried after taking fails: "a? a" matches "a" this way.
    return optional && matches_from(words, w, pattern, p + 1);
}

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

bool line_matches(const std::string& line, const std::string& pattern) {
    // Blanks are checked here because split_words() would hide extra ones.
    if (line.find("  ") != std::string::npos || line.empty() || line.front() == ' ' ||
        line.back() == ' ')
        return false;
    return matches_from(split_words(line), 0, split_words(pattern), 0);
}

} // namespace zz_test
