// SPDX-License-Identifier: GPL-3.0-or-later
// Book building from PGN files.
#include "book_make.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board.h"
#include "book.h"
#include "move_do.h"
#include "move_legal.h"
#include "pgn.h"
#include "san.h"
#include "util.h"

namespace adapter {

// Settings of a job, set afresh at every call.
static const char* PgnFileName;
static const char* BinFileName;
static int MaxPly;
static int MinGame;
static double MinScore;

// One move of a position reaching this many games halves the whole position.
constexpr int HalvingGames = 16384;
// Growth above this many bytes is announced.
constexpr uint64_t AnnounceBytes = 1048575;
// Record numbers live in int slots, twice as many slots as records.
constexpr uint64_t MaxCapacity = static_cast<uint64_t>(INT32_MAX) / 4;

// The statistics: records, and an open-addressing index of record numbers (-1 empty) kept at
// most half full.
struct book_table_t {
    int size;
    int capacity;
    uint32_t mask;
    book_make_entry_t* entry;
    int32_t* slot;
};

static book_table_t Book;

// Message of the first error of a job.
static char ErrorText[2 * MaxFileNameSize + PgnErrorSize];

static bool fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
static bool fail(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int length = std::vsnprintf(ErrorText, sizeof(ErrorText), format, ap);
    va_end(ap);
    // A message cut short for room still ends its line.
    if (length >= static_cast<int>(sizeof(ErrorText))) ErrorText[sizeof(ErrorText) - 2] = '\n';
    return false;
}

static void table_free() {
    std::free(Book.entry);
    std::free(Book.slot);
    Book = book_table_t{};
}

static uint32_t home_slot(uint64_t key) {
    return static_cast<uint32_t>(key) & Book.mask;
}

static bool table_init() {
    table_free();
    Book.capacity = 1;
    Book.mask = 1;
    Book.entry = static_cast<book_make_entry_t*>(std::malloc(sizeof(book_make_entry_t)));
    Book.slot = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
    if (Book.entry == nullptr || Book.slot == nullptr)
        return fail("book_make(): malloc(): %s\n", std::strerror(errno));
    Book.slot[0] = Book.slot[1] = -1;
    return true;
}

static bool table_grow() {
    const uint64_t capacity = static_cast<uint64_t>(Book.capacity);
    if (2 * capacity > MaxCapacity) return fail("book_insert(): too many entries\n");
    const uint64_t bytes = 48 * capacity;
    if (bytes > AnnounceBytes) std::printf("allocating %gMB ...\n", double(bytes) / 1048576.0);

    const uint64_t new_capacity = 2 * capacity;
    void* entry = std::realloc(Book.entry, new_capacity * sizeof(book_make_entry_t));
    if (entry == nullptr) return fail("book_insert(): realloc(): %s\n", std::strerror(errno));
    Book.entry = static_cast<book_make_entry_t*>(entry);
    void* slot = std::realloc(Book.slot, 2 * new_capacity * sizeof(int32_t));
    if (slot == nullptr) return fail("book_insert(): realloc(): %s\n", std::strerror(errno));
    Book.slot = static_cast<int32_t*>(slot);
    Book.capacity = static_cast<int>(new_capacity);
    Book.mask = static_cast<uint32_t>(2 * new_capacity - 1);

    std::fill(Book.slot, Book.slot + 2 * new_capacity, -1);
    for (int i = 0; i < Book.size; i++) {
        uint32_t s = home_slot(Book.entry[i].key);
        while (Book.slot[s] >= 0) s = (s + 1) & Book.mask;
        Book.slot[s] = i;
    }
    return true;
}

// The record of the position and move, made when new; null on error.
static book_make_entry_t* table_find(uint64_t key, int move, int colour) {
    uint32_t s = home_slot(key);
    for (int i; (i = Book.slot[s]) >= 0; s = (s + 1) & Book.mask) {
        book_make_entry_t* e = &Book.entry[i];
        if (e->key == key && e->move == move) return e;
    }
    if (Book.size == Book.capacity) {
        if (!table_grow()) return nullptr;
        s = home_slot(key);
        while (Book.slot[s] >= 0) s = (s + 1) & Book.mask;
    }
    const int i = Book.size++;
    Book.entry[i] =
        book_make_entry_t{key, static_cast<uint16_t>(move), 0, 0, static_cast<int16_t>(colour)};
    Book.slot[s] = i;
    return &Book.entry[i];
}

// Halves every move of the position so the counters keep their proportions within 16 bits.
static void table_halve(uint64_t key) {
    for (uint32_t s = home_slot(key); Book.slot[s] >= 0; s = (s + 1) & Book.mask) {
        book_make_entry_t* e = &Book.entry[Book.slot[s]];
        if (e->key != key) continue;
        e->games = static_cast<uint16_t>((e->games + 1) / 2);
        e->points = static_cast<uint16_t>((e->points + 1) / 2);
    }
}

int key_compare(const book_make_entry_t* a, const book_make_entry_t* b) {
    if (a->key != b->key) return a->key < b->key ? -1 : +1;
    if (a->points != b->points) return a->points > b->points ? -1 : +1;
    return 0;
}

// A whole decimal number from 1 up.
static bool parse_count(const char* text, int* value) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || number < 1 || number > INT32_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

static bool parse_args(int argc, const char* const argv[]) {
    PgnFileName = nullptr;
    BinFileName = "book.bin";
    MaxPly = 1024;
    MinGame = 3;
    MinScore = 0.0;
    for (int i = 0; i < argc; i++) {
        const char* word = argv[i];
        if (std::strcmp(word, "make-book") == 0) continue;
        if (std::strcmp(word, "-min-game") == 0) {
            if (i + 1 >= argc || !parse_count(argv[i + 1], &MinGame))
                return fail("book_make(): missing or bad number after %s\n", word);
            i++;
            continue;
        }
        const bool pgn = std::strcmp(word, "-pgn") == 0;
        if (!pgn && std::strcmp(word, "-bin") != 0)
            return fail("book_make(): unknown option \"%s\"\n", word);
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
            return fail("book_make(): missing file name after %s\n", word);
        (pgn ? PgnFileName : BinFileName) = argv[++i];
    }
    if (PgnFileName == nullptr) return fail("book_make(): no PGN file given\n");
    return true;
}

// The FEN names the initial position: the same first four fields as StartFen, whatever the
// move counters and the blanks between fields. Some programs write such a tag in every game.
static bool fen_is_start(const char* fen) {
    const char* start = StartFen;
    for (int field = 0; field < 4; field++) {
        fen += std::strspn(fen, " \t");
        start += std::strspn(start, " ");
        const size_t length = std::strcspn(fen, " \t");
        if (length == 0 || length != std::strcspn(start, " ") ||
            std::strncmp(fen, start, length) != 0)
            return false;
        fen += length;
        start += length;
    }
    return true;
}

// Reads and replays every game into the table.
static bool book_insert(book_make_stats_t* stats) {
    pgn_t pgn;
    if (!pgn_open(&pgn, PgnFileName)) return fail("%s", pgn.error_text);
    bool ok = true;
    board_t board;
    char text[256];
    while (ok && pgn_next_game(&pgn)) {
        stats->games++;
        const bool set_up = pgn.fen[0] != '\0' && !fen_is_start(pgn.fen);
        if (set_up) stats->skipped++;
        board_start(&board);
        int result = 0;
        if (std::strcmp(pgn.result, "1-0") == 0) result = +1;
        if (std::strcmp(pgn.result, "0-1") == 0) result = -1;
        for (int ply = 0; pgn_next_move(&pgn, text, sizeof(text)); ply++) {
            // A game from a set-up position cannot be replayed from the initial one.
            if (set_up || ply >= MaxPly) continue;
            const int move = move_from_san(text, &board);
            if (move == 0 || !move_is_legal(move, &board)) {
                ok = fail("book_insert(): illegal move \"%s\" at line %d, column %d\n", text,
                          pgn.move_line, pgn.move_column);
                break;
            }
            book_make_entry_t* e = table_find(board.key, move, board.side_to_move);
            if (e == nullptr) {
                ok = false;
                break;
            }
            e->games++;
            e->points = static_cast<uint16_t>(e->points + result + 1);
            if (e->games >= HalvingGames) table_halve(board.key);
            move_do(&board, move);
            result = -result;
            // The next insertion probes this slot; reading and checking the move meanwhile
            // hides most of the cache miss.
            __builtin_prefetch(&Book.slot[home_slot(board.key)]);
        }
        if (ok && !pgn.error && stats->games % 10000 == 0)
            std::printf("%d games ...\n", stats->games);
    }
    if (ok && pgn.error) ok = fail("%s", pgn.error_text);
    pgn_close(&pgn);
    return ok;
}

// Keeps, in table order, the entries worth playing.
static int book_filter() {
    int kept = 0;
    for (int i = 0; i < Book.size; i++) {
        const book_make_entry_t& e = Book.entry[i];
        if (e.games < MinGame || e.points == 0) continue;
        if (double(e.points) / double(e.games) / 2.0 < MinScore) continue;
        Book.entry[kept++] = e;
    }
    return kept;
}

// Writes the entries to a temporary file beside the book and renames it over the book, so a
// failure leaves the old book whole.
static bool book_save(int count) {
    char temp_name[MaxFileNameSize + 32];
    static unsigned serial = 0;
    const int length = std::snprintf(temp_name, sizeof(temp_name), "%s.tmp.%ld.%u", BinFileName,
                                     static_cast<long>(getpid()), serial++);
    if (length < 0 || length >= static_cast<int>(sizeof(temp_name)))
        return fail("book_save(): file name too long: \"%s\"\n", BinFileName);
    const int fd = open(temp_name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        if (fd >= 0) close(fd);
        return fail("book_save(): can't open file \"%s\" for writing: %s\n", temp_name,
                    std::strerror(error));
    }

    bool ok = true;
    for (int i = 0; ok && i < count; i++) {
        const book_make_entry_t& e = Book.entry[i];
        const book_entry_t entry{e.key, e.move, e.points, 0, 0};
        unsigned char bytes[BookEntrySize];
        book_entry_to_bytes(&entry, bytes);
        if (std::fwrite(bytes, 1, sizeof(bytes), file) != sizeof(bytes))
            ok = fail("book_save(): fwrite(): %s\n", std::strerror(errno));
    }
    if (ok && std::fflush(file) != 0)
        ok = fail("book_save(): fflush(): %s\n", std::strerror(errno));
    if (ok && fsync(fileno(file)) != 0)
        ok = fail("book_save(): fsync(): %s\n", std::strerror(errno));
    if (std::fclose(file) != 0 && ok)
        ok = fail("book_save(): fclose(): %s\n", std::strerror(errno));

    const bool was_open = ok && book_is_open_file(BinFileName);
    if (ok && std::rename(temp_name, BinFileName) != 0)
        ok = fail("book_save(): rename(): %s\n", std::strerror(errno));
    if (!ok) {
        unlink(temp_name);
        return false;
    }
    // Lookups must not go on reading the replaced file.
    if (was_open) book_reopen();
    return true;
}

static bool book_make_job(book_make_stats_t* stats) {
    std::printf("inserting games ...\n");
    if (!table_init() || !book_insert(stats)) return false;
    std::printf("%d game%s.\n", stats->games, stats->games > 1 ? "s" : "");
    if (stats->skipped > 0)
        std::printf("%d game%s with a set-up position skipped.\n", stats->skipped,
                    stats->skipped > 1 ? "s" : "");
    stats->entries = Book.size;
    std::printf("%d entries.\n", Book.size);

    std::printf("filtering entries ...\n");
    const int kept = book_filter();
    std::printf("%d entries.\n", kept);

    std::printf("sorting entries ...\n");
    std::stable_sort(Book.entry, Book.entry + kept,
                     [](const book_make_entry_t& a, const book_make_entry_t& b) {
                         return key_compare(&a, &b) < 0;
                     });

    std::printf("saving entries ...\n");
    if (!book_save(kept)) return false;
    stats->saved = kept;
    std::printf("all done!\n");
    return true;
}

bool book_make(int argc, const char* const argv[], book_make_stats_t* stats) {
    book_make_stats_t local{};
    if (stats == nullptr) stats = &local;
    *stats = book_make_stats_t{};
    ErrorText[0] = '\0';
    const bool started = parse_args(argc, argv);
    const bool ok = started && book_make_job(stats);
    table_free();
    if (!ok) {
        std::fputs(ErrorText, stdout);
        // A command without its file answers with the one error line.
        if (started) std::printf("book not changed.\n");
        my_log("KORBIDEX BOOK MAKE FAILED %s", ErrorText);
    }
    std::fflush(stdout);
    return ok;
}

} // namespace adapter
