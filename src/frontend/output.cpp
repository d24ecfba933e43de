// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include "common.h"
#include "move.h"
#include "swap.h"

#include <cctype>

// Prints the position, the game so far and a move list from the shared board, Game and TreePtr
// data. ShowBoard writes to ofp, or to standard output when that is null, with Black's pieces in
// lower case; the other views use standard output.
void ShowBoard() {
    FILE* out = ofp ? ofp : stdout;
    std::fputs(board.side == white ? "\nwhite  " : "\nblack  ", out);
    if (board.castle_rights & WKINGCASTLE) std::fputc('K', out);
    if (board.castle_rights & WQUEENCASTLE) std::fputc('Q', out);
    if (board.castle_rights & BKINGCASTLE) std::fputc('k', out);
    if (board.castle_rights & BQUEENCASTLE) std::fputc('q', out);
    if (board.ep_square != -1) std::fprintf(out, "  %s", algbr[board.ep_square]);
    std::fputc('\n', out);
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const int sq = 8 * rank + file;
            char c = '.';
            if (cboard[sq] != empty) {
                c = notation[cboard[sq]];
                if (board.colour_pieces[black] & BitPosArray[sq])
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            std::fputc(c, out);
            std::fputc(' ', out);
        }
        std::fputc('\n', out);
    }
    std::fputc('\n', out);
}

void ShowGame() {
    if (GameCnt < 0) return;
    std::printf("      White   Black\n");
    const int made = GameCnt + 1;
    // After an even number of moves the side to move is the one that began. With three moves made
    // and Black to move, White began.
    const bool white_first =
        (board.side == white && made % 2 == 0) || (board.side == black && made % 2 == 1);
    auto reply = [](int i) { return i + 1 <= GameCnt ? Game[i + 1].san : ""; };
    if (white_first) {
        for (int i = 0; i <= GameCnt; i += 2)
            std::printf("%3d.  %-7s %-7s\n", i / 2 + 1, Game[i].san, reply(i));
    } else {
        // Black began, so move 1 has an empty White column and the pairs start at entry 1,
        // numbered 1 / 2 + 2 = 2.
        std::printf("  1.          %-7s\n", Game[0].san);
        for (int i = 1; i <= GameCnt; i += 2)
            std::printf("%3d.  %-7s %-7s\n", i / 2 + 2, Game[i].san, reply(i));
    }
    std::printf("\n");
}

void ShowMoveList(int ply) {
    int count = 0;
    for (const MoveEntry* p = TreePtr[ply]; p < TreePtr[ply + 1]; ++p) {
        // Overwrites the list of ply + 1 but not its start, so the loop's end stays valid.
        SANMove(p->move, ply);
        std::printf("%5s %3d\t", SANmv, SwapOff(p->move));
        if (++count % 5 == 0) std::printf("\n");
    }
    std::printf("\n");
}

void ShowTime() {}
