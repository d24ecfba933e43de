// SPDX-License-Identifier: GPL-3.0-or-later
// bench eval FEN: the static evaluation of one position, from the side to
// move's view, with the groups of terms that make it up.
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_command.h"
#include "engine/attack.h"
#include "engine/board.h"
#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/material.h"
#include "engine/move_do.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/random.h"
#include "engine/recog.h"
#include "engine/square.h"
#include "engine/value.h"
#include "engine/vector.h"

namespace {

// The engine's start-up tables and the evaluation side of its lazy initialisation.
void eval_setup() {
    engine::option_init();
    engine::piece_init();
    engine::square_init();
    engine::value_init();
    engine::vector_init();
    engine::attack_init();
    engine::pawn_init_bit();
    engine::random_init();
    engine::hash_init();
    engine::move_do_init();
    engine::pawn_init();
    engine::material_init();
    engine::pst_init();
    engine::eval_init();
}

int run(int argc, char** argv) {
    // The FEN's six fields may arrive as separate words.
    std::string fen;
    // Starts at 1 to skip the sub-command word. A quoted FEN and the same FEN as six words give
    // the same string.
    for (int i = 1; i < argc; i++) {
        if (!fen.empty()) fen += ' ';
        fen += argv[i];
    }
    if (fen.empty()) {
        std::fprintf(stderr, "usage: bench eval FEN\n");
        return 2;
    }

    // Comes after the usage check, so a call without a FEN returns at once, and before the first
    // use of a board.
    eval_setup();
    engine::board_t board;
    // Stays negative unless the parser reports a place, which is how the two messages below are
    // told apart. The place counts from 0 and is printed from 1, so 0 shows as character 1.
    int bad = -1;
    if (!engine::board_try_from_fen(&board, fen.c_str(), &bad)) {
        if (bad >= 0)
            std::fprintf(stderr, "bench eval: bad FEN at character %d: %s\n", bad + 1, fen.c_str());
        else
            std::fprintf(stderr, "bench eval: impossible position: %s\n", fen.c_str());
        return 2;
    }

    engine::material_info_t mat;
    engine::pawn_info_t pawn;
    // The material and pawn records are filled first because the eval_ calls below take them as
    // input.
    engine::material_get_info(&mat, &board);
    engine::pawn_get_info(&pawn, &board);
    int op = 0, eg = 0;
    std::printf("%-10s %6s %6s   (White's view)\n", "term", "open", "end");
    // This row needs no call: the board itself carries both sums.
    std::printf("%-10s %6d %6d\n", "squares", board.opening, board.endgame);
    std::printf("%-10s %6d %6d   phase %d\n", "material", mat.opening, mat.endgame, mat.phase);
    std::printf("%-10s %6d %6d\n", "pawns", pawn.opening, pawn.endgame);
    engine::eval_piece(&board, &mat, &pawn, &op, &eg);
    std::printf("%-10s %6d %6d\n", "pieces", op, eg);
    // eval_king is given only the opening score, hence the dash in the end column.
    engine::eval_king(&board, &mat, &op);
    std::printf("%-10s %6d %6s\n", "king", op, "-");
    engine::eval_passer(&board, &pawn, &op, &eg);
    std::printf("%-10s %6d %6d\n", "passers", op, eg);
    engine::eval_pattern(&board, &op, &eg);
    std::printf("%-10s %6d %6d\n", "patterns", op, eg);
    // eval_draw gets a copy, so mat.scale still holds the material's own factors for the
    // comparison below.
    int scale[engine::ColourNb] = {mat.scale[engine::White], mat.scale[engine::Black]};
    engine::eval_draw(&board, &mat, &pawn, scale);
    // The smaller factor counts for each side: 16 from the material and 8 after eval_draw print as
    // 8/16, and eval_draw can't raise a factor in this output.
    std::printf("scale      white %d/16 black %d/16 (before the opposite-bishop rule)\n",
                std::min<int>(scale[engine::White], mat.scale[engine::White]),
                std::min<int>(scale[engine::Black], mat.scale[engine::Black]));
    std::printf("sure draw  %s\n", engine::recog_draw(&board) ? "yes" : "no");
    // A full evaluation of its own, not a sum of the rows above. Those are from White's view and
    // this is from the side to move's, so the signs can differ when Black is to move.
    std::printf("eval %d\n", engine::eval(&board));
    return 0;
}

// The initialiser runs before main looks through the list, which is what makes "eval" known there.
const bool registered = bench_register({"eval", run});

} // namespace
