// SPDX-License-Identifier: GPL-3.0-or-later
// Move list operations.
#include "list.h"

#include "move.h"

namespace engine {

// Keeps moves and their sort values in two parallel arrays, so copying, filtering and sorting
// carry both along. list_note() derives values from the moves themselves, and list_sort() then
// orders by whatever values are stored.
void list_copy(list_t* dst, const list_t* src) {
    dst->size = src->size;
    for (int i = 0; i < src->size; ++i) {
        dst->move[i] = src->move[i];
        dst->value[i] = src->value[i];
    }
}

bool list_contain(const list_t* list, int move) {
    for (int i = 0; i < list->size; ++i)
        if (list->move[i] == move) return true;
    return false;
}

void list_filter(list_t* list, board_t* board, bool (*test)(int move, board_t* board), bool keep) {
    int pos = 0;
    for (int i = 0; i < list->size; ++i) {
        const int move = list->move[i];
        // Compacts in place: `pos` never passes `i`, so no unread move is overwritten.
        if (test(move, board) == keep) {
            list->move[pos] = list->move[i];
            list->value[pos] = list->value[i];
            ++pos;
        }
    }
    list->size = pos;
}

void list_note(list_t* list) {
    for (int i = 0; i < list->size; ++i)
        list->value[i] = static_cast<int16_t>(-move_order(list->move[i]));
}

void list_sort(list_t* list) {
    const int size = list->size;
    list->value[size] = -32768; // sentinel: nothing is smaller
    // The part after `i` is already sorted, and larger values shift left past the new one. The
    // strict comparison leaves equal values in order. With 5, 9 the 9 shifts, then the sentinel
    // stops the scan.
    for (int i = size - 2; i >= 0; --i) {
        const uint16_t move = list->move[i];
        const int16_t value = list->value[i];
        int j = i;
        for (; list->value[j + 1] > value; ++j) {
            list->move[j] = list->move[j + 1];
            list->value[j] = list->value[j + 1];
        }
        list->move[j] = move;
        list->value[j] = value;
    }
}

} // namespace engine
