// SPDX-License-Identifier: GPL-3.0-or-later
// The xboard command loop and the play states.
#include "adapter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/select.h>

#include "book.h"
#include "book_make.h"
#include "engine.h"
#include "fen.h"
#include "game.h"
#include "io.h"
#include "line.h"
#include "main.h"
#include "move.h"
#include "move_do.h"
#include "move_legal.h"
#include "option.h"
#include "parse.h"
#include "san.h"
#include "uci.h"

// Runs the play between a GUI that speaks the xboard protocol and an engine that speaks UCI.
// adapter_loop repeats adapter_step, which hands complete lines to adapter_xboard_line or
// adapter_engine_line. Commands that change the settings, the sides or the position call mess,
// which picks the mode afresh; a move goes through move_step, which records it, and then no_mess,
// which steps on from the present mode. Both lead to search_update, which plays from the book or
// sends the engine a position and a "go", unless a ponder hit lets the running search go on.
// adapter_start must come before the first step.
extern int pipefd_f2a[2];
extern int pipefd_a2f[2];

namespace adapter {

// The settings that commands make, with times in seconds. xb_reset fills it once at the start;
// "new" resets just a part, so the time control, a fixed time per move, "post" and "hard" or
// "easy" last from one game to the next.
xb_t XB;
// The play state. exp_move is other than MoveNone only in PONDER, where it is the reply being
// pondered on, and resign_nb counts the engine's moves in a row with a resign score. Code that
// leaves PONDER has to clear exp_move as well.
state_t State;

// Room for SAN lines of thinking output.
constexpr int PvTextSize = 4096;
// Room for one engine line.
constexpr int EngineLineSize = 4096;

// Counts from xboard, kept within a billion either way so that no later sum overflows.
static int int_of(const char text[]) {
    constexpr long Limit = 1000000000L;
    // strtol stops at the first character that is no digit and gives 0 when there is no number at
    // all. "99999999999" comes out as 1000000000.
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(value > Limit ? Limit : value < -Limit ? -Limit : value);
}

static double number_of(const char text[]) {
    return std::atof(text);
}

static const char* bool_text(bool value) {
    return value ? "true" : "false";
}

// A GUI sends "time" and "otim" before each move, but the console never does: without this
// its engine would plan every move on the clocks' first 300 s whatever the time control.
static void xb_clocks_start() {
    XB.my_time = XB.base;
    XB.opp_time = XB.base;
}

// A time control ends a fixed time per move: the clocks count again, from its base.
static void xb_time_control(int mps, double base, double inc) {
    XB.st_set = false;
    XB.mps = mps;
    XB.base = base;
    XB.inc = inc;
    xb_clocks_start();
}

static void xb_reset() {
    XB.analyse = false;
    XB.opp_computer = false;
    XB.opp_name = nullptr;
    my_string_set(&XB.opp_name, "<empty>");
    XB.hold = true;
    XB.ponder = true;
    XB.post = false;
    XB.protover = 1;
    XB.game_over = false;
    XB.mps = 0;
    XB.base = 300.0;
    XB.inc = 0.0;
    XB.st_set = false;
    XB.st_time = 5.0;
    XB.sd_set = false;
    XB.sd_depth = 127;
    xb_clocks_start();
    XB.done_sent = false;
}

static void state_reset() {
    State.mode = WAIT;
    State.computer[ColourNone] = false;
    State.computer[White] = false;
    // The engine has Black from the start, but XB.hold is set too, so it does not think before the
    // user's first move, "go" or another command that clears the hold.
    State.computer[Black] = true;
    State.exp_move = MoveNone;
    State.resign_nb = 0;
    my_timer_reset(&State.timer);
}

// The engine plays exactly the given colour (ColourNone: neither).
static void set_computer(int colour) {
    State.computer[White] = colour == White;
    State.computer[Black] = colour == Black;
}

static bool engine_plays_some_colour() {
    return State.computer[White] || State.computer[Black];
}

static const board_t* current_board() {
    return &Game.current_board;
}

// ---------------------------------------------------------------- play states

static void send_feature_done();

// The engine has answered every "isready": xboard may now be told the features are done.
static void engine_ready() {
    // Only the first "readyok" counts. If "protover" came before it, the closing feature goes out
    // here; if it comes later, the "protover" command sends it, since first_ready_seen is then
    // set. In both orders done_sent keeps it to one line.
    if (Uci.first_ready_seen) return;
    Uci.first_ready_seen = true;
    if (XB.protover >= 2) send_feature_done();
}

static void stop_search() {
    // Nothing to stop is a normal case, so callers need not ask first. With SyncStop the call
    // waits for the engine and reads its lines, and an event among them has to be handled here
    // because adapter_engine_line will not see it.
    if (!uci_searching(&Uci)) return;
    my_log("KORBIDEX STOP SEARCH\n");
    if (option_get_bool("SyncStop")) {
        // The lines read while waiting may hold the start-up "readyok".
        if ((uci_send_stop_sync(&Uci) & EventReadyOk) != 0) engine_ready();
    } else {
        uci_send_stop(&Uci);
    }
}

void board_update() {
    // The result is worked out from Game, so this must run after the game has changed. A null text
    // means there is nothing to announce.
    const char* result = game_result_text(game_status(&Game));
    if (result != nullptr) xboard_send(&XBoard, "%s", result);
}

// Builds the mode from the game, XB and State.computer, whatever the mode was before, so callers
// must set these first. A running search is stopped even when the mode comes out the same, and
// search_update then starts a new one. The order of the tests matters: a finished game waits even
// under analysis, and analysis needs neither a colour for the engine nor a cleared hold.
void mess() {
    State.resign_nb = 0;
    State.exp_move = MoveNone;
    my_timer_reset(&State.timer);
    stop_search();
    if (game_status(&Game) != PLAYING) {
        State.mode = WAIT;
    } else if (XB.analyse) {
        State.mode = ANALYSE;
    } else if (engine_plays_some_colour() && !XB.hold && !XB.game_over &&
               State.computer[game_turn(&Game)]) {
        State.mode = THINK;
    } else {
        State.mode = WAIT;
    }
    // Indexed by State.mode, so the names must stay in the order of the mode constants; a new mode
    // needs its name here.
    static const char* const mode_name[] = {"WAIT", "THINK", "PONDER", "ANALYSE"};
    my_log("KORBIDEX %s\n", mode_name[State.mode]);
    search_update();
}

// Pondering on the engine's predicted reply makes sense.
static bool can_ponder_on(int move) {
    if (!XB.ponder) return false;
    if (!option_get_bool("CanPonder") && !uci_option_exist(&Uci, "Ponder")) return false;
    if (move == MoveNone || !move_is_legal(move, current_board())) return false;
    // A full game record has no room for the trial move below, so this test must come before
    // game_add_move.
    if (game_pos(&Game) >= GameSize) return false;
    // The move is tried on the real game, because game_status needs the game's history as well as
    // the board. No return may stand between the add and the removal, or the predicted move would
    // stay in the record.
    game_add_move(&Game, move);
    bool over = game_status(&Game) != PLAYING;
    // When the position after the predicted reply is in the book, the answer will come from the
    // book and a search there would be wasted.
    bool in_book = option_get_bool("Book") && is_in_book(current_board());
    game_rem_move(&Game);
    return !over && !in_book;
}

// Has to run after move_step, when Game already holds the move and game_turn names the side that
// moves next. The mode then goes from WAIT to THINK when the engine is to move, from THINK to
// PONDER or WAIT, and from PONDER to THINK; ANALYSE stays and searches the new position.
void no_mess(int move) {
    if (game_status(&Game) != PLAYING ||
        (!XB.analyse && (!engine_plays_some_colour() || XB.hold || XB.game_over))) {
        stop_search();
        State.mode = WAIT;
        State.exp_move = MoveNone;
        my_log("KORBIDEX WAIT\n");
    } else {
        switch (State.mode) {
        case WAIT:
            State.exp_move = MoveNone;
            // Waiting need not mean the opponent was to move: analysis halted at a
            // drawn position, or a move of the engine's own side after a result.
            if (XB.analyse) {
                my_log("KORBIDEX WAIT -> ANALYSE\n");
                State.mode = ANALYSE;
            } else if (State.computer[game_turn(&Game)]) {
                my_log("KORBIDEX WAIT -> THINK\n");
                State.mode = THINK;
            } else {
                my_log("KORBIDEX WAIT\n");
            }
            break;
        case THINK:
            // A move while the engine still thinks (the user played its side): that
            // search is void, and the engine would ignore the next "go" while it runs.
            stop_search();
            // Uci.pondermove comes from the engine's answer or from play_book_move, so pondering
            // works after a book move too. It is tested against the position after the move just
            // made.
            if (can_ponder_on(Uci.pondermove)) {
                my_log("KORBIDEX THINK -> PONDER\n");
                State.mode = PONDER;
                State.exp_move = Uci.pondermove;
            } else {
                my_log("KORBIDEX THINK -> WAIT\n");
                State.mode = WAIT;
                State.exp_move = MoveNone;
            }
            break;
        case PONDER:
            // A hit needs a search that is still running. If the engine has already ended its
            // ponder search, "ponderhit" would have nothing to go on with, so even the predicted
            // move takes the path below and starts a new search.
            if (move == State.exp_move && uci_searching(&Uci)) {
                // The time spent pondering ran on the opponent's clock. The timer starts again
                // here so that adapter_engine_line later takes only the time since the opponent's
                // move from XB.my_time.
                my_timer_reset(&State.timer);
                my_timer_start(&State.timer);
                my_log("KORBIDEX PONDER -> THINK (*** HIT ***)\n");
                engine_send(&Engine, "ponderhit");
                State.mode = THINK;
                State.exp_move = MoveNone;
                // Sent after the change of mode, so the line found while pondering goes out as
                // normal thinking output, without ShowPonder and without the predicted move in
                // brackets.
                send_pv();
                return; // the ponder search goes on as the real one
            }
            my_log("KORBIDEX PONDER -> THINK (miss)\n");
            stop_search();
            State.mode = THINK;
            State.exp_move = MoveNone;
            break;
        case ANALYSE:
            my_log("KORBIDEX ANALYSE -> ANALYSE\n");
            stop_search();
            break;
        }
    }
    search_update();
}

// Plays a book move without the engine; false when the book has none.
static bool play_book_move() {
    // The move is chosen on Uci.search_board, as for an engine search, because send_pv reads its
    // line from that board.
    board_copy(&Uci.search_board, current_board());
    int move =
        book_move(&Uci.search_board, option_get_bool("BookRandom"), option_get_bool("BookWorst"));
    if (move == MoveNone || !move_is_legal(move, &Uci.search_board)) return false;
    my_log("KORBIDEX *BOOK MOVE*\n");
    uci_clear(&Uci);
    my_timer_reset(&State.timer);
    my_timer_start(&State.timer);
    board_t after;
    board_copy(&after, &Uci.search_board);
    move_do(&after, move);
    // The likely reply is taken from the book as well, without the random choice. It is looked up
    // on a copy with the book move made and is dropped when it is not legal there.
    int reply = book_move(&after, false);
    if (reply != MoveNone && !move_is_legal(reply, &after)) reply = MoveNone;
    // These fields are filled as if the engine had answered, so comp_move and no_mess need no
    // special case for the book. The line ends at the first MoveNone: after one move when the book
    // has no reply, else after two.
    Uci.bestmove = move;
    Uci.pondermove = reply;
    Uci.pv_line[0] = static_cast<move_t>(move);
    Uci.pv_line[1] = static_cast<move_t>(reply);
    Uci.pv_line[2] = MoveNone;
    // This comes back into search_update by way of no_mess. The mode is PONDER or WAIT by then,
    // never THINK, so no second book move follows from here.
    comp_move(move);
    return true;
}

// " moves" and the game's moves up to the current position, then the predicted one.
static void queue_moves(int predicted) {
    int count = game_pos(&Game);
    // With no move to send, the word "moves" is left out as well, and the position line ends after
    // the start position.
    if (count == 0 && predicted == MoveNone) return;
    engine_send_queue(&Engine, " moves");
    board_t board;
    board_copy(&board, &Game.start_board);
    char text[16];
    for (int i = 0; i < count; ++i) {
        int move = game_move(&Game, i);
        // Each move is written on the board before it is made, so the local board must step along
        // with the list. After e4 and e5 with Nf3 predicted, the text is " moves e2e4 e7e5 g1f3".
        // A move that cannot be written ends the program, since the engine would otherwise search
        // another position.
        if (!move_to_can(move, &board, text, sizeof(text))) {
            my_fatal("search_update(): move_to_can() failed\n");
        }
        engine_send_queue(&Engine, " %s", text);
        move_do(&board, move);
    }
    if (predicted != MoveNone) {
        if (!move_to_can(predicted, &board, text, sizeof(text))) {
            my_fatal("search_update(): move_to_can() failed\n");
        }
        engine_send_queue(&Engine, " %s", text);
    }
}

static void send_go() {
    if (State.mode == ANALYSE) {
        engine_send(&Engine, "go infinite");
        return;
    }
    // The line is built in pieces and goes out with the engine_send at the end. With 300 s on both
    // clocks and an increment of 2 s it reads "go wtime 300000 btime 300000 winc 2000 binc 2000".
    engine_send_queue(&Engine, "go");
    if (XB.st_set) {
        engine_send_queue(&Engine, " movetime %.0f", XB.st_time * 1000.0);
    } else {
        // In THINK and PONDER the side to move on search_board is the engine's, as a predicted
        // reply has already been made there. XB.my_time is therefore the clock of that side,
        // whichever colour it has.
        bool white = colour_is_white(Uci.search_board.side_to_move);
        double wtime = white ? XB.my_time : XB.opp_time;
        double btime = white ? XB.opp_time : XB.my_time;
        engine_send_queue(&Engine, " wtime %.0f btime %.0f", wtime * 1000.0, btime * 1000.0);
        if (XB.inc != 0.0) {
            engine_send_queue(&Engine, " winc %.0f binc %.0f", XB.inc * 1000.0, XB.inc * 1000.0);
        }
        // A zero mps means no moves per period; without this test the remainder would divide by
        // zero.
        if (XB.mps != 0) {
            engine_send_queue(&Engine, " movestogo %d",
                              XB.mps - Uci.search_board.fullmove_number % XB.mps);
        }
    }
    // A depth limit comes on top of the clocks or the fixed time and does not replace them.
    if (XB.sd_set) engine_send_queue(&Engine, " depth %d", XB.sd_depth);
    engine_send(&Engine, "%s", State.mode == PONDER ? " ponder" : "");
}

void search_update() {
    // Callers set State.mode first, because it alone decides whether a search starts and of which
    // kind.
    if (State.mode == WAIT) return;
    if (State.mode == THINK && option_get_bool("Book") && play_book_move()) return;

    my_log("KORBIDEX START SEARCH\n");
    // The options go out before "position" and "go", because UCI has them set while the engine is
    // not searching. They are derived from XB and the adapter's settings before each engine
    // search, so a changed setting reaches the engine with the next one.
    uci_send_option(&Uci, "UCI_Chess960", "%s", bool_text(option_get_bool("Chess960")));
    if (option_get_int("UCIVersion") > 1) {
        // UCI wants title, rating, kind and name here. The first two are sent as "none", since the
        // adapter keeps neither; the "rating" command is taken and ignored.
        uci_send_option(&Uci, "UCI_Opponent", "none none %s %s",
                        XB.opp_computer ? "computer" : "human", XB.opp_name);
        uci_send_option(&Uci, "UCI_AnalyseMode", "%s", bool_text(XB.analyse));
    }
    bool ponder = XB.ponder && (option_get_bool("CanPonder") || uci_option_exist(&Uci, "Ponder"));
    uci_send_option(&Uci, "Ponder", "%s", bool_text(ponder));

    int predicted = State.mode == PONDER ? State.exp_move : MoveNone;
    board_copy(&Uci.search_board, current_board());
    // Only the board to be searched gets the predicted move; Game keeps the position as played.
    // That is why legality in the game and the engine's lines are tested on different boards while
    // pondering.
    if (predicted != MoveNone) move_do(&Uci.search_board, predicted);
    char fen[FenSize];
    if (!board_to_fen(&Uci.search_board, fen, sizeof(fen))) {
        my_fatal("search_update(): board_to_fen() failed\n");
    }
    my_log("KORBIDEX FEN %s\n", fen);

    char start_fen[FenSize];
    // The engine gets the start position and all moves, not the FEN of the present position, which
    // is only logged. This way it knows the earlier positions and can see repetitions.
    if (!board_to_fen(&Game.start_board, start_fen, sizeof(start_fen))) {
        my_fatal("search_update(): board_to_fen() failed\n");
    }
    engine_send_queue(&Engine, "position");
    if (my_string_equal(start_fen, StartFen)) {
        engine_send_queue(&Engine, " startpos");
    } else {
        engine_send_queue(&Engine, " fen %s", start_fen);
    }
    queue_moves(predicted);
    // The empty text adds nothing; this call ends the queued position line and sends it.
    engine_send(&Engine, "%s", "");

    send_go();
    uci_clear(&Uci);
    my_timer_reset(&State.timer);
    my_timer_start(&State.timer);
    Uci.search_live = true;
    ++Uci.go_pending;
}

void move_step(int move) {
    const board_t* board = current_board();
    // For a user's move the callers have already made this test. A move from the engine is tested
    // here before it enters the game, and an illegal one ends the program, because the game and
    // the engine would no longer agree on the position.
    if (move != MoveNone && move_is_legal(move, board)) {
        char san[SanSize];
        // The SAN text is just for the log, so a failure to write it leaves it empty and the move
        // still counts.
        if (!move_to_san(move, board, san, sizeof(san))) san[0] = '\0';
        my_log("KORBIDEX MOVE %s\n", san);
        game_add_move(&Game, move);
        board_update();
        return;
    }
    char text[16];
    // When the move cannot even be written in coordinates, its plain number is used, so the log
    // and the fatal message still name it.
    if (!move_to_can(move, board, text, sizeof(text)))
        std::snprintf(text, sizeof(text), "%d", move);
    my_log("KORBIDEX ILLEGAL MOVE \"%s\"\n", text);
    board_disp(board);
    my_fatal("move_step(): illegal move \"%s\"\n", text);
}

void comp_move(int move) {
    // The order in this method matters. The thinking line and the move's text belong to the
    // position before the move, so both come before move_step, and "move" must reach xboard before
    // a result that move_step may announce.
    send_pv();
    const board_t* board = current_board();
    char text[16];
    // In Chess960 a king may castle by a single step, say from f1 to g1, and then coordinates
    // would look like a plain king move. The SAN form "O-O" keeps the two apart.
    if (option_get_bool("Chess960") && move_is_castle(move, board)) {
        if (!move_to_san(move, board, text, sizeof(text)))
            my_fatal("comp_move(): move_to_san() failed\n");
    } else if (!move_to_can(move, board, text, sizeof(text))) {
        my_fatal("comp_move(): move_to_can() failed\n");
    }
    xboard_send(&XBoard, "move %s", text);

    // A forced move says nothing about giving up: with fewer than two root moves the counter is
    // neither raised nor reset.
    if (option_get_bool("Resign") && Uci.root_move_count >= 2) {
        // The absolute value lets ResignScore be given with either sign. For 600 or -600 the
        // threshold is -600: a score of -600 counts towards resigning, and -599 sets the counter
        // back to 0. Resigning needs ResignMoves such scores in a row.
        int threshold = -std::abs(option_get_int("ResignScore"));
        if (Uci.pv_score > threshold) {
            if (State.resign_nb > 0) {
                my_log("KORBIDEX resign reset (State->resign_nb=%d)\n", State.resign_nb);
            }
            State.resign_nb = 0;
        } else {
            ++State.resign_nb;
            my_log("KORBIDEX %d move%s with resign score\n", State.resign_nb,
                   State.resign_nb > 1 ? "s" : "");
            if (State.resign_nb >= option_get_int("ResignMoves")) {
                my_log("KORBIDEX *** RESIGN ***\n");
                xboard_send(&XBoard, "resign");
            }
        }
    }
    move_step(move);
    no_mess(move);
}

// The predicted move in SAN when it is still legal in the game, else false.
static bool predicted_san(char san[], int size) {
    if (State.mode != PONDER) return false;
    int move = State.exp_move;
    // While pondering, the game's board is still the one before the predicted move, so the move is
    // tested and written there and not on Uci.search_board.
    if (move == MoveNone || !move_is_legal(move, current_board())) return false;
    return move_to_san(move, current_board(), san, size);
}

void send_pv() {
    // Depth 0 means that no line has come for this search, so there is nothing to show.
    if (Uci.pv_depth == 0) return;
    char pv[PvTextSize];
    if (!line_to_san(Uci.pv_line, &Uci.search_board, pv, sizeof(pv))) pv[0] = '\0';
    char predicted[SanSize];
    bool pondering = predicted_san(predicted, sizeof(predicted));
    long long nodes = static_cast<long long>(Uci.nodes);
    // Tablebase hits, when the engine counts them, go after the nodes as the third of the
    // optional fields (selective depth, speed, hits), which a tab ends.
    char hits[80] = "";
    if (Uci.tb_hits >= 0) {
        double nps = Uci.nps;
        // An engine that gives no speed gets one worked out: 500000 nodes in 2 s make 250000 per
        // second. The test on elapsed avoids a division by zero.
        if (nps <= 0.0 && Uci.elapsed > 0.0) nps = static_cast<double>(nodes) / Uci.elapsed;
        // With depth 12, score 35, 2 s, 500000 nodes, selective depth 20 and 7 hits, the whole
        // line is "12 35 200 500000 20 250000 7", a tab and then the moves. Time goes out in
        // hundredths of a second.
        std::snprintf(hits, sizeof hits, " %d %.0f %lld\t", Uci.pv_seldepth, nps,
                      static_cast<long long>(Uci.tb_hits));
    }
    const char* gap = hits[0] != '\0' ? "" : " ";

    if (XB.post) {
        if (State.mode == THINK || State.mode == ANALYSE) {
            xboard_send(&XBoard, "%d %d %.0f %lld%s%s%s", Uci.pv_depth, Uci.pv_score,
                        Uci.elapsed * 100.0, nodes, hits, gap, pv);
        } else if (State.mode == PONDER && option_get_bool("ShowPonder") && pondering) {
            xboard_send(&XBoard, "%d %d %.0f %lld%s%s(%s) %s", Uci.pv_depth, Uci.pv_score,
                        Uci.elapsed * 100.0, nodes, hits, gap, predicted, pv);
        }
    }

    // While a search runs, its lines are passed on under KibitzPV and only once KibitzDelay
    // seconds have gone by. After it has ended, the line sent with the move goes by KibitzMove
    // alone.
    bool kibitz = uci_searching(&Uci) ? option_get_bool("KibitzPV") &&
                                            Uci.elapsed >= option_get_double("KibitzDelay")
                                      : option_get_bool("KibitzMove");
    if (!kibitz) return;
    const char* command = option_get_string("KibitzCommand");
    double score = Uci.pv_score / 100.0;
    if (pondering) {
        xboard_send(&XBoard,
                    "%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"(%s) %s\"",
                    command, Uci.pv_depth, Uci.elapsed, nodes, Uci.nps, score, predicted, pv);
    } else {
        xboard_send(&XBoard, "%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"%s\"",
                    command, Uci.pv_depth, Uci.elapsed, nodes, Uci.nps, score, pv);
    }
}

void learn(int result) {
    int side;
    // The result comes in from White's side, 1 for a White win, and is turned round for Black:
    // "0-1" arrives as -1 and is a win when the engine had Black.
    if (State.computer[White]) {
        side = White;
    } else if (State.computer[Black]) {
        side = Black;
        result = -result;
    } else {
        // After "force" nobody's moves are the engine's: nothing to learn.
        my_log("KORBIDEX learn(): unknown side, nothing learnt\n");
        return;
    }
    if (result > 0) {
        my_log("KORBIDEX *LEARN WIN*\n");
    } else if (result < 0) {
        my_log("KORBIDEX *LEARN LOSS*\n");
    } else {
        my_log("KORBIDEX *LEARN DRAW*\n");
    }
    // Moves past the current position were taken back and are not the game's.
    board_t board;
    board_copy(&board, &Game.start_board);
    for (int i = 0; i < game_pos(&Game); ++i) {
        int move = game_move(&Game, i);
        // Only the engine's own moves are learnt, each on the board before it was made; the
        // opponent's moves just step the board along.
        if (board.side_to_move == side) book_learn_move(&board, move, result);
        move_do(&board, move);
    }
    book_flush();
}

// ---------------------------------------------------------------- options for xboard

// Engine options the adapter sets itself before each search (from "hard" and "easy",
// "variant", "analyze", "name"): a value from a GUI would not last, so they are not offered.
static constexpr const char* AdapterSetOptions[] = {"Ponder", "UCI_Chess960", "UCI_AnalyseMode",
                                                    "UCI_Opponent"};

// The adapter's own settings offered to a GUI: its book (the one "book on" plays from) and
// that book's file.
static constexpr const char* BookOptionName = "Adapter Book";
static constexpr const char* BookFileOptionName = "Adapter Book File";

static bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A whole decimal integer, sign allowed, that fits 64 bits.
static bool integer_of(const char* text, long long* value) {
    if (text == nullptr || text[0] == '\0') return false;
    // strtoll reports an overflow through errno and leaves it alone on success, so an old value
    // has to be cleared first.
    errno = 0;
    char* end = nullptr;
    *value = std::strtoll(text, &end, 10);
    // The whole text must be the number: "12x" fails at *end. strtoll would skip a leading blank,
    // so " 12" needs the test of its own.
    return errno == 0 && end != text && *end == '\0' && !is_blank(text[0]);
}

// The value as a GUI shows it: UCI's "<empty>" is an empty text.
static const char* shown_value(const char* value) {
    return value == nullptr || my_string_equal(value, "<empty>") ? "" : value;
}

// The engine option a GUI may set: declared (first declaration of its name, since "memory"
// makes the engine declare everything again), of a known type, not set by the adapter itself.
static const uci_option_t* offered_option(const char name[]) {
    const uci_option_t* option = uci_option_find(&Uci, name);
    if (option == nullptr || option->type == nullptr) return nullptr;
    for (const char* own : AdapterSetOptions)
        if (my_string_case_equal(option->name, own)) return nullptr;
    return option;
}

// The text between the quotes of "feature option=...", false for an option that xboard's
// forms cannot describe (a spin without numbers, a quote in a text, an unknown type).
static bool option_feature(const uci_option_t* option, char text[], size_t size) {
    const char* name = option->name;
    const char* value = shown_value(option->value);
    if (std::strchr(name, '"') != nullptr || std::strchr(value, '"') != nullptr) return false;
    // Stays -1 for a type that matches none of the branches, and the last line then returns false.
    // That line also refuses a text that was cut to fit the buffer.
    int length = -1;
    long long def, min, max;
    if (my_string_equal(option->type, "spin")) {
        if (!integer_of(option->value, &def) || !integer_of(option->min, &min) ||
            !integer_of(option->max, &max)) {
            return false;
        }
        // For example "Hash -spin 16 1 1024": default, lowest and highest value.
        length = std::snprintf(text, size, "%s -spin %lld %lld %lld", name, def, min, max);
    } else if (my_string_equal(option->type, "check")) {
        length = std::snprintf(text, size, "%s -check %d", name,
                               my_string_case_equal(value, "true") ? 1 : 0);
    } else if (my_string_equal(option->type, "string")) {
        length = std::snprintf(text, size, "%s -string %s", name, value);
    } else if (my_string_equal(option->type, "button")) {
        length = std::snprintf(text, size, "%s -button", name);
    } else if (my_string_equal(option->type, "combo")) {
        if (option->vars == nullptr || std::strchr(option->vars, '"') != nullptr) return false;
        length = std::snprintf(text, size, "%s -combo", name);
        const char* separator = " ";
        // vars holds the choices one after another, each ended by a newline, the last one too; the
        // search for the end relies on that. With "Solid", "Normal" and the value "Normal", an
        // option "Style" becomes "Style -combo Solid /// *Normal", the star marking the present
        // choice.
        for (const char* var = option->vars; *var != '\0' && length >= 0;) {
            const char* end = std::strchr(var, '\n');
            const int var_length = static_cast<int>(end - var);
            const bool is_default = static_cast<int>(std::strlen(value)) == var_length &&
                                    std::strncmp(var, value, var_length) == 0;
            // snprintf returns the length it wanted, which may be past the buffer. Without this
            // test size - length would wrap round to a huge number and the next write would start
            // outside text.
            if (static_cast<size_t>(length) >= size) return false;
            const int added = std::snprintf(text + length, size - length, "%s%s%.*s", separator,
                                            is_default ? "*" : "", var_length, var);
            length = added < 0 ? -1 : length + added;
            separator = " /// ";
            var = end + 1;
        }
    }
    return length >= 0 && static_cast<size_t>(length) < size;
}

// One "feature option" line per offered engine option, then the adapter's own.
static void send_option_features() {
    // The 32 characters held back leave room for the 17 that the feature line puts around the
    // text.
    char text[XBoardLineSize - 32];
    for (int i = 0; i < Uci.option_count; ++i) {
        const uci_option_t* option = &Uci.engine_options[i];
        // offered_option finds the first option of that name, so a repeated declaration is another
        // pointer and is skipped. Each name is thus offered once at most.
        if (offered_option(option->name) != option) continue;
        if (option_feature(option, text, sizeof(text))) {
            xboard_send(&XBoard, "feature option=\"%s\"", text);
        } else {
            my_log("KORBIDEX option \"%s\" not offered to xboard\n", option->name);
        }
    }
    // An engine option of the same name comes first.
    if (!uci_option_exist(&Uci, BookOptionName)) {
        xboard_send(&XBoard, "feature option=\"%s -check %d\"", BookOptionName,
                    option_get_bool("Book") ? 1 : 0);
    }
    const char* file = option_get_string("BookFile");
    if (!uci_option_exist(&Uci, BookFileOptionName) && std::strchr(file, '"') == nullptr) {
        xboard_send(&XBoard, "feature option=\"%s -string %s\"", BookFileOptionName, file);
    }
}

// "0"/"1" as xboard sends a check box, "false"/"true" as UCI writes it.
static bool check_of(const char* value, bool* on) {
    if (value == nullptr) return false;
    if (my_string_equal(value, "1") || my_string_case_equal(value, "true")) {
        *on = true;
    } else if (my_string_equal(value, "0") || my_string_case_equal(value, "false")) {
        *on = false;
    } else {
        return false;
    }
    return true;
}

// The book on from its file; the reason goes to the GUI's user when it cannot be opened.
static void book_on() {
    char error[2 * MaxFileNameSize];
    if (book_open_reporting(option_get_string("BookFile"), error, sizeof(error))) {
        option_set("Book", "true");
        return;
    }
    // A failed opening turns the book off even if it was on with another file, so the setting does
    // not claim a book that is not there.
    option_set("Book", "false");
    // The message must stay on one line, or the rest would reach the GUI as a line of its own.
    // Without a newline in the text, this just writes its end again.
    error[std::strcspn(error, "\n")] = '\0';
    xboard_send(&XBoard, "tellusererror %s", error);
}

// One of the adapter's own settings; false for another name or a bad value.
static bool set_adapter_option(const char name[], const char* value) {
    // If the engine declares an option of this name, the name belongs to the engine. A value that
    // the engine's option refused must then not change the adapter's book instead.
    if (my_string_case_equal(name, BookOptionName) && !uci_option_exist(&Uci, BookOptionName)) {
        bool on;
        if (!check_of(value, &on)) return false;
        if (on) {
            book_on();
        } else {
            option_set("Book", "false");
        }
        return true;
    }
    if (my_string_case_equal(name, BookFileOptionName) &&
        !uci_option_exist(&Uci, BookFileOptionName)) {
        if (value == nullptr || value[0] == '\0') return false;
        option_set("BookFile", value);
        // A new file is opened at once only while the book is in use; otherwise it is just
        // remembered until the book is turned on.
        if (option_get_bool("Book")) book_on();
        return true;
    }
    return false;
}

// A value from xboard for an engine option, checked against its declaration and passed on;
// false (nothing sent) for an unknown name or a bad value.
static bool set_engine_option(const char name[], const char* value) {
    const uci_option_t* option = offered_option(name);
    if (option == nullptr) return false;
    const char* type = option->type;
    if (my_string_equal(type, "button")) {
        // A button carries no value, so "option NAME=" with anything or nothing after the sign is
        // refused.
        if (value != nullptr) return false;
        uci_send_button(&Uci, option->name);
        return true;
    }
    if (value == nullptr) return false;
    if (my_string_equal(type, "spin")) {
        long long number, min, max;
        // The value must be a whole number within the declared limits, both included: with 1 to
        // 1024, 1024 is passed on and 2048 is refused.
        if (!integer_of(value, &number) || !integer_of(option->min, &min) ||
            !integer_of(option->max, &max) || number < min || number > max) {
            return false;
        }
        uci_send_option(&Uci, option->name, "%lld", number);
        // Keeps the size that "memory" reports in step with what the engine was told.
        if (my_string_equal(option->name, "Hash")) HashSize = static_cast<int>(number);
    } else if (my_string_equal(type, "check")) {
        bool on;
        if (!check_of(value, &on)) return false;
        uci_send_option(&Uci, option->name, "%s", bool_text(on));
    } else if (my_string_equal(type, "combo")) {
        const size_t length = std::strlen(value);
        const char* var = option->vars;
        while (var != nullptr && *var != '\0') {
            const char* end = std::strchr(var, '\n');
            // Both the length and the text must agree, so the beginning of a choice is not taken
            // for the choice, and upper and lower case differ.
            if (static_cast<size_t>(end - var) == length && std::strncmp(var, value, length) == 0)
                break;
            var = end + 1;
        }
        if (var == nullptr || *var == '\0') return false;
        uci_send_option(&Uci, option->name, "%s", value);
    } else if (my_string_equal(type, "string")) {
        uci_send_option(&Uci, option->name, "%s", value);
    } else {
        return false;
    }
    return true;
}

// "option NAME=VALUE", or "option NAME" for a button.
static void option_command(const char line[], const char argument[]) {
    char name[XBoardLineSize];
    // The first "=" splits the argument, so a value may itself hold one. "Hash =64" gives the name
    // "Hash", as blanks before the sign are cut, while the value is kept as it stands. "NAME="
    // gives an empty value, which a string option accepts; no sign at all gives a null one, which
    // only a button accepts.
    const char* equals = std::strchr(argument, '=');
    size_t length =
        equals != nullptr ? static_cast<size_t>(equals - argument) : std::strlen(argument);
    while (length > 0 && is_blank(argument[length - 1])) --length;
    std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(length), argument);
    const char* value = equals != nullptr ? equals + 1 : nullptr;
    if (!set_engine_option(name, value) && !set_adapter_option(name, value)) {
        xboard_send(&XBoard, "Error (bad option): %s", line);
    }
}

