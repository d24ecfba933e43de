// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's opening book with learning.
#include "book.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "move_legal.h"
#include "san.h"
#include "util.h"

namespace adapter {

// The open book, or null; its entry count; the name it was opened under.
static FILE* BookFile = nullptr;
static int64_t BookSize = 0;
static char BookName[MaxFileNameSize];
// A book the user may only read (an installed one): it plays, and learns nothing.
static bool BookReadOnly = false;

// Worst-move mode never chooses a weight of this or more.
constexpr int WorstLimit = 10000;

// Only forgets the stream without closing it, so a caller must close it or keep the pointer first,
// as book_reopen and book_close do.
void book_clear() {
    BookFile = nullptr;
    BookSize = 0;
    BookName[0] = '\0';
    BookReadOnly = false;
}

// Formats a message; one cut short for room still ends its line.
static void error_set(char* error, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
static void error_set(char* error, size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int length = std::vsnprintf(error, size, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text needs. With size 10 and a text of 14, characters
    // 0 to 8 are kept and the terminator is at 9, so index 8 becomes the newline. size must be at
    // least 2.
    if (length >= static_cast<int>(size)) error[size - 2] = '\n';
}

// Opens the book into the state, or fills error and changes nothing.
static bool open_book(const char* file_name, char* error, size_t error_size) {
    char name[MaxFileNameSize];
    // This handle only settles the name: a file that opens as given is used, otherwise the name is
    // looked for in the package data directory.
    FILE* test = std::fopen(file_name, "rb");
    const int length = test != nullptr ? std::snprintf(name, sizeof(name), "%s", file_name)
                                       : std::snprintf(name, sizeof(name), "%s/%s",
                                                       compute_pkgdatadir(), file_name);
    if (test != nullptr) std::fclose(test);
    if (length < 0 || length >= static_cast<int>(sizeof(name))) {
        error_set(error, error_size, "book_open(): file name too long: \"%s\"\n", file_name);
        return false;
    }

    // Learning writes in place; a book that may only be read still plays.
    bool read_only = false;
    // "rb+" opens an existing file for reading and writing without emptying it.
    FILE* file = std::fopen(name, "rb+");
    // Only a refusal of write access leads to the read-only attempt; other failures, such as a
    // missing file, go straight to the error.
    if (file == nullptr && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        file = std::fopen(name, "rb");
        read_only = file != nullptr;
    }
    if (file == nullptr) {
        error_set(error, error_size, "book_open(): can't open file \"%s\": %s\n", name,
                  std::strerror(errno));
        return false;
    }
    if (fseeko(file, 0, SEEK_END) != 0) {
        error_set(error, error_size, "book_open(): fseek(): %s\n", std::strerror(errno));
        std::fclose(file);
        return false;
    }
    const off_t size = ftello(file);
    if (size < BookEntrySize) {
        error_set(error, error_size, "book_open(): empty file\n");
        std::fclose(file);
        return false;
    }

    // The old book is closed only after the new one has passed every test, so a failed open leaves
    // the current book in use.
    if (BookFile != nullptr) std::fclose(BookFile);
    BookFile = file;
    BookReadOnly = read_only;
    // Division drops an incomplete entry at the end: with 16 bytes an entry, a 40-byte file counts
    // 2.
    BookSize = static_cast<int64_t>(size) / BookEntrySize;
    // Keeps the name that was really opened, including the data directory if that was used, for
    // book_reopen.
    std::memcpy(BookName, name, sizeof(BookName));
    return true;
}

// For callers that cannot go on without the book: a failure ends in my_fatal, where
// book_open_checked prints the message and book_open_reporting hands it back.
void book_open(const char* file_name) {
    char error[2 * MaxFileNameSize];
    if (!open_book(file_name, error, sizeof(error))) my_fatal("%s", error);
}

bool book_open_checked(const char* file_name) {
    char error[2 * MaxFileNameSize];
    if (open_book(file_name, error, sizeof(error))) return true;
    std::fputs(error, stdout);
    std::fflush(stdout);
    return false;
}

bool book_open_reporting(const char* file_name, char* error, size_t size) {
    return open_book(file_name, error, size);
}

// Compares device and inode instead of names, so another path or a link to the same file also
// matches. The name is taken as given, without the data directory.
bool book_is_open_file(const char* file_name) {
    if (BookFile == nullptr) return false;
    struct stat open_file, named_file;
    if (fstat(fileno(BookFile), &open_file) != 0 || stat(file_name, &named_file) != 0) return false;
    return open_file.st_dev == named_file.st_dev && open_file.st_ino == named_file.st_ino;
}

bool book_reopen() {
    if (BookFile == nullptr) return false;
    char name[MaxFileNameSize];
    // The copy is needed because book_clear empties BookName. Unlike a failed open_book, a failure
    // here leaves no book open.
    std::memcpy(name, BookName, sizeof(name));
    std::fclose(BookFile);
    book_clear();
    return book_open_checked(name);
}

int64_t book_size() {
    return BookSize;
}

static uint64_t read_integer(int bytes) {
    uint64_t n = 0;
    for (int i = 0; i < bytes; i++) {
        const int c = std::fgetc(BookFile);
        if (c == EOF) {
            if (std::feof(BookFile)) my_fatal("read_integer(): fgetc(): EOF reached\n");
            my_fatal("read_integer(): fgetc(): %s\n", std::strerror(errno));
        }
        // The most significant byte comes first: bytes 1 and 44 give 1 * 256 + 44 = 300.
        n = (n << 8) | static_cast<unsigned>(c);
    }
    return n;
}

static void read_entry(book_entry_t* entry, int64_t n) {
    if (fseeko(BookFile, static_cast<off_t>(n) * BookEntrySize, SEEK_SET) != 0)
        my_fatal("read_entry(): fseek(): %s\n", std::strerror(errno));
    // The order of these reads is the file layout: key in bytes 0 to 7, then move, weight, games
    // and points, two bytes apiece. book_entry_to_bytes must match it.
    entry->key = read_integer(8);
    entry->move = static_cast<uint16_t>(read_integer(2));
    entry->weight = static_cast<uint16_t>(read_integer(2));
    entry->learn_games = static_cast<uint16_t>(read_integer(2));
    entry->learn_points = static_cast<uint16_t>(read_integer(2));
}

void book_entry_to_bytes(const book_entry_t* entry, unsigned char bytes[BookEntrySize]) {
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>(entry->key >> (56 - 8 * i));
    const uint16_t fields[4] = {entry->move, entry->weight, entry->learn_games,
                                entry->learn_points};
    for (int f = 0; f < 4; f++) {
        bytes[8 + 2 * f] = static_cast<unsigned char>(fields[f] >> 8);
        bytes[9 + 2 * f] = static_cast<unsigned char>(fields[f]);
    }
}

static void write_entry(const book_entry_t* entry, int64_t n) {
    // The seek also does what C requires of an update stream when it switches from reading to
    // writing.
    if (fseeko(BookFile, static_cast<off_t>(n) * BookEntrySize, SEEK_SET) != 0)
        my_fatal("write_entry(): fseek(): %s\n", std::strerror(errno));
    unsigned char bytes[BookEntrySize];
    book_entry_to_bytes(entry, bytes);
    for (unsigned char byte : bytes)
        if (std::fputc(byte, BookFile) == EOF)
            my_fatal("write_integer(): fputc(): %s\n", std::strerror(errno));
}

// Index of the position's first entry, or -1 when it has none.
static int64_t find_pos(uint64_t key) {
    // A binary search, so the entries must be sorted by ascending key. Equal keys do not stop it;
    // hi = mid keeps the match and goes on to the left. With keys 5, 9, 9, 12 and key 9, hi
    // becomes 1, then lo becomes 1, the first 9.
    if (BookFile == nullptr || BookSize == 0) return -1;
    int64_t lo = 0, hi = BookSize - 1;
    book_entry_t entry;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        read_entry(&entry, mid);
        if (entry.key < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // The loop can end on an entry it has not read, and a key above all others ends on the last
    // one, so the match is tested here.
    read_entry(&entry, lo);
    return entry.key == key ? lo : -1;
}

// Calls visit for each entry of the position in file order; visit returns false to stop.
template <typename Visit> static void for_each_entry(const board_t* board, Visit visit) {
    int64_t pos = find_pos(board->key);
    if (pos < 0) return;
    book_entry_t entry;
    for (; pos < BookSize; pos++) {
        read_entry(&entry, pos);
        // Entries of one position are adjacent, so the first different key ends the run.
        if (entry.key != board->key || !visit(entry, pos)) break;
    }
}

// True even if book_move would return 0, because neither legality nor weight is looked at.
bool is_in_book(const board_t* board) {
    return find_pos(board->key) >= 0;
}

// Returns 0 if no entry qualifies. worst takes precedence over random; with neither, the highest
// weight wins and the first entry in the file wins a tie.
int book_move(const board_t* board, bool random, bool worst) {
    int best_move = 0;
    // The comparisons are strict, so a weight of 0 is never chosen as best, though worst mode can
    // choose it.
    int best_score = worst ? WorstLimit : 0;
    int total = 0;
    for_each_entry(board, [&](const book_entry_t& entry, int64_t) {
        const int move = entry.move;
        if (move == 0 || !move_is_legal(move, board)) return true;
        const int weight = entry.weight;
        if (worst) {
            if (weight < best_score) {
                best_move = move;
                best_score = weight;
            }
        } else if (random) {
            // A position with more weight than an int holds keeps the moves seen so far.
            if (total > INT_MAX - weight) return false;
            total += weight;
            // Picks in proportion to weight in a single pass. With weights 30 and 10 and an even
            // draw below total, the second replaces the first in 10 of 40 cases, leaving 75% and
            // 25%.
            if (my_random_int(total) < weight) best_move = move;
        } else if (weight > best_score) {
            best_move = move;
            best_score = weight;
        }
        return true;
    });
    return best_move;
}

void book_disp(const board_t* board) {
    // The total includes entries that are not printed, so the percentages shown can add up to less
    // than 100. A printed entry has a nonzero weight, so the divisor is never 0.
    int64_t total = 0;
    for_each_entry(board, [&](const book_entry_t& entry, int64_t) {
        total += entry.weight;
        return true;
    });
    for_each_entry(board, [&](const book_entry_t& entry, int64_t) {
        const int move = entry.move;
        if (move != 0 && entry.weight != 0 && move_is_legal(move, board)) {
            char san[SanSize];
            if (move_to_san(move, board, san, sizeof(san)))
                std::printf(" %s (%.0f%%)\n", san,
                            static_cast<double>(entry.weight) / static_cast<double>(total) * 100.0);
        }
        return true;
    });
    std::printf("\n");
    std::fflush(stdout);
}

void book_learn_move(const board_t* board, int move, int result) {
    // A read-only book's stream was opened with "rb", so a write would fail and end in my_fatal.
    if (BookReadOnly) return;
    for_each_entry(board, [&](const book_entry_t& found, int64_t pos) {
        if (found.move != move) return true;
        book_entry_t entry = found;
        entry.learn_games = static_cast<uint16_t>(entry.learn_games + 1);
        // A result of -1, 0 or 1 adds 0, 1 or 2 points.
        entry.learn_points = static_cast<uint16_t>(entry.learn_points + result + 1);
        write_entry(&entry, pos);
        // Only the first entry with this move is updated; if none has it, the book stays as it
        // was.
        return false;
    });
}

// Learned entries may still sit in the stream's buffer; this hands them to the system while the
// book stays open.
void book_flush() {
    if (BookFile != nullptr && std::fflush(BookFile) != 0)
        my_fatal("book_flush(): fflush(): %s\n", std::strerror(errno));
}

void book_close() {
    if (BookFile == nullptr) return;
    FILE* file = BookFile;
    // The state is cleared before fclose, so BookFile never refers to a closed stream, even if
    // closing fails. fclose writes out what is buffered, so a failed write can first show here.
    book_clear();
    if (std::fclose(file) != 0) my_fatal("book_close(): fclose(): %s\n", std::strerror(errno));
}

} // namespace adapter
