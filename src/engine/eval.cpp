// SPDX-License-Identifier: GPL-3.0-or-later
// Static evaluation.
#include "eval.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "attack.h"
#include "move.h"
#include "option.h"
#include "see.h"
#include "value.h"
#include "vector.h"

namespace engine {

// 1/256 units, 256 = 100 %.
static int PieceActivityWeight = 256;
static int KingSafetyWeight = 256;
static int PassedPawnWeight = 256;

// 1 where a moving piece of the colour may go (empty or enemy), 0 for own men and Edge.
static int MobUnit[ColourNb][256];
// Weight of each piece code as an attacker of the king; pawns and kings stay at 0.
static int KingAttackUnit[256];

// By number of pieces attacking the king's zone.
static constexpr int KingAttackWeight[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                             254, 255, 256, 256, 256, 256, 256, 256};

// Endgame values of a passer before the king distances are added; eval_passer then hands the sum
// to quad() together with the pawn's row.
static constexpr int UnstoppablePasser = 920;
static constexpr int FreePasser = 180;
static constexpr int BlockedPasser = 120;

// Turns a percentage into 1/256 units, with 50 added to round to nearest: 100 gives 256, 50 gives
// 128, 33 gives 84.
static int weight_of(const char* option) {
    return (option_get_int(option) * 256 + 50) / 100;
}

// Must run before the first evaluation, because both tables are all zero until then. The weights
// are copies, so a changed option has no effect until this runs again.
void eval_init() {
    PieceActivityWeight = weight_of("Piece Activity");
    KingSafetyWeight = weight_of("King Safety");
    PassedPawnWeight = weight_of("Passed Pawns");

    for (int colour = White; colour <= Black; colour++) {
        for (int piece = 0; piece < 256; piece++) MobUnit[colour][piece] = 0;
        MobUnit[colour][Empty] = 1;
        const int opp = colour_opp(colour);
        for (int piece12 = 0; piece12 < PieceNb; piece12++) {
            const int piece = PieceFrom12[piece12];
            if (colour_is(piece, opp)) MobUnit[colour][piece] = 1;
        }
    }

    for (int& unit : KingAttackUnit) unit = 0;
    KingAttackUnit[WhiteKnight] = KingAttackUnit[BlackKnight] = 1;
    KingAttackUnit[WhiteBishop] = KingAttackUnit[BlackBishop] = 1;
    KingAttackUnit[WhiteRook] = KingAttackUnit[BlackRook] = 2;
    KingAttackUnit[WhiteQueen] = KingAttackUnit[BlackQueen] = 4;
}

// Squares a slider reaches along its steps, plus 1 for each enemy man that ends a ray.
static int slider_mobility(const board_t* board, int from, const int* incs, int me) {
    int mob = 0;
    for (; *incs != 0; incs++) {
        int to = from + *incs;
        // Needs no bounds test: the Edge cells around the playing area are not Empty, so they stop
        // the ray.
        while (board->square[to] == Empty) {
            mob++;
            to += *incs;
        }
        // The cell that stopped the ray adds 1 for an enemy man and 0 for an own man or the
        // border.
        mob += MobUnit[me][board->square[to]];
    }
    return mob;
}

// Starts one past the head of the list to skip the king.
static bool bishop_on_colour(const board_t* board, int colour, int square_colour_wanted) {
    for (const int* p = board->piece_list[colour] + 1; *p != SquareNone; p++)
        if (piece_is_bishop(board->square[*p]) && square_colour(*p) == square_colour_wanted)
            return true;
    return false;
}

// Sums both colours apart, then returns White minus Black, scaled by the activity weight. Each
// mobility count starts below zero, so a piece with few moves is penalised: a knight with 6 cells
// to go to scores 4 * (6 - 4) = 8, one with 2 scores -8.
void eval_piece(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
                int* opening, int* endgame) {
    int op[ColourNb] = {0, 0};
    int eg[ColourNb] = {0, 0};

    for (int me = White; me <= Black; me++) {
        const int opp = colour_opp(me);
        const int opp_king = king_square(board, opp);
        const int opp_king_file = square_file(opp_king);
        // The enemy king on our eighth rank, or enemy pawns still at home: the seventh is worth it.
        const bool seventh_target =
            (pawn->flags[opp] & PawnFlagSecondRank) != 0 || square_rank_for(opp_king, me) == Rank8;

        for (const int* p = board->piece_list[me] + 1; *p != SquareNone; p++) {
            const int from = *p;
            const int piece = board->square[from];

            if (piece_is_knight(piece)) {
                int mob = -4;
                for (const int* inc = KnightInc; *inc != 0; inc++)
                    mob += MobUnit[me][board->square[from + *inc]];
                op[me] += 4 * mob;
                eg[me] += 4 * mob;
            } else if (piece_is_bishop(piece)) {
                const int mob = -6 + slider_mobility(board, from, BishopInc, me);
                op[me] += 5 * mob;
                eg[me] += 5 * mob;
            } else if (piece_is_rook(piece)) {
                const int mob = -7 + slider_mobility(board, from, RookInc, me);
                // The flat -10 is the price of a file with an own pawn on it. The file bonuses
                // below bring it to 0 when no own pawn is there and to +10 when no pawn of either
                // colour is.
                op[me] += 2 * mob - 10;
                eg[me] += 4 * mob - 10;

                const int file = square_file(from);
                if (board->pawn_file_bits[me][file] == 0) {
                    op[me] += 10;
                    eg[me] += 10;
                    if (board->pawn_file_bits[opp][file] == 0) {
                        op[me] += 10;
                        eg[me] += 10;
                    }
                    // Counts only on a file without own pawns, and only for the opening: 20 on the
                    // enemy king's file, 10 on the one beside it. The flag is the one that
                    // switches on eval_king for that side.
                    if ((mat->colour_flags[opp] & MatColourKingDanger) != 0) {
                        const int gap = std::abs(opp_king_file - file);
                        if (gap == 0)
                            op[me] += 20;
                        else if (gap == 1)
                            op[me] += 10;
                    }
                }
                if (square_rank_for(from, me) == Rank7 && seventh_target) {
                    op[me] += 20;
                    eg[me] += 40;
                }
            } else if (piece_is_queen(piece)) {
                const int mob = -13 + slider_mobility(board, from, QueenInc, me);
                op[me] += mob;
                eg[me] += 2 * mob;
                if (square_rank_for(from, me) == Rank7 && seventh_target) {
                    op[me] += 10;
                    eg[me] += 20;
                }
            }
        }
    }

    *opening = (op[White] - op[Black]) * PieceActivityWeight / 256;
    *endgame = (eg[White] - eg[Black]) * PieceActivityWeight / 256;
}

// Penalty of one file: 0 for a pawn still at home, up to 36 for none level or ahead.
static int shelter_file(const board_t* board, int file, int colour, int mask) {
    // The mask removes pawns behind the king, and the nearest remaining one decides. The penalty
    // rises steeply at first: a pawn moved one step from home costs 36 - 25 = 11, one moved two
    // steps costs 36 - 16 = 20.
    const int row = BitFirst[board->pawn_file_bits[colour][file] & mask];
    return 36 - (11 - row) * (11 - row);
}

// Enemy pawns close to the king's rank.
static int storm_file(const board_t* board, int file, int colour) {
    // Takes the most advanced enemy pawn, with its rank counted from the enemy's own side. Against
    // a white king a black pawn on h3 gives 60, on h4 30 and on h5 10.
    const int row = BitLast[board->pawn_file_bits[colour_opp(colour)][file]];
    if (row == Rank6) return 60;
    if (row == Rank5) return 30;
    if (row == Rank4) return 10;
    return 0;
}

// Cost of having the king of this colour on the given cell, higher being worse. The cell need not
// hold the king, which lets eval_king ask about castled positions. The king's own file counts
// twice and each neighbour once, so a king on g1 with no pawns in front pays 2 * 36 + 36 + 36 =
// 144 before any storm.
int shelter_square(const board_t* board, int square, int colour) {
    const int file = square_file(square);
    const int mask = BitGE[square_rank_for(square, colour)];

    int penalty = 2 * shelter_file(board, file, colour, mask);
    int storm = storm_file(board, file, colour);
    // Edge files have one neighbour only; the tests keep the index on real files.
    if (file != FileA) {
        penalty += shelter_file(board, file - 1, colour, mask);
        storm += storm_file(board, file - 1, colour);
    }
    if (file != FileH) {
        penalty += shelter_file(board, file + 1, colour, mask);
        storm += storm_file(board, file + 1, colour);
    }
    // A perfect shield still beats a king that has left its corner.
    if (penalty == 0) penalty = 11;
    return penalty + storm;
}

// Changes the opening score only. A side without the king danger flag is skipped and adds nothing,
// so the result may rest on one king alone.
void eval_king(const board_t* board, const material_info_t* mat, int* opening) {
    int op[ColourNb] = {0, 0};

    for (int me = White; me <= Black; me++) {
        if ((mat->colour_flags[me] & MatColourKingDanger) == 0) continue;
        const int opp = colour_opp(me);
        const int king = king_square(board, me);

        int total = 0;
        int count = 0;
        for (const int* p = board->piece_list[opp] + 1; *p != SquareNone; p++) {
            const int piece = board->square[*p];
            if (piece_attack_king(board, piece, *p, king)) {
                total += KingAttackUnit[piece];
                count++;
            }
        }
        // The weight grows with the number of attackers, so a lone one costs nothing. A queen and
        // a rook together give 6 units at weight 128: 6 * 128 * 20 / 256 = 60. The count cannot
        // pass 15, the most pieces a list holds beside its king, and so stays inside the table.
        op[me] -= total * KingAttackWeight[count] * 20 / 256;

        // The king pays the average of its present shelter and the best one it can still castle
        // into. With 60 here and 11 on g1 that is 35; once the right to castle is gone, best
        // equals shelter and the full 60 is due. Long castling is measured on the b-file.
        const int shelter = shelter_square(board, king, me);
        int best = shelter;
        const int short_right = me == White ? FlagsWhiteKingCastle : FlagsBlackKingCastle;
        const int long_right = me == White ? FlagsWhiteQueenCastle : FlagsBlackQueenCastle;
        if ((board->castle_flags & short_right) != 0)
            best = std::min(best, shelter_square(board, me == White ? G1 : G8, me));
        if ((board->castle_flags & long_right) != 0)
            best = std::min(best, shelter_square(board, me == White ? B1 : B8, me));
        op[me] -= (shelter + best) / 2;
    }

    *opening = (op[White] - op[Black]) * KingSafetyWeight / 256;
}

// A passer whose next step costs nothing is worth more.
static int free_passer_delta(const board_t* board, int sq, int front) {
    // An occupied front cell is settled first, so the exchange test below sees only steps onto an
    // empty cell.
    if (board->square[front] != Empty) return BlockedPasser;
    // A step onto the last rank has to carry the promotion flag, or it would be judged as a plain
    // pawn move.
    const int move = SquareIsPromote[front] ? move_make_flags(sq, front, MovePromoteQueen)
                                            : move_make(sq, front);
    // A negative exchange result means the step loses material, so the pawn counts as blocked
    // although the way is open.
    return see_move(move, board) < 0 ? BlockedPasser : FreePasser;
}

// Against a bare king a passer may be unstoppable, by the rule of the square or
// escorted by its king; otherwise it is judged by its next step.
static int passer_delta(const board_t* board, int me, int sq, int front, int prom, int row) {
    const int opp = colour_opp(me);
    // A count of 1 is the king alone. Pawns are kept in another list, so the enemy may still have
    // some here.
    if (board->piece_count[opp] != 1) return free_passer_delta(board, sq, front);

    const int file = square_file(sq);
    const int my_king = king_square(board, me);
    const int opp_king = king_square(board, opp);

    // Any own piece further up the file, the king included, would hold the pawn up, and the race
    // below would be counted wrongly.
    bool own_piece_ahead = false;
    for (const int* p = board->piece_list[me]; *p != SquareNone; p++)
        if (square_file(*p) == file && square_rank_for(*p, me) > row) own_piece_ahead = true;

    if (!own_piece_ahead) {
        // The rule of the square; from its second rank the pawn may step twice.
        const int start = row == Rank2 ? front : sq;
        // The defender gets one step more when it is to move. For a pawn on e5, three steps from
        // e8, a king four steps from e8 is too late if the pawn's side moves, but in time if it
        // moves itself.
        const int tempo = board->turn == opp ? 1 : 0;
        if (distance(opp_king, prom) > distance(start, prom) + tempo) return UnstoppablePasser;
    }

    // A king next to both the pawn and the promotion cell covers the rest of the way. On the a-
    // and h-files it must not stand on the pawn's own file, where it can be shut in ahead of the
    // pawn: king b7 with pawn a7 qualifies, king a8 does not.
    const bool rook_file = file == FileA || file == FileH;
    if (distance(my_king, prom) <= 1 && distance(my_king, sq) <= 1 &&
        !(rook_file && square_file(my_king) == file))
        return UnstoppablePasser;

    return free_passer_delta(board, sq, front);
}

// Handles one passer per file, scores it for its own side, and returns White minus Black scaled by
// the passed pawn weight.
void eval_passer(const board_t* board, const pawn_info_t* pawn, int* opening, int* endgame) {
    int op[ColourNb] = {0, 0};
    int eg[ColourNb] = {0, 0};

    for (int me = White; me <= Black; me++) {
        const int opp = colour_opp(me);
        // Each round clears the lowest set bit, so the loop runs once per file with a passer.
        for (int bits = pawn->passed_bits[me]; bits != 0; bits &= bits - 1) {
            const int file = BitFirst[bits & -bits];
            // passed_bits names only the file; the rank comes from the most advanced own pawn on
            // it. That rank is relative to the colour, and the mask below turns it back into a
            // board rank.
            const int row = BitLast[board->pawn_file_bits[me][file]];
            const int sq = square_make(file, row ^ RankMask[me]);
            const int front = sq + PawnMoveInc[me];
            const int prom = square_make(file, Rank8 ^ RankMask[me]);

            op[me] += quad(10, 70, row);
            eg[me] += 20;

            int delta = passer_delta(board, me, sq, front, prom, row);
            // Distances are taken to the cell in front of the pawn, and the enemy king's weighs
            // four times as much as the own king's. A free passer with the enemy king 4 steps away
            // and its own king 2 away gets 180 + 80 - 10 = 250.
            delta += 20 * distance(king_square(board, opp), front) -
                     5 * distance(king_square(board, me), front);
            if (delta > 0) eg[me] += quad(0, delta, row);
        }
    }

    *opening = (op[White] - op[Black]) * PassedPawnWeight / 256;
    *endgame = (eg[White] - eg[Black]) * PassedPawnWeight / 256;
}

// A king on one of `kings` with a rook of its colour on one of `rooks`.
static bool king_blocks_rook(const board_t* board, int king, std::initializer_list<int> kings,
                             int rook, std::initializer_list<int> rooks) {
    bool found = false;
    for (int sq : kings) found = found || board->square[sq] == king;
    if (!found) return false;
    for (int sq : rooks)
        if (board->square[sq] == rook) return true;
    return false;
}

// A bishop and the enemy pawn that shuts it in: (bishop square, pawn square).
static bool trapped_bishop(const board_t* board, int bishop, int pawn, int b1, int p1, int b2,
                           int p2) {
    // Either pair is enough, and both together still count once. SquareNone as the second bishop
    // cell switches that pair off.
    return (board->square[b1] == bishop && board->square[p1] == pawn) ||
           (b2 != SquareNone && board->square[b2] == bishop && board->square[p2] == pawn);
}

// Adds fixed amounts for known bad set-ups, in White's view. No option weight is applied to them,
// unlike the other terms.
void eval_pattern(const board_t* board, int* opening, int* endgame) {
    int op = 0;
    int eg = 0;
    // The sign tells who suffers: -1 for a fault in White's camp, +1 for one in Black's.
    const auto add = [&op, &eg](int sign, int o, int e) {
        op += sign * o;
        eg += sign * e;
    };

    // Each pattern is written from White's side; Black's is the board turned over.
    // Bishops shut in by a pawn on the flank.
    if (trapped_bishop(board, WhiteBishop, BlackPawn, A7, B6, B8, C7)) add(-1, 100, 100);
    if (trapped_bishop(board, WhiteBishop, BlackPawn, H7, G6, G8, F7)) add(-1, 100, 100);
    if (trapped_bishop(board, BlackBishop, WhitePawn, A2, B3, B1, C2)) add(+1, 100, 100);
    if (trapped_bishop(board, BlackBishop, WhitePawn, H2, G3, G1, F2)) add(+1, 100, 100);
    // One rank further back the bishop is charged half as much, and there is no second cell to
    // test.
    if (trapped_bishop(board, WhiteBishop, BlackPawn, A6, B5, SquareNone, SquareNone))
        add(-1, 50, 50);
    if (trapped_bishop(board, WhiteBishop, BlackPawn, H6, G5, SquareNone, SquareNone))
        add(-1, 50, 50);
    if (trapped_bishop(board, BlackBishop, WhitePawn, A3, B4, SquareNone, SquareNone))
        add(+1, 50, 50);
    if (trapped_bishop(board, BlackBishop, WhitePawn, H3, G4, SquareNone, SquareNone))
        add(+1, 50, 50);

    // A centre pawn at home, blocked, with the bishop still behind it.
    if (board->square[D2] == WhitePawn && board->square[D3] != Empty &&
        board->square[C1] == WhiteBishop)
        add(-1, 50, 0);
    // A blocker of either colour counts, and only the opening score changes.
    if (board->square[E2] == WhitePawn && board->square[E3] != Empty &&
        board->square[F1] == WhiteBishop)
        add(-1, 50, 0);
    if (board->square[D7] == BlackPawn && board->square[D6] != Empty &&
        board->square[C8] == BlackBishop)
        add(+1, 50, 0);
    if (board->square[E7] == BlackPawn && board->square[E6] != Empty &&
        board->square[F8] == BlackBishop)
        add(+1, 50, 0);

    // A rook boxed in by its own uncastled king.
    if (king_blocks_rook(board, WhiteKing, {C1, B1}, WhiteRook, {A1, A2, B1})) add(-1, 50, 0);
    // G1 is in both lists, but a cell holds one piece: with the king on g1 the rook has to be on
    // h1 or h2, with the king on f1 it may also be on g1.
    if (king_blocks_rook(board, WhiteKing, {F1, G1}, WhiteRook, {H1, H2, G1})) add(-1, 50, 0);
    if (king_blocks_rook(board, BlackKing, {C8, B8}, BlackRook, {A8, A7, B8})) add(+1, 50, 0);
    if (king_blocks_rook(board, BlackKing, {F8, G8}, BlackRook, {H8, H7, G8})) add(+1, 50, 0);

    *opening = op;
    *endgame = eg;
}

// ---------------------------------------------------------------------------
// Drawishness: per-side scale factors lowered by endgame knowledge.

// Men of both sides with the pawn side first and turned into White playing up
// the a-d files: pawn side's pieces (king first), its pawns, the other side's
// pieces (king first), its pawns, then 0.
static constexpr int DrawListSize = 2 * 16 + 1;

// The rules below read men by position in this list, so the order is binding. In rook and pawn
// against rook, the entries are king, rook, pawn, enemy king, enemy rook. The pawn side must have
// at least one pawn, because the first one decides the mirroring.
static void draw_init_list(int list[DrawListSize], const board_t* board, int pawn_colour) {
    int n = 0;
    for (int colour : {pawn_colour, colour_opp(pawn_colour)}) {
        for (const int* p = board->piece_list[colour]; *p != SquareNone; p++) list[n++] = *p;
        for (const int* p = board->pawn_list[colour]; *p != SquareNone; p++) list[n++] = *p;
    }
    list[n] = SquareNone;

    const int pawn = board->pawn_list[pawn_colour][0];
    // The low half of the mask flips files and the high half flips ranks. A black pawn on h2 needs
    // both and becomes a white pawn on a7. The same mask goes over all men, which keeps their
    // relations intact.
    const int mirror = (square_file(pawn) >= FileE ? 0x0F : 0) | (pawn_colour == Black ? 0xF0 : 0);
    for (int i = 0; i < n; i++) list[i] ^= mirror;
}

static bool on_squares(int sq, std::initializer_list<int> squares) {
    for (int s : squares)
        if (sq == s) return true;
    return false;
}

// King and pawn against king and queen: only a pawn on a7 or c7 can hold.
static bool draw_kpkq(const int list[], int t) {
    const int wk = list[0], wp = list[1], bk = list[2], bq = list[3];
    int dist;
    int prom;
    // Here and in draw_kpkr, t is 0 when the pawn side is to move and 1 otherwise. Each case sets
    // dist, the distance from the promotion cell that the queen's king has to exceed for a draw.
    // With pawn a7 and king b7 it must be more than 3 steps from a8 if the pawn side moves, more
    // than 4 if not.
    if (wp == A7) {
        prom = A8;
        if (on_squares(wk, {B7, B8})) {
            dist = t == 0 ? 3 : 4;
        } else if (wk == A8 || (on_squares(wk, {C7, C8}) && bq != A8)) {
            // With the queen to move, this case holds only while the queen is on the b-file.
            if (t == 1 && square_file(bq) != FileB) return false;
            dist = 4;
        } else {
            return false;
        }
    } else if (wp == C7) {
        prom = C8;
        const int inc = delta_inc_line(wp - bq);
        // The pawn is pinned when the step from queen to pawn is also the step from pawn to king,
        // as with queen h7, pawn c7 and king b7. A pin asks for one step more of the queen's king,
        // and having the move asks for one less.
        const int pin = (inc != 0 && inc == wk - wp) ? 1 : 0;
        const int tempo = t == 0 ? 1 : 0;
        if (wk == C8) {
            dist = t == 0 ? 4 : 5;
        } else if (on_squares(wk, {B7, B8})) {
            dist = 3 + pin - tempo;
        } else if (on_squares(wk, {D7, D8})) {
            dist = 4 + pin - tempo;
        } else if (on_squares(wk, {A7, A8}) && bq != C8) {
            if (t == 1 && square_file(bq) != FileB) return false;
            dist = 3;
        } else if (on_squares(wk, {E7, E8}) && bq != C8) {
            if (t == 1 && square_file(bq) != FileD) return false;
            dist = 4;
        } else {
            return false;
        }
    } else {
        return false;
    }
    // The queen's king has to be strictly further away than dist.
    return distance(bk, prom) > dist;
}

// King and pawn against king and rook: the pawn's king close by, the rook's king far.
static bool draw_kpkr(const int list[], int t) {
    const int wk = list[0], wp = list[1], bk = list[2], br = list[3];
    const int wk_file = square_file(wk), wp_file = square_file(wp);
    const int prom = square_make(wp_file, Rank8);

    const int king_pawn = distance(wk, wp);
    // Two steps apart with ranks at most one apart means that one file lies between king and pawn.
    // If the rook's side is to move, the rook has to be on that file for the rule to go on. A king
    // touching the pawn needs no such test, and one further off gives no draw.
    if (king_pawn == 2 && std::abs(square_rank(wk) - square_rank(wp)) <= 1) {
        if (t == 1 && square_file(br) != (wk_file + wp_file) / 2) return false;
    } else if (king_pawn != 1) {
        return false;
    }

    // Adds up the steps that king and pawn need to the promotion cell, then corrects for details.
    // With king c7, pawn b6, rook h1 and the pawn side to move, the sum is 1 + 2 = 3, less 1 for
    // the rook and 1 for the move, so the rook's king must be more than 1 step from b8.
    int dist = distance(wk, prom) + distance(wp, prom);
    if (wk == prom) dist++;
    // A king right in front of its pawn must lose a move to step aside; on the a-file the rule
    // gives up instead.
    if (wk == wp + 16) {
        if (wp_file == FileA) return false;
        dist++;
    }
    // A rook neither on the pawn's file nor on the last rank lowers the bar by one step.
    if (square_file(br) != wp_file && square_rank(br) != Rank8) dist--;
    if (t == 0) dist--;
    return distance(bk, prom) > dist;
}

// The defending bishop controls a square of the pawn's path (its own king may block it).
static bool draw_bishop_blockade(int wp, int bk, int bb) {
    const int prom = square_make(square_file(wp), Rank8);
    for (int s = wp + 16; s <= prom; s += 16) {
        if (bb == s) return true;
        // Cells that do not share a diagonal with the bishop are passed over, since the step
        // computed below would be meaningless for them.
        if ((delta_mask(s - bb) & BishopFlag) == 0) continue;
        const int inc = delta_inc_all(s - bb);
        // The step leads from the bishop straight to s, so the walk ends there at the latest and
        // needs no border test.
        for (int sq = bb + inc;; sq += inc) {
            if (sq == s) return true;
            if (sq == bk) break;
        }
    }
    return false;
}

static bool draw_kbpkb(const int list[]) {
    const int wb = list[1], wp = list[2], bk = list[3], bb = list[4];
    // Only bishops on opposite colours qualify: with equal colours the pawn's bishop could contest
    // the blocking cell.
    if (square_colour(wb) == square_colour(bb)) return false;
    return draw_bishop_blockade(wp, bk, bb);
}

// The defending knight stands on, or a jump away from, a square of the pawn's path.
static bool draw_knight_blockade(int wp, int bn) {
    const int file = square_file(wp);
    int last = square_make(file, Rank8);
    // On a rook file the corner itself does not count as a blocking cell. For a pawn on a5 only a6
    // and a7 are tried, and for one on a7 nothing is left and the answer is no.
    if (file == FileA || file == FileH) last -= 16;
    for (int s = wp + 16; s <= last; s += 16)
        if (bn == s || (delta_mask(s - bn) & KnightFlag) != 0) return true;
    return false;
}

// Rook and pawn against rook.
static bool draw_krpkr(const int list[]) {
    const int wk = list[0], wr = list[1], wp = list[2], bk = list[3], br = list[4];
    const int file = square_file(wp);
    const int prom = square_make(file, Rank8);
    // With the defending king on the promotion cell, the rook has to be on a file to the right of
    // the pawn. After the mirroring that is the side with more files.
    if (bk == prom) return square_file(br) > file;
    if (square_file(bk) == file && square_rank(bk) > square_rank(wp)) return true;
    // The attacking rook is stuck in front of its own pawn on the seventh while the defender's
    // rook holds the file. A rook on the first three ranks needs the pawn's king at least 2 steps
    // from the pawn; one higher up needs at least 3.
    if (wr == prom && square_rank(wp) == Rank7 && on_squares(bk, {G7, H7}) &&
        square_file(br) == file) {
        return square_rank(br) <= Rank3 ? distance(wk, wp) > 1 : distance(wk, wp) > 2;
    }
    return false;
}

// Rules driven by each side's colour flags: rook pawns, bishops and lone knights.
static void draw_colour_rules(const board_t* board, const material_info_t* mat,
                              const pawn_info_t* pawn, int scale[ColourNb]) {
    for (int me = White; me <= Black; me++) {
        const int opp = colour_opp(me);
        const int opp_king = king_square(board, opp);
        const int flags = mat->colour_flags[me];
        // One number packs the file in the low four bits and the colour's own rank above them; 0
        // means there is no such pawn.
        const int single = pawn->single_file[me];
        const int single_file = single & 0x0F;
        const int single_row = single >> 4;

        if ((flags & MatColourPawnsBishops) != 0 && single != 0 &&
            (single_file == FileA || single_file == FileH)) {
            // A rook pawn with bishops that cannot cover the corner is a dead draw once the enemy
            // king is in or next to it, hence scale 0.
            const int prom = square_make(single_file, Rank8 ^ RankMask[me]);
            if (distance(opp_king, prom) <= 1 && !bishop_on_colour(board, me, square_colour(prom)))
                scale[me] = 0;
        }

        if ((flags & MatColourOneBishop) != 0 && single != 0) {
            if (square_file(opp_king) == single_file &&
                square_rank_for(opp_king, me) > single_row &&
                !bishop_on_colour(board, me, square_colour(opp_king)))
                scale[me] = 1;
        }

        // Here the pawn may be anywhere up to its sixth rank; on the seventh the rule no longer
        // applies.
        if ((flags & MatColourKnightPawn) != 0) {
            const int pawn_sq = board->pawn_list[me][0];
            const int row = square_rank_for(pawn_sq, me);
            if (square_file(opp_king) == square_file(pawn_sq) &&
                square_rank_for(opp_king, me) > row && row <= Rank6)
                scale[me] = 1;
        }
    }
}

// Rules of the small endgames named by the material record.
static bool draw_kind_rules(const board_t* board, const material_info_t* mat) {
    int pawn_colour;
    switch (mat->kind) {
    case MatKQKP:
    case MatKRKP:
    case MatKBKP:
    case MatKNKP:
    case MatKKNP:
    case MatKRKRP:
    case MatKBKBP: pawn_colour = Black; break;
    case MatKPKQ:
    case MatKPKR:
    case MatKPKB:
    case MatKPKN:
    case MatKNPK:
    case MatKRPKR:
    case MatKBPKB: pawn_colour = White; break;
    // Leaves before the lists are built, as other kinds may have no pawn to mirror by.
    default: return false;
    }

    int list[DrawListSize];
    draw_init_list(list, board, pawn_colour);
    // Measured against the pawn's colour, not White's, to match the turned board.
    const int t = board->turn == pawn_colour ? 0 : 1;

    switch (mat->kind) {
    case MatKQKP:
    case MatKPKQ: return draw_kpkq(list, t);
    case MatKRKP:
    case MatKPKR: return draw_kpkr(list, t);
    case MatKBKP:
    // The list is king, pawn, king, minor piece, so index 3 is the defender's bishop here and its
    // knight in the next case.
    case MatKPKB: return draw_bishop_blockade(list[1], list[2], list[3]);
    case MatKNKP:
    case MatKPKN: return draw_knight_blockade(list[1], list[3]);
    case MatKNPK:
    // Knight and a7 pawn: a draw when the enemy king is on a8 or next to it.
    case MatKKNP: return list[2] == A7 && distance(list[3], A8) <= 1;
    case MatKRPKR:
    case MatKRKRP: return draw_krpkr(list);
    case MatKBPKB:
    case MatKBKBP: return draw_kbpkb(list);
    default: return false;
    }
}

// scale is read and changed in place, in sixteenths. A small drawn ending gives both sides 1, not
// 0, so the better side keeps a trace of its advantage: a score of 160 becomes 10.
void eval_draw(const board_t* board, const material_info_t* mat, const pawn_info_t* pawn,
               int scale[ColourNb]) {
    draw_colour_rules(board, mat, pawn, scale);
    if (draw_kind_rules(board, mat)) scale[White] = scale[Black] = 1;
}

// ---------------------------------------------------------------------------

int eval(const board_t* board, eval_cache_t* cache) {
    material_info_t mat;
    pawn_info_t pawn;
    material_get_info(&mat, board, cache != nullptr ? &cache->material : nullptr);
    pawn_get_info(&pawn, board, cache != nullptr ? &cache->pawn : nullptr);

    int opening = board->opening + mat.opening + pawn.opening;
    int endgame = board->endgame + mat.endgame + pawn.endgame;

    int scale[ColourNb] = {mat.scale[White], mat.scale[Black]};
    eval_draw(board, &mat, &pawn, scale);
    // The rules above assign their values outright. Taking the minimum lets them only lower the
    // material scale: a side at 0 stays at 0 even when a rule wrote 1.
    scale[White] = std::min(scale[White], static_cast<int>(mat.scale[White]));
    scale[Black] = std::min(scale[Black], static_cast<int>(mat.scale[Black]));
    // With no winning chances on either side the remaining terms would be multiplied away, so they
    // are not computed.
    if (scale[White] == 0 && scale[Black] == 0) return 0;

    int op, eg;
    eval_piece(board, &mat, &pawn, &op, &eg);
    opening += op;
    endgame += eg;

    // Each term overwrites op, so it has to be added before the next call. This one has no endgame
    // part, and eg must not be added again here.
    eval_king(board, &mat, &op);
    opening += op;

    eval_passer(board, &pawn, &op, &eg);
    opening += op;
    endgame += eg;

    eval_pattern(board, &op, &eg);
    opening += op;
    endgame += eg;

    // A phase of 0 is pure opening and 256 pure endgame. With 100 and 20 at phase 64 the score is
    // (100 * 192 + 20 * 64) / 256 = 80.
    const int blend = opening * (256 - mat.phase) + endgame * mat.phase;
    int score = blend / 256;

    // Opposite-coloured bishops alone: even extra pawns rarely win.
    if ((mat.flags & MatFlagSingleBishops) != 0 &&
        square_colour(board->piece_list[White][1]) != square_colour(board->piece_list[Black][1])) {
        // Halves full scales only; a side already lowered by other knowledge keeps its value.
        // Entry 1 of each list, right after the king, is the lone bishop.
        for (int& s : scale)
            if (s == 16) s = 8;
    }

    // The scale of the side that is ahead applies: a score of 120 for White at scale 8 becomes 60.
    // Between the two limits the division has already made the score 0.
    if (blend >= 256)
        score = score * scale[White] / 16;
    else if (blend <= -256)
        score = score * scale[Black] / 16;

    // Keeps large sums within the limit before the sign is turned to the side to move.
    score = std::clamp(score, -ValueMateLimit, ValueMateLimit);
    return board->turn == White ? score : -score;
}

} // namespace engine
