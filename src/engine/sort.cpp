// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering and history.
#include "sort.h"

#include "attack.h"
#include "move.h"
#include "move_check.h"
#include "move_evasion.h"
#include "move_gen.h"
#include "move_legal.h"
#include "piece.h"
#include "see.h"
#include "square.h"
#include "value.h"

namespace engine {

// Hands a search node its moves one at a time, likely best first, and keeps the statistics that
// order them. An init function picks a starting position in the stage table; each next call drains
// the current list, then steps to the following stage, which fills the list again, so later moves
// are generated only if the earlier ones did not end the node. Killers and history counts, updated
// through good_move, history_good and history_bad, feed back into the order at later nodes. The
// board must stand at the same position on every next call of one picker. After a 0 the picker
// must be initialised again before further use.
enum {
    StageNone = 0,
    StageEvasion,
    StageTrans,
    StageGoodCapture,
    StageBadCapture,
    StageKiller,
    StageQuiet,
    StageEvasionQS,
    StageCaptureQS,
    StageCheckQS,
    StageEnd,
};

// Indices into Code, so inserting or removing a stage there means shifting these too. PosEvasion
// lands on a StageEnd because sort_init has already filled the evasion list and set its stage.
static constexpr int PosEvasion = 1;
static constexpr int PosSEE = 2;
static constexpr int PosEvasionQS = 8;
static constexpr int PosCheckQS = 10;
static constexpr int PosCaptureQS = 13;

// Score bands for lists that mix all kinds of move: table move, good captures from about 4000,
// killers at 4 and 3, quiet moves from -24000 up, bad captures near -28000. The bands stay apart
// only while a history count is below 24003, and every sum must fit in int16_t.
static constexpr int TransScore = 32766;
static constexpr int GoodScore = 4000;
static constexpr int BadScore = -28000;
static constexpr int KillerScore = 4;
static constexpr int HistoryScore = -24000;

// The stage programs; a node starts at one of the Pos* positions.
// clang-format off
static constexpr int Code[] = {
    StageEvasion, StageEnd,                 // 0: evasions are handed out from PosEvasion
    StageTrans, StageGoodCapture, StageKiller, StageQuiet, StageBadCapture, StageEnd, // PosSEE
    StageEvasionQS, StageEnd,               // PosEvasionQS
    StageCaptureQS, StageCheckQS, StageEnd, // PosCheckQS
    StageCaptureQS, StageEnd,               // PosCaptureQS
};
// clang-format on

static int history_index(int move, const board_t* board) {
    // Reads the moving piece from its origin square, so the board must be as it was before the
    // move. The origin itself is not part of the index: equal pieces going to one square share an
    // entry. Piece number 3 to square number 10 gives 3 * 64 + 10 = 202.
    return PieceTo12[board->square[move_from(move)]] * 64 + SquareTo64[move_to(move)];
}

// Meant for captures and promotions only, as a quiet move would fall through to the promotion
// formula. The factor 6 lets the victim outweigh the attacker while orders differ by at most 5:
// victim 4 taken by attacker 3 gives 26, victim 3 taken by attacker 0 gives 23. A capturing
// promotion is scored as a plain capture, whatever piece it makes.
static int mvv_lva(int move, const board_t* board) {
    if (move_is_en_passant(move)) return 5;
    const int capture = board->square[move_to(move)];
    if (capture != Empty) {
        const int piece = board->square[move_from(move)];
        return PieceOrder[capture] * 6 - PieceOrder[piece] + 5;
    }
    return PieceOrder[move_promote(move)] - 5;
}

static void note_mvv_lva(list_t* list, const board_t* board) {
    for (int i = 0; i < list->size; i++)
        list->value[i] = static_cast<int16_t>(mvv_lva(list->move[i], board));
}

static void note_quiet(list_t* list, const history_t* history, const board_t* board) {
    for (int i = 0; i < list->size; i++)
        list->value[i] = static_cast<int16_t>(
            history->history[history_index(list->move[i], board)] + HistoryScore);
}

// Quiet evasions all tie below the tactical ones; history cannot rank them because sort_init_qs
// leaves the history pointer null.
static void note_evasions_qs(list_t* list, const board_t* board) {
    for (int i = 0; i < list->size; i++) {
        const int move = list->move[i];
        list->value[i] = static_cast<int16_t>(move_is_tactical(move, board) ? mvv_lva(move, board)
                                                                            : HistoryScore);
    }
}

void sort_clear(history_t* history) {
    for (auto& pair : history->killer)
        for (uint16_t& killer : pair) killer = 0;
    for (int i = 0; i < HistorySize; i++) {
        history->history[i] = 0;
        // Starting at 1 of 1 keeps the division in sort_next away from zero and gives an untried
        // move the full HistoryMax ratio.
        history->hist_hit[i] = 1;
        history->hist_tot[i] = 1;
    }
}

void sort_init(sort_t* sort, const history_t* history, board_t* board, const attack_t* attack,
               int depth, int height, int trans_move) {
    sort->board = board;
    sort->attack = attack;
    sort->history = history;
    sort->depth = depth;
    sort->height = height;
    sort->trans_move = trans_move;
    // Killers are copied because searching the children may replace those in the history. The
    // quiet stage skips exactly the two moves the killer stage tried; reading them live could lose
    // a move or hand one out twice.
    sort->killer_1 = history->killer[height][0];
    sort->killer_2 = history->killer[height][1];
    sort->value = HistoryMax;

    if (attack->count > 0) {
        // Evasions are generated legal, scored and sorted at once, so their stage returns them
        // without any further test.
        gen_legal_evasions(&sort->list, board, attack);
        note_moves(&sort->list, history, board, height, trans_move);
        list_sort(&sort->list);
        sort->stage = StageEvasion;
        sort->stage_index = PosEvasion;
    } else {
        sort->list.size = 0;
        sort->stage = StageNone;
        sort->stage_index = PosSEE;
    }
    sort->next_index = 0;
}

int sort_next(sort_t* sort) {
    board_t* board = sort->board;
    while (true) {
        while (sort->next_index < sort->list.size) {
            const int move = sort->list.move[sort->next_index++];
            // Only quiet moves get a lower value below; the caller sees HistoryMax for everything
            // else.
            sort->value = HistoryMax;
            switch (sort->stage) {
            case StageEvasion: return move;
            case StageTrans:
                // A table move may come from another position with the same slot.
                if (move_is_pseudo(move, board) && pseudo_is_legal(move, board)) return move;
                break;
            case StageGoodCapture:
                // Tested before the capture is judged, so the table move never enters bad_captures
                // and the bad capture stage need not look for it.
                if (move == sort->trans_move) break;
                // Losing captures are put off until after the quiet moves. Their legality is
                // tested only then, which saves the work if the node ends sooner.
                if (!capture_is_good(move, board)) {
                    list_add(&sort->bad_captures, move);
                    break;
                }
                if (pseudo_is_legal(move, board)) return move;
                break;
            case StageBadCapture:
                if (pseudo_is_legal(move, board)) return move;
                break;
            case StageKiller:
                // A killer was stored at another node of this height, so it may not be playable
                // here and has to be checked against the board.
                if (move != sort->trans_move && quiet_is_pseudo(move, board) &&
                    pseudo_is_legal(move, board))
                    return move;
                break;
            case StageQuiet:
                if (move == sort->trans_move || move == sort->killer_1 || move == sort->killer_2)
                    break;
                if (pseudo_is_legal(move, board)) {
                    const int index = history_index(move, board);
                    // Share of successes scaled to HistoryMax: 3 hits in 4 tries give three
                    // quarters of it. Multiplying first matters, since 3 / 4 in integers is
                    // already 0.
                    sort->value = static_cast<int>(unsigned(sort->history->hist_hit[index]) *
                                                   unsigned(HistoryMax) /
                                                   unsigned(sort->history->hist_tot[index]));
                    return move;
                }
                break;
            default: break;
            }
        }

        sort->stage = Code[sort->stage_index++];
        sort->next_index = 0;
        switch (sort->stage) {
        case StageTrans:
            sort->list.size = 0;
            if (sort->trans_move != 0) list_add(&sort->list, sort->trans_move);
            break;
        case StageGoodCapture:
            gen_captures(&sort->list, board);
            note_mvv_lva(&sort->list, board);
            list_sort(&sort->list);
            sort->bad_captures.size = 0;
            break;
        // Taken over without new scoring or sorting.
        case StageBadCapture: list_copy(&sort->list, &sort->bad_captures); break;
        case StageKiller:
            sort->list.size = 0;
            if (sort->killer_1 != 0) list_add(&sort->list, sort->killer_1);
            if (sort->killer_2 != 0) list_add(&sort->list, sort->killer_2);
            break;
        case StageQuiet:
            gen_quiet_moves(&sort->list, board);
            if (sort->list.size >= 2) note_quiet(&sort->list, sort->history, board);
            list_sort(&sort->list);
            break;
        default: return 0; // StageEnd
        }
    }
}

// Generates nothing yet; the first sort_next_qs call does. The attack data is read at that point,
// so it must still be valid then. When in check, with_checks has no effect.
void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool with_checks) {
    sort->board = board;
    sort->attack = attack;
    sort->history = nullptr;
    sort->value = HistoryMax;
    sort->trans_move = 0;
    sort->killer_1 = sort->killer_2 = 0;
    sort->depth = sort->height = 0;
    if (attack->count > 0) {
        sort->stage_index = PosEvasionQS;
    } else if (with_checks) {
        sort->stage_index = PosCheckQS;
    } else {
        sort->stage_index = PosCaptureQS;
    }
    sort->stage = StageNone;
    sort->list.size = 0;
    sort->next_index = 0;
}

