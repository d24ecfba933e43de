// SPDX-License-Identifier: GPL-3.0-or-later
// Full-width search and quiescence.
#include "search_full.h"

#include <algorithm>

#include "attack.h"
#include "eval.h"
#include "move.h"
#include "move_check.h"
#include "move_do.h"
#include "option.h"
#include "piece.h"
#include "pv.h"
#include "recog.h"
#include "search.h"
#include "see.h"
#include "sort.h"
#include "syzygy.h"
#include "trans.h"
#include "util.h"
#include "value.h"

namespace engine {

// Scores positions by alpha-beta from the side to move's view, negating score and window at each
// ply. Options are read and the root list is ordered once per search; an iteration then tries the
// root moves in turn, recursing at full width until depth runs out and a quiescence search settles
// the score. Each thread plays moves forward and back on its own board, so a node may read that
// board only after undoing its move. Best lines travel upward through the caller's pv array. The
// periodic check can throw on entry to a node and leave the board mid-line, so callers copy in a
// fresh board before an iteration.
static constexpr int ValueNoBoundLow = -30000;
static constexpr int ValueNoBoundHigh = +30000;
static constexpr int ValueNullCap = 29744; // a null-move result is never reported as a mate
// Below every depth full_search probes with, which is at least 1, so an entry stored at this depth
// can offer its move but passes no depth test.
static constexpr int TransDepthPV = -127;
static constexpr int MaxPlayed = 256;

// Search parameters, read from the options at the start of every search.
static bool UseNull = true;
static bool UseNullEval = true;
static int NullReduction = 3;
static bool UseVer = true;
static bool UseVerEndgame = true;
static int VerReduction = 5;
static bool UseHistory = true;
static int HistoryValue = 9830;
static bool UseFutility = false;
static int FutilityMargin = 100;
static bool UseDelta = false;
static int DeltaMargin = 50;
static int CheckDepth = 0;

// Only the owner writes its count; the main thread reads it for the totals.
static void count_node(search_thread_t* thread) {
    std::atomic<int64_t>& count = thread->current.node_count;
    // A separate load and store loses nothing while one thread writes; a second writer would make
    // increments vanish. Relaxed order is enough because no other data is published through the
    // count.
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

static void node_entry(search_thread_t* thread, uint16_t pv[], int height) {
    count_node(thread);
    if (--thread->check_countdown <= 0) {
        // Refilled before the call because search_check may then shorten the countdown for a node
        // or time limit, and a later refill would undo that. Adding keeps the overshoot:
        // search_full_root decrements without checking, so a countdown of 1 can arrive here as -1
        // and become interval - 1.
        thread->check_countdown += thread->check_interval;
        search_check(thread);
    }
    // Gives every early return an empty line. Without it the parent's pv_cat would append moves
    // left in the array by a sibling.
    pv[0] = MoveNone;
    if (height > thread->current.max_ply) thread->current.max_ply = height;
}

// A table store, counted for the fill figure by the thread that made it.
static void trans_put(search_thread_t* thread, uint64_t key, int move, int depth, int min_value,
                      int max_value) {
    if (trans_store(&Trans, key, move, depth, min_value, max_value)) {
        std::atomic<int64_t>& used = thread->current.trans_used;
        used.store(used.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}

// Relative rank of a cell for a colour: 0 = own first rank.
static int relative_rank(int cell, int colour) {
    // Cells run 16 to a rank and the first rank starts at cell 64: cell 68 gives 68 >> 4 = 4,
    // hence 0 for White and 7 for Black.
    const int rank = (cell >> 4) - 4;
    return colour == White ? rank : 7 - rank;
}

static bool is_pawn_to_rank(int move, const board_t* board, int relative) {
    // Reads the mover from its starting square, so this must be asked before move_do.
    const int piece = board->square[move_from(move)];
    return (piece & 12) != 0 && relative_rank(move_to(move), board->turn) == relative;
}

// Mate-distance pruning; returns true with *value set when the node is decided.
// With decide_mated, a node found mated is decided at once: searching it further
// (internal deepening above all, twice per level) would only come back to the same score.
static bool mate_distance(board_t* board, int* alpha, int* beta, int height, int* value,
                          bool decide_mated) {
    int v = height - 29998;
    // An ordinary alpha is above this bound and skips the mate test altogether. Without
    // decide_mated a mated node merely gets the lower floor, and full_quiescence reaches the mate
    // score itself when no evasion turns up.
    if (*alpha < v && board_is_mate(board)) {
        v = height - ValueMate;
        if (decide_mated) {
            *value = v;
            return true;
        }
    }
    if (*alpha < v) {
        if (v >= *beta) {
            *value = v;
            return true;
        }
        *alpha = v;
    }
    // The best score left is a mate by the very next move. At height 3 that is ValueMate - 4: if
    // alpha already holds that much, nothing here can improve on it.
    const int u = ValueMate - 1 - height;
    if (u < *beta) {
        *beta = u;
        if (u <= *alpha) {
            *value = u;
            return true;
        }
    }
    return false;
}

static void store(search_thread_t* thread, int move, int depth, int height, int best, int alpha,
                  int beta) {
    if (!UseTrans) return;
    // With a window of 10 to 50, a best of 60 is stored as a lower bound, 5 as an upper bound, and
    // 30 as both, which makes it exact. The key is taken from the board, so the node's moves must
    // be undone by now.
    const int lower = best > alpha ? value_to_trans(best, height) : ValueNoBoundLow;
    const int upper = best < beta ? value_to_trans(best, height) : ValueNoBoundHigh;
    trans_put(thread, thread->current.board.key, move, depth, lower, upper);
}

void search_full_init(search_thread_t* thread) {
    list_t* list = &thread->root.list;
    board_t* board = &thread->current.board;
    const char* null = option_get_string("NullMove Pruning");
    UseNull = !my_string_equal(null, "Never");
    // A setting other than "Always" and "Never" keeps the null move but ties it to the static
    // score. The verification setting below splits the same way, with the endgame test as its
    // condition.
    UseNullEval = !my_string_equal(null, "Always") && !my_string_equal(null, "Never");
    NullReduction = option_get_int("NullMove Reduction");
    const char* ver = option_get_string("Verification Search");
    UseVer = !my_string_equal(ver, "Never");
    UseVerEndgame = !my_string_equal(ver, "Always") && !my_string_equal(ver, "Never");
    VerReduction = option_get_int("Verification Reduction");
    UseHistory = option_get_bool("History Pruning");
    // Turns a percentage into the 0 to 16384 scale, rounded to nearest: 60 gives (983040 + 50) /
    // 100 = 9830.
    HistoryValue = (option_get_int("History Threshold") * 16384 + 50) / 100;
    UseFutility = option_get_bool("Futility Pruning");
    FutilityMargin = option_get_int("Futility Margin");
    UseDelta = option_get_bool("Delta Pruning");
    DeltaMargin = option_get_int("Delta Margin");
    // Quiescence starts at depth 0 and counts down, asking for checks while d >= CheckDepth. Two
    // plies give -1, so depths 0 and -1 qualify; zero plies give 1, which a side not in check
    // never reaches.
    CheckDepth = 1 - option_get_int("Quiescence Check Plies");

    list_note(list);
    list_sort(list);

    int trans_move = MoveNone;
    if (UseTrans) {
        int min_depth, max_depth, min_value, max_value;
        trans_retrieve(&Trans, board->key, &trans_move, &min_depth, &max_depth, &min_value,
                       &max_value);
    }
    note_moves(list, &thread->history, board, 0, trans_move);
    list_sort(list);
}

// Stores each move of a line into the table, deepest first, with no bounds.
static void pv_fill(search_thread_t* thread, const uint16_t pv[]) {
    const int move = pv[0];
    if (move == MoveNone || move == MoveNull) return;
    board_t* board = &thread->current.board;
    undo_t undo[1];
    move_do(board, move, undo);
    pv_fill(thread, pv + 1);
    move_undo(board, move, undo);
    // Stored after the move is taken back, so that the key belongs to the position the move is
    // played from.
    trans_put(thread, board->key, move, TransDepthPV, ValueNoBoundLow, ValueNoBoundHigh);
}

// The window's lower end for the root move at index `searched` when `wanted` lines must
// be exact: the wanted-th best exact score so far, or no bound while fewer are known.
// Moves that failed low hold -ValueMate and never count.
static int lines_alpha(const list_t* list, int searched, int wanted) {
    // This return also keeps `wanted` within the array below, since `searched` cannot exceed the
    // list size. With two lines wanted and scores 30, 50, 40, the array goes 30, then 50 30, then
    // 50 40, and the result is 40.
    if (searched < wanted) return -ValueMate;
    int top[ListSize]; // the best `wanted` values, in decreasing order
    int count = 0;
    for (int i = 0; i < searched; i++) {
        const int v = list->value[i];
        int j;
        if (count < wanted) {
            j = count++;
        } else if (v > top[wanted - 1]) {
            j = wanted - 1;
        } else {
            continue;
        }
        for (; j > 0 && top[j - 1] < v; j--) top[j] = top[j - 1];
        top[j] = v;
    }
    return count < wanted ? -ValueMate : top[wanted - 1];
}

// After the iteration's sort: the best lines into the thread's lines, and into the
// table so that the next iteration starts each of them with its own moves.
static void lines_keep(search_thread_t* thread, int depth, int searched) {
    const list_t* list = &thread->root.list;
    board_t* board = &thread->current.board;
    search_lines_t& lines = thread->lines;
    const int wanted = std::min(SearchInput.lines, list->size);
    int count = 0;
    for (int k = 0; k < wanted && list->value[k] > -ValueMate; k++) {
        // The list has been sorted since the lines were recorded, so place k no longer matches the
        // search index and the move itself is the link. A score above -ValueMate means the move
        // beat alpha in this iteration, hence its root_pv is fresh.
        int i = 0;
        while (i < searched && lines.root_move[i] != list->move[k]) i++;
        if (i == searched) break;
        lines.move[count] = list->move[k];
        lines.value[count] = list->value[k];
        pv_copy(lines.pv[count], lines.root_pv[i]);
        count++;
    }
    lines.count = count;
    lines.depth = depth;

    if (!UseTrans) return;
    undo_t undo[1];
    // Starts at the second line because search_full_root stores the best one itself. The root's
    // own entry is left alone, as it should name the best move.
    for (int k = 1; k < count; k++) {
        const int move = lines.pv[k][0];
        move_do(board, move, undo);
        pv_fill(thread, lines.pv[k] + 1);
        move_undo(board, move, undo);
    }
}

int search_full_root(search_thread_t* thread, int depth, bool full_window) {
    list_t* list = &thread->root.list;
    board_t* board = &thread->current.board;
    search_root_t& root = thread->root;
    search_best_t& best_line = thread->best;
    search_lines_t& lines = thread->lines;
    count_node(thread);
    thread->check_countdown--;

    for (int i = 0; i < list->size; i++) list->value[i] = static_cast<int16_t>(ValueNone);

    // With one line wanted the window rises with the best score; with more, with the
    // score of the last of the wanted lines, so that each of them is exact.
    const int wanted = SearchInput.lines;
    const bool single = board_is_check(board) && list->size == 1;
    int best = ValueNone;
    int alpha = -ValueMate;
    int searched = 0;
    uint16_t child_pv[PvSize];
    undo_t undo[1];

    for (int i = 0; i < list->size; i++) {
        const int move = list->move[i];
        root.depth = depth;
        root.move = move;
        root.move_index = i;
        root.move_count = list->size;
        search_update_root(thread);

        // Under full_window alpha stays at -ValueMate, so the moves get exact scores;
        // search_end_iteration needs that after depth 1 to compare the first two for an easy move.
        if (wanted > 1 && !full_window) alpha = lines_alpha(list, i, wanted);

        const int new_depth = full_new_depth(depth, move, board, single, true);
        int v;
        move_do(board, move, undo);
        if (full_window || i == 0 || (wanted > 1 && alpha == -ValueMate)) {
            v = -full_search(thread, -ValueMate, -alpha, new_depth, 1, child_pv, NodePV);
        } else {
            v = -full_search(thread, -alpha - 1, -alpha, new_depth, 1, child_pv, NodeCut);
            if (v > alpha) {
                // With one line, beating alpha means a new best move: best_changed then rules out
                // stopping at 0.6 of the soft limit, and clearing easy rules out 0.2. With several
                // lines it may mean just a place among them, so the signal waits for the
                // comparison with best further down.
                if (wanted == 1) {
                    root.best_changed = true;
                    root.easy = false;
                    root.stop_wanted = false;
                }
                search_update_root(thread);
                v = -full_search(thread, -ValueMate, -alpha, new_depth, 1, child_pv, NodePV);
            }
        }
        move_undo(board, move, undo);
        searched = i + 1;

        // A move that failed low has no exact score, so it is flattened to -ValueMate and passed
        // over by lines_alpha and lines_keep. This has to come before alpha is raised to v, or the
        // new best move would look like a failure too.
        list->value[i] = static_cast<int16_t>(v > alpha ? std::min(v, ValueMate) : -ValueMate);
        if (wanted > 1) {
            lines.root_move[i] = static_cast<uint16_t>(move);
            if (v > alpha) pv_cat(lines.root_pv[i], child_pv, move);
            // A new best move among several lines: the same signal as with one.
            if (i > 0 && !full_window && best != ValueNone && v > best) {
                root.best_changed = true;
                root.easy = false;
                root.stop_wanted = false;
            }
        }

        if (v > best) {
            if (best == ValueNone || v > alpha) {
                // Recorded at once rather than after the loop: the check may throw at the next
                // node, and search_run then answers with what stands here.
                best_line.move = move;
                best_line.value = v;
                best_line.depth = depth;
                if (v <= alpha) {
                    best_line.bound = SearchUpper;
                } else if (v >= ValueMate) {
                    best_line.bound = SearchLower;
                } else {
                    best_line.bound = SearchExact;
                }
                pv_cat(best_line.pv, child_pv, move);
                search_update_best(thread);
            }
            best = v;
            if (v > alpha) {
                // With several lines alpha must not follow the best score, or the second line
                // would fail low and lose its exact value; lines_alpha sets it instead.
                if (!full_window && wanted == 1) alpha = v;
                if (v >= ValueMate) break;
            }
        }
    }

    list_sort(list);
    if (wanted > 1) lines_keep(thread, depth, searched);

    if (UseTrans && best >= -(ValueMate - 1) && best <= ValueMate - 1 &&
        move_is_ok(best_line.pv[0])) {
        // Writes the best line back into the table, where later nodes may have replaced its
        // entries, so that the next iteration finds its moves. The board is at the root again
        // here.
        const int move = best_line.pv[0];
        move_do(board, move, undo);
        pv_fill(thread, best_line.pv + 1);
        move_undo(board, move, undo);
        trans_put(thread, board->key, move, TransDepthPV, ValueNoBoundLow, ValueNoBoundHigh);
    }

    return best;
}

int full_search(search_thread_t* thread, int alpha, int beta, int depth, int height, uint16_t pv[],
                int node_type) {
    // Comes before node_entry because full_quiescence makes its own entry; otherwise the node
    // would be counted twice.
    if (depth <= 0) return full_quiescence(thread, alpha, beta, 0, height, pv);

    board_t* board = &thread->current.board;
    node_entry(thread, pv, height);
    // Must precede the table probe: a repetition depends on the moves that led here, which a table
    // entry does not record.
    if (board_is_repetition(board) || recog_draw(board, &thread->eval.material)) return 0;

    int value;
    if (mate_distance(board, &alpha, &beta, height, &value, true)) return value;

    int trans_move = MoveNone;
    if (UseTrans) {
        int move, min_depth, max_depth, min_value, max_value;
        if (trans_retrieve(&Trans, board->key, &move, &min_depth, &max_depth, &min_value,
                           &max_value)) {
            trans_move = move;
            // A PV node takes the move but no cutoff, so its line is really searched. Elsewhere,
            // at depth 6 with beta 50, an entry with min_depth 7 and min_value 80 returns 80,
            // while one with min_depth 4 leaves the lower bound at -ValueMate.
            if (node_type != NodePV) {
                // A proven mate holds at any depth.
                if (min_value > ValueNullCap) min_depth = depth;
                if (max_value < -ValueNullCap) max_depth = depth;
                const int lower =
                    min_depth >= depth ? value_from_trans(min_value, height) : -ValueMate;
                if (lower >= beta) return lower;
                const int upper =
                    max_depth >= depth ? value_from_trans(max_value, height) : ValueMate;
                if (upper <= alpha) return upper;
                if (lower == upper) return lower;
            }
        }
    }

    // Tablebases: a win is a lower bound, a loss an upper bound, a draw exact.
    int tb_floor = -ValueMate, tb_ceiling = ValueMate;
    // The tables' win, draw and loss results assume a fresh fifty-move count, hence the test for a
    // zero clock.
    if (board->total_count <= SyzygyProbeMen && board->halfmove_clock == 0 &&
        depth >= syzygy_probe_depth()) {
        const int wdl = syzygy_probe_wdl(board);
        if (wdl != TbFailed) {
            thread->current.tb_hits.fetch_add(1, std::memory_order_relaxed);
            const int v = syzygy_value(wdl, height);
            if ((v > 0 && v >= beta) || (v < 0 && v <= alpha) || v == 0) {
                // The result does not depend on search depth, so it is stored deeper than asked:
                // found at depth 5, it goes in at 11 and still serves later iterations up to that
                // depth.
                store(thread, MoveNone, std::min(depth + 6, DepthMax - 1), height, v, alpha, beta);
                return v;
            }
            if (v > 0) tb_floor = v;
            if (v < 0) tb_ceiling = v;
        }
    }

    // Extensions can hand a child the same depth, so depth alone does not bound the recursion;
    // height does.
    if (height > HeightMax - 2) return eval(board, &thread->eval);

    attack_t attack[1];
    attack_set(attack, board);
    const bool in_check = attack->count > 0;
    const int me = board->turn;

    uint16_t child_pv[PvSize];
    undo_t undo[1];
    sort_t sort[1];
    uint16_t played_move[MaxPlayed];
    int played = 0;
    int best = ValueNone;
    int best_move = MoveNone;
    bool cut_off = false;

    // Null move.
    if (UseNull && node_type != NodePV && depth >= 2 && !in_check && !value_is_mate(beta) &&
        board->piece_count[me] >= 2 &&
        (!UseNullEval || depth <= NullReduction + 1 || eval(board, &thread->eval) >= beta)) {
        // The side to move passes, and a null window asks just whether it still reaches beta. At
        // least one piece besides the king is required because in pawn endings having to move can
        // be a disadvantage. With a reduction of 3, depths up to 4 leave 4 - 3 - 1 = 0 and go
        // straight to quiescence, so they skip the static score test.
        move_do_null(board, undo);
        int v = -full_search(thread, -beta, -beta + 1, depth - NullReduction - 1, height + 1,
                             child_pv, -node_type);
        move_undo_null(board, undo);

        if (v >= beta) {
            if (UseVer && VerReduction < depth && (!UseVerEndgame || board->piece_count[me] <= 2)) {
                // Verification: a reduced search of this node without the null move.
                const int ver_depth = depth - VerReduction;
                node_entry(thread, pv, height);
                attack_set(attack, board);
                sort_init(sort, &thread->history, board, attack, ver_depth, height, trans_move);
                int a = alpha;
                int ver_best = ValueNone;
                int ver_move = MoveNone;
                int move;
                while ((move = sort_next(sort)) != MoveNone) {
                    const int new_depth = full_new_depth(ver_depth, move, board, false, false);
                    move_do(board, move, undo);
                    v = -full_search(thread, -beta, -a, new_depth, height + 1, child_pv, NodeAll);
                    move_undo(board, move, undo);
                    if (v > ver_best) {
                        ver_best = v;
                        pv_cat(pv, child_pv, move);
                        if (v > a) {
                            a = v;
                            ver_move = move;
                            if (v >= beta) break;
                        }
                    }
                }
                // No legal move was found, and the null move is not tried in check, so this is
                // stalemate.
                if (ver_best == ValueNone) ver_best = 0;
                if (ver_best >= beta) {
                    best = ver_best;
                    best_move = ver_move;
                    // Listing the cutting move alone lets the history update below reward it and
                    // mark no other move as failed.
                    played_move[0] = ver_move;
                    played = 1;
                    cut_off = true;
                }
            } else {
                best = std::min(v, ValueNullCap);
                store(thread, MoveNone, depth, height, best, alpha, beta);
                return best;
            }
        }
    }

    if (!cut_off) {
        // Internal iterative deepening finds a move to try first.
        if (depth >= 3 && node_type == NodePV && trans_move == MoveNone) {
            uint16_t tmp_pv[PvSize];
            int v = full_search(thread, alpha, beta, depth - 2, height, tmp_pv, NodePV);
            // A search that failed low shows no move to be good, so the lower end is opened to get
            // a usable one.
            if (v <= alpha)
                v = full_search(thread, -ValueMate, beta, depth - 2, height, tmp_pv, NodePV);
            trans_move = tmp_pv[0];
        }

        sort_init(sort, &thread->history, board, attack, depth, height, trans_move);
        const bool single_reply = in_check && sort->list.size == 1;

        // `a` rises with the score while alpha keeps the node's entry value, which store needs.
        // Had alpha gone from 10 to a best of 30, best > alpha would fail and an exact score would
        // be stored as an upper bound.
        int a = alpha;
        bool futility_done = false;
        int futility_value = 0;
        int move;
        while ((move = sort_next(sort)) != MoveNone) {
            int new_depth = full_new_depth(depth, move, board, single_reply, node_type == NodePV);

            bool reduced = false;
            // A late move with a poor record that earned no extension loses one more ply: at depth
            // 5 it is searched at 3 instead of 4. If it still reaches beta, it is searched again
            // at 4 before the cutoff is believed.
            if (UseHistory && !in_check && depth >= 3 && node_type != NodePV && played >= 3 &&
                new_depth < depth && sort->value < HistoryValue) {
                new_depth--;
                reduced = true;
            }

            if (UseFutility && depth == 1 && node_type != NodePV && new_depth == 0 && !in_check &&
                !move_is_tactical(move, board) && !is_pawn_to_rank(move, board, 6)) {
                if (!futility_done) {
                    futility_value = eval(board, &thread->eval) + FutilityMargin;
                    futility_done = true;
                }
                if (futility_value <= a) {
                    // The skipped move must leave a score behind: if best stayed ValueNone, a node
                    // with all its moves skipped would be taken for mate or stalemate. With a
                    // static score of 20 and a margin of 100, best becomes at least 120.
                    if (best < futility_value) {
                        best = futility_value;
                        pv[0] = MoveNone;
                    }
                    continue;
                }
            }

            int v;
            move_do(board, move, undo);
            if (node_type == NodePV && best != ValueNone) {
                // After the first move, a null window only tests whether the move beats `a`; one
                // that does is searched again with the full window for its real score and line.
                v = -full_search(thread, -a - 1, -a, new_depth, height + 1, child_pv, NodeCut);
                if (v > a)
                    v = -full_search(thread, -beta, -a, new_depth, height + 1, child_pv, NodePV);
            } else {
                v = -full_search(thread, -beta, -a, new_depth, height + 1, child_pv, -node_type);
            }
            if (reduced && v >= beta) {
                new_depth++;
                v = -full_search(thread, -beta, -a, new_depth, height + 1, child_pv, -node_type);
            }
            move_undo(board, move, undo);

            if (played < MaxPlayed) played_move[played] = move;

            if (v > best) {
                best = v;
                pv_cat(pv, child_pv, move);
                if (v > a) {
                    a = v;
                    best_move = move;
                    if (v >= beta) {
                        // Counts the cutting move before leaving, so that played - 1 is the number
                        // of moves that failed before it: a cutoff on the fourth move marks
                        // indexes 0 to 2 as bad.
                        played++;
                        break;
                    }
                }
            }
            played++;
            // Once the first move has failed to cut, the node is expected to try all its moves,
            // and the remaining children are searched as the opposite type.
            if (node_type == NodeCut) node_type = NodeAll;
        }

        if (best == ValueNone) return in_check ? height - ValueMate : 0;
    }

    // The search below cannot see past what the tables know.
    if (best < tb_floor) {
        best = tb_floor;
        best_move = MoveNone;
        pv[0] = MoveNone;
    }
    best = std::min(best, tb_ceiling);

    if (best_move != MoveNone) {
        good_move(&thread->history, best_move, board, depth, height);
        if (best >= beta && !move_is_tactical(best_move, board)) {
            const int before = std::min(played, MaxPlayed) - 1;
            for (int i = 0; i < before; i++) history_bad(&thread->history, played_move[i], board);
            history_good(&thread->history, best_move, board);
        }
    }

    store(thread, best_move, depth, height, best, alpha, beta);
    return best;
}

// A bare king in a corner with no safe step: the one stalemate the quiescence
// search recognises.
static bool corner_stalemate(const board_t* board) {
    const int me = board->turn;
    const int opp = me ^ 1;
    // The caller has already ruled out check, so a king without a step is stalemated rather than
    // mated.
    if (board->piece_count[me] != 1 || board->pawn_count[me] != 0) return false;
    const int king = board->piece_list[me][0];
    if (king != SquareFrom64[0] && king != SquareFrom64[7] && king != SquareFrom64[56] &&
        king != SquareFrom64[63])
        return false;
    for (const int* inc = PieceInc[board->square[king]]; *inc != 0; inc++) {
        const int to = king + *inc;
        const int piece = board->square[to];
        if ((piece == Empty || (piece & (1 << opp)) != 0) && !is_attacked(board, to, opp))
            return false;
    }
    return true;
}

int full_quiescence(search_thread_t* thread, int alpha, int beta, int depth, int height,
                    uint16_t pv[]) {
    board_t* board = &thread->current.board;
    node_entry(thread, pv, height);
    if (board_is_repetition(board) || recog_draw(board, &thread->eval.material)) return 0;

    int value;
    if (mate_distance(board, &alpha, &beta, height, &value, false)) return value;
    // Taken before the static score raises alpha, since that could make a wide window look like a
    // null one.
    const bool null_window = beta == alpha + 1;

    attack_t attack[1];
    attack_set(attack, board);
    if (height > HeightMax - 2) return eval(board, &thread->eval);
    const bool in_check = attack->count > 0;
    const int me = board->turn;

    // Being in check costs no ply: at depth 0, d becomes 1 and the evasions are searched at 0
    // again.
    const int d = in_check ? depth + 1 : depth;

    int best;
    int delta_base;
    if (!in_check) {
        if (corner_stalemate(board)) return 0;
        const int e = eval(board, &thread->eval);
        best = e;
        if (e > alpha) {
            alpha = e;
            if (e >= beta) return e;
        }
        delta_base = UseDelta ? e + DeltaMargin : ValueMate;
    } else {
        best = ValueNone;
        delta_base = ValueMate;
    }

    sort_t sort[1];
    sort_init_qs(sort, board, attack, d >= CheckDepth);

    uint16_t child_pv[PvSize];
    undo_t undo[1];
    int move;
    while ((move = sort_next_qs(sort)) != MoveNone) {
        if (UseDelta && !in_check && null_window && !is_pawn_to_rank(move, board, 6) &&
            !is_pawn_to_rank(move, board, 7)) {
            const int capture = move_capture(move, board);
            // En passant takes a pawn beside the starting square, not on the target. Flipping bit
            // 16 steps one rank: from row 9 (sixth rank) to row 8 for White, from row 6 (third
            // rank) to row 7 for Black.
            const int capture_square =
                move_is_en_passant(move) ? (move_to(move) ^ 16) : move_to(move);
            const bool promoting_pawn =
                (capture & 12) != 0 && relative_rank(capture_square, me) == 1;
            if ((capture & ~3) != (WhiteQueen & ~3) && !promoting_pawn &&
                !move_is_check(move, board)) {
                int optimistic = delta_base;
                if (move_is_en_passant(move)) {
                    optimistic += 100;
                } else if (capture != Empty) {
                    optimistic += ValuePiece[capture];
                }
                if (optimistic <= alpha) {
                    // Keeps the optimistic estimate as the score of the skipped capture. With a
                    // static score of 20, a margin of 50 and an en-passant pawn, 170 does not pass
                    // an alpha of 200, so best becomes at least 170.
                    if (best < optimistic) {
                        best = optimistic;
                        pv[0] = MoveNone;
                    }
                    continue;
                }
            }
        }

        move_do(board, move, undo);
        const int v = -full_quiescence(thread, -beta, -alpha, d - 1, height + 1, child_pv);
        move_undo(board, move, undo);

        if (v > best) {
            best = v;
            pv_cat(pv, child_pv, move);
            if (v > alpha) {
                alpha = v;
                if (v >= beta) return v;
            }
        }
    }

    // Out of check best starts from the static score, so ValueNone can remain only in check with
    // no evasion, which is mate.
    return best == ValueNone ? height - ValueMate : best;
}

// Returning depth unchanged is the extension: the move costs no ply. A check played at depth 1 is
// thus answered in full_search rather than in quiescence. Call it before move_do, as the tests
// read the position the move is played from.
int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool in_pv) {
    if (single_reply) return depth;
    if (in_pv) {
        const int to = move_to(move);
        if (to == board->recapture_square && board->square[to] != Empty &&
            see_move(move, board) > 0)
            return depth;
        if (is_pawn_to_rank(move, board, 6) && see_move(move, board) >= 0) return depth;
    }
    if (move_is_check(move, board)) return depth;
    return depth - 1;
}

} // namespace engine
