// SPDX-License-Identifier: GPL-3.0-or-later
#include "init.h"

#include "epd.h"
#include "pgn.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Defines the front end's shared state and fills it: the board, the game record, the move lists
// and the lookup tables that move generation reads. Initialize builds the tables in order of
// dependence and ends with InitVars, which puts the opening position on the board and empties the
// record. InitVars can be run again for a new game without rebuilding the tables. NewPosition
// serves a position already on the board: it leaves the pieces alone, empties the record and notes
// the new origin from the board and the EPD counters.
Board board;
int cboard[64];
GameEntry Game[MAXGAME];
// -1 stands for a game without moves; InitVars and NewPosition both return to it.
int GameCnt = -1;
MoveEntry Tree[MAXTREE];
MoveEntry* TreePtr[MAXPLY];
uint64_t GenCnt;

int flags;
int computer = black;
char name[50];
int myrating, opprating;
int RealGameCnt = -1;
int16_t RealSide = white;
float SearchTime = 5.0f;
FILE* ofp = stdout;
char SANmv[SANSIZE];
GameOrigin game_origin;

// Both tables are indexed by 16-bit values, so a 64-bit board has to be looked up in 16-bit
// pieces.
uint8_t lzArray[65536];
uint8_t BitCount[65536];
BitBoard BitPosArray[64];
BitBoard NotBitPosArray[64];
BitBoard MoveArray[8][64];
BitBoard Ray[64][8];
int16_t directions[64][64];
BitBoard FromToRay[64][64];
BitBoard RankBit[8];
BitBoard FileBit[8];
BitBoard Rook00Atak[64][256];
BitBoard Rook90Atak[64][256];
BitBoard Bishop45Atak[64][256];
BitBoard Bishop315Atak[64][256];
int r90[64], r45[64], r315[64];
int16_t Shift00[64], Shift90[64], Shift45[64], Shift315[64];
int Mask45[64], Mask315[64];

const int ptype[2] = {pawn, bpawn};
const int Value[8] = {0, 100, 350, 350, 550, 1100, 2000, 0};
const char notation[] = " PNBRQK";
const char algbrfile[] = "abcdefgh";
const char algbrrank[] = "12345678";
// clang-format off
const char algbr[64][3] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1",
    "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3",
    "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5",
    "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7",
    "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};
// clang-format on

// The 10 x 12 mailbox on which the move patterns are traced.
static int MailboxIndex(int sq) {
    // a1 maps to 21 and h8 to 98, which leaves two guard rows above and below and one guard column
    // on each side. One column is enough for a knight: two files off one edge wraps into the guard
    // column of the other. No single step from the board leaves the range 0 to 119.
    return 21 + File(sq) + 10 * Rank(sq);
}
static int MailboxSquare(int index) {
    const int row = index / 10, col = index % 10;
    // Guard cells give -1, which is how the tracing loops notice the edge. Index 55 is row 5,
    // column 5, hence 8 * 3 + 4 = 28, e4.
    if (row < 2 || row > 9 || col < 1 || col > 8) return -1;
    return 8 * (row - 2) + (col - 1);
}

// Direction numbers 0-3 are the diagonals, 4-7 the ranks and files.
static constexpr int DirStep[8] = {-11, -9, 9, 11, -10, -1, 1, 10};

static void InitLzArray() {
    lzArray[0] = 0;
    // Values from 2^k up to 2^(k+1) - 1 have bit k as their highest, leaving 15 - k zeros above
    // it: 5 has k = 2 and gets 13.
    for (int k = 0; k < 16; ++k)
        for (int v = 1 << k; v < (1 << (k + 1)); ++v) lzArray[v] = static_cast<uint8_t>(15 - k);
}

static void InitBitPosArray() {
    for (int sq = 0; sq < 64; ++sq) {
        // a1 is the top bit and h8 the lowest, so counting leading zeros yields a square number
        // directly.
        BitPosArray[sq] = BitBoard{1} << (63 - sq);
        NotBitPosArray[sq] = ~BitPosArray[sq];
    }
}

