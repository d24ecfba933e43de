// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the adapter's book files. The input is the file; the target
// opens it, follows book moves from the initial position (random, best and
// worst choice alternating), shows each position's moves, learns a result
// for every move it played, and closes the book. Every book move must be
// legal, and a file of whole entries must keep its size through learning.
#include <string>
#include <sys/stat.h>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/hash.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/util.h"
#include "adapter_setup.h"
#include "guard.h"
#include "scratch.h"

using namespace adapter;

namespace {

constexpr int PlyLimit = 40;

struct call_t {
    const char* path;
    const uint8_t* data;
    size_t size;
};

void use_book(void* context) {
    auto* call = static_cast<call_t*>(context);
    if (!book_open_checked(call->path)) return;
    board_t board;
    board_start(&board);
    for (int ply = 0; ply < PlyLimit; ply++) {
        if (!is_in_book(&board)) break;
        book_disp(&board);
        const int move = book_move(&board, ply % 3 == 0, ply % 3 == 2);
        if (move == MoveNone) break;
        if (!move_is_legal(move, &board))
            fuzz::finding("book move not legal", "", call->data, call->size);
        book_learn_move(&board, move, ply % 3 - 1);
        move_do(&board, move);
    }
    book_flush();
    book_close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    fuzz::adapter_tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("book.bin");
    fuzz::write_file(path, data, size);
    Error = false;
    book_clear();
    call_t call{path.c_str(), data, size};
    const fuzz::outcome_t out = fuzz::guarded(use_book, &call);
    if (out.exited) fuzz::finding("the book ended the process", out.error_text, data, size);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || static_cast<size_t>(info.st_size) != size)
        fuzz::finding("learning changed the size of the file", "", data, size);
    return 0;
}
