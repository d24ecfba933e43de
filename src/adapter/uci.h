// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's side of the UCI conversation: the handshake, the engine's
// options, counting questions against answers, and digesting engine lines.
#pragma once

#include <cstdint>

#include "board.h"
#include "engine.h"
#include "line.h"
#include "move.h"

namespace adapter {

constexpr int OptionNb = 256;

// Event bits of uci_parse.
constexpr int EventUciOk = 1;
constexpr int EventReadyOk = 2;  // answers the last outstanding "isready"
constexpr int EventStop = 4;     // the answer of a stopped search arrived
constexpr int EventBestMove = 8; // the live search's answer
constexpr int EventPv = 16;      // a new principal variation
constexpr int EventDepth = 32;   // the depth grew

// An option the engine declared, with the value it holds now and what the
// declaration says of it (null where it says nothing): xboard GUIs are shown
// these, and a value from them is checked against them.
struct uci_option_t {
    const char* name;
    const char* value;
    const char* type;
    const char* min;
    const char* max;
    const char* vars; // combo choices, each ended by a line feed
};

// An option change held back while the engine searches (it ignores them then).
struct uci_pending_t {
    const char* name;
    const char* value; // null for a button
};

struct uci_t {
    engine_t* link;
    const char* engine_name;
    const char* engine_author;
    int option_count;
    uci_option_t engine_options[OptionNb];
    bool first_ready_seen;
    int isready_pending;
    bool search_live;
    int go_pending;
    board_t search_board; // root of the search; the engine's moves are read on it
    int bestmove;
    int pondermove;
    int info_score;
    int info_depth;
    int info_seldepth;
    move_t info_pv[LineSize];
    int pv_score;
    int pv_depth;
    int pv_seldepth;
    move_t pv_line[LineSize];
    int64_t nodes;
    int64_t tb_hits; // tablebase hits, -1 while the engine has reported none
    double elapsed;  // seconds
    double nps;
    double cpu_load;  // fraction
    double hash_full; // fraction
    move_t curr_line[LineSize];
    int curr_move;
    int curr_move_index;
    int root_move_count;
    // Changes to send once the engine is idle again.
    int pending_count;
    uci_pending_t pending[OptionNb];
    bool pending_uci; // a "uci" to send after them
};

extern uci_t Uci;

// Resets the state, sends "uci" and waits for "uciok".
void uci_open(uci_t* uci, engine_t* engine);
// Resets the search results before a new search.
void uci_clear(uci_t* uci);
// Digests one engine line; returns its event bits.
int uci_parse(uci_t* uci, const char line[]);
// The engine declared the option (letter case ignored).
bool uci_option_exist(const uci_t* uci, const char name[]);
// The value the engine will hold for the option: the last one asked for (held back
// or sent), else its declared default; null if the engine has no such option.
const char* uci_option_value(const uci_t* uci, const char name[]);
// Sends "setoption" for each declared option of that name whose value differs.
// While a search runs the change is held and sent when the engine is idle.
void uci_send_option(uci_t* uci, const char name[], const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Presses a declared button ("setoption name NAME"); held like an option change
// while a search runs.
void uci_send_button(uci_t* uci, const char name[]);
// The first declaration of that name (letter case ignored), or null.
const uci_option_t* uci_option_find(const uci_t* uci, const char name[]);
// Sends "uci" again (its answer adds the options as further entries); held like
// an option change while a search runs.
void uci_send_uci(uci_t* uci);
// Sends what was held back, if the engine is idle.
void uci_send_pending(uci_t* uci);
void uci_send_isready(uci_t* uci);
// Stops the live search; its "bestmove" will be stale.
void uci_send_stop(uci_t* uci);
// The same, then waits for that "bestmove"; returns the event bits of the lines read
// meanwhile (a "readyok" among them must not be lost).
int uci_send_stop_sync(uci_t* uci);
// Only when the option UCIVersion is above 1.
void uci_send_ucinewgame(uci_t* uci);
// A search has been started and not stopped.
bool uci_searching(const uci_t* uci);
// The program is ending: stops a live search (quit then tells the engine to quit).
void uci_quit_stop(uci_t* uci);

} // namespace adapter