static void InitMoveArray() {
    struct Pattern {
        int piece;
        bool slides;
        int steps[8];
        int count;
    };
    // The pawn patterns hold captures only, and they need one entry per colour because they point
    // in opposite directions. Sliders get their reach on an empty board.
    static constexpr Pattern patterns[] = {
        {pawn, false, {9, 11}, 2},
        {knight, false, {-21, -19, -12, -8, 8, 12, 19, 21}, 8},
        {bishop, true, {-11, -9, 9, 11}, 4},
        {rook, true, {-10, -1, 1, 10}, 4},
        {queen, true, {-11, -10, -9, -1, 1, 9, 10, 11}, 8},
        {king, false, {-11, -10, -9, -1, 1, 9, 10, 11}, 8},
        {bpawn, false, {-9, -11}, 2},
    };
    for (const Pattern& p : patterns)
        for (int sq = 0; sq < 64; ++sq) {
            BitBoard b = 0;
            for (int i = 0; i < p.count; ++i) {
                int index = MailboxIndex(sq);
                while (true) {
                    index += p.steps[i];
                    const int t = MailboxSquare(index);
                    if (t == -1) break;
                    b |= BitPosArray[t];
                    if (!p.slides) break;
                }
            }
            MoveArray[p.piece][sq] = b;
        }
}

static void InitRays() {
    // Everything starts at -1, so pairs that share no line, and a square paired with itself, keep
    // that value.
    for (int s = 0; s < 64; ++s)
        for (int t = 0; t < 64; ++t) directions[s][t] = -1;
    for (int sq = 0; sq < 64; ++sq)
        for (int d = 0; d < 8; ++d) {
            BitBoard b = 0;
            for (int index = MailboxIndex(sq) + DirStep[d];; index += DirStep[d]) {
                const int t = MailboxSquare(index);
                if (t == -1) break;
                b |= BitPosArray[t];
                // Two squares share at most one line, so no entry is written twice. Tests such as
                // d < 4 for diagonals rely on the order of DirStep.
                directions[sq][t] = static_cast<int16_t>(d);
            }
            Ray[sq][d] = b;
        }
}

// Needs the directions from InitRays. The path leaves out s and includes t: a1 to a4 gives a2, a3
// and a4.
static void InitFromToRay() {
    for (int s = 0; s < 64; ++s)
        for (int t = 0; t < 64; ++t) {
            FromToRay[s][t] = 0;
            const int d = directions[s][t];
            if (d == -1) continue;
            for (int index = MailboxIndex(s) + DirStep[d];; index += DirStep[d]) {
                const int u = MailboxSquare(index);
                if (u == -1) break;
                FromToRay[s][t] |= BitPosArray[u];
                if (u == t) break;
            }
        }
}

static void InitRankFileBit() {
    for (int i = 0; i < 8; ++i) {
        RankBit[i] = BitBoard{255} << (8 * (7 - i));
        FileBit[i] = BitBoard{0x8080808080808080ULL} >> i;
    }
}

static void InitBitCount() {
    BitCount[0] = 0;
    BitCount[1] = 1;
    // Removing the highest bit gives a smaller value whose count is already known, so ascending
    // order matters: 6 is 4 + 2 and gets BitCount[2] + 1 = 2.
    for (int k = 1; k < 16; ++k)
        for (int v = 1 << k; v < (1 << (k + 1)); ++v)
            BitCount[v] = static_cast<uint8_t>(BitCount[v - (1 << k)] + 1);
}

// Fills table[sq][pattern] for every square of one line, given in line order.
// Bit L-1-j of the pattern is the occupancy of the line's j-th square.
static void FillLine(BitBoard table[64][256], const int* line, int length) {
    // Each direction includes the first occupied square and stops there, so callers must mask out
    // own pieces. On the first rank from a1, a pattern with only bit 5 set gives b1 and c1, since
    // c1 is j = 2 and 8 - 1 - 2 = 5. Bits beyond a short line are ignored, so such patterns repeat
    // the same result.
    for (int pos = 0; pos < length; ++pos)
        for (int pattern = 0; pattern < 256; ++pattern) {
            BitBoard b = 0;
            for (int j = pos + 1; j < length; ++j) {
                b |= BitPosArray[line[j]];
                if (pattern & (1 << (length - 1 - j))) break;
            }
            for (int j = pos - 1; j >= 0; --j) {
                b |= BitPosArray[line[j]];
                if (pattern & (1 << (length - 1 - j))) break;
            }
            table[line[pos]][pattern] = b;
        }
}

