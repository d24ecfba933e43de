// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug.h"

#include "cmd.h"
#include "common.h"
#include "engine.h"
#include "genmove.h"
#include "output.h"
#include "players.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Answers the console commands for help, displays, clock, engine settings, opening book, ratings
// and program information. The handlers read their arguments from token, which parse_input has
// filled, and leave at most one message for the adapter through SetDataToEngine. As parse_input
// empties that message first, a handler that sets none sends nothing. Queries also call
// ExpectAnswerFromEngine(1), so that the prompt waits for the reply. Clock values are kept here as
// well as sent, in globals that level, st and time share. TCMove is the number of moves in one
// time control.
int TCMove = 0;
// Minutes for the TCMove moves, as typed after level; a fraction is allowed. TimeLimit holds the
// same time in seconds.
float TCTime = 0;
// Whole seconds: the increment given by level, or the time per move given by st, whichever came
// last.
int TCinc = 0;
// Moves still to be made within the time control, indexed by colour (white 0, black 1).
int MoveLimit[2] = {0, 0};
// Seconds on each colour's clock, indexed like MoveLimit. cmd_level sets both entries, cmd_time
// just one.
float TimeLimit[2] = {0, 0};

// Fills the one %s of the text in cmd_usage.
const char* progname = "zeruzariz";

// Shown with the version by cmd_version at the console; in xboard mode a fixed word is printed
// instead.
constexpr const char* ProgramName = "VESK Chess";
constexpr const char* ProgramVersion = "6.0.1";

// clang-format off
const char* const helpstr[] = {
    "quit",
    " quit the program.",
    "exit",
    " In analysis mode this stops analysis, otherwise it quits the program.",
    "help",
    " Produces a help blurb corresponding to this list of commands.",
    "book",
    " add - compiles book.dat from book.pgn",
    " on - enables use of book",
    " off - disables use of book",
    " worst - play worst move from book",
    " best - play best move from book",
    " prefer - default, same as 'book on'",
    " random - play any move from book",
    "version",
    " prints out the version of this program",
    "pgnsave FILENAME",
    " saves the game so far to the file from memory",
    "pgnload FILENAME",
    " loads the game in the file into memory",
    "force",
    "manual",
    " Makes the program stop moving. You may now enter moves",
    " to reach some position in the future.",
    " ",
    "white",
    " Program plays white",
    "black",
    " Program plays black",
    "go",
    " Computer takes whichever side is on move and begins its",
    " thinking immediately",
    "post",
    " Arranges for verbose thinking output showing variation, score,",
    " time, depth, etc.",
    "nopost",
    " Turns off verbose thinking output",
    "name NAME",
    " Lets you input your name. Also writes the log.nnn and a",
    " corresponding game.nnn file. For details please see",
    " auxillary file format sections.",
    "result",
    " Mostly used by Internet Chess server.",
    "activate",
    " This command reactivates a game that has been terminated automatically",
    " due to checkmate or no more time on the clock. However, it does not",
    " alter those conditions. You would have to undo a move or two or",
    " add time to the clock with level or time in that case.",
    "rating COMPUTERRATING OPPONENTRATING",
    " Inputs the estimated rating for computer and for its opponent",
    "new",
    " Sets up new game (i.e. positions in original positions)",
    "time",
    " Inputs time left in game for computer in hundredths of a second.",
    " Mostly used by Internet Chess server.",
    "hash",
    " on - enables using the memory hash table to speed search",
    " off - disables the memory hash table",
    "memory N",
    " Sets the hash table to permit storage of N MB",
    "cores N",
    " Sets the number of processor cores (search threads) the engine uses",
    "null",
    " on - enables using the null move heuristic to speed search",
    " off - disables using the null move heuristic",
    "xboard",
    " on - enables use of xboard/winboard",
    " off - disables use of xboard/winboard",
    "depth N",
    " Sets the program to look N ply (half-moves) deep for every",
    " search it performs. If there is a checkmate or other condition",
    " that does not allow that depth, then it will not be ",
    "strength N",
    " Plays like a player rated N (800 to 2400): the lower N, the less it",
    " looks ahead and the more it errs. 'strength off' plays at full strength;",
    " 'strength' alone tells the setting.",
    "level MOVES MINUTES INCREMENT",
    " Sets time control to be MOVES in MINUTES with each move giving",
    " an INCREMENT (in seconds, i.e. Fischer-style clock).",
    "load",
    "epdload",
    " Loads a position in EPD format from disk into memory.",
    "save",
    "epdsave",
    " Saves game position into EPD format from memory to disk.",
    "switch",
    " Switches side to move",
    "solve FILENAME",
    "solveepd FILENAME",
    " Solves the positions in FILENAME",
    "remove",
    " Backs up two moves in game history",
    "undo",
    " Backs up one move in game history",
    "usage",
    " Display command line syntax",
    "show",
    " board - displays the current board",
    " time - displays the time settings",
    " moves - shows all moves using one call to routine",
    " escape - shows moves that escape from check using one call to routine",
    " noncapture - shows non-capture moves",
    " capture - shows capture moves",
    " eval [or score] - shows the evaluation per piece and overall",
    " game - shows moves in game history",
    " pin - shows pinned pieces",
    " strength - shows the playing strength",
    " cores - shows the number of cores the engine uses",
    "test",
    " movelist - reads in an epd file and shows legal moves for its entries",
    " capture - reads in an epd file and shows legal captures for its entries",
    " movegenspeed - tests speed of move generator",
    " capturespeed - tests speed of capture move generator",
    " eval - reads in an epd file and shows evaluation for its entries",
    " evalspeed tests speed of the evaluator",
    "bk",
    " show moves from opening book.",
    "egtpath syzygy FOLDERS",
    " Sets the folders of the Syzygy endgame tablebases (several separated by ':')",
    nullptr,
};
// clang-format on

