// SPDX-License-Identifier: GPL-3.0-or-later
// Elo difference and margin of a match score.
#include "match_stats.h"

#include <cmath>
#include <cstdio>

double elo_from_score(double score) {
    return -400.0 * std::log10(1.0 / score - 1.0);
}

elo_estimate_t elo_estimate(int wins, int draws, int losses) {
    elo_estimate_t e;
    const int games = wins + draws + losses;
    if (games <= 0) return e;
    e.known = true;
    e.score = (wins + 0.5 * draws) / games;
    e.finite = e.score > 0.0 && e.score < 1.0;
    // An even score is +0, not -0.
    if (e.finite) e.elo = e.score == 0.5 ? 0.0 : elo_from_score(e.score);
    // Spread of the single game results around the mean score.
    const double s = e.score;
    const double variance =
        (wins * (1.0 - s) * (1.0 - s) + draws * (0.5 - s) * (0.5 - s) + losses * s * s) / games;
    const double error = std::sqrt(variance / games);
    const double low = s - 1.96 * error, high = s + 1.96 * error;
    e.margin_finite = e.finite && low > 0.0 && high < 1.0;
    if (e.margin_finite) e.margin = (elo_from_score(high) - elo_from_score(low)) / 2.0;
    return e;
}

void elo_format(const elo_estimate_t& e, char text[], int size) {
    if (!e.known)
        std::snprintf(text, size, "none");
    else if (!e.finite)
        std::snprintf(text, size, "%s", e.score > 0.5 ? "+inf" : "-inf");
    else if (!e.margin_finite)
        std::snprintf(text, size, "%+.1f +/- inf", e.elo);
    else
        std::snprintf(text, size, "%+.1f +/- %.1f", e.elo, e.margin);
}