// ---------------------------------------------------------------- xboard commands

static void send_features() {
    static const char* const features[] = {
        "feature done=0", "feature analyze=1", "feature colors=0",
        "feature draw=1", "feature ics=1",
    };
    for (const char* feature : features) xboard_send(&XBoard, "%s", feature);
    xboard_send(&XBoard, "feature myname=\"%s\"", option_get_string("EngineName"));
    static const char* const more[] = {
        "feature name=1",    "feature pause=0", "feature ping=1",     "feature playother=1",
        "feature reuse=1",   "feature san=0",   "feature setboard=1", "feature sigint=0",
        "feature sigterm=0", "feature time=1",  "feature usermove=1",
    };
    for (const char* feature : more) xboard_send(&XBoard, "%s", feature);
    // The GUI's core and memory settings: "cores N" and "memory N" reach the engine.
    xboard_send(&XBoard, "feature memory=1");
    xboard_send(&XBoard, "feature smp=1");
    // Tablebases, when the engine has them (its build may lack the library).
    if (uci_option_exist(&Uci, "SyzygyPath")) xboard_send(&XBoard, "feature egt=\"syzygy\"");
    if (uci_option_exist(&Uci, "UCI_Chess960")) {
        xboard_send(&XBoard, "feature variants=\"normal,fischerandom\"");
    } else {
        xboard_send(&XBoard, "feature variants=\"normal\"");
    }
    send_option_features();
}

