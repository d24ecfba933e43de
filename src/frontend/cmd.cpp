// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmd.h"

#include "common.h"
#include "debug.h"
#include "engine.h"
#include "epd.h"
#include "init.h"
#include "move.h"
#include "output.h"
#include "pgn.h"
#include "players.h"
#include "solve.h"
#include "util.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

char* token[3];
int preanalyze_flags = 0;
char logfile[128];
char gamefile[128];

namespace {

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The message for the adapter: text followed by the rest of a line, refused
// (false, with a message) when it does not fit one protocol line.
bool SetMessage(const char* head, const char* text) {
    char message[BUF_SIZE];
    const int length = std::snprintf(message, sizeof message, "%s%s", head, text);
    if (length < 0 || length >= static_cast<int>(BUF_SIZE) - 1) {
        std::printf("%sLine too long for the adapter: not sent.\n",
                    ProtocolOnly() ? "tellusererror " : "");
        return false;
    }
    SetDataToEngine(message);
    return true;
}

void Forward() {
    SetDataToEngine(token[0]);
}

void NotSupported(const char* command) {
    if (ProtocolOnly())
        std::printf("Error (unknown command): %s\n", command);
    else
        std::printf("'%s' not currently supported\n", command);
}

// Whether a word a GUI sent is written like a move (coordinates or SAN), so that
// refusing it is "Illegal move" rather than "Error (unknown command)".
bool LooksLikeMove(const char* text) {
    if (std::strncmp(text, "O-O", 3) == 0 || std::strncmp(text, "0-0", 3) == 0) return true;
    bool digit = false;
    for (const char* p = text; *p && !IsBlank(*p); ++p) {
        if (*p >= '1' && *p <= '8') {
            digit = true;
        } else if (!std::strchr("abcdefghKQRBNxnbrq=+#-", *p)) {
            return false;
        }
    }
    return digit;
}

// "go" after the next user move: the adapter waits in force mode after a
// position change or a take-back. Not when the user asked for force mode, and
// not for a GUI, which gives its own "go".
void AutoGoAtConsole() {
    if (!(flags & (XBOARD | MANUAL))) SetAutoGo(1);
}

// Steps of a typed move: validated, played, echoed; the adapter gets it in
// coordinates, which it reads in every case (the front end reads looser forms).
void UserMove(const char* text, const char* prefix) {
    const MoveEntry* found = ValidateMove(text);
    if (!found) {
        // A GUI reads only the protocol's two refusals.
        if (!ProtocolOnly())
            std::printf("Invalid move: %s\n", text);
        else if (prefix[0] != '\0' || LooksLikeMove(text))
            std::printf("Illegal move: %s\n", text);
        else
            std::printf("Error (unknown command): %s\n", text);
        std::fflush(stdout);
        return;
    }
    int move = found->move;
    char coordinates[16];
    MoveToCoordinates(move, coordinates, sizeof coordinates);
    SetUserInputValidMove(1);
    SetMessage(prefix, coordinates);
    ExpectAnswerFromEngine(1);
    SANMove(move, 1);
    if (!MakeMove(board.side, &move)) {
        SetDataToEngine("");
        SetUserInputValidMove(0);
        ExpectAnswerFromEngine(0);
        return;
    }
    std::snprintf(Game[GameCnt].san, sizeof Game[GameCnt].san, "%s", SANmv);
    if (!ProtocolOnly()) {
        std::printf("%d. %s\n", GameCnt / 2 + 1, text);
        std::fflush(stdout);
    }
    if (ofp != stdout) {
        std::fprintf(ofp, "%d. %s\n", GameCnt / 2 + 1, text);
        std::fflush(ofp);
    }
    if (!(flags & XBOARD)) ShowBoard();
    flags |= THINKING;
}

// Takes back the last move of the game record.
void TakeBack() {
    int move = Game[GameCnt].move;
    UnmakeMove(board.side, &move);
}

// Commands a GUI sends that the adapter carries out and the table above does
// not name; in xboard mode they are passed on as typed.
constexpr const char* AdapterOnly[] = {
    "computer", "draw",   "playother", "sd",     ".",       "pause",  "resume",
    "reset",    "hashon", "hashoff",   "nullon", "nulloff", "option",
};

bool IsAdapterOnly(const char* word) {
    for (const char* name : AdapterOnly)
        if (tokeneq(word, name)) return true;
    return false;
}

// The next free pair log.NNN / game.NNN; the log becomes ofp.
void OpenLogFile() {
    // A second name before a result: the log open until now is done with.
    if (ofp != stdout) std::fclose(ofp);
    ofp = stdout;
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(logfile, sizeof logfile, "log.%03d", n);
        std::snprintf(gamefile, sizeof gamefile, "game.%03d", n);
        if (access(logfile, F_OK) == 0) continue;
        FILE* file = std::fopen(logfile, "w");
        if (!file) {
            ofp = stdout;
            std::fprintf(stderr, "Failed to open %s for writing: %s\n", logfile,
                         std::strerror(errno));
        } else {
            ofp = file;
        }
        return;
    }
    std::fprintf(stderr, "Could not create logfile, all slots occupied.\n");
    std::fprintf(stderr, "You may consider deleting or renaming your existing logfiles.\n");
}

