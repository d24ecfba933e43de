// SPDX-License-Identifier: GPL-3.0-or-later
// Rating arithmetic for match results: the Elo difference a score stands for and its 95%
// margin from the spread of the game results; the normalised Elo of game pairs, and the
// sequential test on them that ends a match at a verdict.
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

// Game pairs (one opening played twice, the colours swapped) by the first player's points in
// the pair: LL, LD, DD or WL, WD, WW.
enum { PairPoints = 5 };
struct pentanomial_t {
    long count[PairPoints] = {0, 0, 0, 0, 0};
};

// The expected score of a player this many (logistic) Elo points stronger.
double score_from_elo(double elo);
// The normalised Elo of the pairs: the mean score's distance from even in standard deviations
// of a pair's mean score, divided by the square root of 2 (a pair is two games) and scaled by
// 800 / ln 10, which makes it the plain Elo of a match without draws; its 95% margin.
elo_estimate_t normalised_elo(const pentanomial_t& pairs);

// The log-likelihood-ratio bounds of a sequential test with false-positive rate alpha and
// false-negative rate beta: H0 is accepted at or below lower, H1 at or above upper.
struct sprt_bounds_t {
    double lower, upper;
};
sprt_bounds_t sprt_bounds(double alpha, double beta);
// The generalised sequential probability ratio test on the pairs: the log of the ratio of the
// likelihoods of the counts under H1 (Elo difference elo1) and H0 (elo0), each maximised over
// every pair-result distribution whose mean score is that of the hypothesis. An empty result
// count is taken as 0.001 pair so that the maximum exists; 0 without pairs.
double sprt_llr(const pentanomial_t& pairs, double elo0, double elo1);
