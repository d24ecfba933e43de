// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the front end's move reader. The first line is a FEN or EPD
// position (the initial position when the reader refuses it); every further
// line is read as a typed move, or "undo" takes one back. A move found must
// write as SAN that reads back as the same move, and making it and taking it
// back must leave the board as it was.
#include <cstring>
#include <string>

#include "frontend/common.h"
#include "frontend/epd.h"
#include "frontend/init.h"
#include "frontend/move.h"
#include "frontend/util.h"
#include "guard.h"
#include "scratch.h"

namespace {

bool same_board(const Board& a, const Board& b) {
    return std::memcmp(&a, &b, sizeof(Board)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t end = text.find('\n');
    if (end == std::string::npos) end = text.size();
    InitVars();
    if (ParseEPD(text.substr(0, end).c_str()) != 0) InitVars();
    NewPosition();

    size_t start = end + 1;
    while (start < text.size()) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "undo") {
            if (GameCnt >= 0) {
                int move = Game[GameCnt].move;
                UnmakeMove(board.side, &move);
            }
            continue;
        }
        MoveEntry* found = ValidateMove(line.c_str());
        if (found == nullptr) continue;
        const int move = found->move;
        SANMove(move, 1);
        const std::string san = SANmv;
        const MoveEntry* again = ValidateMove(san.c_str());
        if (again == nullptr || again->move != move)
            fuzz::finding("SAN reads back as another move", line + " " + san, data, size);

        const Board before = board;
        int made = move;
        if (!MakeMove(board.side, &made)) continue; // the game record is full
        int taken = made;
        const Board after = board;
        if (!UnmakeMove(board.side, &taken) || !same_board(board, before))
            fuzz::finding("a move taken back leaves another board", line, data, size);
        made = move;
        MakeMove(board.side, &made);
        if (!same_board(board, after))
            fuzz::finding("the same move made twice differs", line, data, size);
        if (!ValidateBoard()) fuzz::finding("board not valid after a move", line, data, size);
    }
    return 0;
}
