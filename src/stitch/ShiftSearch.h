#pragma once
// How far the picture in a band moved along the track between two frames: the horizontal shift
// at which the current band best matches the one before, by a normalised cross-correlation
// weighted towards what moves. The weights are the band's recent change, pixel by pixel, so
// what stays put while a train passes (a lamp at night, the sky above a low train, the empty
// track beside its front) counts for little, and a still background cannot hold the estimate
// at zero while the train moves; once everything is still, every pixel weighs alike and zero
// wins, as it should for a train that stands.
#include "stitch/GrayBand.h"

#include <optional>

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

// The best shift within maxShift either way, searched coarsely first (every other column, or
// fewer in a wide band), then to the pixel and a fraction around the best few. With an expected
// shift (the train's last move), a match near it is kept unless the best elsewhere is clearly
// better: a train's windows and coaches repeat, and a frame with rain or a passing light can make a
// wrong repeat score a little higher than the true one.
Shift findShift(const GrayBand& prev, const GrayBand& cur, const Weights& weight, int maxShift,
                std::optional<double> expected = std::nullopt);

} // namespace stitch
