// SPDX-License-Identifier: GPL-3.0-or-later
// Engine opening book.
#include "book.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "board.h"
#include "list.h"
#include "move_gen.h"
#include "util.h"

namespace engine {

// Finds the current position in an opening book on disk and picks one of its moves at random, by
// weight. The open file and its entry count are module state that book_open sets and the lookups
// share. Entries are not loaded into memory: each probe of the binary search seeks and reads one
// entry. book_move scans the run of entries with the position's key, then turns the pick into a
// move of the engine's own legal list.
static constexpr int EntrySize = 16;
static constexpr int MaxFileNameSize = 256;

struct book_entry_t {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint16_t learn_games;
    uint16_t learn_points;
};

static FILE* BookFile = nullptr;
static int BookSize = 0;

// Reads byte by byte, highest first, so the result does not depend on the host's byte order: 0x12
// then 0x34 gives 0x1234. A short read is fatal, not reported to the caller.
static uint64_t read_integer(FILE* file, int size) {
    uint64_t n = 0;
    for (int b = 0; b < size; b++) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            if (std::feof(file)) my_fatal("read_integer(): fgetc(): EOF reached\n");
            my_fatal("read_integer(): fgetc(): %s\n", std::strerror(errno));
        }
        n = (n << 8) | static_cast<uint64_t>(c);
    }
    return n;
}

static void read_entry(book_entry_t* entry, int n) {
    if (std::fseek(BookFile, static_cast<long>(n) * EntrySize, SEEK_SET) == -1)
        my_fatal("read_entry(): fseek(): %s\n", std::strerror(errno));
    entry->key = read_integer(BookFile, 8);
    entry->move = static_cast<uint16_t>(read_integer(BookFile, 2));
    entry->weight = static_cast<uint16_t>(read_integer(BookFile, 2));
    entry->learn_games = static_cast<uint16_t>(read_integer(BookFile, 2));
    entry->learn_points = static_cast<uint16_t>(read_integer(BookFile, 2));
}

// First entry whose key is not below the given key.
static int find_pos(uint64_t key) {
    int left = 0;
    int right = BookSize - 1;
    book_entry_t entry;
    while (left < right) {
        const int mid = (left + right) / 2;
        read_entry(&entry, mid);
        // An equal key moves the right end down too, so the search ends on the first of several
        // entries with the same key. The book must not be empty, since an entry is read even when
        // the loop does not run.
        if (key <= entry.key) {
            right = mid;
        } else {
            left = mid + 1;
        }
    }
    read_entry(&entry, left);
    // BookSize stands for "not found" and keeps the caller's loop from starting.
    return entry.key == key ? left : BookSize;
}

void book_init() {
    BookFile = nullptr;
    BookSize = 0;
}

void book_close() {
    if (BookFile != nullptr) std::fclose(BookFile);
    book_init();
}

int book_size() {
    return BookSize;
}

// A folder or a device opens on some systems but is no book: only regular files count.
static FILE* open_book_file(const char* name) {
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void book_open(const char* file_name) {
    FILE* file = open_book_file(file_name);
    if (file == nullptr) {
        const char* dir = compute_pkgdatadir();
        // A composed name that does not fit is refused rather than cut.
        char name[MaxFileNameSize + 1];
        const int n = std::snprintf(name, sizeof(name), "%s/%s", dir, file_name);
        if (n < 0 || n > MaxFileNameSize) return;
        file = open_book_file(name);
        if (file == nullptr) return;
    }

    // Reached only with the new file open, so a failed open leaves an earlier book in use.
    if (BookFile != nullptr) std::fclose(BookFile);
    BookFile = file;

    if (std::fseek(BookFile, 0, SEEK_END) == -1)
        my_fatal("book_open(): fseek(): %s\n", std::strerror(errno));
    const long length = std::ftell(BookFile);
    if (length == -1) my_fatal("book_open(): ftell(): %s\n", std::strerror(errno));
    // The division drops an incomplete last entry: 40 bytes count as 2 entries.
    BookSize = static_cast<int>(length / EntrySize);
}

int book_move(board_t* board) {
    if (BookFile == nullptr || BookSize == 0) return 0;

    book_entry_t entry;
    int best_move = 0;
    int best_score = 0;
    for (int pos = find_pos(board->key); pos < BookSize; pos++) {
        read_entry(&entry, pos);
        if (entry.key != board->key) break;
        const int score = entry.weight;
        best_score += score;
        // Picks in one pass without knowing the total: with weights 3 and 1, the second entry
        // replaces the first if my_random(4) gives 0. Zero weights are never picked.
        if (score > 0 && my_random(best_score) < score) best_move = entry.move;
    }
    if (best_move == 0) return 0;

    // Only the plain from/to bits are shared with the book's encoding, so book
    // castling (king takes rook) and promotions match nothing and are never played.
    list_t list[1];
    gen_legal_moves(list, board);
    for (int i = 0; i < list->size; i++) {
        const int move = list->move[i];
        if ((move & 07777) == best_move) return move;
    }
    return 0;
}

} // namespace engine