static void send_feature_done() {
    if (XB.done_sent) return;
    // Set before sending, and not cleared by "new": the features are closed once, however often
    // "protover" comes.
    XB.done_sent = true;
    xboard_send(&XBoard, "feature done=1");
}

static void analysis_status() {
    const board_t* board = &Uci.search_board;
    long long nodes = static_cast<long long>(Uci.nodes);
    char san[SanSize];
    if (Uci.curr_move != MoveNone && move_is_legal(Uci.curr_move, board) &&
        move_to_san(Uci.curr_move, board, san, sizeof(san))) {
        // The two counts are the root moves still to be searched and their total: with 30 root
        // moves and an index of 4, 25 are left. Without a legal current move both are sent as 0
        // and the move is left out.
        xboard_send(&XBoard, "stat01: %.0f %lld %d %d %d %s", Uci.elapsed * 100.0, nodes,
                    Uci.info_depth, Uci.root_move_count - 1 - Uci.curr_move_index,
                    Uci.root_move_count, san);
    } else {
        xboard_send(&XBoard, "stat01: %.0f %lld %d %d %d", Uci.elapsed * 100.0, nodes,
                    Uci.info_depth, 0, 0);
    }
}

// A move of the opponent (or of the user in force mode).
static void user_move(int move) {
    // A move by the user ends the hold, so the engine answers if the side now to move is its own.
    // After "force" neither side is, and no_mess leaves it waiting.
    XB.hold = false;
    XB.game_over = false;
    move_step(move);
    no_mess(move);
}

