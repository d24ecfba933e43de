// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool for the shipped opening books. "book_build pgn OUT.pgn LINES.tsv..." turns
// the named opening lines (tab-separated: ECO code, name, moves) into one PGN game per line;
// "book_build book IN.pgn OUT.bin MIN_GAMES" builds a book from those games with the adapter's
// own builder and tells how many entries it holds and how deep its lines reach.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/book_make.h"
#include "adapter/hash.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/pgn.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: book_build pgn OUT.pgn LINES.tsv...\n"
                         "       book_build book IN.pgn OUT.bin MIN_GAMES\n");
    return 2;
}

// A PGN tag value: backslashes and quotes are escaped.
std::string tag_value(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Every line becomes a game without result: each of its moves then weighs one point, so a
// move weighs as many named lines as pass through it and main lines are preferred.
int write_pgn(const char* out_name, int file_count, char* files[]) {
    std::ofstream out(out_name, std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "book_build: can't write %s\n", out_name);
        return 1;
    }
    int games = 0;
    for (int i = 0; i < file_count; i++) {
        std::ifstream in(files[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "book_build: can't read %s\n", files[i]);
            return 1;
        }
        std::string line;
        for (int number = 1; std::getline(in, line); number++) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::vector<std::string> fields = split_tabs(line);
            if (number == 1 && !fields.empty() && fields[0] == "eco") continue; // heading
            if (line.empty()) continue;
            if (fields.size() != 3 || fields[2].empty()) {
                std::fprintf(stderr, "book_build: %s:%d: expected ECO, name and moves\n", files[i],
                             number);
                return 1;
            }
            out << "[ECO \"" << tag_value(fields[0]) << "\"]\n"
                << "[Opening \"" << tag_value(fields[1]) << "\"]\n"
                << "[Result \"*\"]\n\n"
                << fields[2] << " *\n\n";
            games++;
        }
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "book_build: can't write %s\n", out_name);
        return 1;
    }
    std::printf("%s: %d opening lines\n", out_name, games);
    return 0;
}

// The position-move pairs of a book file.
std::set<std::pair<uint64_t, int>> read_book(const char* name) {
    std::set<std::pair<uint64_t, int>> pairs;
    std::ifstream in(name, std::ios::binary);
    unsigned char bytes[16];
    while (in.read(reinterpret_cast<char*>(bytes), sizeof(bytes))) {
        uint64_t key = 0;
        for (int i = 0; i < 8; i++) key = key << 8 | bytes[i];
        pairs.insert({key, bytes[8] << 8 | bytes[9]});
    }
    return pairs;
}

// Replays each game on the book: how many of its plies the book holds in a row.
bool report_depth(const char* pgn_name, const char* book_name) {
    const std::set<std::pair<uint64_t, int>> book = read_book(book_name);
    adapter::pgn_t pgn;
    if (!adapter::pgn_open(&pgn, pgn_name)) {
        std::fputs(pgn.error_text, stderr);
        return false;
    }
    int lines = 0, whole = 0, deepest = 0;
    while (adapter::pgn_next_game(&pgn)) {
        adapter::board_t board;
        adapter::board_start(&board);
        char text[256];
        int ply = 0, reached = 0;
        bool in_book = true;
        for (; adapter::pgn_next_move(&pgn, text, sizeof(text)); ply++) {
            if (!in_book) continue;
            const int move = adapter::move_from_san(text, &board);
            in_book = move != 0 && adapter::move_is_legal(move, &board) &&
                      book.count({board.key, move}) > 0;
            if (!in_book) continue;
            reached = ply + 1;
            adapter::move_do(&board, move);
        }
        lines++;
        if (reached == ply) whole++;
        if (reached > deepest) deepest = reached;
    }
    const bool ok = !pgn.error;
    if (!ok) std::fputs(pgn.error_text, stderr);
    adapter::pgn_close(&pgn);
    std::printf("%s: %zu entries; %d of %d lines wholly in the book; deepest line %d plies\n",
                book_name, book.size(), whole, lines, deepest);
    return ok;
}

int make_book(const char* pgn_name, const char* book_name, const char* min_games) {
    adapter::option_init();
    adapter::square_init();
    adapter::piece_init();
    adapter::attack_init();
    adapter::hash_init();
    const char* argv[] = {"make-book", "-pgn", pgn_name, "-bin", book_name, "-min-game", min_games};
    if (!adapter::book_make(7, argv)) return 1;
    return report_depth(pgn_name, book_name) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "pgn") == 0)
        return write_pgn(argv[2], argc - 3, argv + 3);
    if (argc == 5 && std::strcmp(argv[1], "book") == 0) return make_book(argv[2], argv[3], argv[4]);
    return usage();
}
