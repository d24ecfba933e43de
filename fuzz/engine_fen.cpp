// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the engine's FEN reader. A text it refuses must end the process
// through the fatal path with its message; a text it takes must give a sound
// board that writes back to FEN and reads again as the same position.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/protocol.h"
#include "guard.h"

using namespace engine;

namespace {

// The guard hands its callback a single void pointer, so the board to fill and the text to read
// travel together. Both are borrowed and must outlive the guarded call.
struct call_t {
    board_t* board;
    const char* text;
};

void read_fen(void* context) {
    auto* call = static_cast<call_t*>(context);
    board_from_fen(call->board, call->text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    option_init();
    engine_tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static board_t board;
    call_t call{&board, text.c_str()};
    const fuzz::outcome_t out = fuzz::guarded(read_fen, &call);

    // The same text goes through the reader that reports refusal by its return value, and both
    // readers must give the same verdict. The place it reports also decides which fatal message is
    // expected below.
    static board_t twin;
    int bad_pos = 0;
    const bool taken = board_try_from_fen(&twin, text.c_str(), &bad_pos);
    if (out.exited) {
        if (taken)
            fuzz::finding("refused, but the trying reader takes it", out.error_text, data, size);
        if (out.status != 1)
            fuzz::finding("refused with a status other than 1", out.error_text, data, size);
        // The longest text, a ten-digit place included, takes 43 characters and the terminator, so
        // nothing is cut off.
        char expected[64];
        // A place of zero or more means the text itself was refused there: 5 expects "(pos=5)". A
        // negative one expects the illegal position message. The comparison is exact, newline
        // included.
        if (bad_pos >= 0)
            std::snprintf(expected, sizeof(expected), "board_from_fen(): bad FEN (pos=%d)\n",
                          bad_pos);
        else
            std::snprintf(expected, sizeof(expected), "board_init_list(): illegal position\n");
        if (out.error_text != expected)
            fuzz::finding("refused with another message", out.error_text + " / wanted " + expected,
                          data, size);
        // Measured with strlen because the input may hold a zero byte, where the readers' text
        // ends. A place equal to the length is allowed: for "8/8", 3 passes and 4 is a finding.
        if (bad_pos > static_cast<int>(std::strlen(text.c_str())))
            fuzz::finding("refused at a place past the text", out.error_text, data, size);
        return 0;
    }
    if (!taken) fuzz::finding("taken, but the trying reader refuses it", "", data, size);
    if (!board_is_ok(&board)) fuzz::finding("board not sound", "", data, size);

    char fen[256];
    if (!board_to_fen(&board, fen, sizeof(fen))) fuzz::finding("FEN does not fit", "", data, size);
    if (!board_try_from_fen(&twin, fen, &bad_pos))
        fuzz::finding("own FEN refused", fen, data, size);
    // Sameness is judged by the three hash keys, not field by field.
    if (twin.key != board.key || twin.pawn_key != board.pawn_key ||
        twin.material_key != board.material_key)
        fuzz::finding("own FEN reads back as another position", fen, data, size);

    // Every legal move is made and taken back without a trace.
    list_t list[1];
    // The list is generated once, so each move must be undone before the next is made.
    gen_legal_moves(list, &board);
    for (int i = 0; i < list->size; i++) {
        const uint64_t key = board.key;
        undo_t undo[1];
        move_do(&board, list->move[i], undo);
        if (!board_is_ok(&board)) fuzz::finding("board not sound after a move", fen, data, size);
        move_undo(&board, list->move[i], undo);
        if (board.key != key) fuzz::finding("move taken back leaves another key", fen, data, size);
    }
    return 0;
}
