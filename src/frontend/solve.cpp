// SPDX-License-Identifier: GPL-3.0-or-later
#include "solve.h"

#include "common.h"
#include "engine.h"
#include "epd.h"
#include "genmove.h"
#include "init.h"
#include "output.h"

#include <cstdio>
#include <cstring>
#include <string>

// Runs every position of an EPD file through the engine and tallies how often its move is among
// the best moves given. Solve loads a position and asks HasLegalMove before searching; the answer
// then goes to SolutionMatches, which compares it word by word and lets only the signs +#!? follow
// it.
bool SolutionMatches(const char* answer, const char* moves) {
    const size_t length = std::strlen(answer);
    if (length == 0) return false;
    for (const char* p = moves; *p;) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\t') ++end;
        const size_t word = static_cast<size_t>(end - p);
        if (word >= length && std::strncmp(p, answer, length) == 0 &&
            std::strspn(p + length, "+#!?") == word - length)
            return true;
        p = end;
    }
    return false;
}

static bool HasLegalMove() {
    // TreePtr[2] marks the end of the list starting at TreePtr[1]. Making them equal empties it,
    // so a gap after filtering means a legal move.
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    FilterIllegalMoves(1);
    return TreePtr[2] > TreePtr[1];
}

void Solve(const char* file) {
    // total starts at 1 and rises after the printing, so each tally includes the position just
    // tried.
    int correct = 0, total = 1;
    // Every run reads its file from the start, whatever was read before.
    ReadEPDFile(file, EPD_RESET);
    while (ReadEPDFile(file, EPD_ANNOUNCE)) {
        NewPosition();
        ShowBoard();
        // Stays empty when there is no legal move, which counts as incorrect.
        char answer[128] = "";
        if (HasLegalMove()) {
            SolvePosition(answer, epd_line);
            // Only a move made on this very position is its answer.
            if (GameCnt != 0) answer[0] = '\0';
        } else {
            std::printf("No legal move in this position\n");
        }
        const bool right = SolutionMatches(answer, solution);
        if (right) ++correct;
        std::printf("id: %s : %s<%s> %s\n", id, right ? "Correct:  " : "Incorrect:  ", answer,
                    solution);
        std::printf("Correct=%d Total=%d\n", correct, total);
        ++total;
    }
    ReadEPDFile(file, EPD_RESET);
    std::printf("\nTotal nodes = %ld\n", 0L);
}