namespace {

// helpstr relies on this convention: an entry starting with a blank is description, anything else
// names a command. A spacer line must therefore be " " and not "", which would count as a name.
bool IsName(const char* line) {
    return line[0] != ' ';
}

// The command list: the first word of every name line, wrapped after 60 characters.
void ShowCommandList() {
    std::printf("List of commands: (help COMMAND to get more help)\n");
    int count = 0;
    for (const char* const* p = helpstr; *p; ++p) {
        if (!IsName(*p)) continue;
        // Cuts the arguments off, so that "rating COMPUTERRATING OPPONENTRATING" is listed as
        // "rating".
        const int length = static_cast<int>(std::strcspn(*p, " "));
        std::printf("%.*s  ", length, *p);
        // The two blanks printed after the word count too.
        count += length + 2;
        // Tested after printing, so a line ends with the word that takes it past 60 characters; no
        // word is split.
        if (count > 60) {
            std::printf("\n");
            count = 0;
        }
    }
    std::printf("\n");
}

// Lists the moves one generator finds on a fresh list of ply 1.
void ShowGenerated(void (*generate)(int), bool legal_only) {
    // The count printed below is GenCnt, so it must start at zero to leave out what earlier
    // generator calls added.
    GenCnt = 0;
    // The list of ply 1 runs from TreePtr[1] to TreePtr[2]; making both equal empties it. Without
    // this, moves left from an earlier call would still be in the list.
    TreePtr[2] = TreePtr[1];
    generate(1);
    if (legal_only) FilterIllegalMoves(1);
    ShowMoveList(1);
    std::printf("No. of moves generated = %ld\n", static_cast<long>(GenCnt));
}

// "on" or "off" for a switch command; sets or clears bit and sends the message.
void Switch(int bit, const char* on_message, const char* off_message, const char* report) {
    // Any other word, or none, changes no flag and sends nothing; the line printed at the end then
    // simply tells the current setting.
    if (tokeneq(token[1], "off")) {
        flags &= ~bit;
        SetDataToEngine(off_message);
    } else if (tokeneq(token[1], "on")) {
        flags |= bit;
        SetDataToEngine(on_message);
    }
    // report serves as the printf format, so it must hold exactly one %s and no other conversion.
    std::printf(report, (flags & bit) ? "on" : "off");
}

} // namespace

void cmd_help() {
    if (token[1][0] != '\0') {
        // token[1] runs to the end of the line, so the whole rest is compared, not one word: "help
        // book add" finds nothing, as the entry is just "book".
        const size_t length = std::strlen(token[1]);
        for (const char* const* p = helpstr; *p; ++p) {
            // A prefix is enough and the first entry in table order wins: "help r" shows "result",
            // which stands before "rating". Descriptions cannot match, since they start with a
            // blank and token[1] does not.
            if (std::strncmp(*p, token[1], length) != 0) continue;
            std::printf("%s\n", *p);
            // Names in a row share the description that follows them. "help force" prints "force",
            // steps over "manual" and then prints the lines up to "white". Each loop tests *p
            // first, as the table ends with a null pointer.
            ++p;
            while (*p && IsName(*p)) ++p;
            for (; *p && !IsName(*p); ++p) std::printf("%s\n", *p);
            return;
        }
        // No return here: after an unknown name the command list follows as well.
        std::printf("Help for command %s not found\n\n", token[1]);
    }
    ShowCommandList();
}

