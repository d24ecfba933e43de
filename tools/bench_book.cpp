// SPDX-License-Identifier: GPL-3.0-or-later
// bench book FILE.pgn [BOOK]: times book building on a PGN file (the book goes to a scratch
// file unless BOOK is given). bench book-games N FILE.pgn [SEED]: writes N games of weighted
// random play, a stand-in for a large game collection.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/book_make.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"
#include "bench_command.h"

namespace {

// Both sub-commands run this before they touch a board, and bench_book does so outside its timed
// span.
void init_model() {
    adapter::option_init();
    adapter::square_init();
    adapter::piece_init();
    adapter::attack_init();
    adapter::hash_init();
    adapter::book_clear();
}

int bench_book(int argc, char** argv) {
    // argc counts the sub-command word itself, so 2 means the word and FILE.pgn.
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench book FILE.pgn [BOOK]\n");
        return 2;
    }
    init_model();
    std::string book = argc > 2 ? argv[2] : "";
    if (book.empty()) {
        // mkstemp overwrites the X's with the name it picks, so this has to be a writable array,
        // not a pointer to a literal.
        char scratch[] = "/tmp/zz_bench_book_XXXXXX";
        const int fd = mkstemp(scratch);
        if (fd < 0) {
            std::perror("mkstemp");
            return 1;
        }
        // Only the name is passed on, so the descriptor is closed before the build.
        close(fd);
        book = scratch;
    }
    // Laid out like a command line, with the command word first. The 5 passed to book_make must
    // match the number of entries, and book must not change while its c_str() is in use.
    const char* args[] = {"make-book", "-pgn", argv[1], "-bin", book.c_str()};
    adapter::book_make_stats_t stats{};
    const auto begin = std::chrono::steady_clock::now();
    const bool ok = adapter::book_make(5, args, &stats);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // With no BOOK argument the file goes before ok is tested, so a failed build leaves no scratch
    // file either.
    if (argc <= 2) unlink(book.c_str());
    if (!ok) return 1;
    std::printf("games %d entries %d time %.3f games_per_s %.0f\n", stats.games, stats.saved,
                seconds, seconds > 0 ? stats.games / seconds : 0.0);
    return 0;
}

// A small generator of its own so that the games are the same on every machine.
struct Rng {
    // The whole sequence follows from this one value, and unsigned overflow wraps modulo 2^64 on
    // every platform.
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Shifting by 33 keeps the top 31 bits, so results run from 0 to 2147483647; the low bits
        // of such a generator repeat much sooner.
        return static_cast<uint32_t>(state >> 33);
    }
    // Dividing by 2^31 gives a value from 0 up to but not including 1.
    double unit() { return next() / 2147483648.0; }
};

int bench_book_games(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench book-games N FILE.pgn [SEED]\n");
        return 2;
    }
    init_model();
    const long count = std::strtol(argv[1], nullptr, 10);
    // Tested before fopen, whose "w" mode would already have emptied an existing file.
    if (count < 0) {
        std::fprintf(stderr, "bench book-games: bad game count \"%s\"\n", argv[1]);
        return 2;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
    static const char* const results[] = {"1-0", "0-1", "1/2-1/2"};
    // The generator runs on from game to game, so with the same seed a shorter run yields the
    // first games of a longer one. Adding or reordering draws changes the games that follow.
    for (long g = 0; g < count; g++) {
        adapter::board_t board;
        adapter::board_start(&board);
        std::string moves;
        const char* result = results[rng.next() % 3];
        // Gives 40 to 119 plies, unless the game ends sooner.
        const int plies = 40 + static_cast<int>(rng.next() % 80);
        for (int ply = 0; ply < plies; ply++) {
            adapter::list_t list;
            adapter::gen_legal_moves(&list, &board);
            if (list.size == 0) {
                // No legal move is mate when in check, lost by the side to move, and stalemate
                // otherwise; this replaces the result drawn above.
                result = adapter::board_is_check(&board)
                             ? (board.side_to_move == adapter::White ? "0-1" : "1-0")
                             : "1/2-1/2";
                break;
            }
            // Early indices are much likelier, so openings repeat as in real collections.
            const double u = rng.unit();
            // Cubing pulls the index down: with 32 moves, u = 0.5 gives 0.125 * 32 = 4, so half of
            // the draws fall on the first four moves.
            const int i = static_cast<int>(u * u * u * list.size);
            const int move = list.move[i < list.size ? i : list.size - 1];
            char san[adapter::SanSize];
            // SAN depends on the position before the move, so the text is made ahead of move_do.
            if (!adapter::move_to_san(move, &board, san, sizeof(san))) break;
            // White moves on even plies and gets the number: ply 0 writes "1. ", ply 2 writes "2.
            // ".
            if (ply % 2 == 0) moves += std::to_string(ply / 2 + 1) + ". ";
            moves += san;
            moves += (ply % 16 == 15) ? "\n" : " ";
            adapter::move_do(&board, move);
        }
        // PGN wants the result both as a tag and as the end mark of the moves, and the two must
        // agree.
        std::fprintf(out,
                     "[Event \"bench\"]\n[Site \"here\"]\n[Date \"2026.12.22\"]\n[Round \"%ld\"]\n"
                     "[White \"a\"]\n[Black \"b\"]\n[Result \"%s\"]\n\n%s%s\n\n",
                     g + 1, result, moves.c_str(), result);
    }
    // Buffered text may reach the disk only here, so a write error can first show up at this
    // point.
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}

const bool registered =
    bench_register({"book", bench_book}) && bench_register({"book-games", bench_book_games});

} // namespace