// The prompt follows the position after it was set up anew.
void PromptForSideToMove() {
    RealGameCnt = GameCnt;
    RealSide = board.side;
}

} // namespace

// clang-format off
const Command commands[] = {
    {"?", cmd_movenow},
    {"accepted", cmd_accepted},
    {"activate", cmd_activate},
    {"analyze", cmd_analyze},
    {"bk", cmd_bk},
    {"black", cmd_black},
    {"book", cmd_book},
    {"cores", cmd_cores},
    {"depth", cmd_depth},
    {"easy", cmd_easy},
    {"edit", cmd_edit},
    {"egtpath", cmd_egtpath},
    {"epdload", cmd_load},
    {"epdsave", cmd_save},
    {"exit", cmd_exit},
    {"force", cmd_force},
    {"go", cmd_go},
    {"hard", cmd_hard},
    {"hash", cmd_hash},
    {"help", cmd_help},
    {"hint", cmd_hint},
    {"ics", cmd_ics},
    {"level", cmd_level},
    {"list", cmd_list},
    {"load", cmd_load},
    {"manual", cmd_manual},
    {"memory", cmd_memory},
    {"name", cmd_name},
    {"new", cmd_new},
    {"nopost", cmd_nopost},
    {"null", cmd_null},
    {"otim", cmd_otim},
    {"pgnload", cmd_pgnload},
    {"pgnsave", cmd_pgnsave},
    {"ping", cmd_ping},
    {"post", cmd_post},
    {"protover", cmd_protover},
    {"quit", cmd_quit},
    {"random", cmd_random},
    {"rating", cmd_rating},
    {"rejected", cmd_rejected},
    {"remove", cmd_remove},
    {"result", cmd_result},
    {"save", cmd_save},
    {"setboard", cmd_setboard},
    {"show", cmd_show},
    {"solve", cmd_solve},
    {"solveepd", cmd_solve},
    {"st", cmd_st},
    {"strength", cmd_strength},
    {"switch", cmd_switch},
    {"test", cmd_test},
    {"time", cmd_time},
    {"undo", cmd_undo},
    {"usage", cmd_usage},
    {"usermove", cmd_usermove},
    {"variant", cmd_variant},
    {"version", cmd_version},
    {"white", cmd_white},
    {"xboard", cmd_xboard},
    {nullptr, nullptr},
};
// clang-format on

static_assert(sizeof commands / sizeof commands[0] == CommandCount + 1,
              "the command table and its count disagree");

int tokeneq(const char* word, const char* name) {
    while (*word && *name && !IsBlank(*word) && !IsBlank(*name)) {
        if (*word != *name) return 0;
        ++word;
        ++name;
    }
    if (*word && !IsBlank(*word)) return 0;
    return *name == '\0' || IsBlank(*name);
}

void MoveToCoordinates(int move, char* out, size_t size) {
    static constexpr char PromotionLetter[] = "  nbrq";
    const int promo = PromotePiece(move);
    if (promo >= knight && promo <= queen)
        std::snprintf(out, size, "%s%s%c", algbr[FromSq(move)], algbr[ToSq(move)],
                      PromotionLetter[promo]);
    else
        std::snprintf(out, size, "%s%s", algbr[FromSq(move)], algbr[ToSq(move)]);
}

