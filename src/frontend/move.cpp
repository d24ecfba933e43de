// SPDX-License-Identifier: GPL-3.0-or-later
#include "move.h"

#include "atak.h"
#include "genmove.h"
#include "output.h"
#include "util.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Plays and takes back moves on the global board, writes moves as SAN and finds typed text among
// the legal moves. The position is held several times over, in piece bitboards, cboard, the
// rotated boards and the king squares, and MakeMove and UnmakeMove must change them together.
// MakeMove saves the old en passant square and castling rights in the Game entry it adds;
// UnmakeMove restores them from the last entry, so moves come back in reverse order. ValidateMove
// rebuilds the move list of ply 1, which its helpers search through FindMove. SANMove plays a
// trial move to detect check and mate.
static inline void MovePiece(BitBoard& bits, int from, int to) {
    bits = (bits & NotBitPosArray[from]) | BitPosArray[to];
    ClearRotated(from);
    SetRotated(to);
}

// Rook squares of a castling move, from the king's destination.
static inline void CastlingRook(int king_to, int& from, int& to) {
    // A king on G1 (6) brings the rook from 7 to 5, a king on C1 (2) brings it from 0 to 3;
    // Black's squares are 56 higher.
    if (File(king_to) == 6) {
        from = king_to + 1;
        to = king_to - 1;
    } else {
        from = king_to - 2;
        to = king_to + 1;
    }
}

bool MakeMove(int side, int* move) {
    // GameCnt is the index of the last entry, -1 for an empty game. The test comes before any
    // change, so a refused move leaves the board as it was.
    if (GameCnt + 1 >= MAXGAME) {
        std::printf("Game record full (%d moves): move refused.\n", MAXGAME);
        return false;
    }
    int m = *move;
    const int from = FromSq(m), to = ToSq(m), xside = 1 ^ side;
    // Both squares must be read before cboard is overwritten below.
    const int piece = cboard[from];
    const int captured = cboard[to];

    MovePiece(board.pieces[side][piece], from, to);
    cboard[from] = empty;
    cboard[to] = piece;

    GameEntry& entry = Game[++GameCnt];
    // These are the values from before the move. They must be saved before the board's own are
    // updated further down.
    entry.ep_square = board.ep_square;
    entry.castle_rights = board.castle_rights;
    entry.san[0] = '\0';
    // UnmakeMove leaves its entry in place, so a reused slot may still own the comments of a move
    // taken back.
    std::free(entry.comments);
    entry.comments = nullptr;

    if (piece == king) board.king_square[side] = static_cast<int16_t>(to);
    // Bits 15 to 17 hold the captured piece. They are cleared first so that the value read from
    // the board replaces whatever was there.
    m &= ~(7 << 15);
    if (captured != empty) {
        board.pieces[xside][captured] &= NotBitPosArray[to];
        m |= captured << 15;
    }
    // The pawn has already been moved to the last rank, so it is removed there and the new piece
    // put in its place.
    if (const int promo = PromotePiece(m)) {
        board.pieces[side][promo] |= BitPosArray[to];
        board.pieces[side][pawn] &= NotBitPosArray[to];
        cboard[to] = promo;
    }
    if (m & ENPASSANT) {
        // The captured pawn stands behind the target square: for White taking on d6 (43) it is on
        // d5 (35). This needs the old board.ep_square, which is replaced only later.
        const int sq = side == white ? board.ep_square - 8 : board.ep_square + 8;
        board.pieces[xside][pawn] &= NotBitPosArray[sq];
        ClearRotated(sq);
        cboard[sq] = empty;
    }
    if (m & CASTLING) {
        int rfrom, rto;
        CastlingRook(to, rfrom, rto);
        MovePiece(board.pieces[side][rook], rfrom, rto);
        cboard[rfrom] = empty;
        cboard[rto] = rook;
    }

    // A right goes when the king moves, or when a rook leaves its corner or is captured there. A
    // rook from A1 taking one on A8 costs both sides a right, so the tests are not exclusive.
    int rights = board.castle_rights;
    if (side == white) {
        if (piece == king) rights &= ~(WKINGCASTLE | WQUEENCASTLE);
        if (piece == rook && from == A1) rights &= ~WQUEENCASTLE;
        if (piece == rook && from == H1) rights &= ~WKINGCASTLE;
        if (captured == rook && to == A8) rights &= ~BQUEENCASTLE;
        if (captured == rook && to == H8) rights &= ~BKINGCASTLE;
    } else {
        if (piece == king) rights &= ~(BKINGCASTLE | BQUEENCASTLE);
        if (piece == rook && from == A8) rights &= ~BQUEENCASTLE;
        if (piece == rook && from == H8) rights &= ~BKINGCASTLE;
        if (captured == rook && to == A1) rights &= ~WQUEENCASTLE;
        if (captured == rook && to == H1) rights &= ~WKINGCASTLE;
    }
    board.castle_rights = static_cast<int16_t>(rights);
    // Set after every double push, whether or not an enemy pawn can capture: e2 (12) to e4 (28)
    // gives e3 (20). Any other move resets it to -1.
    board.ep_square =
        static_cast<int16_t>(piece == pawn && std::abs(to - from) == 16 ? (from + to) / 2 : -1);
    board.side = static_cast<int16_t>(xside);
    // Must follow the last change to the piece bitboards.
    UpdateFriends();
    *move = m;
    entry.move = m;
    return true;
}

