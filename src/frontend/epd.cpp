// SPDX-License-Identifier: GPL-3.0-or-later
#include "epd.h"

#include "common.h"
#include "init.h"
#include "move.h"
#include "output.h"
#include "util.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

char id[32];
char solution[64];
char epd_line[128];
int epd_halfmove = 0, epd_fullmove = 1;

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

// Reads a FEN move counter after blanks; false (p unchanged) when there is none.
static bool ReadCounter(const char*& p, long low, long high, int& value) {
    const char* q = p;
    while (*q == ' ' || *q == '\t') ++q;
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    char* end;
    errno = 0;
    const long v = std::strtol(q, &end, 10);
    if (errno || v < low || v > high) return false;
    if (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)) && *end != ';')
        return false;
    value = static_cast<int>(v);
    p = end;
    return true;
}

int ParseEPD(const char* text) {
    const Board saved_board = board;
    int saved_cboard[64];
    std::memcpy(saved_cboard, cboard, sizeof cboard);
    const char* rest = ParseFields(text);
    if (!rest || !ValidateBoard()) {
        board = saved_board;
        std::memcpy(cboard, saved_cboard, sizeof cboard);
        return 1;
    }
    // FEN has the halfmove clock and the move number after the four fields.
    int halfmove = 0, fullmove = 1;
    if (ReadCounter(rest, 0, 100000, halfmove) && !ReadCounter(rest, 1, 100000, fullmove))
        fullmove = 1;
    epd_halfmove = halfmove;
    epd_fullmove = fullmove;
    id[0] = solution[0] = '\0';
    if (const char* bm = std::strstr(rest, "bm")) std::sscanf(bm, "bm %63[^;];", solution);
    if (const char* op = std::strstr(rest, "id")) std::sscanf(op, "id %31[^;];", id);
    return 0;
}

void FormatFEN(char* out, size_t size, int halfmove, int fullmove) {
    std::string s;
    for (int rank = 7; rank >= 0; --rank) {
        int run = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = 8 * rank + file;
            if (cboard[sq] == empty) {
                ++run;
                continue;
            }
            if (run) s += static_cast<char>('0' + run);
            run = 0;
            const char c = notation[cboard[sq]];
            s += (board.colour_pieces[black] & BitPosArray[sq])
                     ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                     : c;
        }
        if (run) s += static_cast<char>('0' + run);
        if (rank) s += '/';
    }
    s += board.side == white ? " w " : " b ";
    if (board.castle_rights & WKINGCASTLE) s += 'K';
    if (board.castle_rights & WQUEENCASTLE) s += 'Q';
    if (board.castle_rights & BKINGCASTLE) s += 'k';
    if (board.castle_rights & BQUEENCASTLE) s += 'q';
    if (!(board.castle_rights & 15)) s += '-';
    s += ' ';
    s += board.ep_square == -1 ? "-" : algbr[board.ep_square];
    if (halfmove >= 0) s += " " + std::to_string(halfmove) + " " + std::to_string(fullmove);
    std::snprintf(out, size, "%s", s.c_str());
}

// Plies since the last pawn move or capture (counting on from the origin's
// clock). The game record keeps no moved piece, so the moves are taken back
// to find out and then made again, with their texts and comments.
static int HalfmoveClock() {
    const int made = GameCnt + 1;
    if (made == 0) return game_origin.halfmove;
    std::vector<GameEntry> saved(Game, Game + made);
    std::vector<bool> resets(static_cast<size_t>(made));
    for (int i = 0; i < made; ++i) Game[i].comments = nullptr; // MakeMove frees them
    for (int i = made - 1; i >= 0; --i) {
        int m = saved[static_cast<size_t>(i)].move;
        UnmakeMove(board.side, &m);
        resets[static_cast<size_t>(i)] = CapturePiece(m) != empty || cboard[FromSq(m)] == pawn;
    }
    for (int i = 0; i < made; ++i) {
        int m = saved[static_cast<size_t>(i)].move;
        MakeMove(board.side, &m);
        Game[i] = saved[static_cast<size_t>(i)];
    }
    int clock = 0;
    for (int i = made - 1; i >= 0 && !resets[static_cast<size_t>(i)]; --i) ++clock;
    return clock == made ? game_origin.halfmove + made : clock;
}

void PositionToFEN(char* out, size_t size) {
    const int plies = GameCnt + 1;
    const int fullmove = game_origin.move_number + (plies + (game_origin.side == black)) / 2;
    FormatFEN(out, size, HalfmoveClock(), fullmove);
}