void cmd_show() {
    // A word that matches no branch prints nothing and sends nothing.
    if (tokeneq(token[1], "board")) {
        ShowBoard();
    } else if (tokeneq(token[1], "rating")) {
        std::printf("My rating = %d\n", myrating);
        std::printf("Opponent rating = %d\n", opprating);
    } else if (tokeneq(token[1], "time")) {
        ShowTime();
    } else if (tokeneq(token[1], "moves")) {
        // The lists for moves and escape are shown as generated; those for noncapture and capture
        // pass through FilterIllegalMoves first.
        ShowGenerated(GenMoves, false);
    } else if (tokeneq(token[1], "escape")) {
        ShowGenerated(GenCheckEscapes, false);
    } else if (tokeneq(token[1], "noncapture")) {
        ShowGenerated(GenNonCaptures, true);
    } else if (tokeneq(token[1], "capture")) {
        ShowGenerated(GenCaptures, true);
    } else if (tokeneq(token[1], "eval") || tokeneq(token[1], "score")) {
        std::printf("'show eval/score' not currently supported\n");
    } else if (tokeneq(token[1], "game")) {
        ShowGame();
    } else if (tokeneq(token[1], "pin")) {
        std::printf("'show pin' not currently supported\n");
    } else if (tokeneq(token[1], "strength")) {
        // The adapter knows the engine's setting, whether set here or in zeruzariz.ini.
        SetDataToEngine("strength");
        // The reply comes from the adapter, so the prompt has to wait for it; the same holds for
        // cores.
        ExpectAnswerFromEngine(1);
    } else if (tokeneq(token[1], "cores")) {
        SetDataToEngine("cores");
        ExpectAnswerFromEngine(1);
    }
}

void cmd_level() {
    // token[0] reaches to the end of the line, so the adapter gets the command as typed, before
    // the defaults below are filled in.
    SetDataToEngine(token[0]);
    // Reading stops at the first number that is missing, and the remaining variables keep their
    // earlier values.
    std::sscanf(token[1], "%d %f %d", &TCMove, &TCTime, &TCinc);
    // Zero moves would leave no count for MoveLimit, so 35 stands in for it: "level 0 5 12" is
    // kept here as 35 moves in 300 seconds plus 12 per move.
    if (TCMove == 0) {
        TCMove = 35;
        if (!ProtocolOnly()) std::printf("TCMove = %d\n", TCMove);
    }
    // Without a base time there is no clock to divide, so half the increment becomes the time per
    // move: "level 0 0 10" gives a SearchTime of 5 seconds. MoveLimit and TimeLimit stay as they
    // were.
    if (TCTime == 0) {
        SearchTime = TCinc * 0.5f;
        if (!ProtocolOnly()) std::printf("Fischer increment of %d seconds\n", TCinc);
        return;
    }
    // GameCnt is the index of the last half-move, so GameCnt + 1 half-moves have been made. With
    // GameCnt 19 that is 10 full moves, and 40 moves become 30; before the first move GameCnt is
    // -1 and nothing is taken off.
    MoveLimit[white] = MoveLimit[black] = TCMove - (GameCnt + 1) / 2;
    // Minutes to seconds, the unit cmd_time also stores.
    TimeLimit[white] = TimeLimit[black] = TCTime * 60;
    if (flags & XBOARD) return;
    std::printf("Time Control: %d moves in %.2f secs\n", MoveLimit[white],
                static_cast<double>(TimeLimit[white]));
    std::printf("Fischer increment of %d seconds\n", TCinc);
}

void cmd_st() {
    // Writes the variable that level uses for the increment, so the later of the two commands
    // decides its value.
    std::sscanf(token[1], "%d", &TCinc);
    // A tenth is held back here, while the adapter gets the full number: "st 10" sets SearchTime
    // to 9 seconds and sends "st 10".
    SearchTime = TCinc * 0.9f;
    char message[64];
    std::snprintf(message, sizeof message, "st %d", std::atoi(token[1]));
    SetDataToEngine(message);
}

void cmd_time() {
    SetDataToEngine(token[0]);
    // The clock of the side not on move. It is a reference, so the assignment below changes
    // TimeLimit itself.
    float& limit = TimeLimit[1 ^ board.side];
    const bool show = !ProtocolOnly();
    if (show) std::printf("Old TimeLimit = %g\n", static_cast<double>(limit));
    // The argument is in hundredths of a second: "time 30000" stores 300.
    limit = static_cast<float>(std::atoi(token[1])) / 100.0f;
    if (show) std::printf("New TimeLimit = %g\n", static_cast<double>(limit));
}