// "book add FILE", "book on", ...; the words are split with local state only.
static void book_command(const char argument[]) {
    parse_t parse;
    parse_open(&parse, argument);
    char word[XBoardLineSize], file_name[XBoardLineSize];
    if (parse_get_word(&parse, word, sizeof(word))) {
        if (my_string_equal(word, "add")) {
            if (!parse_get_word(&parse, file_name, sizeof(file_name))) file_name[0] = '\0';
            const char* const argv[] = {"make-book", "-pgn", file_name};
            book_make(3, argv);
        } else if (my_string_equal(word, "on")) {
            // A book that cannot be opened leaves the book off rather than ending the program
            // (and an older book open before is not played either).
            option_set("Book", book_open_checked(option_get_string("BookFile")) ? "true" : "false");
        } else if (my_string_equal(word, "off")) {
            option_set("Book", "false");
        } else if (my_string_equal(word, "best")) {
            option_set("BookRandom", "false");
            option_set("BookWorst", "false");
        } else if (my_string_equal(word, "worst")) {
            option_set("BookWorst", "true");
        } else if (my_string_equal(word, "random")) {
            // The console answers "book now random.": the weighted choice comes back after
            // "best" or "worst".
            option_set("BookRandom", "true");
            option_set("BookWorst", "false");
        }
    }
    parse_close(&parse);
}

