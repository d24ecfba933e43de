// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI client.
#include "uci.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "main.h"
#include "move_do.h"
#include "move_legal.h"
#include "option.h"
#include "parse.h"
#include "util.h"

namespace adapter {

// Holds the conversation with a UCI engine in one uci_t: commands leave through engine_send, and
// uci_parse takes a reply line apart, stores what it says and returns event bits. uci_open has to
// run first, since it sets the link, the root board and the strings that the rest relies on. Two
// fields tell a live search from a stopped one: search_live drops as soon as "stop" is sent, while
// go_pending drops only as "bestmove" lines arrive. Option changes, buttons and a repeated "uci"
// requested during a live search are stored, and uci_send_pending delivers them once search_live
// is false.
uci_t Uci;
// Declared with the start-up; the engine's own "Hash" default is its first value.
int HashSize = 0;
// Likewise: the engine's "Threads" default, then what the configuration and "cores" set.
int CoreCount = 1;

// Room for one word or argument of an engine line.
constexpr int StringSize = 4096;

static void uci_set_board(uci_t* uci, const board_t* board) {
    board_copy(&uci->search_board, board);
}

// Works on the search results alone: the options, the held changes, search_live and the two
// pending counters keep their values.
void uci_clear(uci_t* uci) {
    uci->bestmove = MoveNone;
    uci->pondermove = MoveNone;
    uci->info_score = 0;
    uci->info_depth = 0;
    uci->info_seldepth = 0;
    line_clear(uci->info_pv);
    uci->pv_score = 0;
    uci->pv_depth = 0;
    uci->pv_seldepth = 0;
    line_clear(uci->pv_line);
    uci->nodes = 0;
    uci->tb_hits = -1;
    uci->elapsed = 0.0;
    uci->nps = 0.0;
    uci->cpu_load = 0.0;
    uci->hash_full = 0.0;
    line_clear(uci->curr_line);
    uci->curr_move = MoveNone;
    uci->curr_move_index = 0;
    // Computed from search_board, so the new root must be in place before this call. parse_info
    // uses the count as the upper limit for "currmovenumber".
    uci->root_move_count = board_mobility(&uci->search_board);
}

void uci_open(uci_t* uci, engine_t* engine) {
    uci->link = engine;
    // my_string_set frees the old value before storing the new one, so a pointer must be null or
    // own a heap string before its first use.
    uci->engine_name = nullptr;
    uci->engine_author = nullptr;
    my_string_set(&uci->engine_name, "<empty>");
    my_string_set(&uci->engine_author, "<empty>");
    uci->option_count = 0;
    uci->first_ready_seen = false;
    uci->isready_pending = 0;
    uci->search_live = false;
    uci->go_pending = 0;
    uci->pending_count = 0;
    uci->pending_uci = false;
    board_t start;
    board_start(&start);
    // The board goes in before uci_clear, which reads it to count the root moves.
    uci_set_board(uci, &start);
    uci_clear(uci);

    engine_send(uci->link, "uci");
    char line[StringSize];
    // The "id" and "option" lines that precede "uciok" pass through the same uci_parse call, so
    // the names and the option table are filled in when the loop ends.
    do {
        engine_get(uci->link, line, sizeof(line));
    } while ((uci_parse(uci, line) & EventUciOk) == 0);
}

// The pointer leads into the engine_options array itself, so a later change of the option's value
// shows through it.
const uci_option_t* uci_option_find(const uci_t* uci, const char name[]) {
    for (int i = 0; i < uci->option_count; ++i) {
        if (my_string_case_equal(uci->engine_options[i].name, name)) return &uci->engine_options[i];
    }
    return nullptr;
}

bool uci_option_exist(const uci_t* uci, const char name[]) {
    return uci_option_find(uci, name) != nullptr;
}

// The text still belongs to uci: a later change of the option, or sending the held changes, can
// free it. Copy it if it must last longer.
const char* uci_option_value(const uci_t* uci, const char name[]) {
    // Held requests are looked at first because they will replace the sent value once the search
    // is over.
    for (int i = 0; i < uci->pending_count; ++i) {
        if (my_string_case_equal(uci->pending[i].name, name)) return uci->pending[i].value;
    }
    // The last entry: "uci" again adds the options as further entries.
    const char* value = nullptr;
    for (int i = 0; i < uci->option_count; ++i) {
        if (my_string_case_equal(uci->engine_options[i].name, name))
            value = uci->engine_options[i].value;
    }
    return value;
}

// Sends the change now: every declared entry of that name whose value differs.
static void send_option_now(uci_t* uci, const char name[], const char value[]) {
    for (int i = 0; i < uci->option_count; ++i) {
        uci_option_t* option = &uci->engine_options[i];
        // Names match without regard to case, but values must match exactly, so "True" against a
        // stored "true" is sent. If two entries of the same name both hold 16 and 64 is requested,
        // the command goes out twice, once per entry.
        if (my_string_case_equal(option->name, name) && !my_string_equal(option->value, value)) {
            engine_send(uci->link, "setoption name %s value %s", name, value);
            // Recording the value is what makes a second request for the same value send nothing.
            my_string_set(&option->value, value);
        }
    }
}

// Keeps the last requested value of each option until the engine is idle.
static void hold_option(uci_t* uci, const char name[], const char value[]) {
    // A newer value replaces the older one in its slot and keeps its place in the queue: Hash 64
    // followed by Hash 128 leaves one entry, holding 128.
    for (int i = 0; i < uci->pending_count; ++i) {
        if (my_string_case_equal(uci->pending[i].name, name)) {
            my_string_set(&uci->pending[i].value, value);
            return;
        }
    }
    if (uci->pending_count >= OptionNb) return; // cannot happen: at most one per declared name
    uci_pending_t* pending = &uci->pending[uci->pending_count++];
    // The slot may contain leftovers, and my_string_set would try to free them, so both pointers
    // start as null.
    pending->name = nullptr;
    pending->value = nullptr;
    my_string_set(&pending->name, name);
    // A null value is kept as null; uci_send_pending takes it as the mark of a button and sends
    // the name alone.
    if (value != nullptr) my_string_set(&pending->value, value);
}

void uci_send_option(uci_t* uci, const char name[], const char* format, ...) {
    char value[StringSize];
    va_list ap;
    va_start(ap, format);
    // The text is built in a local buffer first, so an argument may point at the option's own
    // stored value. Anything beyond 4095 characters is cut off.
    std::vsnprintf(value, sizeof(value), format, ap);
    va_end(ap);
    // An option the engine never declared is dropped without a message, so callers need not check
    // for it first.
    if (!uci_option_exist(uci, name)) return;
    if (uci->search_live) {
        my_log("KORBIDEX HOLD OPTION \"%s\" \"%s\" (engine busy)\n", name, value);
        hold_option(uci, name, value);
        return;
    }
    send_option_now(uci, name, value);
}

void uci_send_button(uci_t* uci, const char name[]) {
    if (!uci_option_exist(uci, name)) return;
    if (uci->search_live) {
        my_log("KORBIDEX HOLD BUTTON \"%s\" (engine busy)\n", name);
        hold_option(uci, name, nullptr);
        return;
    }
    // A button has no value to compare, so every press made while no search is live is sent,
    // unlike an option set to the value it already has.
    engine_send(uci->link, "setoption name %s", name);
}

void uci_send_uci(uci_t* uci) {
    if (uci->search_live) {
        uci->pending_uci = true;
        return;
    }
    engine_send(uci->link, "uci");
}

void uci_send_pending(uci_t* uci) {
    // Callers must clear search_live before calling, otherwise nothing is sent and the queue stays
    // as it is.
    if (uci->search_live) return;
    for (int i = 0; i < uci->pending_count; ++i) {
        if (uci->pending[i].value == nullptr) {
            engine_send(uci->link, "setoption name %s", uci->pending[i].name);
        } else {
            // The comparison with the stored value happens now, not when the change was held. If
            // Hash is 16 and a search sees requests for 64 and then 16, no command is sent.
            send_option_now(uci, uci->pending[i].name, uci->pending[i].value);
        }
        // The queue owns its copies, so they are freed here. my_string_clear accepts the null
        // value of a button.
        my_string_clear(&uci->pending[i].name);
        my_string_clear(&uci->pending[i].value);
    }
    uci->pending_count = 0;
    // The repeated "uci" goes last, after the held options have been matched against the entries
    // known so far.
    if (uci->pending_uci) {
        uci->pending_uci = false;
        engine_send(uci->link, "uci");
    }
}

void uci_send_isready(uci_t* uci) {
    engine_send(uci->link, "isready");
    // Counts questions still unanswered. After two "isready" commands the first "readyok" gives no
    // event and the second gives EventReadyOk.
    ++uci->isready_pending;
}

void uci_send_stop(uci_t* uci) {
    engine_send(uci->link, "stop");
    // Must precede uci_send_pending, which does nothing while search_live is set. It also makes
    // parse_info ignore the late lines of this search. go_pending stays, so that the coming
    // "bestmove" is recognised as stale.
    uci->search_live = false;
    // The engine reads nothing more until its search has ended.
    uci_send_pending(uci);
}

int uci_send_stop_sync(uci_t* uci) {
    uci_send_stop(uci);
    char line[StringSize];
    int events = 0;
    int event;
    // Ends only when go_pending reaches 0 in parse_bestmove, so at least one "bestmove" must still
    // be due on entry. With two due, the first gives no event and the loop reads on to the second.
    do {
        engine_get(uci->link, line, sizeof(line));
        event = uci_parse(uci, line);
        // Bits are collected over all the lines read, so the result holds EventStop plus, for
        // instance, an EventReadyOk that came before it.
        events |= event;
    } while ((event & EventStop) == 0);
    return events;
}

void uci_send_ucinewgame(uci_t* uci) {
    if (option_get_int("UCIVersion") > 1) engine_send(uci->link, "ucinewgame");
}

bool uci_searching(const uci_t* uci) {
    return uci->search_live;
}

void uci_quit_stop(uci_t* uci) {
    if (!uci->search_live) return;
    my_log("KORBIDEX STOP SEARCH\n");
    // With SyncStop on, this returns only after the engine has answered the stop; otherwise it
    // returns once the commands are sent.
    if (option_get_bool("SyncStop")) {
        uci_send_stop_sync(uci);
    } else {
        uci_send_stop(uci);
    }
}

// Decimal number at the start of the text, as the engine writes them.
static int64_t read_number(const char text[]) {
    // Text after the digits is ignored, text without a number gives 0, and a value beyond 64 bits
    // is held at the nearest limit. Callers that must tell a missing number from 0 check for the
    // text themselves.
    return my_atoll(text);
}

static void unknown_option(const char word[], const char command[]) {
    my_log("KORBIDEX unknown option \"%s\" for command \"%s\"\n", word, command);
}

static void parse_id(uci_t* uci, const char argument[]) {
    parse_t parse;
    parse_open(&parse, argument);
    parse_add_keyword(&parse, "author");
    parse_add_keyword(&parse, "name");
    char word[StringSize], text[StringSize];
    while (parse_get_word(&parse, word, sizeof(word))) {
        if (my_string_equal(word, "author")) {
            if (parse_get_string(&parse, text, sizeof(text)))
                my_string_set(&uci->engine_author, text);
        } else if (my_string_equal(word, "name")) {
            if (parse_get_string(&parse, text, sizeof(text)))
                my_string_set(&uci->engine_name, text);
        } else {
            unknown_option(word, "id");
        }
    }
    parse_close(&parse);
}

// One more combo choice, after those already kept.
static void add_var(uci_option_t* option, const char text[]) {
    const size_t old_size = option->vars == nullptr ? 0 : std::strlen(option->vars);
    // The 2 extra bytes are the line feed and the terminator. Adding "Risky" to "Solid\n" needs 6
    // + 5 + 2 = 13 bytes.
    const size_t size = old_size + std::strlen(text) + 2;
    char* vars = static_cast<char*>(my_malloc(size));
    std::snprintf(vars, size, "%s%s\n", option->vars == nullptr ? "" : option->vars, text);
    // The old list is a source of the snprintf above, so it can be freed only after the new one is
    // built. The option then owns the new block.
    my_string_clear(&option->vars);
    option->vars = vars;
}

static void parse_option(uci_t* uci, const char argument[]) {
    // Declarations past the table's OptionNb entries are ignored, so uci_option_exist reports
    // those options as absent.
    if (uci->option_count >= OptionNb) return;
    uci_option_t* option = &uci->engine_options[uci->option_count++];
    option->name = nullptr;
    option->value = nullptr;
    option->type = nullptr;
    option->min = nullptr;
    option->max = nullptr;
    option->vars = nullptr;
    // Name and value get a placeholder because the string comparisons used on them cannot take
    // null. The other fields stay null to show that the declaration did not mention them.
    my_string_set(&option->name, "<empty>");
    my_string_set(&option->value, "<empty>");

    parse_t parse;
    parse_open(&parse, argument);
    for (const char* keyword : {"default", "max", "min", "name", "type", "var"}) {
        parse_add_keyword(&parse, keyword);
    }
    char word[StringSize], text[StringSize];
    while (parse_get_word(&parse, word, sizeof(word))) {
        bool has_text = parse_get_string(&parse, text, sizeof(text));
        if (my_string_equal(word, "name")) {
            if (has_text) my_string_set(&option->name, text);
        } else if (my_string_equal(word, "default")) {
            if (has_text) my_string_set(&option->value, text);
            // The name is compared as read so far, so this works when "name" comes before
            // "default", as in "name Hash type spin default 16". The digit test leaves HashSize
            // alone for a default that is not a plain number.
            if (my_string_equal(option->name, "Hash") && has_text && text[0] >= '0' &&
                text[0] <= '9') {
                HashSize = static_cast<int>(read_number(option->value));
            }
            if (my_string_equal(option->name, "Threads") && has_text && text[0] >= '0' &&
                text[0] <= '9') {
                CoreCount = static_cast<int>(read_number(option->value));
            }
        } else if (my_string_equal(word, "type")) {
            if (has_text) my_string_set(&option->type, text);
        } else if (my_string_equal(word, "min")) {
            if (has_text) my_string_set(&option->min, text);
        } else if (my_string_equal(word, "max")) {
            if (has_text) my_string_set(&option->max, text);
        } else if (my_string_equal(word, "var")) {
            if (has_text) add_var(option, text);
        } else {
            unknown_option(word, "option");
        }
    }
    parse_close(&parse);
}

// "0000" and "(none)" are how engines say they have no move.
static bool is_null_move_text(const char text[]) {
    return my_string_equal(text, "0000") || my_string_equal(text, "(none)");
}

static int parse_bestmove(uci_t* uci, const char argument[]) {
    // Only the answer to the newest search, still live, is used. If a second search starts before
    // the stopped first one has answered, go_pending is 2: the first "bestmove" lowers it to 1
    // with no event, and the second is accepted as the live answer.
    if (!(uci->search_live && uci->go_pending == 1)) {
        if (uci->go_pending > 0) {
            --uci->go_pending;
            // The last outstanding answer of a stopped search has come in; uci_send_stop_sync
            // waits for this event.
            if (uci->go_pending == 0) return EventStop;
        }
        return 0;
    }
    // Cleared before the uci_send_pending call at the end, which would otherwise hold everything
    // back.
    uci->search_live = false;
    uci->go_pending = 0;

    parse_t parse;
    parse_open(&parse, argument);
    parse_add_keyword(&parse, "ponder");
    char text[StringSize], word[StringSize];
    if (!parse_get_string(&parse, text, sizeof(text)))
        my_fatal("parse_bestmove(): missing argument\n");
    if (is_null_move_text(text)) {
        my_log("KORBIDEX engine has no move\n");
        uci->bestmove = MoveNone;
        uci->pondermove = MoveNone;
    } else {
        uci->bestmove = move_from_can(text, &uci->search_board);
        // Text that cannot be read as a move on the root board ends the program, since there is
        // nothing to play.
        if (uci->bestmove == MoveNone) my_fatal("parse_bestmove(): not a move \"%s\"\n", text);
        uci->pondermove = MoveNone;
    }
    while (parse_get_word(&parse, word, sizeof(word))) {
        if (my_string_equal(word, "ponder")) {
            // An illegal best move is reported when it is played; no reply to read then.
            if (parse_get_string(&parse, text, sizeof(text)) &&
                move_is_legal(uci->bestmove, &uci->search_board)) {
                // The ponder move is a reply, so it has to be read on the position after the best
                // move. A copy is used so that search_board stays at the root.
                board_t board;
                board_copy(&board, &uci->search_board);
                move_do(&board, uci->bestmove);
                int move = move_from_can(text, &board);
                // An illegal reply is dropped instead of being fatal: a ponder move is optional.
                uci->pondermove = move_is_legal(move, &board) ? move : MoveNone;
            }
        } else {
            unknown_option(word, "bestmove");
        }
    }
    parse_close(&parse);
    // The search is over: what was held back can go now.
    uci_send_pending(uci);
    return EventBestMove;
}

static int clamp_score(int64_t score) {
    // The limit fits a 32-bit int with either sign, so the cast cannot overflow: 3000000000
    // becomes 1000000000.
    constexpr int64_t Limit = 1000000000;
    return static_cast<int>(score > Limit ? Limit : score < -Limit ? -Limit : score);
}

// Score from the engine's point of view; mate distances become large centipawn values.
static void parse_score(uci_t* uci, const char argument[]) {
    parse_t parse;
    parse_open(&parse, argument);
    for (const char* keyword : {"cp", "lowerbound", "mate", "upperbound"}) {
        parse_add_keyword(&parse, keyword);
    }
    char word[StringSize], text[StringSize];
    while (parse_get_word(&parse, word, sizeof(word))) {
        if (my_string_equal(word, "cp")) {
            if (parse_get_string(&parse, text, sizeof(text))) {
                uci->info_score = clamp_score(read_number(text));
            }
        } else if (my_string_equal(word, "mate")) {
            if (parse_get_string(&parse, text, sizeof(text))) {
                // No real mate is a million moves away; the bound keeps the sums defined.
                constexpr int64_t MaxMate = 1000000;
                int64_t n = read_number(text);
                // Without this bound, 2 * n could overflow 64 bits for an absurd count.
                n = n > MaxMate ? MaxMate : n < -MaxMate ? -MaxMate : n;
                int64_t mate_score = option_get_int("MateScore");
                if (n > 0) {
                    // Converts moves to plies: mating in n moves takes 2n - 1 plies. If MateScore
                    // were 10000, "mate 3" would give 10000 - 6 + 1 = 9995, so a shorter mate
                    // scores higher.
                    uci->info_score = clamp_score(mate_score - 2 * n + 1);
                } else if (n < 0) {
                    // Being mated in n moves takes 2n plies, and n is negative here. With the same
                    // 10000, "mate -3" gives 6 - 10000 = -9994, so a later mate scores better.
                    uci->info_score = clamp_score(-2 * n - mate_score);
                } else {
                    uci->info_score = 0;
                }
            }
        } else if (my_string_equal(word, "lowerbound") || my_string_equal(word, "upperbound")) {
            // bounds are shown like exact scores
        } else {
            unknown_option(word, "score");
        }
    }
    parse_close(&parse);
}

static int parse_info(uci_t* uci, const char argument[]) {
    if (!(uci->search_live && uci->go_pending == 1)) return 0; // a stopped search's late lines
    int event = 0;
    parse_t parse;
    parse_open(&parse, argument);
    for (const char* keyword :
         {"cpuload", "currline", "currmove", "currmovenumber", "depth", "hashfull", "multipv",
          "nodes", "nps", "pv", "refutation", "score", "seldepth", "string", "tbhits", "time"}) {
        parse_add_keyword(&parse, keyword);
    }
    char word[StringSize], text[StringSize];
    while (parse_get_word(&parse, word, sizeof(word))) {
        bool has_text = parse_get_string(&parse, text, sizeof(text));
        // Gives the branches that read text without checking has_text an empty string, not the
        // previous word's text.
        if (!has_text) text[0] = '\0';
        int64_t n = read_number(text);
        if (my_string_equal(word, "depth")) {
            if (has_text && n >= 0) {
                // The event is raised only on growth, but a smaller depth is still stored. After
                // 12 and then 11, another 12 raises it again.
                if (n > uci->info_depth) event |= EventDepth;
                uci->info_depth = static_cast<int>(n);
            }
        } else if (my_string_equal(word, "seldepth")) {
            if (has_text && n >= 0) uci->info_seldepth = static_cast<int>(n);
        } else if (my_string_equal(word, "score")) {
            // The score's own words, such as "cp" or "mate", are split by a second parser with its
            // own keyword list.
            parse_score(uci, text);
        } else if (my_string_equal(word, "pv")) {
            line_from_can(uci->info_pv, &uci->search_board, text, LineSize);
            event |= EventPv;
        } else if (my_string_equal(word, "refutation")) {
            // Fills the same buffer as "pv" but sets no event, so by itself it does not reach
            // pv_line.
            line_from_can(uci->info_pv, &uci->search_board, text, LineSize);
        } else if (my_string_equal(word, "currline")) {
            line_from_can(uci->curr_line, &uci->search_board, text, LineSize);
        } else if (my_string_equal(word, "currmove")) {
            uci->curr_move = move_from_can(text, &uci->search_board);
        } else if (my_string_equal(word, "currmovenumber")) {
            // The engine counts from 1 and the index from 0. With 20 root moves, 1 becomes 0 and
            // 20 becomes 19, while 0 and 21 are ignored.
            if (has_text && n >= 1 && n <= uci->root_move_count) {
                uci->curr_move_index = static_cast<int>(n - 1);
            }
        } else if (my_string_equal(word, "nodes")) {
            if (has_text && n >= 0) uci->nodes = n;
        } else if (my_string_equal(word, "nps")) {
            if (has_text && n >= 0) uci->nps = static_cast<double>(n);
        } else if (my_string_equal(word, "time")) {
            // The engine reports milliseconds: 2500 is stored as 2.5 seconds.
            if (has_text && n >= 0) uci->elapsed = static_cast<double>(n) / 1000.0;
        } else if (my_string_equal(word, "cpuload")) {
            if (has_text && n >= 0) uci->cpu_load = static_cast<double>(n) / 1000.0;
        } else if (my_string_equal(word, "hashfull")) {
            // Reported in thousandths, like the CPU load: 250 is stored as 0.25.
            if (has_text && n >= 0) uci->hash_full = static_cast<double>(n) / 1000.0;
        } else if (my_string_equal(word, "tbhits")) {
            if (has_text && n >= 0) uci->tb_hits = n;
        } else if (my_string_equal(word, "multipv") || my_string_equal(word, "string")) {
            // not shown
        } else {
            unknown_option(word, "info");
        }
    }
    parse_close(&parse);
    // Copied after the whole line is read, because score and depth may follow "pv" in it. The pv_
    // fields therefore belong together, and a later line without a "pv" leaves them unchanged.
    if ((event & EventPv) != 0) {
        uci->pv_score = uci->info_score;
        uci->pv_depth = uci->info_depth;
        uci->pv_seldepth = uci->info_seldepth;
        line_copy(uci->pv_line, uci->info_pv);
    }
    return event;
}

int uci_parse(uci_t* uci, const char line[]) {
    parse_t parse;
    parse_open(&parse, line);
    char command[StringSize], argument[StringSize];
    int event = 0;
    if (parse_get_word(&parse, command, sizeof(command))) {
        // A command without an argument hands its handler an empty string.
        if (!parse_get_string(&parse, argument, sizeof(argument))) argument[0] = '\0';
        if (my_string_equal(command, "uciok")) {
            event = EventUciOk;
        } else if (my_string_equal(command, "readyok")) {
            // A "readyok" that no counted "isready" asked for is ignored, so the counter never
            // goes below 0.
            if (uci->isready_pending > 0) {
                --uci->isready_pending;
                if (uci->isready_pending == 0) event = EventReadyOk;
            }
        } else if (my_string_equal(command, "id")) {
            parse_id(uci, argument);
        } else if (my_string_equal(command, "option")) {
            parse_option(uci, argument);
        } else if (my_string_equal(command, "bestmove")) {
            // This call can also write to the engine: accepting a live answer sends the held
            // option changes before uci_parse returns.
            event = parse_bestmove(uci, argument);
        } else if (my_string_equal(command, "info")) {
            event = parse_info(uci, argument);
        }
    }
    parse_close(&parse);
    return event;
}

} // namespace adapter