bool UnmakeMove(int side, int* move) {
    if (GameCnt < 0) return false;
    const int m = *move;
    const int mover = 1 ^ side;
    const int from = FromSq(m), to = ToSq(m);
    const int piece = cboard[to];
    // A promoted piece goes back as a pawn, so the bitboard cleared on the target square may
    // differ from the one set on the origin.
    const int original = PromotePiece(m) ? pawn : piece;
    const GameEntry& entry = Game[GameCnt];

    board.pieces[mover][piece] &= NotBitPosArray[to];
    board.pieces[mover][original] |= BitPosArray[from];
    ClearRotated(to);
    SetRotated(from);
    cboard[from] = original;
    cboard[to] = empty;
    if (original == king) board.king_square[mover] = static_cast<int16_t>(from);

    // Comes after the target square was emptied, since it fills that square again.
    if (const int captured = CapturePiece(m)) {
        board.pieces[side][captured] |= BitPosArray[to];
        SetRotated(to);
        cboard[to] = captured;
    }
    if (m & ENPASSANT) {
        // The entry holds the en passant square from before the move; board.ep_square still has
        // the value set after it.
        const int sq = mover == white ? entry.ep_square - 8 : entry.ep_square + 8;
        board.pieces[side][pawn] |= BitPosArray[sq];
        SetRotated(sq);
        cboard[sq] = pawn;
    }
    if (m & CASTLING) {
        int rfrom, rto;
        CastlingRook(to, rfrom, rto);
        MovePiece(board.pieces[mover][rook], rto, rfrom);
        cboard[rto] = empty;
        cboard[rfrom] = rook;
    }
    board.side = static_cast<int16_t>(mover);
    board.ep_square = entry.ep_square;
    board.castle_rights = entry.castle_rights;
    // The entry's text and comments stay in the array; the next MakeMove clears them.
    --GameCnt;
    UpdateFriends();
    return true;
}

void SANMove(int move, int ply) {
    const int side = board.side;
    const int from = FromSq(move), to = ToSq(move);
    const int piece = cboard[from];
    char s[SANSIZE];
    int n = 0;
    if (move & CASTLING) {
        std::snprintf(SANmv, sizeof SANmv, "%s", to == G1 || to == G8 ? "O-O" : "O-O-O");
        return;
    }
    if (piece == pawn) {
        // An en passant target is empty, hence the second test. A straight push cannot land there,
        // because the pawn that just passed over it stands in the way.
        if (cboard[to] != empty || to == board.ep_square) {
            s[n++] = algbrfile[File(from)];
            s[n++] = 'x';
        }
        s[n++] = algbr[to][0];
        s[n++] = algbr[to][1];
        if (const int promo = PromotePiece(move)) {
            s[n++] = '=';
            s[n++] = notation[promo];
        }
    } else {
        s[n++] = notation[piece];
        // A lone piece of its kind needs no search for rivals.
        if (nbits(board.pieces[side][piece]) > 1) {
            // Only the first other piece of the kind that reaches the square counts.
            for (const MoveEntry* p = TreePtr[ply]; p < TreePtr[ply + 1]; ++p) {
                const int other = FromSq(p->move);
                if (other == from || ToSq(p->move) != to || cboard[other] != piece) continue;
                // The file is preferred and the rank used only on a shared file: knights on b1 and
                // f3 give "Nbd2", rooks on a1 and a5 give "R1a3".
                s[n++] = File(other) != File(from) ? algbrfile[File(from)] : algbrrank[Rank(from)];
                break;
            }
        }
        if (cboard[to] != empty) s[n++] = 'x';
        s[n++] = algbr[to][0];
        s[n++] = algbr[to][1];
    }
    // The check sign needs a trial move; a full game record has no room for
    // one, and refusing it there would only repeat MakeMove's message.
    int trial = move;
    if (GameCnt + 1 < MAXGAME && MakeMove(side, &trial)) {
        if (SqAtakd(board.king_square[1 ^ side], side)) {
            // Makes the list of ply + 1 empty before the escapes are added, so the pointer
            // difference below is their number. None means mate.
            TreePtr[ply + 2] = TreePtr[ply + 1];
            GenCheckEscapes(ply + 1);
            const auto escapes = TreePtr[ply + 2] - TreePtr[ply + 1];
            s[n++] = escapes ? '+' : '#';
            // These escapes were generated only to choose the sign, so they are taken off the
            // count.
            GenCnt -= static_cast<uint64_t>(escapes);
        }
        // Needs trial, not move, because only trial carries the captured piece to put back.
        UnmakeMove(1 ^ side, &trial);
    }
    s[n] = '\0';
    std::memcpy(SANmv, s, static_cast<size_t>(n) + 1);
}

