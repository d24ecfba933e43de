// SPDX-License-Identifier: GPL-3.0-or-later
// perft: counts the leaf nodes of the legal move tree on one of the
// program's chess models, for one position or a whole EPD suite.
#include "perft_model.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The list lives inside the function because models register from static initialisers in other
// source files, whose order is not fixed. It is built on first use, so it exists for whichever
// model comes first.
std::vector<PerftModel>& models() {
    static std::vector<PerftModel> list;
    return list;
}

// The result points into the vector and would dangle if a later registration made it grow. The
// lookup therefore belongs after static initialisation, as in main.
const PerftModel* find_model(const std::string& name) {
    for (const PerftModel& m : models())
        if (name == m.name) return &m;
    return nullptr;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void print_totals(uint64_t nodes, double time) {
    std::printf("nodes %llu time %.3f nps %.0f\n", static_cast<unsigned long long>(nodes), time,
                time > 0 ? static_cast<double>(nodes) / time : 0.0);
}

// Returns 2 for a bad command line, which scripts can tell from the 1 that stands for an
// unreadable position, an unopened file or a wrong count.
int usage() {
    std::fprintf(stderr, "usage: perft [--model NAME] [--divide] FEN DEPTH\n"
                         "       perft [--model NAME] --epd FILE [--depth D]\n"
                         "models:");
    for (const PerftModel& m : models()) std::fprintf(stderr, " %s", m.name);
    std::fprintf(stderr, "\n");
    return 2;
}

int run_one(const PerftModel& model, const std::string& fen, int depth, bool divide) {
    if (!model.set_fen(fen)) {
        std::fprintf(stderr, "perft: cannot read FEN \"%s\"\n", fen.c_str());
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    uint64_t nodes = 0;
    // With divide the total is the sum of the root moves' counts. Depth 0 has no root moves to
    // list and goes to the plain count.
    if (divide && depth >= 1) {
        for (const auto& [move, count] : model.divide(depth)) {
            std::printf("%s %llu\n", move.c_str(), static_cast<unsigned long long>(count));
            nodes += count;
        }
    } else {
        nodes = model.perft(depth);
    }
    print_totals(nodes, seconds_since(start));
    return 0;
}

// Each line: FEN ;D1 n1 ;D2 n2 ...
int run_epd(const PerftModel& model, const std::string& file, int max_depth) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "perft: cannot open \"%s\"\n", file.c_str());
        return 1;
    }
    int passed = 0, failed = 0;
    uint64_t total = 0;
    auto start = std::chrono::steady_clock::now();
    std::string line;
    while (std::getline(in, line)) {
        size_t semi = line.find(';');
        // Without a semicolon semi is npos and the whole line is the FEN; the field loop below is
        // then skipped.
        std::string fen = line.substr(0, semi);
        while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\r')) fen.pop_back();
        if (fen.empty()) continue;
        if (!model.set_fen(fen)) {
            std::printf("cannot read FEN %s\n", fen.c_str());
            ++failed;
            continue;
        }
        bool ok = true;
        while (semi != std::string::npos) {
            size_t next = line.find(';', semi + 1);
            // For "FEN ;D1 20 ;D2 400" the first field is "D1 20 ". At the last field next is
            // npos, the length becomes huge and substr stops at the end of the line.
            std::istringstream field(line.substr(semi + 1, next - semi - 1));
            // Must advance before the checks below, since their continue would otherwise read the
            // same field for ever.
            semi = next;
            std::string tag;
            unsigned long long expected = 0;
            // "D3 8902" gives depth 3 and 8902 expected nodes. Fields of another form are skipped
            // and do not fail the position.
            if (!(field >> tag >> expected) || tag.size() < 2 || tag[0] != 'D') continue;
            int depth = std::atoi(tag.c_str() + 1);
            // A tag such as "Dx" becomes depth 0 through atoi and is dropped here. A max_depth of
            // 0 means no limit.
            if (depth < 1 || (max_depth > 0 && depth > max_depth)) continue;
            uint64_t found = model.perft(depth);
            total += found;
            // The remaining depths are still counted after a mismatch, but the line adds only one
            // to failed.
            if (found != expected) {
                std::printf("mismatch %s depth %d expected %llu found %llu\n", fen.c_str(), depth,
                            expected, static_cast<unsigned long long>(found));
                ok = false;
            }
        }
        ok ? ++passed : ++failed;
    }
    print_totals(total, seconds_since(start));
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

// The result is always true; it exists so that a model can register by initialising a
// namespace-scope constant, which runs the call before main looks up a name.
bool perft_register(const PerftModel& model) {
    models().push_back(model);
    return true;
}

int main(int argc, char** argv) {
    std::string model_name = "engine", epd;
    bool divide = false;
    int depth = 0;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--model" && i + 1 < argc) {
            model_name = argv[++i];
        } else if (arg == "--divide") {
            divide = true;
        } else if (arg == "--epd" && i + 1 < argc) {
            epd = argv[++i];
        } else if (arg == "--depth" && i + 1 < argc) {
            depth = std::atoi(argv[++i]);
        } else {
            words.push_back(arg);
        }
    }
    const PerftModel* model = find_model(model_name);
    if (model == nullptr) {
        std::fprintf(stderr, "perft: unknown model \"%s\"\n", model_name.c_str());
        return usage();
    }
    if (!epd.empty()) return run_epd(*model, epd, depth);
    // The FEN may come as one word or as its six fields.
    if (words.size() < 2) return usage();
    std::string fen;
    // The last word is the depth and all words before it are joined again with single spaces, so a
    // quoted and an unquoted FEN give the same string.
    for (size_t i = 0; i + 1 < words.size(); ++i) fen += (i ? " " : "") + words[i];
    return run_one(*model, fen, std::atoi(words.back().c_str()), divide);
}
