// SPDX-License-Identifier: GPL-3.0-or-later
#include "genmove.h"

#include "atak.h"
#include "move.h"
#include "util.h"

// Write cursor of the generator now running.
static MoveEntry* node;

// node must already point into the list being built, which the generators see to before their
// first call. extra is OR-ed into the move code, so it may only use bits that MoveCode leaves
// clear, such as a promotion piece shifted up by 12.
static inline void Add(int from, int to, int extra = 0) {
    node->move = MoveCode(from, to) | extra;
    node->score = 0;
    ++node;
}

// The four promotions in their fixed order.
static inline void AddPromotions(int from, int to) {
    Add(from, to, queen << 12);
    Add(from, to, knight << 12);
    Add(from, to, rook << 12);
    Add(from, to, bishop << 12);
}

// A pawn can never land on its own first rank, so one test for rank 0 or 7 finds promotions of
// both colours. extra is dropped there without loss, since an en-passant capture never ends on a
// last rank.
static inline void AddPawnMove(int from, int to, int extra = 0) {
    if (Rank(to) == 7 || Rank(to) == 0)
        AddPromotions(from, to);
    else
        Add(from, to, extra);
}

// Moves of one piece to each square of targets, in increasing order.
static inline void AddTargets(int from, BitBoard targets) {
    while (targets) {
        // Square s is bit 63 - s, so the leading-zero count is itself the lowest square left in
        // the set. Clearing that bit is what ends the loop.
        const int to = leadz(targets);
        targets &= NotBitPosArray[to];
        Add(from, to);
    }
}

// Knights, king, bishops, rooks, queens, each restricted to allowed squares.
static void GenPieceMoves(int side, BitBoard allowed) {
    // The caller's mask decides the kind of move: everything but own pieces, enemy pieces only, or
    // vacant squares only. The king gets the same treatment, so its moves may still lead onto
    // attacked squares.
    const BitBoard* p = board.pieces[side];
    for (BitBoard b = p[knight]; b;) {
        const int sq = leadz(b);
        b &= NotBitPosArray[sq];
        AddTargets(sq, MoveArray[knight][sq] & allowed);
    }
    for (BitBoard b = p[king]; b;) {
        const int sq = leadz(b);
        b &= NotBitPosArray[sq];
        AddTargets(sq, MoveArray[king][sq] & allowed);
    }
    for (BitBoard b = p[bishop]; b;) {
        const int sq = leadz(b);
        b &= NotBitPosArray[sq];
        AddTargets(sq, BishopAttack(sq) & allowed);
    }
    for (BitBoard b = p[rook]; b;) {
        const int sq = leadz(b);
        b &= NotBitPosArray[sq];
        AddTargets(sq, RookAttack(sq) & allowed);
    }
    for (BitBoard b = p[queen]; b;) {
        const int sq = leadz(b);
        b &= NotBitPosArray[sq];
        AddTargets(sq, QueenAttack(sq) & allowed);
    }
}

// Pawn destinations as a bitboard; origin = destination - delta.
static void AddPawnTargets(BitBoard targets, int delta, int extra_on_ep = 0) {
    while (targets) {
        const int to = leadz(targets);
        targets &= NotBitPosArray[to];
        // Only the capture calls pass extra_on_ep, so pushes never get the flag. ep_square is -1
        // when there is none, and no destination equals that.
        const int ep = (extra_on_ep && to == board.ep_square) ? ENPASSANT : 0;
        AddPawnMove(to - delta, to, ep);
    }
}

// Square s + k is bit 63 - s - k: moving up the board is a right shift.
static BitBoard Up(BitBoard b, int k) {
    return b >> k;
}
static BitBoard Down(BitBoard b, int k) {
    return b << k;
}

// Bits that can be combined. GenCaptures asks for PushPromotions and Captures, GenNonCaptures for
// QuietPushes, so the two together yield each pawn move exactly once; promotions by capture belong
// to Captures.
enum PawnKinds { PushPromotions = 1, QuietPushes = 2, Captures = 4 };

