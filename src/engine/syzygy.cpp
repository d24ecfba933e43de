// SPDX-License-Identifier: GPL-3.0-or-later
// Syzygy endgame tablebases through libfathom.
#include "syzygy.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "move.h"
#include "option.h"
#include "protocol.h"
#include "value.h"

#ifdef ZZ_SYZYGY
#include <tbprobe.h>
#endif

namespace engine {

namespace {

// The published 3- and 4-men tables: their exact length and FNV-1a digest. The
// library trusts what it reads: a damaged file of the right length and magic ends
// the process inside it, so the tables whose content is known are compared whole.
struct known_table_t {
    const char* name;
    long long size;
    uint64_t digest;
};

constexpr known_table_t KnownTables[] = {
    {"KBBvK.rtbw", 58000, 0xb554264f694d7b00ULL},  {"KBBvK.rtbz", 136272, 0x82736be160f4927cULL},
    {"KBNvK.rtbw", 7632, 0xeed1406e8d57ee45ULL},   {"KBNvK.rtbz", 461840, 0xc19337f62c9289cbULL},
    {"KBPvK.rtbw", 81424, 0x04a4d63fcb9e89b2ULL},  {"KBPvK.rtbz", 75792, 0x6c0add30441de0c8ULL},
    {"KBvK.rtbw", 80, 0x38465ed6c609fe55ULL},      {"KBvK.rtbz", 80, 0x66dee1ee5f2dceeaULL},
    {"KBvKB.rtbw", 1232, 0x7ea9e6a8be1d1478ULL},   {"KBvKB.rtbz", 80, 0x8b67f34736dcc400ULL},
    {"KBvKN.rtbw", 2256, 0x886e40bfcaceabdfULL},   {"KBvKN.rtbz", 80, 0x43101283f70556c0ULL},
    {"KBvKP.rtbw", 107472, 0x87bc4d7f7603a5a8ULL}, {"KBvKP.rtbz", 5968, 0x923b47e1206d61f4ULL},
    {"KNNvK.rtbw", 1360, 0x1b86ac0c386e1b7bULL},   {"KNNvK.rtbz", 80, 0xf9b5d87c40a3c726ULL},
    {"KNPvK.rtbw", 93200, 0x77292965882d2247ULL},  {"KNPvK.rtbz", 111056, 0x314e52ed2220807bULL},
    {"KNvK.rtbw", 80, 0x30961ea6322412d6ULL},      {"KNvK.rtbz", 80, 0xbdbd1d31aed1f76fULL},
    {"KNvKN.rtbw", 1168, 0xddd56c406e2dd2ceULL},   {"KNvKN.rtbz", 80, 0xf3f5dd6a643b9515ULL},
    {"KNvKP.rtbw", 148048, 0x139249841fe6f882ULL}, {"KNvKP.rtbz", 10640, 0xa10ec9f416b32a33ULL},
    {"KPPvK.rtbw", 25104, 0x7b8e95de83037902ULL},  {"KPPvK.rtbz", 8656, 0x34b8e14420982986ULL},
    {"KPvK.rtbw", 7824, 0x8b25c4857a11c72fULL},    {"KPvK.rtbz", 4176, 0x7a09904f975ab91dULL},
    {"KPvKP.rtbw", 245328, 0x26a61ffd0d68d947ULL}, {"KPvKP.rtbz", 54480, 0xfb6d7a4e22aa58f0ULL},
    {"KQBvK.rtbw", 4944, 0x7831e45274979ec8ULL},   {"KQBvK.rtbz", 139088, 0x4905b5cc70dfdce4ULL},
    {"KQNvK.rtbw", 3600, 0xe9df56206dcc0dc1ULL},   {"KQNvK.rtbz", 156432, 0xc232a58e7784a099ULL},
    {"KQPvK.rtbw", 12496, 0x041cdd54aab97800ULL},  {"KQPvK.rtbz", 32208, 0xb125d53e8de23dbfULL},
    {"KQQvK.rtbw", 7056, 0x8535d782fd6ae504ULL},   {"KQQvK.rtbz", 25936, 0x785768043712206fULL},
    {"KQRvK.rtbw", 4560, 0x9b4263cf5fd82e44ULL},   {"KQRvK.rtbz", 44112, 0x47c63344bd626f46ULL},
    {"KQvK.rtbw", 272, 0x15c56db0f87df342ULL},     {"KQvK.rtbz", 5328, 0x46375f55c3798490ULL},
    {"KQvKB.rtbw", 6672, 0xec44a9817684ba52ULL},   {"KQvKB.rtbz", 195216, 0x2964418b4837afc1ULL},
    {"KQvKN.rtbw", 10064, 0x914149a58eb1b50fULL},  {"KQvKN.rtbz", 162640, 0x88b0ced65d2a6cf8ULL},
    {"KQvKP.rtbw", 58064, 0x5b0a06253aeedf78ULL},  {"KQvKP.rtbz", 205776, 0xed1ff3051bb51ae4ULL},
    {"KQvKQ.rtbw", 16528, 0xe82bce87c5eac97aULL},  {"KQvKQ.rtbz", 6736, 0x70affe8af0d3fa30ULL},
    {"KQvKR.rtbw", 20496, 0x7f8760caed9c5da4ULL},  {"KQvKR.rtbz", 309008, 0x7ae0f38d060c8e5bULL},
    {"KRBvK.rtbw", 2832, 0x5655208bc088fee1ULL},   {"KRBvK.rtbz", 261776, 0xb48b4065e7e79820ULL},
    {"KRNvK.rtbw", 2320, 0x78a5ef3afbd073bdULL},   {"KRNvK.rtbz", 295632, 0xbb1e5752754bda5cULL},
    {"KRPvK.rtbw", 5136, 0xb8dd173de6c88d0dULL},   {"KRPvK.rtbz", 12944, 0xd852e82eed18682bULL},
    {"KRRvK.rtbw", 1936, 0x153225f02b94a4c0ULL},   {"KRRvK.rtbz", 53520, 0x9c08959116b8e66eULL},
    {"KRvK.rtbw", 208, 0x01f19b65026eceecULL},     {"KRvK.rtbz", 8272, 0x436336a1fe76ff55ULL},
    {"KRvKB.rtbw", 32912, 0x4c44dc9ccb31c8ecULL},  {"KRvKB.rtbz", 9936, 0xa3d787ff0eeb3038ULL},
    {"KRvKN.rtbw", 100048, 0xc3057506fe673b29ULL}, {"KRvKN.rtbz", 93200, 0x1f5e920b42a6fbbeULL},
    {"KRvKP.rtbw", 179408, 0x1571e4e60fb7982aULL}, {"KRvKP.rtbz", 193424, 0xd2cf61b516bf1d6dULL},
    {"KRvKR.rtbw", 12944, 0xd6ffaee0433580aeULL},  {"KRvKR.rtbz", 3408, 0xe211c61e55cb689bULL},
};

// First bytes of the two kinds of file.
constexpr unsigned char MagicWdl[4] = {0x71, 0xe8, 0x23, 0x5d};
constexpr unsigned char MagicDtz[4] = {0xd7, 0x66, 0x0c, 0xa5};
// Every table file is padded to 64 bytes and ends with a 16-byte trailer.
constexpr long long FileAlign = 64;
constexpr long long FileTail = 16;

// The tables loaded and the probe options of the current search.
int Largest = 0;
int TableCount = 0;
std::string PrivateFolder; // links to the sound files, when some file was left out
int ProbeDepth = 1;
int ProbeLimit = SyzygyMenMax;
bool Rule50 = true;
bool RootInTables = false;
int RootValue = 0;

uint64_t fnv1a(uint64_t hash, const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; i++) {
        hash ^= data[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

const known_table_t* known_table(const char* name) {
    for (const known_table_t& table : KnownTables)
        if (std::strcmp(table.name, name) == 0) return &table;
    return nullptr;
}

bool ends_with(const char* text, const char* tail) {
    const std::size_t length = std::strlen(text), tail_length = std::strlen(tail);
    return length >= tail_length && std::strcmp(text + length - tail_length, tail) == 0;
}

// Men of a table named like "KRPvKB.rtbw".
int table_men(const char* name) {
    int men = 0;
    for (const char* p = name; *p != '.' && *p != '\0'; p++)
        if (*p != 'v') men++;
    return men;
}

void remove_private_folder() {
    if (PrivateFolder.empty()) return;
    if (DIR* dir = opendir(PrivateFolder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            unlink((PrivateFolder + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(PrivateFolder.c_str());
    PrivateFolder.clear();
}

// A folder of links to the files in paths, for the library; empty on failure.
std::string make_private_folder(const std::vector<std::string>& paths,
                                const std::vector<std::string>& names) {
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
        std::atexit(remove_private_folder);
        cleanup_registered = true;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp != nullptr && tmp[0] == '/' && std::strlen(tmp) < 512 ? tmp : "/tmp";
    pattern += "/zeruzariz-syzygy-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return std::string();
    PrivateFolder = buffer.data();
    for (std::size_t i = 0; i < paths.size(); i++) {
        char absolute[PATH_MAX];
        if (realpath(paths[i].c_str(), absolute) == nullptr) continue;
        if (symlink(absolute, (PrivateFolder + "/" + names[i]).c_str()) != 0) continue;
    }
    return PrivateFolder;
}

#ifdef ZZ_SYZYGY

// The position as the library reads it: bitboards with a1 = bit 0.
struct tb_board_t {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool turn; // true for White
};

tb_board_t tb_board(const board_t* board) {
    tb_board_t tb{};
    for (int colour = White; colour <= Black; colour++) {
        uint64_t& side = colour == White ? tb.white : tb.black;
        for (const int* p = board->piece_list[colour]; *p != 0; p++) {
            const uint64_t bit = uint64_t(1) << SquareTo64[*p];
            const int piece = board->square[*p];
            side |= bit;
            if (piece_is_king(piece))
                tb.kings |= bit;
            else if (piece_is_queen(piece))
                tb.queens |= bit;
            else if (piece_is_rook(piece))
                tb.rooks |= bit;
            else if (piece_is_bishop(piece))
                tb.bishops |= bit;
            else if (piece_is_knight(piece))
                tb.knights |= bit;
        }
        for (const int* p = board->pawn_list[colour]; *p != 0; p++) {
            const uint64_t bit = uint64_t(1) << SquareTo64[*p];
            side |= bit;
            tb.pawns |= bit;
        }
    }
    tb.ep = board->ep_square != SquareNone ? unsigned(SquareTo64[board->ep_square]) : 0;
    tb.turn = board->turn == White;
    return tb;
}

// The library's move of an engine move: the same origin and destination bits, its
// own promotion code (1 queen .. 4 knight).
unsigned tb_move(int move) {
    unsigned code = unsigned(move_from_to(move));
    if (move_is_promote(move)) code |= unsigned(4 - ((move >> 12) & 3)) << 12;
    return code;
}

#endif

} // namespace

int SyzygyProbeMen = 0;

const char* syzygy_file_fault(const char* path, const char* name) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return "cannot be read";
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return "is no regular file";
    }
    const long long size = st.st_size;
    const known_table_t* known = known_table(name);
    const char* fault = nullptr;
    unsigned char head[4] = {0, 0, 0, 0};
    if (size < FileAlign + FileTail || size % FileAlign != FileTail) {
        fault = "has a length no table has (cut short?)";
    } else if (read(fd, head, sizeof head) != sizeof head) {
        fault = "cannot be read";
    } else if (std::memcmp(head, ends_with(name, ".rtbw") ? MagicWdl : MagicDtz, 4) != 0) {
        fault = "does not start as a table of its kind";
    } else if (known != nullptr && known->size != size) {
        fault = "has not the length of the published table";
    } else if (known != nullptr) {
        uint64_t digest = fnv1a(0xcbf29ce484222325ULL, head, sizeof head);
        unsigned char buffer[65536];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            digest = fnv1a(digest, buffer, static_cast<std::size_t>(got));
        if (got < 0) {
            fault = "cannot be read";
        } else if (digest != known->digest) {
            fault = "differs from the published table (damaged)";
        }
    }
    close(fd);
    return fault;
}

bool syzygy_is_table_name(const char* name) {
    if (!ends_with(name, ".rtbw") && !ends_with(name, ".rtbz")) return false;
    const std::size_t length = std::strlen(name) - 5;
    // "K...vK...": one 'v' between two sides that each start with their king.
    if (length < 4 || name[0] != 'K') return false;
    int kings = 0, vs = 0;
    for (std::size_t i = 0; i < length; i++) {
        const char c = name[i];
        if (c == 'v') {
            vs++;
            if (i + 1 >= length || name[i + 1] != 'K') return false;
        } else if (c == 'K') {
            kings++;
        } else if (std::strchr("QRBNP", c) == nullptr) {
            return false;
        }
    }
    return vs == 1 && kings == 2 && table_men(name) <= SyzygyMenMax;
}

void syzygy_set_path(const char* path) {
#ifdef ZZ_SYZYGY
    // The library cannot start again after tb_free (nor take an empty path): it is
    // emptied by loading a folder that cannot hold a table.
    static bool loaded = false;
    if (loaded) tb_init("/dev/null");
    loaded = false;
#endif
    Largest = 0;
    TableCount = 0;
    remove_private_folder();
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "<empty>") == 0) return;
    if (!SyzygyBuilt) return;

    std::vector<std::string> folders, paths, names;
    bool left_out = false;
    int wdl_men = 0;
    const char* start = path;
    for (;;) {
        const char* end = std::strchr(start, ':');
        const std::size_t length = end != nullptr ? std::size_t(end - start) : std::strlen(start);
        if (length >= PATH_MAX - 32) {
            send("info string Tablebase folder name too long (%zu characters): not used", length);
        } else if (length > 0) {
            const std::string folder(start, length);
            DIR* dir = opendir(folder.c_str());
            if (dir == nullptr) {
                send("info string Cannot open tablebase folder %s: %s", folder.c_str(),
                     std::strerror(errno));
            } else {
                bool used = false;
                while (const dirent* entry = readdir(dir)) {
                    const char* name = entry->d_name;
                    if (!syzygy_is_table_name(name)) continue;
                    if (std::find(names.begin(), names.end(), name) != names.end()) {
                        left_out = true; // the first folder's copy is the one used
                        continue;
                    }
                    const std::string file = folder + "/" + name;
                    if (const char* fault = syzygy_file_fault(file.c_str(), name)) {
                        send("info string Tablebase file %s %s: not used", file.c_str(), fault);
                        left_out = true;
                        continue;
                    }
                    paths.push_back(file);
                    names.push_back(name);
                    used = true;
                    if (ends_with(name, ".rtbw")) {
                        TableCount++;
                        wdl_men = std::max(wdl_men, table_men(name));
                    }
                }
                closedir(dir);
                if (used) folders.push_back(folder);
            }
        }
        if (end == nullptr) break;
        start = end + 1;
    }

    if (TableCount == 0) {
        send("info string Found 0 tablebases");
        return;
    }
    // The library reads every table file of a folder it is given: when some file was
    // left out (damaged, or a second copy), it gets a folder of links to the sound ones.
    std::string library_path;
    if (left_out) {
        library_path = make_private_folder(paths, names);
        if (library_path.empty()) {
            send("info string Cannot make a folder for the sound tablebases: %s",
                 std::strerror(errno));
            TableCount = 0;
            return;
        }
    } else {
        for (const std::string& folder : folders) {
            if (!library_path.empty()) library_path += ':';
            library_path += folder;
        }
    }
#ifdef ZZ_SYZYGY
    loaded = true;
    if (!tb_init(library_path.c_str()) || TB_LARGEST == 0) {
        send("info string The tablebases could not be loaded");
        TableCount = 0;
        return;
    }
    Largest = std::min(int(TB_LARGEST), wdl_men);
#endif
    send("info string Found %d %s, up to %d pieces", TableCount,
         TableCount == 1 ? "tablebase" : "tablebases", Largest);
}

int syzygy_largest() {
    return Largest;
}

int syzygy_table_count() {
    return TableCount;
}

void syzygy_search_init() {
    RootInTables = false;
    RootValue = 0;
    SyzygyProbeMen = 0;
    if (!SyzygyBuilt) return;
    ProbeDepth = option_get_int("SyzygyProbeDepth");
    ProbeLimit = option_get_int("SyzygyProbeLimit");
    Rule50 = option_get_bool("Syzygy50MoveRule");
    SyzygyProbeMen = std::min(Largest, ProbeLimit);
}

bool syzygy_active() {
    return Largest > 0;
}

int syzygy_probe_depth() {
    return ProbeDepth;
}

int syzygy_value(int wdl, int height) {
    switch (wdl) {
    case TbWin: return ValueTbWin - height;
    case TbCursedWin: return Rule50 ? 0 : ValueTbWin - height;
    case TbBlessedLoss: return Rule50 ? 0 : -ValueTbWin + height;
    case TbLoss: return -ValueTbWin + height;
    default: return 0;
    }
}

#ifdef ZZ_SYZYGY

int syzygy_probe_wdl(const board_t* board) {
    if (board->total_count > SyzygyProbeMen || board->halfmove_clock != 0 ||
        board->castle_flags != FlagsNone)
        return TbFailed;
    const tb_board_t tb = tb_board(board);
    const unsigned result = tb_probe_wdl(tb.white, tb.black, tb.kings, tb.queens, tb.rooks,
                                         tb.bishops, tb.knights, tb.pawns, 0, 0, tb.ep, tb.turn);
    if (result == TB_RESULT_FAILED) return TbFailed;
    return int(result);
}

bool syzygy_root(list_t* list, const board_t* board) {
    if (board->total_count > SyzygyProbeMen || board->castle_flags != FlagsNone || list->size == 0)
        return false;
    const tb_board_t tb = tb_board(board);
    const unsigned clock = unsigned(std::max(board->halfmove_clock, 0));
    static TbRootMoves moves; // large; the root is ranked on one thread only
    // Wins are ranked strictly by their distance to zeroing, as the library ranks
    // them once a position has repeated: each move kept then brings the next capture,
    // pawn move or mate nearer, so no win is repeated away or runs into the
    // fifty-move rule, and it comes as fast as the tables know.
    constexpr bool ByDistance = true;
    bool ranked =
        tb_probe_root_dtz(tb.white, tb.black, tb.kings, tb.queens, tb.rooks, tb.bishops, tb.knights,
                          tb.pawns, clock, 0, tb.ep, tb.turn, ByDistance, Rule50, &moves) != 0;
    // Without the distance tables the win-draw-loss ones still rank the moves.
    if (!ranked)
        ranked =
            tb_probe_root_wdl(tb.white, tb.black, tb.kings, tb.queens, tb.rooks, tb.bishops,
                              tb.knights, tb.pawns, clock, 0, tb.ep, tb.turn, Rule50, &moves) != 0;
    if (!ranked || moves.size == 0) return false;

    // Every legal move must have its rank, or the ranking is not to be trusted.
    int rank[ListSize];
    int best = INT_MIN;
    for (int i = 0; i < list->size; i++) {
        const unsigned code = tb_move(list->move[i]);
        bool found = false;
        for (unsigned j = 0; j < moves.size && !found; j++) {
            if (moves.moves[j].move == code) {
                rank[i] = moves.moves[j].tbRank;
                found = true;
            }
        }
        if (!found) return false;
        best = std::max(best, rank[i]);
    }

    int kept = 0;
    for (int i = 0; i < list->size; i++) {
        if (rank[i] != best) continue;
        list->move[kept] = list->move[i];
        list->value[kept] = list->value[i];
        kept++;
    }
    list->size = kept;

    // Ranks: 1000 less the plies the fifty-move counter will show at the zeroing move
    // for a win (above 900 while the rule allows it, 1..900 for a win the rule
    // spoils), 0 a draw, and the same below 0 for losses.
    constexpr int RankWin = 900;
    int value = 0;
    if (best > RankWin || best < -RankWin) {
        unsigned dtz = 0;
        const unsigned result =
            tb_probe_root(tb.white, tb.black, tb.kings, tb.queens, tb.rooks, tb.bishops, tb.knights,
                          tb.pawns, clock, 0, tb.ep, tb.turn, nullptr);
        if (result != TB_RESULT_FAILED) dtz = TB_GET_DTZ(result);
        const int distance = std::min(int(dtz), ValueTbWin - ValueTbLimit - 1);
        value = best > 0 ? ValueTbWin - distance : -ValueTbWin + distance;
    }
    RootInTables = true;
    RootValue = value;
    return true;
}

#else

int syzygy_probe_wdl(const board_t*) {
    return TbFailed;
}

bool syzygy_root(list_t*, const board_t*) {
    return false;
}

#endif

int syzygy_root_value(int value) {
    if (!RootInTables || value_is_mate(value)) return value;
    return RootValue;
}

} // namespace engine
