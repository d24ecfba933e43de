// SPDX-License-Identifier: GPL-3.0-or-later
// The referee's rules of the game on the adapter's board: how a position ends the game
// (mate, stalemate, threefold repetition, fifty moves, material that cannot mate).
#pragma once

#include <cstdint>
#include <vector>

namespace adapter {
struct board_t;
}

enum class GameEnd { None, Mate, Stalemate, Repetition, FiftyMoves, Material };

// Builds the adapter's tables the rules use (once, however often it is called); call it
// before any other function here.
void match_rules_init();
// Two kings, a king and one minor piece against a king, or bishops all on one colour.
bool insufficient_material(const adapter::board_t& board);
// How the position ends the game, given the keys of every position of the game so far,
// the current one last.
GameEnd game_end(const adapter::board_t& board, const std::vector<uint64_t>& keys);
// "threefold repetition", "stalemate" and so on; "" for None.
const char* game_end_text(GameEnd end);
