// SPDX-License-Identifier: GPL-3.0-or-later
// Move lists: up to 255 moves with a sort value each (sorting uses one more slot).
#pragma once

#include <cstdint>

#include "board.h"

namespace engine {

constexpr int ListSize = 256;
// Moves a list holds: the last slot is the sort's sentinel.
constexpr int ListMoves = ListSize - 1;

struct list_t {
    int size;
    uint16_t move[ListSize];
    int16_t value[ListSize];
};

inline void list_clear(list_t* list) {
    list->size = 0;
}
// A move past the capacity is dropped: only positions no game reaches (a side
// with a dozen queens) have that many pseudo-legal moves.
inline void list_add(list_t* list, int move) {
    if (list->size < ListMoves) list->move[list->size++] = static_cast<uint16_t>(move);
}
inline void list_add_value(list_t* list, int move, int value) {
    if (list->size >= ListMoves) return;
    list->move[list->size] = static_cast<uint16_t>(move);
    list->value[list->size++] = static_cast<int16_t>(value);
}

void list_copy(list_t* dst, const list_t* src);
bool list_contain(const list_t* list, int move);
// Keeps, in order, the moves whose test equals `keep`.
void list_filter(list_t* list, board_t* board, bool (*test)(int move, board_t* board), bool keep);
// value = -move_order, so that a sort puts the moves in origin, destination, promotion order.
void list_note(list_t* list);
// Stable insertion sort by decreasing value.
void list_sort(list_t* list);

} // namespace engine
