// TEMPORARY stand-ins for the front end's file modules, so that the console
// links before they arrive: each says honestly that it is not there. Only
// PositionToFEN does its job, since the console needs it to keep the
// adapter's board equal to its own.
#include "pending_files.h"

#include "common.h"

#include <cstdio>

char epd_line[128];

static void NotAvailable(const char* what) {
    std::printf("'%s' is not available in this build\n", what);
}

int16_t ReadEPDFile(const char*, int) {
    NotAvailable("load");
    return 0;
}

bool LoadEPD(const char*) {
    NotAvailable("load");
    return false;
}

bool SaveEPD(const char*) {
    NotAvailable("save");
    return false;
}

void PositionToFEN(char* out, size_t size) {
    char text[128];
    int n = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int blanks = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = 8 * rank + file;
            if (cboard[sq] == empty) {
                ++blanks;
                continue;
            }
            if (blanks) text[n++] = static_cast<char>('0' + blanks);
            blanks = 0;
            const char c = notation[cboard[sq]];
            text[n++] =
                (board.colour_pieces[black] & BitPosArray[sq]) ? static_cast<char>(c + 32) : c;
        }
        if (blanks) text[n++] = static_cast<char>('0' + blanks);
        if (rank > 0) text[n++] = '/';
    }
    text[n++] = ' ';
    text[n++] = board.side == white ? 'w' : 'b';
    text[n++] = ' ';
    const int rights = board.castle_rights;
    if (rights & WKINGCASTLE) text[n++] = 'K';
    if (rights & WQUEENCASTLE) text[n++] = 'Q';
    if (rights & BKINGCASTLE) text[n++] = 'k';
    if (rights & BQUEENCASTLE) text[n++] = 'q';
    if (!rights) text[n++] = '-';
    text[n] = '\0';
    std::snprintf(out, size, "%s %s 0 1", text,
                  board.ep_square >= 0 ? algbr[board.ep_square] : "-");
}

void Solve(const char*) {
    NotAvailable("solve");
}

void PGNSaveToFile(const char*, const char*) {
    NotAvailable("pgnsave");
}

bool PGNReadFromFile(const char*) {
    NotAvailable("pgnload");
    return false;
}

void DBUpdatePlayer(const char*, const char*) {
    NotAvailable("players database");
}

void DBListPlayer(const char*) {
    NotAvailable("list");
}
