// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch directories and files for the book and PGN tests: every test works in a fresh
// temporary directory, never among the user's files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/hash.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"

namespace book_test {

// The adapter's tables, as its start-up fills them.
inline void init_model() {
    adapter::option_init();
    adapter::square_init();
    adapter::piece_init();
    adapter::attack_init();
    adapter::hash_init();
}

// Plays coordinate moves ("e2e4 e7e5") from the initial position; fails the test on a move
// that is not legal.
inline adapter::board_t board_after(const std::string& moves) {
    adapter::board_t board;
    adapter::board_start(&board);
    std::istringstream in(moves);
    std::string word;
    while (in >> word) {
        const int move = adapter::move_from_can(word.c_str(), &board);
        EXPECT_TRUE(move != 0 && adapter::move_is_legal(move, &board)) << word;
        if (move == 0 || !adapter::move_is_legal(move, &board)) break;
        adapter::move_do(&board, move);
    }
    return board;
}

// The book encoding of a move given by its 0..63 squares ("e2e4" -> 12 << 6 | 28).
inline int book_move_code(const char* text) {
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    int promote = 0;
    if (text[4] != '\0') promote = std::string("nbrq").find(text[4]) + 1;
    return promote << 12 | from << 6 | to;
}

// A book entry written and read by hand, big-endian, independently of the book module.
struct Entry {
    uint64_t key;
    int move;
    int weight;
    int learn_games = 0;
    int learn_points = 0;
    bool operator==(const Entry& o) const {
        return key == o.key && move == o.move && weight == o.weight &&
               learn_games == o.learn_games && learn_points == o.learn_points;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Entry& e) {
    char text[80];
    std::snprintf(text, sizeof(text), "{%016llX %04X w%d %d/%d}",
                  static_cast<unsigned long long>(e.key), e.move, e.weight, e.learn_games,
                  e.learn_points);
    return out << text;
}

inline std::string book_bytes(const std::vector<Entry>& entries) {
    std::string bytes;
    for (const Entry& e : entries) {
        for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(e.key >> shift);
        for (int field : {e.move, e.weight, e.learn_games, e.learn_points}) {
            bytes += static_cast<char>(field >> 8);
            bytes += static_cast<char>(field);
        }
    }
    return bytes;
}

inline std::vector<Entry> book_entries(const std::string& bytes) {
    std::vector<Entry> entries;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        Entry e{};
        for (size_t i = 0; i < 8; i++) e.key = e.key << 8 | byte(at + i);
        int* fields[4] = {&e.move, &e.weight, &e.learn_games, &e.learn_points};
        for (size_t f = 0; f < 4; f++)
            *fields[f] = byte(at + 8 + 2 * f) << 8 | byte(at + 9 + 2 * f);
        entries.push_back(e);
    }
    return entries;
}

// Key of the position reached by the coordinate moves.
inline uint64_t key_after(const std::string& moves) {
    return board_after(moves).key;
}

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = testing::TempDir() + "zz_book_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        if (!path_.empty()) {
            const std::string command = "rm -rf '" + path_ + "'";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "cannot remove %s\n", path_.c_str());
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes text to a file of the directory and returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = file(name);
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }

  private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool file_exists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

} // namespace book_test
