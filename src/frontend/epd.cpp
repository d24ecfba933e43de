/*
 * Turns FEN or EPD text into the global board, with the two text operations kept beside it. The
 * fields are parsed straight into the live board, so the entry point saves the old position first
 * and puts it back if parsing or validation fails. The operations are read only after the position
 * is accepted.
 */
#include "epd.h"

#include "common.h"
#include "util.h"

#include <cstdio>
#include <cstring>

char id[32];
char solution[64];

// Returns 0 and leaves colour alone when c is no piece letter. For 'n' the index is 7, giving
// black and 7 % 6 + 1 = 2, a knight. The null test is needed because strchr would match the
// terminator.
static int PieceCode(char c, int& colour) {
    static const char letters[] = "PNBRQKpnbrqk";
    const char* p = c ? std::strchr(letters, c) : nullptr;
    if (!p) return 0;
    const int index = static_cast<int>(p - letters);
    colour = index < 6 ? white : black;
    return index % 6 + 1;
}

// Reads the four position fields; returns the rest of the text, or null.
static const char* ParseFields(const char* p) {
    std::memset(&board, 0, sizeof board);
    int rank = 7, file = 0;
    while (*p != ' ') {
        if (*p == '\0') return nullptr;
        const char c = *p++;
        int colour = white;
        if (c == '/') {
            --rank;
            file = 0;
        } else if (const int piece = PieceCode(c, colour)) {
            board.pieces[colour][piece] |= BitPosArray[8 * rank + file];
            ++file;
        } else if (c >= '0' && c <= '9') {
            file += c - '0';
        } else {
            ++file;
        }
        // A "/" after rank 1 is fine only right before the blank.
        if (file > 8 || (rank < 0 && !(c == '/' && *p == ' '))) return nullptr;
        // A full rank must be followed by "/" or the blank, which also keeps the next piece's
        // square index within the board.
        if (file == 8 && *p != ' ' && *p != '/') return nullptr;
    }
    ++p;
    // A side without a king gets -1, since leadz has no square to report for an empty bitboard.
    for (int c = white; c <= black; ++c)
        board.king_square[c] =
            static_cast<int16_t>(board.pieces[c][king] ? leadz(board.pieces[c][king]) : -1);
    // The piece bitboards must be complete before these calls.
    UpdateFriends();
    UpdateCBoard();
    UpdateRotated();

    if ((*p != 'w' && *p != 'b') || p[1] != ' ') return nullptr;
    board.side = *p == 'w' ? white : black;
    p += 2;

    int rights = 0;
    for (; *p != ' '; ++p) {
        switch (*p) {
        case 'K': rights |= WKINGCASTLE; break;
        case 'Q': rights |= WQUEENCASTLE; break;
        case 'k': rights |= BKINGCASTLE; break;
        case 'q': rights |= BQUEENCASTLE; break;
        case '-': break;
        default: return nullptr; // includes the end of the text
        }
    }
    board.castle_rights = static_cast<int16_t>(rights);
    ++p;

    // The en-passant square lies behind a pawn of the side that just moved.
    board.ep_square = -1;
    if (*p == '-') {
        ++p;
    } else {
        // With White to move, Black has just passed over rank 6: "e6" gives 8 * 5 + 4 = 44.
        const char wanted = board.side == white ? '6' : '3';
        if (*p < 'a' || *p > 'h' || p[1] != wanted) return nullptr;
        board.ep_square = static_cast<int16_t>(8 * (p[1] - '1') + (*p - 'a'));
        p += 2;
    }
    return p;
}

int ParseEPD(const char* text) {
    // ParseFields clears the board at once, so both the record and cboard need a copy.
    const Board saved_board = board;
    int saved_cboard[64];
    std::memcpy(saved_cboard, cboard, sizeof cboard);
    const char* rest = ParseFields(text);
    if (!rest || !ValidateBoard()) {
        board = saved_board;
        std::memcpy(cboard, saved_cboard, sizeof cboard);
        return 1;
    }
    // Reached only on success; a rejected text leaves the earlier id and solution in place.
    id[0] = solution[0] = '\0';
    // The width 63 leaves room for the terminator, and the text stops before the semicolon.
    if (const char* bm = std::strstr(rest, "bm")) std::sscanf(bm, "bm %63[^;];", solution);
    if (const char* op = std::strstr(rest, "id")) std::sscanf(op, "id %31[^;];", id);
    return 0;
}
