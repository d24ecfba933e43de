// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the front end's file tests: a scratch directory to work
// in, whole-file reading and writing, and playing moves as the console does.
#pragma once

#include "model_support.h"

#include "frontend/epd.h"
#include "frontend/output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace files_test {

// Makes a fresh directory the working directory for the life of the object.
class ScratchDir {
  public:
    ScratchDir() {
        char templ[] = "/tmp/zz-files-XXXXXX";
        const char* made = mkdtemp(templ);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/tmp";
        char here[4096];
        old_ = getcwd(here, sizeof here) ? here : "/";
        EXPECT_EQ(chdir(path_.c_str()), 0);
    }
    ~ScratchDir() {
        if (chdir(old_.c_str()) != 0) return;
        const std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) return;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_, old_;
};

inline void WriteFile(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

inline std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The current position as FEN.
inline std::string Fen() {
    char fen[100];
    PositionToFEN(fen, sizeof fen);
    return fen;
}

// Plays the blank-separated moves as the console does (SAN recorded);
// false at the first move that is not legal.
inline bool Play(const std::string& moves) {
    std::istringstream in(moves);
    std::string word;
    while (in >> word) {
        MoveEntry* m = ValidateMove(word.c_str());
        if (!m) return false;
        int move = m->move;
        SANMove(move, 1);
        char san[SANSIZE];
        std::memcpy(san, SANmv, SANSIZE);
        if (!MakeMove(board.side, &move)) return false;
        std::memcpy(Game[GameCnt].san, san, SANSIZE);
    }
    return true;
}

// The recorded moves' texts, blank-separated.
inline std::string Moves() {
    std::string s;
    for (int i = 0; i <= GameCnt; ++i) s += (i ? " " : "") + std::string(Game[i].san);
    return s;
}

// A fresh game from the FEN (the opening position when empty).
inline void StartGame(const char* fen = "") {
    model_test::InitOnce();
    InitVars();
    if (*fen) {
        ASSERT_EQ(ParseEPD(fen), 0) << fen;
    }
    NewPosition();
}

} // namespace files_test