static void InitRotAtak() {
    int line[8];
    for (int r = 0; r < 8; ++r) {
        for (int f = 0; f < 8; ++f) line[f] = 8 * r + f;
        FillLine(Rook00Atak, line, 8);
    }
    for (int f = 0; f < 8; ++f) {
        for (int r = 0; r < 8; ++r) line[r] = 8 * r + f;
        FillLine(Rook90Atak, line, 8);
    }
    // a1-h8 diagonals, file - rank from 7 down to -7, each in increasing rank.
    int first = 0;
    // The diagonals are packed one after another into 64 positions. h1 comes first with shift 63
    // and mask 1; then g1 and h2 take positions 1 and 2, with shift 64 - 1 - 2 = 61 and mask 3.
    // Shifting puts the last square of the line at bit 0, as FillLine expects.
    for (int d = 7; d >= -7; --d) {
        int length = 0;
        for (int r = 0; r < 8; ++r) {
            const int f = r + d;
            if (f >= 0 && f < 8) line[length++] = 8 * r + f;
        }
        for (int i = 0; i < length; ++i) {
            r45[line[i]] = first + i;
            Shift45[line[i]] = static_cast<int16_t>(64 - first - length);
            Mask45[line[i]] = (1 << length) - 1;
        }
        FillLine(Bishop45Atak, line, length);
        first += length;
    }
    // h1-a8 diagonals, file + rank from 0 to 14, each in increasing file.
    first = 0;
    for (int d = 0; d <= 14; ++d) {
        int length = 0;
        for (int f = 0; f < 8; ++f) {
            const int r = d - f;
            if (r >= 0 && r < 8) line[length++] = 8 * r + f;
        }
        for (int i = 0; i < length; ++i) {
            r315[line[i]] = first + i;
            Shift315[line[i]] = static_cast<int16_t>(64 - first - length);
            Mask315[line[i]] = (1 << length) - 1;
        }
        FillLine(Bishop315Atak, line, length);
        first += length;
    }
    for (int sq = 0; sq < 64; ++sq) {
        // Each file becomes eight neighbouring positions, the h-file first. e4 goes to 8 * 3 + 3 =
        // 27, which is bit 36, and its shift of 32 brings it to bit 4, matching 7 - rank.
        r90[sq] = 8 * (7 - File(sq)) + Rank(sq);
        Shift00[sq] = static_cast<int16_t>(56 - 8 * Rank(sq));
        Shift90[sq] = static_cast<int16_t>(8 * File(sq));
    }
}

// The game starts on the board's position, numbered by the counters of the
// text it was set up from.
static void RecordOrigin() {
    static const char opening[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
    game_origin.side = board.side;
    game_origin.move_number = epd_fullmove;
    game_origin.halfmove = epd_halfmove;
    FormatFEN(game_origin.fen, sizeof game_origin.fen, epd_halfmove, epd_fullmove);
    // The comparison leaves out the terminator and so ends before the two counters. The move
    // number is tested separately, so the opening position with a later number still counts as set
    // up.
    game_origin.setup =
        std::strncmp(game_origin.fen, opening, sizeof opening - 1) != 0 || epd_fullmove != 1;
}

// InitBitPosArray must precede the tables made of square bits, and InitRays must precede
// InitFromToRay. InitVars comes last because it places the pieces with BitPosArray.
void Initialize() {
    InitLzArray();
    InitBitPosArray();
    InitMoveArray();
    InitRays();
    InitFromToRay();
    InitRankFileBit();
    InitBitCount();
    InitRotAtak();
    InitVars();
}

void InitVars() {
    std::memset(&board, 0, sizeof board);
    static constexpr int backrank[8] = {rook, knight, bishop, queen, king, bishop, knight, rook};
    for (int f = 0; f < 8; ++f) {
        board.pieces[white][pawn] |= BitPosArray[A2 + f];
        board.pieces[black][pawn] |= BitPosArray[A7 + f];
        board.pieces[white][backrank[f]] |= BitPosArray[A1 + f];
        board.pieces[black][backrank[f]] |= BitPosArray[A8 + f];
    }
    board.castle_rights = WKINGCASTLE | WQUEENCASTLE | BKINGCASTLE | BQUEENCASTLE;
    board.side = white;
    // The cleared board would leave 0 here, which is a1, so "none" has to be set explicitly.
    board.ep_square = -1;
    board.king_square[white] = E1;
    board.king_square[black] = E8;
    RealSide = white;
    GameCnt = RealGameCnt = -1;
    computer = black;
    UpdateFriends();
    UpdateCBoard();
    UpdateRotated();
    ClearPGNTags();
    // RecordOrigin reads these counters and the board, so both must be complete before it is
    // called.
    epd_halfmove = 0;
    epd_fullmove = 1;
    RecordOrigin();
    // With all three pointers on the first entry, the lists of plies 0 and 1 start out empty.
    TreePtr[0] = TreePtr[1] = TreePtr[2] = Tree;
    flags |= HASH | NULLMOVE;
    SearchTime = 5.0f;
}

// Call this after the position and its EPD counters are in place, since RecordOrigin copies both
// as the start of the new game.
void NewPosition() {
    flags &= ~HALTED;
    GameCnt = RealGameCnt = -1;
    RecordOrigin();
}