static bool is_decimal(const char text[]) {
    // An empty word is no number. Signs and blanks are refused too, so a text that passes is never
    // negative.
    if (text[0] == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

static void memory_command(const char argument[]) {
    parse_t parse;
    parse_open(&parse, argument);
    // Nine digits always fit an int; a longer number is no size the engine could take.
    constexpr size_t MaxDigits = 9;
    char first[XBoardLineSize];
    if (parse_get_word(&parse, first, sizeof(first)) && is_decimal(first) &&
        std::strlen(first) <= MaxDigits) {
        int megabytes = int_of(first);
        HashSize = megabytes;
        uci_send_option(&Uci, "Hash", "%d", megabytes);
    }
    parse_close(&parse);
    // Sent whether or not a number was taken; the engine then declares its options again.
    uci_send_uci(&Uci);
}

// The console's "strength N" and "strength off": the engine's playing level
// (UCI_LimitStrength and UCI_Elo); "strength" alone reports it.
static void strength_command(const char argument[]) {
    constexpr int EloMin = 800, EloMax = 2400;
    if (argument == nullptr) {
        const char* on = uci_option_value(&Uci, "UCI_LimitStrength");
        const char* elo = uci_option_value(&Uci, "UCI_Elo");
        if (on == nullptr || elo == nullptr) {
            xboard_send(&XBoard, "Strength: not offered by the engine");
        } else if (my_string_case_equal(on, "true") || my_string_case_equal(on, "yes") ||
                   my_string_equal(on, "1")) {
            xboard_send(&XBoard, "Strength: %d", std::clamp(int_of(elo), EloMin, EloMax));
        } else {
            xboard_send(&XBoard, "Strength: off");
        }
        return;
    }
    if (my_string_equal(argument, "off")) {
        uci_send_option(&Uci, "UCI_LimitStrength", "%s", "false");
    } else if (is_decimal(argument) && std::strlen(argument) <= 4) {
        // The level is brought into the range, not refused: 3000 becomes 2400 and 5 becomes 800,
        // while five digits are an error. It is sent before the limit is switched on, so the limit
        // starts with the right level.
        uci_send_option(&Uci, "UCI_Elo", "%d", std::clamp(int_of(argument), EloMin, EloMax));
        uci_send_option(&Uci, "UCI_LimitStrength", "%s", "true");
    } else {
        xboard_send(&XBoard, "Error (bad strength): %s", argument);
    }
}

// "cores N": the engine searches on N threads. Only a positive number is a count.
static void cores_command(const char line[], const char argument[]) {
    parse_t parse;
    parse_open(&parse, argument);
    constexpr size_t MaxDigits = 9;
    char first[XBoardLineSize];
    // The digits and their number are tested before the conversion, so int_of sees only values
    // that fit. "0" passes both and is refused by the last test.
    if (parse_get_word(&parse, first, sizeof(first)) && is_decimal(first) &&
        std::strlen(first) <= MaxDigits && int_of(first) >= 1) {
        CoreCount = int_of(first);
        uci_send_option(&Uci, "Threads", "%d", CoreCount);
    } else {
        xboard_send(&XBoard, "Error (bad number of cores): %s", line);
    }
    parse_close(&parse);
}

// "egtpath syzygy FOLDERS": the engine's tablebase folders. A path the setoption line
// could not carry whole is refused: cut short it would name other folders.
static void egtpath_command(const char type[], const char path[]) {
    constexpr size_t PathMax = 4000;
    if (!my_string_equal(type, "syzygy")) return;
    if (std::strlen(path) > PathMax) {
        xboard_send(&XBoard, "Error (path too long): egtpath");
        return;
    }
    uci_send_option(&Uci, "SyzygyPath", "%s", path);
}

// A line that is no command: a move, or an error.
static void move_or_error(const char line[]) {
    int move = move_from_san(line, current_board());
    // MoveNone means the text does not read as a move here at all; a move that reads but may not
    // be played gets the other answer.
    if (move == MoveNone) {
        xboard_send(&XBoard, "Error (unknown command): %s", line);
    } else if (move_is_legal(move, current_board())) {
        user_move(move);
    } else {
        xboard_send(&XBoard, "Illegal move: %s", line);
    }
}

void adapter_xboard_line(const char line[]) {
    char text[XBoardLineSize];
    std::snprintf(text, sizeof(text), "%s", line);
    char original[XBoardLineSize];
    // match works on text, and this second copy lets the error replies quote the line as it came.
    // The tests below run from the top and the first match wins, so a narrower pattern must stand
    // before a wider one.
    std::snprintf(original, sizeof(original), "%s", text);

    if (match(text, "accepted *")) {
    } else if (match(text, "analyze")) {
        set_computer(ColourNone);
        XB.analyse = true;
        XB.hold = false;
        XB.game_over = false;
        mess();
    } else if (match(text, "bk")) {
        if (option_get_bool("Book")) book_disp(current_board());
    } else if (match(text, "black")) {
        if (colour_is_black(game_turn(&Game))) {
            // "black" acts only when Black is to move and gives the engine the other colour; the
            // hold keeps it waiting for the user's move. "white" mirrors this.
            set_computer(White);
            XB.hold = true;
            XB.game_over = false;
            mess();
        }
    } else if (match(text, "computer")) {
        XB.opp_computer = true;
    } else if (match(text, "draw")) {
    } else if (match(text, "easy")) {
        XB.ponder = false;
        mess();
    } else if (match(text, "edit")) {
        xboard_send(&XBoard, "Error (unknown command): %s", original);
    } else if (match(text, "egtpath * *")) {
        egtpath_command(Star[0], Star[1]);
    } else if (match(text, "exit")) {
        set_computer(ColourNone);
        XB.analyse = false;
        mess();
    } else if (match(text, "force")) {
        set_computer(ColourNone);
        mess();
    } else if (match(text, "go")) {
        // The engine takes the side to move, so with the hold gone mess goes straight to THINK if
        // the game is not over and analysis is off.
        set_computer(game_turn(&Game));
        XB.hold = false;
        XB.game_over = false;
        mess();
    } else if (match(text, "hard")) {
        XB.ponder = true;
        mess();
    } else if (match(text, "hint")) {
        if (option_get_bool("Book")) {
            int move = book_move(current_board(), false);
            char san[SanSize];
            if (move != MoveNone && move_is_legal(move, current_board()) &&
                move_to_san(move, current_board(), san, sizeof(san))) {
                xboard_send(&XBoard, "Hint: %s", san);
            }
        }
    } else if (match(text, "ics *")) {
    } else if (match(text, "level * *:* *")) {
        // This form must be tried before the next one, which would take "5:30" as one word and
        // lose the seconds. "level 40 5:30 2" gives 40 moves, a base of 5 * 60 + 30 = 330 s and 2
        // s per move.
        xb_time_control(int_of(Star[0]), number_of(Star[1]) * 60.0 + number_of(Star[2]),
                        number_of(Star[3]));
    } else if (match(text, "level * * *")) {
        xb_time_control(int_of(Star[0]), number_of(Star[1]) * 60.0, number_of(Star[2]));
    } else if (match(text, "name *")) {
        my_string_set(&XB.opp_name, Star[0]);
    } else if (match(text, "new")) {
        my_log("KORBIDEX NEW GAME\n");
        option_set("Chess960", "false");
        game_clear(&Game);
        State.computer[White] = false;
        // Under analysis a new game gives the engine no colour; otherwise it gets Black, as at the
        // start.
        State.computer[Black] = !XB.analyse;
        XB.hold = true;
        XB.game_over = false;
        XB.sd_set = false;
        XB.opp_computer = false;
        my_string_set(&XB.opp_name, "<empty>");
        xb_clocks_start();
        board_update();
        mess();
        uci_send_ucinewgame(&Uci);
    } else if (match(text, "nopost")) {
        XB.post = false;
    } else if (match(text, "otim *")) {
        // xboard counts in hundredths of a second, so "otim 30000" is 300 s. A clock that has run
        // below zero is kept at 0, so the engine is not sent a negative time.
        XB.opp_time = std::fmax(number_of(Star[0]) / 100.0, 0.0);
    } else if (match(text, "pause")) {
        xboard_send(&XBoard, "Error (unknown command): %s", original);
    } else if (match(text, "ping *")) {
        xboard_send(&XBoard, "pong %s", Star[0]);
    } else if (match(text, "playother")) {
        set_computer(colour_opp(game_turn(&Game)));
        XB.hold = false;
        XB.game_over = false;
        mess();
    } else if (match(text, "post")) {
        XB.post = true;
    } else if (match(text, "protover *")) {
        XB.protover = int_of(Star[0]);
        send_features();
        if (Uci.first_ready_seen) send_feature_done();
    } else if (match(text, "quit")) {
        my_log("KORBIDEX *** \"quit\" from XBoard ***\n");
        quit();
    } else if (match(text, "random")) {
    } else if (match(text, "rating * *")) {
    } else if (match(text, "remove")) {
        if (game_pos(&Game) >= 2) {
            // Two half-moves back leave the same side to move as before. With fewer than two
            // played, the command does nothing.
            game_goto(&Game, game_pos(&Game) - 2);
            XB.hold = false;
            XB.game_over = false;
            board_update();
            mess();
        }
    } else if (match(text, "rejected *")) {
    } else if (match(text, "reset")) {
        xboard_send(&XBoard, "Error (unknown command): %s", original);
    } else if (match(text, "result * {*}") || match(text, "result * {* }") ||
               match(text, "result * { *}") || match(text, "result * { * }")) {
        my_log("KORBIDEX GAME END\n");
        // Set before mess, so that the engine waits and does not think on in the finished game.
        // State.computer stays as it is, because learn needs to know which side the engine had.
        XB.game_over = true;
        mess();
        if (option_get_bool("Book") && option_get_bool("BookLearn")) {
            if (my_string_equal(Star[0], "1-0")) {
                learn(1);
            } else if (my_string_equal(Star[0], "0-1")) {
                learn(-1);
            } else if (my_string_equal(Star[0], "1/2-1/2")) {
                learn(0);
            }
        }
    } else if (match(text, "resume")) {
        xboard_send(&XBoard, "Error (unknown command): %s", original);
    } else if (match(text, "sd *")) {
        // The limit stays until "new", whatever time control is set later.
        XB.sd_set = true;
        XB.sd_depth = int_of(Star[0]);
    } else if (match(text, "setboard *")) {
        my_log("KORBIDEX FEN %s\n", Star[0]);
        game_init(&Game, Star[0]);
        // Neither side is the engine's after a new position, so it waits until a command such as
        // "go" gives it one, or goes on analysing if analysis is on.
        set_computer(ColourNone);
        XB.hold = true;
        XB.game_over = false;
        board_update();
        mess();
    } else if (match(text, "st *")) {
        // Replaces the clocks until the next "level"; "new" does not end it.
        XB.st_set = true;
        XB.st_time = number_of(Star[0]);
    } else if (match(text, "time *")) {
        XB.my_time = std::fmax(number_of(Star[0]) / 100.0, 0.0);
    } else if (match(text, "undo")) {
        if (game_pos(&Game) >= 1) {
            // One half-move back gives the turn to the other side. As the hold is cleared, mess
            // may start the engine at once if that side is its own; after "force" it does not.
            game_goto(&Game, game_pos(&Game) - 1);
            XB.hold = false;
            XB.game_over = false;
            board_update();
            mess();
        }
    } else if (match(text, "usermove *")) {
        int move = move_from_san(Star[0], current_board());
        if (move != MoveNone && move_is_legal(move, current_board())) {
            user_move(move);
        } else {
            xboard_send(&XBoard, "Illegal move: %s", Star[0]);
        }
    } else if (match(text, "variant *")) {
        // Only the variants announced in the features are played; the engine would refuse
        // the positions of any other, so it is refused and the game stays normal chess.
        const bool chess960 =
            my_string_equal(Star[0], "fischerandom") && uci_option_exist(&Uci, "UCI_Chess960");
        if (!chess960 && !my_string_equal(Star[0], "normal"))
            xboard_send(&XBoard, "Error (unsupported variant): variant %s", Star[0]);
        option_set("Chess960", chess960 ? "true" : "false");
    } else if (match(text, "white")) {
        if (colour_is_white(game_turn(&Game))) {
            set_computer(Black);
            XB.hold = true;
            XB.game_over = false;
            mess();
        }
    } else if (match(text, "xboard")) {
    } else if (match(text, ".")) {
        if (State.mode == ANALYSE) analysis_status();
    } else if (match(text, "?")) {
        if (State.mode == THINK && uci_searching(&Uci)) {
            my_log("KORBIDEX STOP SEARCH\n");
            // Sent directly and not through stop_search, because the engine's answer is wanted:
            // the mode stays THINK, and adapter_engine_line plays the move when it arrives.
            engine_send(&Engine, "stop");
        }
    } else if (match(text, "book *")) {
        book_command(Star[0]);
    } else if (match(text, "hashon")) {
        engine_send(&Engine, "hashon");
    } else if (match(text, "hashoff")) {
        engine_send(&Engine, "hashoff");
    } else if (match(text, "cores")) {
        xboard_send(&XBoard, "Current number of cores is %d", CoreCount);
    } else if (match(text, "cores *")) {
        cores_command(original, Star[0]);
    } else if (match(text, "memory")) {
        xboard_send(&XBoard, "Current HashSize is %d MB", HashSize);
    } else if (match(text, "memory *")) {
        memory_command(Star[0]);
    } else if (match(text, "strength")) {
        strength_command(nullptr);
    } else if (match(text, "strength *")) {
        strength_command(Star[0]);
    } else if (match(text, "option *")) {
        option_command(original, Star[0]);
    } else if (match(text, "nullon")) {
        uci_send_option(&Uci, "NullMove Pruning", "%s", "Always");
    } else if (match(text, "nulloff")) {
        uci_send_option(&Uci, "NullMove Pruning", "%s", "Never");
    } else {
        move_or_error(original);
    }
}

// ---------------------------------------------------------------- engine lines

void adapter_engine_line(const char line[]) {
    int event = uci_parse(&Uci, line);
    if ((event & EventReadyOk) != 0) engine_ready();
    // Only an answer in THINK is played. A search that ends in PONDER or ANALYSE makes no move on
    // the board.
    if ((event & EventBestMove) != 0 && State.mode == THINK) {
        my_timer_stop(&State.timer);
        // The adapter keeps the engine's clock itself, for a front end that sends no "time": 300 s
        // less 4 s of thinking plus an increment of 2 s leaves 298 s. This must be done before
        // comp_move, which may start a ponder search whose "go" already carries the new time.
        XB.my_time -= my_timer_elapsed_real(&State.timer);
        XB.my_time += XB.inc;
        if (XB.mps != 0 && (game_move_nb(&Game) + 1) % XB.mps == 0) XB.my_time += XB.base;
        if (XB.my_time < 0.0) XB.my_time = 0.0;
        if (Uci.bestmove == MoveNone) {
            // The engine found no move: nothing to play, wait for xboard.
            my_log("KORBIDEX THINK -> WAIT (no move)\n");
            State.mode = WAIT;
            State.exp_move = MoveNone;
        } else {
            comp_move(Uci.bestmove);
        }
    }
    if ((event & EventPv) != 0) send_pv();
}

// ---------------------------------------------------------------- the loop

void adapter_start() {
    game_clear(&Game);
    xb_reset();
    state_reset();
    XBoard.io.read_fd = pipefd_f2a[0];
    XBoard.io.write_fd = pipefd_a2f[1];
    XBoard.io.name = "XBOARD";
    io_init(&XBoard.io);
}

void adapter_step() {
    // Lines are read in the channel's full size and then cut: an overlong
    // command must not end the program.
    static char line[BufferSize];
    // A step does one thing: it takes the complete xboard lines, or one engine line, or waits for
    // input. Complete lines must be used up before select, which sees only the descriptors and
    // could block while a line already read lies in the buffer.
    if (io_line_ready(&XBoard.io)) {
        while (io_line_ready(&XBoard.io)) {
            if (!io_get_line(&XBoard.io, line, sizeof(line))) {
                my_log("KORBIDEX *** EOF from XBoard ***\n");
                quit();
            }
            // For a shorter line this writes behind its end and changes nothing.
            line[XBoardLineSize - 1] = '\0';
            adapter_xboard_line(line);
        }
        return;
    }
    if (io_line_ready(&Engine.io)) {
        char engine_line[EngineLineSize];
        engine_get(&Engine, engine_line, sizeof(engine_line));
        adapter_engine_line(engine_line);
        return; // xboard lines come first
    }

    fd_set set;
    FD_ZERO(&set);
    FD_SET(XBoard.io.read_fd, &set);
    FD_SET(Engine.io.read_fd, &set);
    int max_fd = XBoard.io.read_fd > Engine.io.read_fd ? XBoard.io.read_fd : Engine.io.read_fd;
    // No time limit: the adapter sleeps until one side writes or closes its end. The first
    // argument must be the highest descriptor plus one.
    int ready = select(max_fd + 1, &set, nullptr, nullptr, nullptr);
    if (ready == -1) {
        // A signal is no error. The next step builds the set again and waits anew.
        if (errno == EINTR) return;
        my_fatal("adapter_step(): select(): %s\n", std::strerror(errno));
    }
    // What is read may be half a line, so nothing is handled here; the next step looks for
    // complete lines.
    if (FD_ISSET(XBoard.io.read_fd, &set)) io_get_update(&XBoard.io);
    if (FD_ISSET(Engine.io.read_fd, &set)) io_get_update(&Engine.io);
    struct timespec pause = {0, 0};
    nanosleep(&pause, nullptr);
}

void adapter_loop() {
    adapter_start();
    // The loop has no end of its own; the program ends from within a step, as through quit.
    for (;;) adapter_step();
}

} // namespace adapter
