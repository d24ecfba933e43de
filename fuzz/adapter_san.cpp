// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the adapter's move reader. The first line is a FEN (the
// initial position when the reader refuses it); every further line is read as
// a move, SAN or coordinates, and a legal one is played.
#include <string>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"
#include "adapter/util.h"
#include "adapter_setup.h"
#include "guard.h"

using namespace adapter;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::adapter_tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t end = text.find('\n');
    if (end == std::string::npos) end = text.size();
    const std::string fen = text.substr(0, end);
    Error = false;
    static board_t board;
    if (fuzz::read_adapter_fen(&board, fen.c_str()).exited) board_start(&board);

    size_t start = end + 1;
    while (start < text.size()) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const int move = move_from_san(line.c_str(), &board);
        if (move == MoveNone || !move_is_legal(move, &board)) continue;
        char san[SanSize];
        if (!move_to_san(move, &board, san, sizeof(san)))
            fuzz::finding("no SAN for a legal move", line, data, size);
        if (move_from_san(san, &board) != move)
            fuzz::finding("SAN reads back as another move", line + " " + san, data, size);
        move_do(&board, move);
        if (!board_is_ok(&board)) fuzz::finding("board not sound after a move", line, data, size);
    }
    return 0;
}