static void GenPawnMoves(int side, int kinds) {
    const BitBoard pawns = board.pieces[side][pawn];
    const BitBoard vacant = ~board.occupied;
    BitBoard enemy = board.colour_pieces[1 ^ side];
    // The en-passant square is vacant, so it has to be added by hand for the capture masks below
    // to let it through.
    if (board.ep_square != -1) enemy |= BitPosArray[board.ep_square];
    const BitBoard last = side == white ? RankBit[7] : RankBit[0];
    if (side == white) {
        const BitBoard single = Up(pawns, 8) & vacant;
        if (kinds & (PushPromotions | QuietPushes)) {
            BitBoard wanted = 0;
            if (kinds & PushPromotions) wanted |= last;
            if (kinds & QuietPushes) wanted |= ~last;
            AddPawnTargets(single & wanted, 8);
        }
        // A double step is a single step that reached the third rank and can go one further, which
        // proves both squares vacant. For e2 (12) the steps are e3 (20) and e4 (28), and 28 - 16
        // gives the origin back.
        if (kinds & QuietPushes) AddPawnTargets(Up(single & RankBit[2], 8) & vacant, 16);
        if (kinds & Captures) {
            // The file masks stop captures from wrapping round the edge. Without them a pawn on a2
            // (8) would reach 8 + 7 = 15, which is h2, and one on h2 (15) would reach 15 + 9 = 24,
            // which is a4.
            AddPawnTargets(Up(pawns & ~FileBit[0], 7) & enemy, 7, 1);
            AddPawnTargets(Up(pawns & ~FileBit[7], 9) & enemy, 9, 1);
        }
    } else {
        const BitBoard single = Down(pawns, 8) & vacant;
        if (kinds & (PushPromotions | QuietPushes)) {
            BitBoard wanted = 0;
            if (kinds & PushPromotions) wanted |= last;
            if (kinds & QuietPushes) wanted |= ~last;
            AddPawnTargets(single & wanted, -8);
        }
        if (kinds & QuietPushes) AddPawnTargets(Down(single & RankBit[5], 8) & vacant, -16);
        if (kinds & Captures) {
            // Downwards the edges swap roles: h7 (55) - 7 would be a7 (48), and a7 (48) - 9 would
            // be h5 (39).
            AddPawnTargets(Down(pawns & ~FileBit[7], 7) & enemy, -7, 1);
            AddPawnTargets(Down(pawns & ~FileBit[0], 9) & enemy, -9, 1);
        }
    }
}

// The king's place on the e-file is not tested but taken from castle_rights. The rook is tested,
// so a right that is still set gives no move when the corner holds no rook of this side.
static void GenCastling(int side) {
    const int xside = 1 ^ side;
    const BitBoard rooks = board.pieces[side][rook];
    const int base = side == white ? A1 : A8;
    const int kingside = side == white ? WKINGCASTLE : BKINGCASTLE;
    const int queenside = side == white ? WQUEENCASTLE : BQUEENCASTLE;
    const int e = base + 4, f = base + 5, g = base + 6, h = base + 7;
    const int d = base + 3, c = base + 2, b = base + 1, a = base;
    if ((board.castle_rights & kingside) && (rooks & BitPosArray[h]) && cboard[f] == empty &&
        cboard[g] == empty && !SqAtakd(e, xside) && !SqAtakd(f, xside) && !SqAtakd(g, xside))
        Add(e, g, CASTLING);
    // The b-file square must be empty for the rook to pass, but it may be attacked, because the
    // king only crosses d and lands on c.
    if ((board.castle_rights & queenside) && (rooks & BitPosArray[a]) && cboard[b] == empty &&
        cboard[c] == empty && cboard[d] == empty && !SqAtakd(e, xside) && !SqAtakd(d, xside) &&
        !SqAtakd(c, xside))
        Add(e, c, CASTLING);
}

static void Finish(int ply) {
    // The end of this list is also the start of the next ply's list, so filling ply + 1 before
    // this ply is complete would get overwritten.
    TreePtr[ply + 1] = node;
    GenCnt += static_cast<uint64_t>(TreePtr[ply + 1] - TreePtr[ply]);
}

