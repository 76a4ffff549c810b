#pragma once
// How far the picture in a band moved along the track between two frames: the horizontal shift
// at which the current band best matches the one before, by a normalised cross-correlation
// weighted towards what moves. The weights are the band's recent change, pixel by pixel, so
// what stays put while a train passes (a lamp at night, the sky above a low train, the empty
// track beside its front) counts for little, and a still background cannot hold the estimate
// at zero while the train moves; once everything is still, every pixel weighs alike and zero
// wins, as it should for a train that stands.
#include "stitch/GrayBand.h"

#include <vector>

namespace stitch {

// What each pixel of the two bands weighs, each on its own band's grid.
struct Weights {
    GrayBand prev, cur;
};

// Which weights a pair of pixels takes. The band now's alone find the whole shift: what
// changed lately where the train is now. Both bands' together place it between whole pixels:
// the match of cur against prev moved by s is then that of prev against cur moved by -s, and
// its peak falls alike on either side. On one band's weights alone a plain train's match falls
// steeply on one side of the true shift and hardly on the other (a plain side matches itself
// however far its changed edge is moved), and a parabola then places the peak too far.
enum class Weighing { BandNow, BothBands };

struct Shift {
    // Pixels the content moved to the right (negative: to the left), to a fraction of one.
    double pixels = 0;
    // The correlation at that shift, -1 to 1.
    double score = -1;
};

// The weighted correlation of cur with prev moved by shift whole pixels (cur(x) against
// prev(x - shift)). -1 where the overlap is too small to tell.
double correlationAt(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int shift,
                     Weighing weighing = Weighing::BandNow);

// The match at every factor-th shift within maxShift either way, on bands reduced by factor (at
// most some 160 columns wide, however wide the band): what a frame says of the train's motion,
// at a cost that hardly grows with the band.
struct CoarseScores {
    int factor = 2;
    int reach = 0;              // shifts -reach..reach, each factor pixels
    std::vector<double> scores; // scores[s + reach]: the match at s * factor pixels
    int shift(int index) const { return factor * (index - reach); }
};
CoarseScores coarseScores(const GrayBand& prev, const GrayBand& cur, const Weights& weight,
                          int maxShift);

// The best shift within reach pixels of around (and within maxShift), to the pixel and then a
// fraction of one.
Shift refineShift(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int around,
                  int reach, int maxShift);

} // namespace stitch
