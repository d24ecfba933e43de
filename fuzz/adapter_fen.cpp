// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the adapter's FEN reader. A text it refuses must end the
// process through the fatal path with its message; a position it takes must
// write back to FEN and read again as the same board, and every legal move
// must write as SAN and coordinates that read back as the same move.
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_gen.h"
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
    Error = false;
    static board_t board;
    const fuzz::outcome_t out = fuzz::read_adapter_fen(&board, text.c_str());
    if (out.exited) {
        if (out.status != 1)
            fuzz::finding("refused with a status other than 1", out.error_text, data, size);
        if (!fuzz::fatal_message_is(out.error_text, "board_from_fen(): bad FEN (pos=") &&
            !fuzz::fatal_message_is(out.error_text, "board_init_list(): too many pieces"))
            fuzz::finding("refused with another message", out.error_text, data, size);
        return 0;
    }
    if (!board_is_ok(&board)) fuzz::finding("board not sound", "", data, size);

    // Only the Chess960 form (rook files) names every castling rook; "K" and
    // "Q" name the outermost ones.
    option_set("Chess960", "true");
    char fen[FenSize];
    const bool written = board_to_fen(&board, fen, sizeof(fen));
    option_set("Chess960", "false");
    if (!written) fuzz::finding("FEN does not fit", "", data, size);
    static board_t twin;
    const fuzz::outcome_t again = fuzz::read_adapter_fen(&twin, fen);
    if (again.exited) fuzz::finding("own FEN refused", again.error_text + fen, data, size);
    if (!board_equal(&board, &twin))
        fuzz::finding("own FEN reads back as another board", fen, data, size);

    list_t list[1];
    gen_legal_moves(list, &board);
    for (int i = 0; i < list_size(list); i++) {
        const int move = list_move(list, i);
        char san[SanSize], can[16];
        if (!move_to_san(move, &board, san, sizeof(san)))
            fuzz::finding("no SAN for a legal move", fen, data, size);
        if (move_from_san(san, &board) != move)
            fuzz::finding("SAN reads back as another move", std::string(fen) + " " + san, data,
                          size);
        if (!move_to_can(move, &board, can, sizeof(can)))
            fuzz::finding("no coordinates for a legal move", fen, data, size);
        if (move_from_can(can, &board) != move)
            fuzz::finding("coordinates read back as another move", std::string(fen) + " " + can,
                          data, size);
    }
    return 0;
}
