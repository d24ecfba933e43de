// SPDX-License-Identifier: GPL-3.0-or-later
// Move list of up to 256 moves with a value per move.
#pragma once

#include <cstdint>

#include "move.h"

namespace adapter {

constexpr int ListSize = 256;

struct list_t {
    int16_t size;
    move_t move[ListSize];
    int16_t value[ListSize];
};

bool list_is_ok(const list_t* list);
void list_clear(list_t* list);
// Appends; a full list is fatal (no position the FEN reader accepts fills one).
void list_add(list_t* list, int move, int value = 0);
// Removes entry i, keeping the order of the rest.
void list_remove(list_t* list, int i);
void list_copy(list_t* dst, const list_t* src);
inline int list_size(const list_t* list) {
    return list->size;
}
inline int list_move(const list_t* list, int i) {
    return list->move[i];
}
inline int list_value(const list_t* list, int i) {
    return list->value[i];
}
bool list_contain(const list_t* list, int move);

} // namespace adapter
