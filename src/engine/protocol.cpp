// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's UCI server.
#include "protocol.h"

#include "attack.h"
#include "book.h"
#include "eval.h"
#include "fen.h"
#include "hash.h"
#include "list.h"
#include "material.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"
#include "option.h"
#include "pawn.h"
#include "piece.h"
#include "pool.h"
#include "posix.h"
#include "pst.h"
#include "random.h"
#include "search.h"
#include "square.h"
#include "trans.h"
#include "util.h"
#include "value.h"
#include "vector.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

FILE* pipefd_a2e_0_stream = nullptr;
FILE* pipefd_e2a_1_stream = nullptr;

constexpr int LineSize = 65536; // input lines: at most 65535 characters
constexpr int SendSize = 4096;  // output lines, newline included

constexpr char StartPosition[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Protocol state.
static bool Init = false;      // lazy initialisation done
static bool Searching = false; // inside the search of a "go"
static bool Infinite = false;  // the running search must not answer by itself
static bool Delay = false;     // the search has ended; its answer waits for "stop" or "ponderhit"

// ---------------------------------------------------------------------------
// Where the protocol reaches the chess model, the search, the transposition
// table and the book.

// Lazy initialisation: the book (if "OwnBook"), the transposition table, the
// pawn and material tables, the piece-square tables and the evaluation.
static void tables_alloc() {
    if (option_get_bool("OwnBook")) book_open(option_get_string("BookFile"));
    if (!trans_resize(&Trans)) {
        send("info string Hash %d MB cannot be allocated; using 16 MB", option_get_int("Hash"));
        option_set("Hash", "16");
        trans_alloc(&Trans);
    }
    pawn_init();
    material_init();
    // The caches of the search threads hold records of the weights just read.
    pool_clear_caches();
    pst_init();
    eval_init();
}

// The size of the table in megabytes.
static long long trans_megabytes() {
    return static_cast<long long>(((Trans.mask + 1) * sizeof(trans_slot_t)) >> 20);
}

// Sets the position to search from a FEN.
static void position_set(const char* fen) {
    board_from_fen(&SearchInput.board, fen);
}

// Plays one move in coordinate notation on the position to search; false if
// the text is not a legal move, which ends the move list.
static bool position_play(const char* text) {
    board_t* board = &SearchInput.board;
    const int move = move_from_string(text, board);
    list_t legal[1];
    gen_legal_moves(legal, board);
    if (move == MoveNone || !list_contain(legal, move)) return false;
    undo_t undo[1];
    move_do(board, move, undo);
    // A long game must leave room on the key stack for the search.
    board_trim_stack(board);
    return true;
}

// Whether Black is to move in the position to search.
static bool position_black_to_move() {
    return SearchInput.board.turn == Black;
}

// Resets the search request and the search state.
static void search_request_clear() {
    search_clear();
}

// Writes the limits of a "go" into the search request.
static void search_request_fill(const go_limits_t& limits) {
    SearchInput.infinite = limits.infinite;
    SearchInput.depth_is_limited = limits.depth_is_limited;
    SearchInput.depth_limit = limits.depth_limit;
    SearchInput.time_is_limited = limits.time_is_limited;
    SearchInput.time_soft_limit = limits.time_soft_limit;
    SearchInput.time_hard_limit = limits.time_hard_limit;
    SearchInput.node_is_limited = limits.node_is_limited;
    SearchInput.node_limit = limits.node_limit;
}

// Starts or ends helper threads so that "Threads" threads search; between searches.
static void threads_apply() {
    const int wanted = option_get_int("Threads");
    if (wanted == pool_size()) return;
    if (!pool_resize(wanted))
        send("info string only %d of %d threads could be started", pool_size(), wanted);
}

// Runs the search of the request on as many threads as "Threads" asks, then
// brings its final statistics up to date.
static void search_run() {
    threads_apply();
    search();
    search_update_current();
}

// Whether the running search has been told to stop.
static bool search_stopping() {
    return SearchInfo.stop;
}

// "stop" during a search: leave at the next periodic check.
static void search_stop() {
    SearchInfo.stop = true;
}

// "ponderhit": the running search now obeys its time limits.
static void search_ponderhit() {
    SearchInput.infinite = false;
}

// "ucinewgame": forget the transposition table's contents.
static void trans_clear_table() {
    trans_clear(&Trans);
    pool_trans_used_reset();
}

// A new "Hash" size after initialisation: the table is allocated anew; memory
// that cannot be had leaves the old table and its size.
static void trans_resize_table(const char* old_value) {
    if (trans_resize(&Trans)) {
        pool_trans_used_reset();
        return;
    }
    send("info string Hash %d MB cannot be allocated; the table keeps its %lld MB",
         option_get_int("Hash"), trans_megabytes());
    option_set("Hash", old_value);
}

// "hashon" / "hashoff": whether the search uses the transposition table.
static void trans_use(bool on) {
    UseTrans = on ? 1 : 0;
}

// The statistics line of the finished search and the table's fill line.
static void send_search_stats() {
    const search_current_t& current = search_main()->current;
    send("info time %.0f nodes %lld nps %.0f cpuload %.0f", current.time * 1000.0,
         static_cast<long long>(current.total_nodes), current.speed, current.cpu * 1000.0);
    trans_stats(&Trans, pool_trans_used());
}

// The answer of the finished search: "bestmove" with its ponder move if any;
// the null move when the root had no legal move.
static void send_best_move_line() {
    const search_best_t& answer = search_main()->best;
    char best[8];
    char ponder[8];
    if (!move_is_ok(answer.move) || !move_to_string(answer.move, best, sizeof best)) {
        send("bestmove 0000");
    } else if (answer.pv[0] == answer.move && move_is_ok(answer.pv[1]) &&
               move_to_string(answer.pv[1], ponder, sizeof ponder)) {
        send("bestmove %s ponder %s", best, ponder);
    } else {
        send("bestmove %s", best);
    }
}

// ---------------------------------------------------------------------------

void send(const char* format, ...) {
    char buffer[SendSize];
    va_list ap;
    va_start(ap, format);
    int length = std::vsnprintf(buffer, SendSize - 1, format, ap);
    va_end(ap);
    if (length < 0) length = 0;
    if (length > SendSize - 2) length = SendSize - 2;
    buffer[length] = '\n';
    std::fwrite(buffer, 1, static_cast<size_t>(length) + 1, pipefd_e2a_1_stream);
}

void send_best_move() {
    send_search_stats();
    send_best_move_line();
}

void engine_tables_init() {
    square_init();
    piece_init();
    pawn_init_bit();
    value_init();
    vector_init();
    attack_init();
    move_do_init();
    random_init();
    hash_init();
    trans_init(&Trans);
    book_init();
}

void init() {
    if (Init) return;
    tables_alloc();
    Init = true;
}

// Next blank-separated word of *text into word (cut to its capacity); false at the end.
static bool next_word(const char** text, char* word, std::size_t size) {
    const char* p = *text;
    while (*p == ' ') p++;
    if (*p == '\0') {
        *text = p;
        return false;
    }
    std::size_t length = 0;
    while (*p != '\0' && *p != ' ') {
        if (length + 1 < size) word[length++] = *p;
        p++;
    }
    word[length] = '\0';
    *text = p;
    return true;
}

static void need_value(const char** text, char* word, std::size_t size) {
    if (!next_word(text, word, size)) my_fatal("parse_go(): missing argument\n");
}

// Milliseconds to seconds; a negative clock (a GUI's flag fallen) counts as 0.
static double time_value(const char* word) {
    long long ms = my_atoll(word);
    return ms < 0 ? 0.0 : static_cast<double>(ms) / 1000.0;
}

static int int_value(const char* word) {
    long long value = my_atoll(word);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void parse_go(const char* args, go_t* go) {
    *go = {-1.0, -1.0, -1.0, -1.0, -1.0, -1, -1, -1, false, false, -1};
    char word[256];
    while (next_word(&args, word, sizeof word)) {
        if (std::strcmp(word, "binc") == 0) {
            need_value(&args, word, sizeof word);
            go->binc = time_value(word);
        } else if (std::strcmp(word, "btime") == 0) {
            need_value(&args, word, sizeof word);
            go->btime = time_value(word);
        } else if (std::strcmp(word, "winc") == 0) {
            need_value(&args, word, sizeof word);
            go->winc = time_value(word);
        } else if (std::strcmp(word, "wtime") == 0) {
            need_value(&args, word, sizeof word);
            go->wtime = time_value(word);
        } else if (std::strcmp(word, "movetime") == 0) {
            need_value(&args, word, sizeof word);
            go->movetime = time_value(word);
        } else if (std::strcmp(word, "movestogo") == 0) {
            need_value(&args, word, sizeof word);
            go->movestogo = int_value(word);
        } else if (std::strcmp(word, "depth") == 0) {
            need_value(&args, word, sizeof word);
            go->depth = int_value(word);
        } else if (std::strcmp(word, "mate") == 0) {
            need_value(&args, word, sizeof word);
            go->mate = int_value(word);
        } else if (std::strcmp(word, "nodes") == 0) {
            need_value(&args, word, sizeof word);
            go->nodes = std::max<long long>(my_atoll(word), 0);
        } else if (std::strcmp(word, "infinite") == 0) {
            go->infinite = true;
        } else if (std::strcmp(word, "ponder") == 0) {
            go->ponder = true;
        }
        // "searchmoves" and every other word are skipped.
    }
}

go_limits_t go_limits(const go_t& go, bool black_to_move, bool ponder) {
    go_limits_t limits = {false, false, 0, false, 0.0, 0.0, false, 0};

    if (go.nodes >= 0) {
        limits.node_is_limited = true;
        limits.node_limit = go.nodes;
    }

    if (go.depth >= 0) {
        limits.depth_is_limited = true;
        limits.depth_limit = go.depth;
    } else if (go.mate >= 0) {
        limits.depth_is_limited = true;
        limits.depth_limit = static_cast<int>(std::min<long long>(2LL * go.mate - 1, INT_MAX));
    }

    int mtg = (go.movestogo >= 1 && go.movestogo <= 30) ? go.movestogo : 30;
    double time = black_to_move ? go.btime : go.wtime;
    double inc = black_to_move ? go.binc : go.winc;

    if (go.movetime >= 0.0) {
        limits.time_is_limited = true;
        limits.time_soft_limit = 5.0 * go.movetime;
        limits.time_hard_limit = go.movetime;
    } else if (time >= 0.0) {
        limits.time_is_limited = true;
        inc = std::max(inc, 0.0);
        double tmax = std::max(time * 0.95 - 1.0, 0.0);
        double total = (mtg - 1) * inc + tmax;
        double alloc = total / mtg * (ponder ? 1.25 : 1.0);
        limits.time_soft_limit = std::min(alloc, tmax);
        limits.time_hard_limit = std::min(std::max(limits.time_soft_limit, 0.5 * total), tmax);
    }

    limits.infinite = go.infinite || go.ponder;
    return limits;
}

static void go_command(const char* args) {
    go_t go;
    parse_go(args, &go);
    search_request_clear();
    search_request_fill(go_limits(go, position_black_to_move(), option_get_bool("Ponder")));

    Searching = true;
    Infinite = go.infinite || go.ponder;
    Delay = false;
    search_run();
    Searching = false;
    Delay = Infinite;
    if (!Infinite) send_best_move();
}

// "position [startpos | fen FEN] [moves M1 M2 ...]".
static void position_command(const char* line) {
    const char* fen = std::strstr(line, "fen ");
    const char* moves = std::strstr(line, "moves ");

    if (fen != nullptr) {
        fen += 4;
        // The FEN runs to the blank before "moves ", or to the end of the line.
        const char* end = fen + std::strlen(fen);
        if (moves != nullptr && moves >= fen) {
            end = moves;
            if (end > fen && end[-1] == ' ') end--;
        }
        position_set(std::string(fen, end).c_str());
    } else {
        position_set(StartPosition);
    }

    if (moves == nullptr) return;
    const char* p = moves + 6;
    char move[8];
    while (*p != '\0') {
        while (*p == ' ') p++;
        if (*p == '\0') break;
        std::size_t length = std::strcspn(p, " ");
        // A coordinate move has four characters and maybe a promotion letter;
        // anything else ends the list.
        if (length < 4 || length > 5) return;
        std::memcpy(move, p, length);
        move[length] = '\0';
        if (!position_play(move)) return;
        p += length;
    }
}

// A "Threads" value as given: a number held to 1..ThreadMax with a word when it
// was outside; anything else refused with a word, the old value kept.
static void threads_option(const char* value) {
    char* end = nullptr;
    const long long wanted = std::strtoll(value, &end, 10);
    while (end != nullptr && *end == ' ') end++;
    if (end == value || end == nullptr || *end != '\0') {
        send("info string Threads \"%s\" is not a number; it stays %d", value,
             option_get_int("Threads"));
        return;
    }
    const long long held = std::clamp<long long>(wanted, 1, ThreadMax);
    if (held != wanted)
        send("info string Threads %s is out of range 1..%d; using %lld", value, ThreadMax, held);
    const std::string text = std::to_string(held);
    option_set("Threads", text.c_str());
}

// "setoption name NAME value VALUE"; NAME may hold blanks. During a search
// only "Threads" is taken, for the next one.
static void setoption_command(const char* line, bool searching) {
    const char* name = std::strstr(line, "name ");
    const char* value = std::strstr(line, "value ");
    if (name == nullptr || value == nullptr || value < name) return;

    name += 5;
    const char* name_end = value - 1; // the character before "value " is cut
    if (name_end < name) name_end = name;
    std::size_t length = static_cast<std::size_t>(name_end - name);
    char option_name[256];
    if (length >= sizeof option_name) return; // no option has so long a name
    std::memcpy(option_name, name, length);
    option_name[length] = '\0';
    value += 6;

    if (my_string_equal(option_name, "Threads")) {
        threads_option(value);
        if (!searching) threads_apply();
        return;
    }
    if (searching) return;
    const std::string old_value = option_get_string("Hash");
    if (!option_set(option_name, value)) return;
    if (Init && my_string_equal(option_name, "Hash") && my_atoll(value) >= 4)
        trans_resize_table(old_value.c_str());
}

static bool starts_with(const char* line, const char* word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

void loop_step() {
    char line[LineSize];
    if (!my_file_read_line(pipefd_a2e_0_stream, line, LineSize)) std::exit(EXIT_SUCCESS);

    if (starts_with(line, "debug ")) {
        // nothing
    } else if (starts_with(line, "go ") || std::strcmp(line, "go") == 0) {
        // A bare "go" (sent by client libraries to start an open-ended analysis) is a go
        // without limits, answered at "stop".
        if (!Searching && !Delay) {
            init();
            go_command(line[2] == ' ' ? line + 3 : line + 2);
        }
    } else if (std::strcmp(line, "isready") == 0) {
        if (!Searching && !Delay) init();
        send("readyok");
    } else if (std::strcmp(line, "ponderhit") == 0) {
        if (Searching) {
            search_ponderhit();
            Infinite = false;
        } else if (Delay) {
            send_best_move();
            Delay = false;
        }
    } else if (starts_with(line, "position ")) {
        if (!Searching && !Delay) {
            init();
            position_command(line);
        }
    } else if (std::strcmp(line, "quit") == 0) {
        std::exit(EXIT_SUCCESS);
    } else if (starts_with(line, "setoption ")) {
        setoption_command(line, Searching || Delay);
    } else if (std::strcmp(line, "stop") == 0) {
        if (Searching) {
            search_stop();
            Infinite = false;
        } else if (Delay) {
            send_best_move();
            Delay = false;
        }
    } else if (std::strcmp(line, "uci") == 0) {
        send("id name VESK Chess 6.0.1");
        send("id author VESK Chess team");
        option_list();
        send("uciok");
    } else if (std::strcmp(line, "ucinewgame") == 0) {
        if (!Searching && !Delay && Init) trans_clear_table();
    } else if (std::strcmp(line, "hashon") == 0) {
        trans_use(true);
    } else if (std::strcmp(line, "hashoff") == 0) {
        trans_use(false);
    }
    // Anything else, empty lines included, is ignored.
}

void event() {
    while (!search_stopping() && input_available()) loop_step();
}

void loop() {
    Init = false;
    Searching = false;
    Infinite = false;
    Delay = false;
    search_request_clear();
    position_set(StartPosition);
    for (;;) loop_step();
}

} // namespace engine