// Unlike sort_next, captures judged bad are dropped rather than kept for later, and quiet checks
// must not lose material. Evasions are tested for legality alone, since the only way out of check
// may cost material.
int sort_next_qs(sort_t* sort) {
    board_t* board = sort->board;
    while (true) {
        while (sort->next_index < sort->list.size) {
            const int move = sort->list.move[sort->next_index++];
            switch (sort->stage) {
            case StageEvasionQS:
                if (pseudo_is_legal(move, board)) return move;
                break;
            case StageCaptureQS:
                if (capture_is_good(move, board) && pseudo_is_legal(move, board)) return move;
                break;
            case StageCheckQS:
                if (see_move(move, board) >= 0 && pseudo_is_legal(move, board)) return move;
                break;
            default: break;
            }
        }

        sort->stage = Code[sort->stage_index++];
        sort->next_index = 0;
        switch (sort->stage) {
        case StageEvasionQS:
            gen_pseudo_evasions(&sort->list, board, sort->attack);
            if (sort->list.size >= 2) {
                note_evasions_qs(&sort->list, board);
                list_sort(&sort->list);
            }
            break;
        case StageCaptureQS:
            gen_captures(&sort->list, board);
            note_mvv_lva(&sort->list, board);
            list_sort(&sort->list);
            break;
        case StageCheckQS: gen_quiet_checks(&sort->list, board); break;
        default: return 0; // StageEnd
        }
    }
}