void GenMoves(int ply) {
    const int side = board.side;
    // Writing starts at the current end of the ply's list, so the caller must set TreePtr[ply + 1]
    // equal to TreePtr[ply] to get a fresh one.
    node = TreePtr[ply + 1];
    GenPieceMoves(side, ~board.colour_pieces[side]);
    GenPawnMoves(side, PushPromotions | QuietPushes | Captures);
    GenCastling(side);
    Finish(ply);
}

void GenCaptures(int ply) {
    const int side = board.side;
    node = TreePtr[ply + 1];
    GenPieceMoves(side, board.colour_pieces[1 ^ side]);
    GenPawnMoves(side, PushPromotions | Captures);
    Finish(ply);
}

void GenNonCaptures(int ply) {
    const int side = board.side;
    node = TreePtr[ply + 1];
    GenPieceMoves(side, ~board.occupied);
    GenPawnMoves(side, QuietPushes);
    GenCastling(side);
    Finish(ply);
}

static bool IsSlider(int piece) {
    return piece == bishop || piece == rook || piece == queen;
}

// Whether emptying sq, next to the king on ksq, lets a slider of xside behind
// it reach the king. Only a set-up position can hold a checking pawn that
// shields such a slider, but taking that pawn en passant would be illegal.
static bool ShieldsSlider(int ksq, int sq, int xside) {
    // The direction runs from the king to sq, so following it on from sq looks at what stands
    // behind. With a king on e4, a pawn on d5 and a bishop on b7, taking d5 en passant from e5
    // lands on d6 and opens the diagonal b7-e4.
    const int d = directions[ksq][sq];
    if (d == -1) return false;
    const BitBoard beyond = Ray[sq][d] & board.occupied;
    if (!beyond) return false;
    // The nearest piece is the lowest square when the ray climbs in square numbers and the highest
    // when it descends.
    const int t = ksq < sq ? leadz(beyond) : trailz(beyond);
    if (!(board.colour_pieces[xside] & BitPosArray[t])) return false;
    const int piece = cboard[t];
    return d < 4 ? piece == bishop || piece == queen : piece == rook || piece == queen;
}