void parse_input() {
    dataToEngine[0] = '\0';
    ExpectAnswerFromEngine(0);
    SetUserInputValidMove(0);
    ChangeColor(0);

    char* p = inputstr;
    for (char*& word : token) {
        while (*p && IsBlank(*p)) ++p;
        word = p;
        while (*p && !IsBlank(*p)) ++p;
    }
    // Drop the line end and trailing blanks: every token then ends there.
    size_t length = std::strlen(inputstr);
    while (length > 0 && IsBlank(inputstr[length - 1])) --length;
    inputstr[length] = '\0';

    for (const Command* c = commands; c->name; ++c) {
        if (tokeneq(token[0], c->name)) {
            c->handler();
            return;
        }
    }
    if ((flags & XBOARD) && IsAdapterOnly(token[0])) {
        Forward();
        return;
    }
    UserMove(token[0], "");
}

void cmd_movenow() {
    SetDataToEngine("?");
}
void cmd_accepted() {
    Forward();
}
void cmd_activate() {
    NotSupported("activate");
}

void cmd_analyze() {
    // Kept for "exit": the flag word nothing else would store.
    preanalyze_flags = flags;
    flags |= ANALYZE;
    SetDataToEngine("hard\npost\nanalyze");
}

void cmd_bk() {
    SetDataToEngine("bk");
}
void cmd_black() {
    NotSupported("black");
}
void cmd_easy() {
    Forward();
}

// "egtpath syzygy FOLDERS": the engine's tablebase folders, passed on. A GUI is told
// the program knows no other kind of table, so only the console hears of a mistake.
void cmd_egtpath() {
    if (tokeneq(token[1], "syzygy") && token[2][0] != '\0') {
        Forward();
    } else if (!(flags & XBOARD)) {
        std::printf("Usage: egtpath syzygy FOLDER[:FOLDER...]\n");
    }
}

void cmd_exit() {
    if (!(flags & ANALYZE)) {
        flags |= QUIT;
        return;
    }
    // The mode word as it was before analysis; the settings changed meanwhile
    // stay. The adapter leaves analysis without a side to play, as after force.
    constexpr int Settings = XBOARD | HASH | NULLMOVE;
    flags = (preanalyze_flags & ~(Settings | ANALYZE)) | (flags & Settings) | MANUAL;
    Forward();
}

void cmd_force() {
    flags |= MANUAL;
    Forward();
}

void cmd_go() {
    flags |= THINKING;
    flags &= ~(MANUAL | HALTED);
    computer = board.side;
    ExpectAnswerFromEngine(1);
    ChangeColor(1);
    Forward();
}

void cmd_hard() {
    Forward();
}
void cmd_hint() {
    Forward();
}
void cmd_ics() {
    Forward();
}

void cmd_load() {
    if (!LoadEPD(token[1])) return; // it said why; board and game are as they were
    if (!ValidateBoard()) {
        flags |= HALTED;
        std::printf("Board is wrong!\n");
        return;
    }
    PromptForSideToMove();
    // The position as set up here, not the file's text: the adapter must
    // see the same board whatever else the file holds.
    char fen[128];
    PositionToFEN(fen, sizeof fen);
    SetMessage("setboard ", fen);
    AutoGoAtConsole();
}

void cmd_manual() {
    flags |= MANUAL;
    SetDataToEngine("force");
}

void cmd_name() {
    Forward();
    std::snprintf(name, sizeof name, "%s", token[1]);
    OpenLogFile();
}

void cmd_new() {
    InitVars();
    NewPosition();
    flags &= ~THINKING;
    if (!(flags & ANALYZE)) flags &= ~MANUAL;
    myrating = opprating = 0;
    Forward();
}

void cmd_nopost() {
    Forward();
}
void cmd_otim() {
    Forward();
}

void cmd_pgnload() {
    if (!PGNReadFromFile(token[1])) return; // it said why
    // The adapter gets the game's first position and its moves, so that its
    // record matches this one and take-backs agree.
    char message[BUF_SIZE + 1];
    std::snprintf(message, BUF_SIZE - 1, "setboard %s", game_origin.fen);
    SendToEngine(message);
    for (int i = 0; i <= GameCnt; ++i) {
        MoveToCoordinates(Game[i].move, message, BUF_SIZE - 1);
        SendToEngine(message);
    }
    PromptForSideToMove();
    AutoGoAtConsole();
}

void cmd_pgnsave() {
    if (token[1][0] == '\0') {
        std::printf("Invalid filename.\n");
        return;
    }
    PGNSaveToFile(token[1], "");
}

// Nothing comes back for it, so the prompt does not wait.
void cmd_post() {
    Forward();
}

