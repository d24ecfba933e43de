// SPDX-License-Identifier: GPL-3.0-or-later
// The xboard side of the adapter: the command loop and command table, and the
// play states that decide when the engine thinks, ponders, analyses or waits.
#pragma once

#include "colour.h"
#include "util.h"

namespace adapter {

// Longest xboard line handled; longer lines are cut to this less one.
constexpr int XBoardLineSize = 4096;

// What xboard has told the adapter.
struct xb_t {
    bool analyse;
    bool opp_computer;
    const char* opp_name;
    bool hold;   // no thinking until a move, "go", "playother", "analyze", "undo" or "remove"
    bool ponder; // pondering allowed
    bool post;   // thinking output
    int protover;
    bool game_over; // a "result" ended the game
    int mps;        // moves per time control, 0 for the whole game
    double base;    // seconds per control
    double inc;     // seconds per move
    bool st_set;
    double st_time;
    bool sd_set;
    int sd_depth;
    double my_time;  // seconds
    double opp_time; // seconds
    bool done_sent;  // "feature done=1" goes out once
};

enum { WAIT = 0, THINK = 1, PONDER = 2, ANALYSE = 3 };

struct state_t {
    int mode;
    bool computer[ColourNb]; // the engine plays that colour
    int exp_move;            // in PONDER, the predicted move
    int resign_nb;
    my_timer_t timer; // the engine's thinking time
};

extern xb_t XB;
extern state_t State;

// Sets up the game, the settings and the xboard channel, then runs the loop for ever.
[[noreturn]] void adapter_loop();
// The set-up part of adapter_loop.
void adapter_start();
// One pass of the loop: every waiting xboard line, else one engine line, else one wait for input.
void adapter_step();
// Handles one xboard command line.
void adapter_xboard_line(const char line[]);
// Handles one engine line.
void adapter_engine_line(const char line[]);

// Play states.
void mess();
void no_mess(int move);
void search_update();
void comp_move(int move);
void move_step(int move);
void send_pv();
void board_update();
// Book learning; result +1 White won, -1 Black won, 0 draw.
void learn(int result);

} // namespace adapter