void cmd_depth() {
    // atoi yields 0 when no number is given, and that 0 is sent on like any other depth.
    const int depth = std::atoi(token[1]);
    char message[64];
    // The adapter's word for this is sd: "depth 8" goes out as "sd 8".
    std::snprintf(message, sizeof message, "sd %d", depth);
    SetDataToEngine(message);
    std::printf("Search to a depth of %d\n", depth);
}

void cmd_memory() {
    // Without an argument the command is a question, which the adapter answers with the size in
    // force.
    if (token[1][0] == '\0') {
        SetDataToEngine("memory");
        ExpectAnswerFromEngine(1);
        return;
    }
    int megabytes;
    // Text that does not start with a number is dropped without a message, and nothing is sent.
    if (std::sscanf(token[1], "%d", &megabytes) == 1) {
        char message[64];
        // Two lines in one message: the first sets the size, the second asks for it. "memory 64"
        // becomes "memory 64" followed by "memory".
        std::snprintf(message, sizeof message, "memory %d\nmemory", megabytes);
        SetDataToEngine(message);
    }
}

void cmd_strength() {
    // The same bounds are written out in the two messages below and in helpstr; change them
    // together.
    constexpr long EloMin = 800, EloMax = 2400;
    const char* argument = token[1];
    if (argument[0] == '\0') {
        SetDataToEngine("strength");
        ExpectAnswerFromEngine(1);
        return;
    }
    // Compares the whole rest of the line, so "off" followed by another word is not taken as off
    // but refused below as invalid.
    if (std::strcmp(argument, "off") == 0) {
        SetDataToEngine("strength off");
        std::printf("Strength off: full strength\n");
        return;
    }
    char* end = nullptr;
    const long elo = std::strtol(argument, &end, 10);
    // The first test catches text without a leading number, the second anything after it: "1500x"
    // and "1500 2" are both refused.
    if (end == argument || *end != '\0') {
        // A refused value sends nothing, so the adapter keeps its setting.
        std::printf("Invalid strength: %s (give 800 to 2400, or off)\n", argument);
    } else if (elo < EloMin || elo > EloMax) {
        std::printf("Strength out of range: %s (give 800 to 2400, or off)\n", argument);
    } else {
        char message[32];
        // The range check keeps elo to four digits at most, so the text fits the 32 bytes with
        // room to spare.
        std::snprintf(message, sizeof message, "strength %ld", elo);
        SetDataToEngine(message);
        std::printf("Strength %ld\n", elo);
    }
}

void cmd_cores() {
    // The adapter checks the count, answers a bad one, and reports the count in force.
    if (token[1][0] == '\0') {
        SetDataToEngine("cores");
        ExpectAnswerFromEngine(1);
    } else if (flags & XBOARD) {
        // In xboard mode the line goes out as typed, without the added question, and the prompt
        // waits for nothing.
        SetDataToEngine(token[0]);
    } else {
        char message[BUF_SIZE];
        // At the console a second line asks for the count in force: "cores 4" is sent as "cores 4"
        // and then "cores". The user thus sees what the adapter accepted, not what was typed.
        std::snprintf(message, sizeof message, "%s\ncores", token[0]);
        SetDataToEngine(message);
        ExpectAnswerFromEngine(1);
    }
}

void cmd_hash() {
    // HASH is one of the bits that cmd_exit carries over from analysis, so a change made while
    // analyzing lasts.
    Switch(HASH, "hashon", "hashoff", "Hashing %s\n");
}

void cmd_null() {
    // NULLMOVE outlasts analysis in the same way as HASH.
    Switch(NULLMOVE, "nullon", "nulloff", "Null moves %s\n");
}