void cmd_protover() {
    protover = std::atoi(token[1]);
    // The adapter says "feature done=1" once, after its first protover 2 or later.
    static bool asked = false;
    if (protover >= 2 && (flags & XBOARD) && !asked) {
        asked = true;
        featuresPending = true;
    }
    Forward();
}

void cmd_quit() {
    flags |= QUIT;
}

void cmd_random() {
    if (!ProtocolOnly()) NotSupported("random"); // xboard sends it and expects no answer
    Forward();
}

void cmd_rejected() {}

// After remove at the console, where the adapter was stopped: the computer
// thinks again when it is on move, else after the user's next move.
static void ResumeAtConsole() {
    if (flags & (XBOARD | MANUAL)) return;
    if (board.side != computer) {
        SetAutoGo(1);
        return;
    }
    char message[BUF_SIZE + 4];
    std::snprintf(message, sizeof message, "%s\ngo", dataToEngine);
    SetDataToEngine(message);
    flags |= THINKING;
    ExpectAnswerFromEngine(1);
}

void cmd_remove() {
    // The computer's reply may be on its way. The adapter first handles what it
    // was sent (at the console it also stops thinking), and a reply it made
    // before that is played here, so that both boards take back the same moves.
    SettleWithAdapter(flags & XBOARD ? "" : "force\n");
    if (GameCnt < 0) {
        Forward();
        if (!ProtocolOnly()) std::printf("No moves to undo! ");
        std::fflush(stdout);
        ResumeAtConsole();
        return;
    }
    flags &= ~HALTED;
    TakeBack();
    if (GameCnt >= 0) {
        Forward();
        TakeBack();
        if (!(flags & XBOARD)) ShowBoard();
    } else {
        // The adapter takes back two moves or none; one it takes with undo.
        SetDataToEngine("undo");
    }
    PGNSaveToFile("game.log", "");
    ResumeAtConsole();
}

void cmd_result() {
    Forward();
    if (ofp == stdout) return;
    std::fprintf(ofp, "result: %s\n", token[1]);
    std::fclose(ofp);
    ofp = stdout;
    if (!ProtocolOnly()) std::printf("Save to %s\n", gamefile);
    PGNSaveToFile(gamefile, token[1]);
    DBUpdatePlayer(name, token[1]);
}

void cmd_save() {
    if (token[1][0] == '\0') {
        std::printf("Invalid filename.\n");
        return;
    }
    SaveEPD(token[1]);
}

void cmd_setboard() {
    if (ParseEPD(token[1]) != 0) {
        // Nothing is sent: the adapter keeps the position that both still share.
        // The GUI's text follows, as GUIs tell their own probes apart by it
        // (PyChess stops its analyser with an empty board after "exit").
        if (flags & XBOARD)
            std::printf("tellusererror Illegal position: %s\n", token[1]);
        else
            std::printf("Illegal position: %s\n", token[1]);
        std::fflush(stdout);
        return;
    }
    NewPosition();
    PromptForSideToMove();
    // The position as read here, not the text: the adapter's reader is
    // stricter (unknown letters, short ranks) and ends the program on a FEN
    // it cannot read.
    char fen[128];
    PositionToFEN(fen, sizeof fen);
    SetMessage("setboard ", fen);
    AutoGoAtConsole();
}

void cmd_solve() {
    Solve(token[1]);
}

void cmd_switch() {
    NotSupported("switch");
}
void cmd_test() {
    NotSupported("test");
}

void cmd_undo() {
    // As for remove: the adapter stops, and a reply it made before that is
    // played here too; then both take back.
    SettleWithAdapter("force\n");
    SetDataToEngine("undo");
    ChangeColor(1);
    AutoGoAtConsole();
    if (GameCnt >= 0)
        TakeBack();
    else if (!ProtocolOnly())
        std::printf("No moves to undo! ");
    if (!(flags & XBOARD)) ShowBoard();
    std::fflush(stdout);
}

void cmd_usermove() {
    UserMove(token[1], "usermove ");
}

// The adapter knows which variants the engine can play: it accepts those and answers the
// others with an error, so a GUI is not left believing it plays another game.
void cmd_variant() {
    Forward();
}

void cmd_white() {
    NotSupported("white");
}

void cmd_xboard() {
    SetDataToEngine("xboard");
    if (tokeneq(token[1], "off"))
        flags &= ~XBOARD;
    else
        flags |= XBOARD;
}