// Builds legal moves directly, using pin and attack tests instead of trial moves. Captures and
// blocks are tried only against a single checker; the king's moves are added in every case.
void GenCheckEscapes(int ply) {
    const int side = board.side, xside = 1 ^ side;
    const int ksq = board.king_square[side];
    const BitBoard own_pawns = board.pieces[side][pawn];
    node = TreePtr[ply + 1];
    const BitBoard checkers = AttackTo(ksq, xside);
    // Against two checkers no single capture or block helps, so only the king can move.
    if (nbits(checkers) == 1) {
        const int chk = leadz(checkers);
        // Capture the checker with anything but the king.
        for (BitBoard b = AttackTo(chk, side) & NotBitPosArray[ksq]; b;) {
            const int sq = leadz(b);
            b &= NotBitPosArray[sq];
            // A pinned piece shields the king from some other slider, so leaving that line to take
            // the checker would expose the king again.
            if (PinnedOnKing(sq, side)) continue;
            if (cboard[sq] == pawn)
                AddPawnMove(sq, chk);
            else
                Add(sq, chk);
        }
        // Take the checking pawn en passant.
        const int ep = board.ep_square;
        // The pawn that just made a double step stands one rank beyond the en-passant square: for
        // White, ep d6 (43) means a pawn on d5 (35). Any other checker would survive the capture.
        if (ep != -1 && chk == (side == white ? ep - 8 : ep + 8) &&
            !ShieldsSlider(ksq, chk, xside)) {
            // The squares an enemy pawn on ep would attack are exactly those from which own pawns
            // can capture onto it.
            for (BitBoard b = MoveArray[ptype[xside]][ep] & own_pawns; b;) {
                const int sq = leadz(b);
                b &= NotBitPosArray[sq];
                if (!PinnedOnKing(sq, side)) Add(sq, ep, ENPASSANT);
            }
        }
        // Step into the line of a sliding checker.
        if (IsSlider(cboard[chk])) {
            // FromToRay leaves out the king's square but includes the checker's, so removing the
            // latter leaves the squares in between, or none when the two are adjacent.
            for (BitBoard between = FromToRay[ksq][chk] & NotBitPosArray[chk]; between;) {
                const int sq = leadz(between);
                between &= NotBitPosArray[sq];
                // AttackTo counts the diagonal attacks of pawns, which are no moves to an empty
                // square, so pawns are taken out here and their pushes added below. The king
                // cannot block its own check.
                BitBoard blockers = AttackTo(sq, side) & ~own_pawns & ~board.pieces[side][king];
                // Pawn pushes onto the square; bounds keep the lookup on the board.
                if (side == white) {
                    // A pawn directly below sq rules out the double step through it. For e4 (28)
                    // the candidates are e3 (20) or, with e3 empty, e2 (12).
                    if (Rank(sq) >= 2 && (own_pawns & BitPosArray[sq - 8]))
                        blockers |= BitPosArray[sq - 8];
                    else if (Rank(sq) == 3 && cboard[sq - 8] == empty &&
                             (own_pawns & BitPosArray[sq - 16]))
                        blockers |= BitPosArray[sq - 16];
                } else {
                    if (Rank(sq) <= 5 && (own_pawns & BitPosArray[sq + 8]))
                        blockers |= BitPosArray[sq + 8];
                    else if (Rank(sq) == 4 && cboard[sq + 8] == empty &&
                             (own_pawns & BitPosArray[sq + 16]))
                        blockers |= BitPosArray[sq + 16];
                }
                while (blockers) {
                    const int from = leadz(blockers);
                    blockers &= NotBitPosArray[from];
                    if (PinnedOnKing(from, side)) continue;
                    if (cboard[from] == pawn)
                        AddPawnMove(from, sq);
                    else
                        Add(from, sq);
                }
            }
        }
    }
    // King moves, never back along a sliding checker's line.
    BitBoard targets = MoveArray[king][ksq] & ~board.colour_pieces[side];
    for (BitBoard b = checkers; b;) {
        const int sq = leadz(b);
        b &= NotBitPosArray[sq];
        // The attack test below runs with the king still on its square, where it hides the squares
        // behind it. With a rook on e8 and the king on e4, e3 would look free, so the rook's whole
        // ray is removed. The ray excludes the rook's own square, so capturing an adjacent checker
        // stays possible.
        if (IsSlider(cboard[sq])) targets &= ~Ray[sq][directions[sq][ksq]];
    }
    while (targets) {
        const int to = leadz(targets);
        targets &= NotBitPosArray[to];
        if (!SqAtakd(to, xside)) Add(ksq, to);
    }
    Finish(ply);
}

void FilterIllegalMoves(int ply) {
    const int side = board.side, xside = 1 ^ side;
    // No trial move fits a full game record: nothing can be played.
    if (GameCnt + 1 >= MAXGAME) {
        // The dropped moves are taken off the count too, so that GenCnt stays in step with the
        // list.
        GenCnt -= static_cast<uint64_t>(TreePtr[ply + 1] - TreePtr[ply]);
        TreePtr[ply + 1] = TreePtr[ply];
        return;
    }
    MoveEntry* p = TreePtr[ply];
    while (p < TreePtr[ply + 1]) {
        MakeMove(side, &p->move);
        // king_square is read after the move is made, so a king move is judged on its new square.
        const bool illegal = SqAtakd(board.king_square[side], xside);
        UnmakeMove(xside, &p->move);
        // The last entry fills the gap and p stays put, because that entry has not been tested
        // yet. A B C D with B illegal becomes A D C, so the order of moves is not kept.
        if (illegal) {
            *p = *--TreePtr[ply + 1];
            --GenCnt;
        } else {
            ++p;
        }
    }
}