static bool IsFile(char c) {
    return c >= 'a' && c <= 'h';
}
static bool IsRank(char c) {
    return c >= '1' && c <= '8';
}

// Piece code of an input piece letter (lower-case b is the b-file), else 0.
static int PieceOfLetter(char c) {
    switch (c) {
    case 'K':
    case 'k': return king;
    case 'Q':
    case 'q': return queen;
    case 'R':
    case 'r': return rook;
    case 'N':
    case 'n': return knight;
    case 'P':
    case 'p': return pawn;
    case 'B': return bishop;
    default: return 0;
    }
}

static int Sq(char file, char rank) {
    // Squares run from a1 = 0 to h8 = 63; e4 is 8 * 3 + 4 = 28.
    return 8 * (rank - '1') + (file - 'a');
}

// The first legal move of ply 1 from origin to destination with that
// promotion letter (a blank for none).
static MoveEntry* FindMove(int from, int to, char promo) {
    // Either case of the letter matches. With a blank a promotion is not found, so its letter must
    // be given.
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(promo)));
    for (MoveEntry* p = TreePtr[1]; p < TreePtr[2]; ++p)
        if (FromSq(p->move) == from && ToSq(p->move) == to &&
            notation[PromotePiece(p->move)] == wanted)
            return p;
    return nullptr;
}

// Returns null, so callers refuse an ambiguous text just as they do an illegal one.
static MoveEntry* Ambiguous(const char* text, const char* cleaned) {
    std::printf("Ambiguous move: %s %s\n", text, cleaned);
    ShowBoard();
    return nullptr;
}

// Pawn moves written from a file letter: coordinates, pushes, captures.
static MoveEntry* ValidateFileMove(const char* text, const char* t, int n) {
    const int side = board.side;
    const BitBoard pawns = board.pieces[side][pawn];
    const int forward = side == white ? 1 : -1;
    // Five characters mean a promotion letter follows, as in "e7e8q".
    if (n >= 4 && IsRank(t[1]) && IsFile(t[2]) && IsRank(t[3]))
        return FindMove(Sq(t[0], t[1]), Sq(t[2], t[3]), n == 5 ? t[4] : ' ');
    if (IsRank(t[1])) {
        const int to = Sq(t[0], t[1]);
        // For White and e4 (28) these are e3 (20) and e2 (12). The nearer pawn is tried first,
        // since it would block the farther one. The range tests guard the table index: "e1" gives
        // -4.
        const int one = to - 8 * forward, two = to - 16 * forward;
        if (one >= 0 && one < 64 && (pawns & BitPosArray[one]))
            return FindMove(one, to, n > 2 ? t[2] : ' ');
        // A double push never promotes, so a trailing letter refuses it.
        if (two >= 0 && two < 64 && (pawns & BitPosArray[two]))
            return n > 2 ? nullptr : FindMove(two, to, ' ');
        return nullptr;
    }
    if (IsFile(t[1]) && IsRank(t[2])) {
        const int to = Sq(t[1], t[2]);
        // "exd5" arrives as "ed5": for White the origin is one rank below d5 on the e-file, square
        // 28. FindMove rejects it if no such capture exists.
        const int rank = Rank(to) - forward;
        if (rank < 0 || rank > 7) return nullptr;
        return FindMove(8 * rank + (t[0] - 'a'), to, n == 4 ? t[3] : ' ');
    }
    if (IsFile(t[1])) {
        const int file = t[0] - 'a';
        const int target_file = t[1] >= t[0] ? file + 1 : file - 1;
        if (target_file < 0 || target_file > 7) return nullptr;
        const BitBoard enemy = board.colour_pieces[1 ^ side];
        int found = 0, to = -1;
        // Looks at each pawn on the file for an enemy piece or the en passant square diagonally
        // ahead. Legality is left to FindMove.
        for (BitBoard b = pawns & FileBit[file]; b;) {
            const int sq = leadz(b);
            b &= NotBitPosArray[sq];
            const int rank = Rank(sq) + forward;
            if (rank < 0 || rank > 7) continue;
            const int target = 8 * rank + target_file;
            if ((enemy & BitPosArray[target]) || target == board.ep_square) {
                ++found;
                to = target;
            }
        }
        if (found == 0) return nullptr;
        if (found > 1) return Ambiguous(text, t);
        // Works back from target to origin: e4 takes d5 gives 35 - 8 + 1 = 28.
        return FindMove(to - 8 * forward - (target_file - file), to, n == 3 ? t[2] : ' ');
    }
    return nullptr;
}