void cmd_book() {
    if (tokeneq(token[1], "add")) {
        // The adapter takes a line of at most 4095 characters.
        if (token[2][0] != '\0' && access(token[2], F_OK) == 0) {
            char message[BUF_SIZE];
            // token[2] runs to the end of the line, so a file name may contain blanks.
            const int length = std::snprintf(message, sizeof message, "book add %s", token[2]);
            // snprintf returns the length the full text would have had, so a name cut short by the
            // buffer is noticed and never sent.
            if (length < 0 || length >= static_cast<int>(BUF_SIZE) - 1) {
                std::printf("File name too long: book not built.\n");
                return;
            }
            SetDataToEngine(message);
        } else {
            std::printf("The syntax to add a new book is:\n\n\tbook add file.pgn\n");
            SetDataToEngine("book ");
        }
    } else if (tokeneq(token[1], "on") || tokeneq(token[1], "prefer")) {
        SetDataToEngine("book on");
        std::printf("book now on.\n");
    } else if (tokeneq(token[1], "off")) {
        SetDataToEngine("book off");
        std::printf("book now off.\n");
    } else if (tokeneq(token[1], "best")) {
        SetDataToEngine("book best");
        std::printf("book now best.\n");
    } else if (tokeneq(token[1], "worst")) {
        SetDataToEngine("book worst");
        std::printf("book now worst.\n");
    } else if (tokeneq(token[1], "random")) {
        SetDataToEngine("book random");
        std::printf("book now random.\n");
    } else {
        // Nothing is sent for an unknown or missing option, so the book setting stays as it is.
        std::printf("Incorrect book option\n");
    }
}

void cmd_list() {
    if (token[1][0] == '\0') {
        // The order used when no word is given.
        DBListPlayer("rscore");
    } else if (token[1][0] == '?') {
        std::printf("name    - list known players alphabetically\n");
        std::printf("score   - list by VESK best result first \n");
        std::printf("reverse - list by VESK worst result first\n");
    } else {
        // Everything else is passed on unchecked; DBListPlayer has to deal with unknown words.
        DBListPlayer(token[1]);
    }
}

void cmd_rating() {
    // token[1] also holds the second number, but atoi stops at the blank between them. A missing
    // rating becomes 0, the value cmd_new sets as well.
    myrating = std::atoi(token[1]);
    opprating = std::atoi(token[2]);
    if (ofp == stdout && ProtocolOnly()) return; // a note for the game's log only
    // ofp is the game log once name has opened one, otherwise standard output, so at a console
    // without a log the line appears on screen.
    std::fprintf(ofp, "my rating = %d, opponent rating = %d\n", myrating, opprating);
    // Flushed at once, so the log file is up to date while the game goes on.
    std::fflush(ofp);
}

void cmd_version() {
    if (flags & XBOARD)
        std::printf("Chess\n");
    else
        std::printf("%s %s\n", ProgramName, ProgramVersion);
}

void cmd_usage() {
    // A single printf format built from adjacent literals: a percent sign added to the text must
    // be doubled, and progname stays the only argument.
    std::printf("\n"
                "Usage: %s [OPTION]...\n"
                "\n"
                "Play the game of chess\n"
                "\n"
                "Options:\n"
                " -h, --help         display this help and exit\n"
                " -v, --version      display version information and exit\n"
                " -q, --quiet        make the program silent on startup\n"
                "     --silent       same as -q\n"
                "\n"
                " -x, --xboard       start in engine mode\n"
                " -p, --post         start up showing thinking\n"
                " -e, --easy         disable thinking in opponents time\n"
                " -m, --manual       enable manual mode\n"
                " -u, --uci          enable UCI protocol (externally behave as UCI engine)\n"
                " -M size, --memory=size   specify memory usage in MB for hashtable\n"
                "\n"
                " --annotate IN.pgn [-o OUT.pgn] [--time SECONDS | --depth N | --nodes N]\n"
                "            [--jobs N] [--svg DIR]\n"
                "                    annotate every game of IN.pgn: evaluations, mistakes,\n"
                "                    better lines, a summary per side, evaluation graphs\n"
                "\n"
                " Options xboard and post are accepted without leading dashes\n"
                " for backward compatibility.\n"
                "\n"
                " Moves are accepted either in standard algebraic notation (SAN) or\n"
                " in coordinate algebraic notation.\n"
                "\n"
                " zeruzariz.ini allows setting config options. See info for details.\n"
                " The file will be looked up in the current directory and, if not found\n"
                " there, in the directory pointed to by environment variable\n"
                " ZERUZARIZ_PKGDATADIR.\n"
                "\n"
                "\n",
                progname);
}

// The adapter answers the forwarded line itself; a second, earlier answer from
// here would tell a GUI that commands are done before they are.
void cmd_ping() {
    // token[0] is the whole line, so whatever follows the word ping reaches the adapter with it.
    SetDataToEngine(token[0]);
}

void cmd_edit() {
    // At the console the command does nothing, without a message; in xboard mode the refusal takes
    // the protocol's form for showing an error to the user.
    if (!(flags & XBOARD)) return;
    std::printf("tellusererror command 'edit' not implemented\n");
    // Output to a pipe is normally held in a buffer, so without the flush the GUI could get the
    // refusal late.
    std::fflush(stdout);
}
