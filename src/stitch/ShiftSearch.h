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

struct Shift {
    // Pixels the content moved to the right (negative: to the left), to a fraction of one.
    double pixels = 0;
    // The correlation at that shift, -1 to 1.
    double score = -1;
};

// The weighted correlation of cur with prev moved by shift whole pixels (cur(x) against
// prev(x - shift)); weight is on cur's grid. -1 where the overlap is too small to tell.
double correlationAt(const GrayBand& prev, const GrayBand& cur, const GrayBand& weight, int shift);

// The best shift within maxShift either way, searched coarsely first (every other column, or
// fewer in a wide band), then to the pixel and a fraction around the best few. With an expected
// shift (the train's last move), a match near it is kept unless the best elsewhere is clearly
// better: a train's windows and coaches repeat, and a frame with rain or a passing light can make a
// wrong repeat score a little higher than the true one.
Shift findShift(const GrayBand& prev, const GrayBand& cur, const GrayBand& weight, int maxShift,
                std::optional<double> expected = std::nullopt);

} // namespace stitch
