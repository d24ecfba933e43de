// SPDX-License-Identifier: GPL-3.0-or-later
// Move lists.
#include "list.h"

#include <cstring>

#include "util.h"

namespace adapter {

// Keeps moves and their values in two parallel arrays where only the first size entries count, so
// adding, removing and copying treat both arrays alike.
bool list_is_ok(const list_t* list) {
    return list != nullptr && list->size >= 0 && list->size <= ListSize;
}

void list_clear(list_t* list) {
    list->size = 0;
}

void list_add(list_t* list, int move, int value) {
    // Legal material never comes near the capacity; this only keeps memory safe.
    if (list->size >= ListSize) my_fatal("list_add(): list overflow\n");
    list->move[list->size] = static_cast<move_t>(move);
    list->value[list->size] = static_cast<int16_t>(value);
    ++list->size;
}

void list_remove(list_t* list, int i) {
    // Removing entry 1 of 4 moves entries 2 and 3 down. The index must be that of a stored entry,
    // since size drops by one whatever i is.
    for (int j = i; j + 1 < list->size; ++j) {
        list->move[j] = list->move[j + 1];
        list->value[j] = list->value[j + 1];
    }
    --list->size;
}

void list_copy(list_t* dst, const list_t* src) {
    dst->size = src->size;
    // Entries past size in the target keep their old contents.
    std::memcpy(dst->move, src->move, sizeof(move_t) * static_cast<size_t>(src->size));
    std::memcpy(dst->value, src->value, sizeof(int16_t) * static_cast<size_t>(src->size));
}

bool list_contain(const list_t* list, int move) {
    for (int i = 0; i < list->size; ++i) {
        if (list->move[i] == move) return true;
    }
    return false;
}

} // namespace adapter