bool capture_is_good(int move, const board_t* board) {
    // The cheap answers come first, and the exchange evaluation runs only when they do not settle
    // the matter.
    if (move_is_en_passant(move)) return true;
    // Applies even to an under-promotion that captures, so the next promotion test sees only the
    // remaining promotions.
    if (move_is_under_promote(move)) return false;
    const int capture = board->square[move_to(move)];
    if (move_is_promote(move) && capture != Empty) return true;
    const int piece = board->square[move_from(move)];
    // Rook takes rook wins a rook and a plain recapture costs no more than that, so the exchange
    // need not be played out.
    if (ValuePiece[capture] >= ValuePiece[piece]) return true;
    return see_move(move, board) >= 0;
}

void note_moves(list_t* list, const history_t* history, const board_t* board, int height,
                int trans_move) {
    // A single move needs no order; its value is then left unset.
    if (list->size < 2) return;
    for (int i = 0; i < list->size; i++) {
        const int move = list->move[i];
        int value;
        if (move == trans_move) {
            value = TransScore;
        } else if (move_is_tactical(move, board)) {
            value = mvv_lva(move, board) + (capture_is_good(move, board) ? GoodScore : BadScore);
        } else if (move == history->killer[height][0]) {
            value = KillerScore;
        } else if (move == history->killer[height][1]) {
            value = KillerScore - 1;
        } else {
            value = history->history[history_index(move, board)] + HistoryScore;
        }
        list->value[i] = static_cast<int16_t>(value);
    }
}

void good_move(history_t* history, int move, const board_t* board, int depth, int height) {
    if (move_is_tactical(move, board)) return;
    uint16_t* killer = history->killer[height];
    // Without this test a repeated killer would fill both slots and push out the second one. A
    // move found in the second slot swaps places with the first.
    if (killer[0] != move) {
        killer[1] = killer[0];
        killer[0] = static_cast<uint16_t>(move);
    }
    const int index = history_index(move, board);
    uint16_t& entry = history->history[index];
    // Deep results weigh more: depth 6 adds 36, depth 2 only 4.
    entry = static_cast<uint16_t>(entry + depth * depth);
    // Halving the whole table keeps the entries comparable with each other, and rounding up keeps
    // a nonzero count from falling to 0.
    if (entry >= HistoryMax) {
        for (uint16_t& h : history->history) h = static_cast<uint16_t>((h + 1) / 2);
    }
}

// Touches one entry only, as a ratio needs no common scale. Both counts round up, so hits never
// exceed tries and tries never reach 0: 3 of 8 becomes 2 of 4.
static void history_halve(history_t* history, int index) {
    if (history->hist_tot[index] >= HistoryMax) {
        history->hist_hit[index] = static_cast<uint16_t>((history->hist_hit[index] + 1) / 2);
        history->hist_tot[index] = static_cast<uint16_t>((history->hist_tot[index] + 1) / 2);
    }
}

void history_good(history_t* history, int move, const board_t* board) {
    if (move_is_tactical(move, board)) return;
    const int index = history_index(move, board);
    history->hist_hit[index]++;
    history->hist_tot[index]++;
    history_halve(history, index);
}

// Raises the tries but not the hits, which lowers the ratio sort_next reports for this piece and
// target square.
void history_bad(history_t* history, int move, const board_t* board) {
    if (move_is_tactical(move, board)) return;
    const int index = history_index(move, board);
    history->hist_tot[index]++;
    history_halve(history, index);
}

// Returns the depth-weighted sum built by good_move, not the hit ratio; the move must not have
// been made on the board yet.
int sort_history(const history_t* history, int move, const board_t* board) {
    return history->history[history_index(move, board)];
}

} // namespace engine
