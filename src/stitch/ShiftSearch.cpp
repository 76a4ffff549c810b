#include "stitch/ShiftSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stitch {

namespace {

template <bool BothBands>
double correlation(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int shift) {
    const int from = std::max(0, shift);
    const int to = std::min(cur.width, prev.width + shift);
    if (to - from < std::max(4, cur.width / 3))
        return -1;
    double sw = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int row = 0; row < cur.rows; ++row) {
        const float* a = cur.values.data() + size_t(row) * size_t(cur.width);
        const float* b = prev.values.data() + size_t(row) * size_t(prev.width) - shift;
        const float* wa = weight.cur.values.data() + size_t(row) * size_t(weight.cur.width);
        const float* wb =
            weight.prev.values.data() + size_t(row) * size_t(weight.prev.width) - shift;
        // Float sums within a row are exact enough for a few hundred pixels and much faster.
        float rw = 0, ra = 0, rb = 0, raa = 0, rbb = 0, rab = 0;
        for (int x = from; x < to; ++x) {
            const float w = BothBands ? wa[x] + wb[x] : wa[x];
            const float pa = w * a[x], pb = w * b[x];
            rw += w;
            ra += pa;
            rb += pb;
            raa += pa * a[x];
            rbb += pb * b[x];
            rab += pa * b[x];
        }
        sw += rw, sa += ra, sb += rb, saa += raa, sbb += rbb, sab += rab;
    }
    if (sw <= 0)
        return -1;
    const double ma = sa / sw, mb = sb / sw;
    const double va = saa / sw - ma * ma, vb = sbb / sw - mb * mb;
    // Below a tenth of a grey level of spread there is nothing to match.
    if (va < 0.01 || vb < 0.01)
        return -1;
    return (sab / sw - ma * mb) / std::sqrt(va * vb);
}

} // namespace

double correlationAt(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int shift,
                     Weighing weighing) {
    return weighing == Weighing::BothBands ? correlation<true>(prev, cur, weight, shift)
                                           : correlation<false>(prev, cur, weight, shift);
}

namespace {

// How much better a match far from the expected shift must be to win: a train's speed changes
// little from one frame to the next, and a repeat of its windows can match nearly as well as the
// truth (a stroboscope: windows that moved by exactly their spacing look as if they stood).
constexpr double ClearlyBetter = 0.25;
// Below this a match says nothing: noise, rain or snow on the empty track.
constexpr double Trustworthy = 0.5;
// How much better than standing still a first move must match.
constexpr double ClearlyMoved = 0.05;

// The best whole shift in [from, to] and its score.
std::pair<int, double> bestIn(const GrayBand& prev, const GrayBand& cur, const Weights& weight,
                              int from, int to) {
    int best = from;
    double bestScore = -2;
    for (int s = from; s <= to; ++s)
        if (const double v = correlationAt(prev, cur, weight, s); v > bestScore)
            bestScore = v, best = s;
    return {best, bestScore};
}

} // namespace

Shift findShift(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int maxShift,
                std::optional<double> expected) {
    // The coarse search at most some 160 columns wide, however wide the band: a wide band
    // costs little more than a narrow one.
    const int factor = std::max(2, cur.width / 160);
    const GrayBand prev2 = prev.reduced(factor), cur2 = cur.reduced(factor);
    const Weights weight2{weight.prev.reduced(factor), weight.cur.reduced(factor)};
    const int coarse = maxShift / factor;
    std::vector<double> scores(size_t(2 * coarse + 1));
    for (int s = -coarse; s <= coarse; ++s)
        scores[size_t(s + coarse)] = correlationAt(prev2, cur2, weight2, s);
    // The best few local peaks of the coarse search, each refined: a train's windows repeat,
    // and half the columns may put the true peak a little below a neighbour's.
    std::vector<int> peaks;
    for (int i = 0; i < int(scores.size()); ++i) {
        const double v = scores[size_t(i)];
        if ((i == 0 || v >= scores[size_t(i - 1)]) &&
            (i + 1 == int(scores.size()) || v >= scores[size_t(i + 1)]))
            peaks.push_back(i - coarse);
    }
    std::sort(peaks.begin(), peaks.end(), [&](int a, int b) {
        return scores[size_t(a + coarse)] > scores[size_t(b + coarse)];
    });
    peaks.resize(std::min<size_t>(peaks.size(), 3));
    int best = 0;
    double bestScore = -2;
    for (int peak : peaks)
        for (int s = factor * peak - factor; s <= factor * peak + factor; ++s) {
            if (std::abs(s) > maxShift)
                continue;
            const double v = correlationAt(prev, cur, weight, s);
            if (v > bestScore)
                bestScore = v, best = s;
        }
    const auto near = [&](double at) {
        const int reach = std::max(3, int(std::abs(at) / 4));
        const int from = std::max(-maxShift, int(std::floor(at)) - reach);
        const int to = std::min(maxShift, int(std::ceil(at)) + reach);
        if (best >= from && best <= to)
            return;
        const auto [s, v] = bestIn(prev, cur, weight, from, to);
        if (v > bestScore - ClearlyBetter)
            best = s, bestScore = v;
    };
    if (expected)
        near(*expected);
    if (bestScore <= -1)
        return {};
    // Nothing moving yet, and nothing that matches well: the picture stands.
    if (!expected && bestScore < Trustworthy)
        return {0, bestScore};
    // Before anything moved, a move must match clearly better than standing still: a dark,
    // smooth picture (the night before a train comes) matches itself nearly as well at any shift,
    // and a drift then would fill the train's first columns with the empty track.
    if (!expected && best != 0) {
        const double still = correlationAt(prev, cur, weight, 0);
        if (bestScore < still + ClearlyMoved)
            return {0, still};
    }
    // A parabola through the peak and its neighbours places it between whole pixels, on the
    // match weighted by both bands, whose peak falls alike on either side.
    Shift found{double(best), bestScore};
    const double left = correlationAt(prev, cur, weight, best - 1, Weighing::BothBands);
    const double middle = correlationAt(prev, cur, weight, best, Weighing::BothBands);
    const double right = correlationAt(prev, cur, weight, best + 1, Weighing::BothBands);
    const double curve = left - 2 * middle + right;
    if (left > -1 && right > -1 && curve < 0)
        found.pixels += std::clamp(0.5 * (left - right) / curve, -0.5, 0.5);
    return found;
}

} // namespace stitch