namespace {

// The reader's one open file, shared by loading and solving.
struct EpdReader {
    FILE* file = nullptr;
    std::string name;
    int line = 0;
    bool open_failed = false; // the last read could not open its file
} reader;

void CloseReader() {
    if (reader.file) std::fclose(reader.file);
    reader.file = nullptr;
    reader.name.clear();
    reader.line = 0;
}

// The next line without its line end (CR LF or LF); false at the end of the
// file. A last line without a line end counts too.
bool NextLine(std::string& text) {
    text.clear();
    int c;
    while ((c = std::getc(reader.file)) != EOF && c != '\n') text += static_cast<char>(c);
    if (c == EOF && text.empty()) return false;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ++reader.line;
    return true;
}

// epd_line holds at most 126 characters and the line end: a longer line is
// cut after its last whole operation that fits (the position fields always do).
void KeepLine(const std::string& text) {
    constexpr size_t room = sizeof epd_line - 2;
    std::string kept = text;
    if (kept.size() > room) {
        const size_t cut = kept.rfind(';', room - 1);
        kept = cut == std::string::npos ? kept.substr(0, room) : kept.substr(0, cut + 1);
    }
    std::snprintf(epd_line, sizeof epd_line, "%s\n", kept.c_str());
}

} // namespace

int16_t ReadEPDFile(const char* file, int mode) {
    reader.open_failed = false;
    if (mode == EPD_RESET) {
        CloseReader();
        return 0;
    }
    if (reader.file && reader.name != file) CloseReader();
    if (!reader.file) {
        reader.file = std::fopen(file, "r");
        if (!reader.file) {
            std::printf("Error opening file %s\n", file);
            reader.open_failed = true;
            return 0;
        }
        reader.name = file;
        reader.line = 0;
    }
    std::string text;
    while (NextLine(text)) {
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#') continue;
        if (ParseEPD(text.c_str()) != 0) {
            std::printf("Skipped line %d of %s: not a valid position\n", reader.line,
                        reader.name.c_str());
            continue;
        }
        KeepLine(text);
        if (mode == EPD_ANNOUNCE) std::printf("\n%s : Best move = %s\n", id, solution);
        return 1;
    }
    if (std::ferror(reader.file))
        std::printf("Error reading file %s: %s\n", reader.name.c_str(), std::strerror(errno));
    CloseReader();
    return 0;
}

bool LoadEPD(const char* args) {
    const char* p = args;
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    std::string file(p, end);
    int n = 1;
    if (std::sscanf(end, "%d", &n) != 1 || n < 1) n = 1;
    if (file.empty()) {
        std::printf("Invalid filename.\n");
        return false;
    }

    // Skipping positions changes the board: keep what is there for a failure.
    const Board saved_board = board;
    int saved_cboard[64];
    std::memcpy(saved_cboard, cboard, sizeof cboard);
    char saved_id[sizeof id], saved_solution[sizeof solution], saved_line[sizeof epd_line];
    std::memcpy(saved_id, id, sizeof id);
    std::memcpy(saved_solution, solution, sizeof solution);
    std::memcpy(saved_line, epd_line, sizeof epd_line);
    const int saved_half = epd_halfmove, saved_full = epd_fullmove;
    auto fail = [&] {
        if (!reader.open_failed) std::printf("File position exceeded\n");
        board = saved_board;
        std::memcpy(cboard, saved_cboard, sizeof cboard);
        std::memcpy(id, saved_id, sizeof id);
        std::memcpy(solution, saved_solution, sizeof solution);
        std::memcpy(epd_line, saved_line, sizeof epd_line);
        epd_halfmove = saved_half;
        epd_fullmove = saved_full;
        return false;
    };

    if (file == "next") {
        if (reader.file) file = reader.name;
    } else {
        ReadEPDFile(file.c_str(), EPD_RESET);
        for (int i = 1; i < n; ++i)
            if (!ReadEPDFile(file.c_str(), EPD_SILENT)) return fail();
    }
    if (!ReadEPDFile(file.c_str(), EPD_ANNOUNCE)) return fail();
    ShowBoard();
    NewPosition();
    return true;
}

bool SaveEPD(const char* args) {
    const char* p = args;
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    const std::string file(p, end);
    if (file.empty()) {
        std::printf("Invalid filename.\n");
        return false;
    }
    FILE* f = std::fopen(file.c_str(), "a");
    if (!f) {
        std::printf("Cannot write to file %s: %s\n", file.c_str(), std::strerror(errno));
        return false;
    }
    char fen[100];
    FormatFEN(fen, sizeof fen, -1, 0);
    std::fprintf(f, "%s bm 1; id 1;\n", fen);
    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written) {
        std::printf("Error writing file %s\n", file.c_str());
        return false;
    }
    return true;
}
