// Scratch directories and files for the book and PGN tests: every test works in a fresh
// temporary directory, never among the user's files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "adapter/attack.h"
#include "adapter/board.h"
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
