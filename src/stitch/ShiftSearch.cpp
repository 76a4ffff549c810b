/*
 * Scores how well two grey bands match at a horizontal shift, and searches for the best one in two
 * stages. coarseScores rates the whole range on narrowed bands; refineShift then tries each whole
 * pixel near a given shift at full width and adds a fraction. Both rest on one weighted
 * correlation, in which -1 also stands for "can't tell". Bands and weights must have the same
 * number of rows.
 */
#include "stitch/ShiftSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stitch {

namespace {

template <bool BothBands>
double correlation(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int shift) {
    // Only columns present in both bands count, and they must cover a third of the width: at 160
    // columns a shift of 100 leaves 60 and is scored, one of 110 leaves 50 and isn't.
    const int from = std::max(0, shift);
    const int to = std::min(cur.width, prev.width + shift);
    if (to - from < std::max(4, cur.width / 3))
        return -1;
    double sw = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int row = 0; row < cur.rows; ++row) {
        const float* a = cur.values.data() + size_t(row) * size_t(cur.width);
        // Offset by the shift, so that one index x reads cur(x) and prev(x - shift) in the loop
        // below.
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
    // Weights may be zero throughout the overlap; dividing by their sum would then fail.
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

CoarseScores coarseScores(const GrayBand& prev, const GrayBand& cur, const Weights& weight,
                          int maxShift) {
    CoarseScores out;
    out.factor = std::max(2, cur.width / 160);
    const GrayBand prev2 = prev.reduced(out.factor), cur2 = cur.reduced(out.factor);
    const Weights weight2{weight.prev.reduced(out.factor), weight.cur.reduced(out.factor)};
    // Rounded down: a maxShift of 100 with a factor of 6 gives a reach of 16, so 33 scores
    // covering -96 to 96 pixels.
    out.reach = maxShift / out.factor;
    out.scores.resize(size_t(2 * out.reach + 1));
    for (int s = -out.reach; s <= out.reach; ++s)
        out.scores[size_t(s + out.reach)] = correlationAt(prev2, cur2, weight2, s);
    return out;
}

Shift refineShift(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int around,
                  int reach, int maxShift) {
    int best = around;
    // Below the -1 of a failed match, so the first shift tried is always taken; on a tie the lower
    // shift stays.
    double bestScore = -2;
    for (int s = std::max(-maxShift, around - reach); s <= std::min(maxShift, around + reach); ++s)
        if (const double v = correlationAt(prev, cur, weight, s); v > bestScore)
            bestScore = v, best = s;
    if (bestScore <= -1)
        return {double(around), -1};
    // A parabola through the peak and its neighbours places it between whole pixels, on the
    // match weighted by both bands, whose peak falls alike on either side.
    Shift found{double(best), bestScore};
    // These three only place the fraction; the score returned stays the one from the search above.
    const double left = correlationAt(prev, cur, weight, best - 1, Weighing::BothBands);
    const double middle = correlationAt(prev, cur, weight, best, Weighing::BothBands);
    const double right = correlationAt(prev, cur, weight, best + 1, Weighing::BothBands);
    const double curve = left - 2 * middle + right;
    // A neighbour that couldn't be scored would bend the parabola, and without a downward curve
    // there is no peak. With 0.80, 0.90 and 0.86 the curve is -0.14 and the peak lies 0.21 to the
    // right. The clamp matters because this weighting may peak at another pixel than best.
    if (left > -1 && right > -1 && curve < 0)
        found.pixels += std::clamp(0.5 * (left - right) / curve, -0.5, 0.5);
    return found;
}

} // namespace stitch
