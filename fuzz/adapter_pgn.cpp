// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the adapter's strict PGN reader and "book add". The input is
// the PGN file. The reader's moves must fit their buffer and an error must
// come with a one-line message; book building must either succeed with a
// book of whole entries in key order, or fail and leave the old book as it
// was.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/attack.h"
#include "adapter/book.h"
#include "adapter/book_make.h"
#include "adapter/hash.h"
#include "adapter/option.h"
#include "adapter/pgn.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/util.h"
#include "adapter_setup.h"
#include "guard.h"
#include "scratch.h"

using namespace adapter;

namespace {

// A book that book building must leave alone when it fails: one entry.
const uint8_t OldBook[BookEntrySize] = {0x46, 0x3b, 0x96, 0x18, 0x16, 0x91, 0xfc, 0x9c,
                                        0x03, 0x1c, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};

struct call_t {
    const uint8_t* data;
    size_t size;
    const char* pgn_path;
    const char* bin_path;
    bool built;
};

void read_games(call_t* call) {
    pgn_t pgn;
    if (!pgn_open(&pgn, call->pgn_path))
        fuzz::finding("cannot open the PGN", "", call->data, call->size);
    char move[PgnStringSize];
    while (pgn_next_game(&pgn)) {
        if (std::strlen(pgn.result) >= PgnStringSize || std::strlen(pgn.fen) >= PgnStringSize)
            fuzz::finding("tag value past its buffer", "", call->data, call->size);
        while (pgn_next_move(&pgn, move, sizeof(move))) {
            if (move[0] == '\0' || std::strlen(move) >= sizeof(move))
                fuzz::finding("move text out of shape", move, call->data, call->size);
        }
        if (pgn.error) break;
    }
    if (pgn.error && !fuzz::fatal_message_is(pgn.error_text, ""))
        fuzz::finding("error message out of shape", pgn.error_text, call->data, call->size);
    pgn_close(&pgn);
}

void run(void* context) {
    auto* call = static_cast<call_t*>(context);
    read_games(call);
    const char* argv[] = {"-pgn", call->pgn_path, "-bin", call->bin_path};
    call->built = book_make(4, argv);
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

uint64_t key_at(const std::vector<uint8_t>& bytes, size_t entry) {
    uint64_t key = 0;
    for (int i = 0; i < 8; i++) key = key << 8 | bytes[entry * BookEntrySize + i];
    return key;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    fuzz::adapter_tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string pgn_path = fuzz::scratch_path("games.pgn");
    static const std::string bin_path = fuzz::scratch_path("book.bin");
    fuzz::write_file(pgn_path, data, size);
    fuzz::write_file(bin_path, OldBook, sizeof(OldBook));
    Error = false;
    book_clear();
    call_t call{data, size, pgn_path.c_str(), bin_path.c_str(), false};
    const fuzz::outcome_t out = fuzz::guarded(run, &call);
    if (out.exited) fuzz::finding("the PGN ended the process", out.error_text, data, size);

    const std::vector<uint8_t> book = file_bytes(bin_path);
    if (!call.built) {
        if (book != std::vector<uint8_t>(OldBook, OldBook + sizeof(OldBook)))
            fuzz::finding("a failed build changed the book", "", data, size);
        return 0;
    }
    if (book.size() % BookEntrySize != 0) fuzz::finding("book of broken entries", "", data, size);
    for (size_t i = 1; i < book.size() / BookEntrySize; i++) {
        if (key_at(book, i - 1) > key_at(book, i))
            fuzz::finding("book out of key order", "", data, size);
    }
    return 0;
}
