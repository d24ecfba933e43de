// SPDX-License-Identifier: GPL-3.0-or-later
// Rating arithmetic for match results: the Elo difference a score stands for, and its
// 95% margin from the spread of the game results.
#pragma once

struct elo_estimate_t {
    bool known = false;         // at least one game
    double score = 0.0;         // points per game, 0..1
    bool finite = false;        // the score is neither 0 nor 1
    double elo = 0.0;           // difference for the first player
    bool margin_finite = false; // the 95% band stays inside 0..1
    double margin = 0.0;        // half the width of the band, in Elo
};

// The Elo difference for a score per game strictly between 0 and 1.
double elo_from_score(double score);
// The estimate for wins, draws and losses of the first player.
elo_estimate_t elo_estimate(int wins, int draws, int losses);
// "+147.2 +/- 66.0", "+inf", "-inf +/- inf" and the like; "none" without games.
void elo_format(const elo_estimate_t& estimate, char text[], int size);
