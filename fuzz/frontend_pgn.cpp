// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the front end's PGN game files. The input is the file; its
// first game is loaded through the scanner. A loaded game must leave a valid
// board and a game record within bounds, and saving it and loading the saved
// file must give the same moves and the same final board.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/common.h"
#include "frontend/init.h"
#include "frontend/pgn.h"
#include "frontend/util.h"
#include "guard.h"
#include "scratch.h"

namespace {

std::vector<int> moves_played() {
    std::vector<int> moves;
    for (int i = 0; i <= GameCnt; i++) moves.push_back(Game[i].move);
    return moves;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("game.pgn");
    static const std::string saved = fuzz::scratch_path("saved.pgn");
    fuzz::write_file(path, data, size);
    InitVars();
    if (!PGNReadFromFile(path.c_str())) return 0;
    if (!ValidateBoard()) fuzz::finding("loaded board not valid", "", data, size);
    if (GameCnt < -1 || GameCnt >= MAXGAME)
        fuzz::finding("game record out of bounds", "", data, size);

    const std::vector<int> moves = moves_played();
    const Board board_loaded = board;
    std::remove(saved.c_str());
    PGNSaveToFile(saved.c_str(), "*");
    InitVars();
    if (!PGNReadFromFile(saved.c_str()))
        fuzz::finding("saved game cannot be loaded", "", data, size);
    if (moves_played() != moves) fuzz::finding("saved game loads with other moves", "", data, size);
    if (std::memcmp(&board, &board_loaded, sizeof(Board)) != 0)
        fuzz::finding("saved game loads to another board", "", data, size);
    ClearPGNTags();
    return 0;
}