// Piece moves such as Nf3, Ngf3, N1f3 (and Pe4).
static MoveEntry* ValidatePieceMove(const char* text, const char* t) {
    BitBoard origins = board.pieces[board.side][PieceOfLetter(t[0])];
    int to = -1;
    // A rank or file after the piece letter narrows the origins: "N1f3" keeps knights on the first
    // rank, "Ngf3" those on the g-file.
    if (IsRank(t[1])) {
        origins &= RankBit[t[1] - '1'];
        if (IsFile(t[2]) && IsRank(t[3])) to = Sq(t[2], t[3]);
    } else if (IsFile(t[1]) && IsFile(t[2])) {
        origins &= FileBit[t[1] - 'a'];
        if (IsRank(t[3])) to = Sq(t[2], t[3]);
    } else if (IsFile(t[1]) && IsRank(t[2])) {
        to = Sq(t[1], t[2]);
    }
    if (to == -1) return nullptr;
    MoveEntry* match = nullptr;
    int found = 0;
    for (BitBoard b = origins; b;) {
        const int sq = leadz(b);
        b &= NotBitPosArray[sq];
        // Only legal moves count, so a pinned second piece does not make the text ambiguous.
        if (MoveEntry* p = FindMove(sq, to, ' ')) {
            ++found;
            if (!match) match = p;
        }
    }
    if (found > 1) return Ambiguous(text, t);
    return match;
}

// Piece takes piece, such as NB for a knight taking a bishop.
static MoveEntry* ValidatePieceTakesPiece(const char* text, const char* t, int n) {
    if (n > 3 || (n == 3 && !PieceOfLetter(t[2]))) return nullptr;
    const int side = board.side;
    MoveEntry* match = nullptr;
    int found = 0;
    // Tries every pair of own piece and enemy piece of the named kinds, printing each attempt. The
    // text is accepted only if exactly one pair is a legal capture.
    for (BitBoard a = board.pieces[side][PieceOfLetter(t[0])]; a;) {
        const int from = leadz(a);
        a &= NotBitPosArray[from];
        for (BitBoard v = board.pieces[1 ^ side][PieceOfLetter(t[1])]; v;) {
            const int to = leadz(v);
            v &= NotBitPosArray[to];
            MoveEntry* p = FindMove(from, to, ' ');
            std::printf("Trying %s%s: %s", algbr[from], algbr[to], p ? "Y  " : "N  ");
            if (p) {
                ++found;
                if (!match) match = p;
            }
        }
    }
    if (found > 1) return Ambiguous(text, t);
    return match;
}

MoveEntry* ValidateMove(const char* text) {
    if (GameCnt + 1 >= MAXGAME) {
        std::printf("Game record full (%d moves): no more moves can be played.\n", MAXGAME);
        return nullptr;
    }
    // Empties the list of ply 1 before generating. Filtering must come before any search, because
    // FindMove does not test legality itself.
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    FilterIllegalMoves(1);

    // Checks, captures, promotion signs and blanks carry no information here.
    char t[128] = {};
    int n = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        // "exd5" becomes "ed5" and "e8=Q+" becomes "e8Q", the forms the helpers expect.
        if (c == '+' || c == '=' || c == 'x' || std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (n + 1 >= static_cast<int>(sizeof t)) return nullptr; // overlong: not a move
        t[n++] = c;
    }
    t[n] = '\0';
    if (n > 0 && t[n - 1] == '#') t[--n] = '\0';

    const bool w = board.side == white;
    if (!std::strcmp(t, "O-O") || !std::strcmp(t, "o-o") || !std::strcmp(t, "0-0"))
        return FindMove(w ? E1 : E8, w ? G1 : G8, ' ');
    if (!std::strcmp(t, "O-O-O") || !std::strcmp(t, "o-o-o") || !std::strcmp(t, "0-0-0"))
        return FindMove(w ? E1 : E8, w ? C1 : C8, ' ');
    // File letters are tested first, so a text starting with a lower-case b is always a pawn move.
    // The second character then separates "Nb3", a move to a square, from "NB", a capture by kind.
    if (IsFile(t[0])) return ValidateFileMove(text, t, n);
    if (PieceOfLetter(t[0]) && !PieceOfLetter(t[1])) return ValidatePieceMove(text, t);
    if (PieceOfLetter(t[0]) && PieceOfLetter(t[1])) return ValidatePieceTakesPiece(text, t, n);
    return nullptr;
}
