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

// The mean score (per game) of each pair result.
static constexpr double PairScore[PairPoints] = {0.0, 0.25, 0.5, 0.75, 1.0};

double score_from_elo(double elo) {
    return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0));
}

elo_estimate_t normalised_elo(const pentanomial_t& pairs) {
    elo_estimate_t e;
    double n = 0.0, sum = 0.0;
    for (int i = 0; i < PairPoints; i++) {
        n += pairs.count[i];
        sum += pairs.count[i] * PairScore[i];
    }
    if (n <= 0.0) return e;
    e.known = true;
    e.score = sum / n;
    double variance = 0.0;
    for (int i = 0; i < PairPoints; i++)
        variance += pairs.count[i] * (PairScore[i] - e.score) * (PairScore[i] - e.score);
    variance /= n;
    const double scale = 800.0 / std::log(10.0);
    if (variance > 0.0) {
        e.finite = true;
        e.elo = (e.score - 0.5) / std::sqrt(2.0 * variance) * scale;
        if (e.elo == 0.0) e.elo = 0.0; // +0, not -0
        e.margin_finite = true;
        e.margin = 1.96 * scale / std::sqrt(2.0 * n);
    } else if (e.score == 0.5) {
        // Every pair even: no spread to measure the distance by.
        e.finite = true;
    }
    return e;
}

sprt_bounds_t sprt_bounds(double alpha, double beta) {
    return {std::log(beta / (1.0 - alpha)), std::log((1.0 - beta) / alpha)};
}

// The largest log-likelihood lost by holding the pairs' mean score at s: the distribution
// that keeps it nearest the counts is count_i / (1 + lambda (score_i - s)), lambda the root of
// sum count_i (score_i - s) / (1 + lambda (score_i - s)) = 0, which falls as lambda grows on
// the interval where every denominator is positive.
static double likelihood_loss(const double count[PairPoints], double s) {
    double low = -1.0 / (1.0 - s), high = 1.0 / s;
    for (int step = 0; step < 200; step++) {
        const double lambda = 0.5 * (low + high);
        if (lambda == low || lambda == high) break;
        double slope = 0.0;
        for (int i = 0; i < PairPoints; i++)
            slope += count[i] * (PairScore[i] - s) / (1.0 + lambda * (PairScore[i] - s));
        if (slope > 0.0)
            low = lambda;
        else
            high = lambda;
    }
    const double lambda = 0.5 * (low + high);
    double loss = 0.0;
    for (int i = 0; i < PairPoints; i++)
        loss += count[i] * std::log(1.0 + lambda * (PairScore[i] - s));
    return loss;
}

double sprt_llr(const pentanomial_t& pairs, double elo0, double elo1) {
    long total = 0;
    double count[PairPoints];
    for (int i = 0; i < PairPoints; i++) {
        total += pairs.count[i];
        count[i] = pairs.count[i] > 0 ? static_cast<double>(pairs.count[i]) : 1e-3;
    }
    if (total == 0) return 0.0;
    return likelihood_loss(count, score_from_elo(elo0)) -
           likelihood_loss(count, score_from_elo(elo1));
}
