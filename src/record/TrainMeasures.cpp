#include "record/TrainMeasures.h"

#include <cmath>

namespace record {

std::optional<double> speedKmh(double blockDistanceM, double frontGapS) {
    if (!(blockDistanceM > 0) || !(frontGapS > 0) || !std::isfinite(blockDistanceM) ||
        !std::isfinite(frontGapS))
        return std::nullopt;
    return blockDistanceM / frontGapS * 3.6;
}

std::optional<double> lengthM(double blockDistanceM, double frontGapS, double coveredS) {
    const std::optional<double> speed = speedKmh(blockDistanceM, frontGapS);
    if (!speed || !(coveredS > 0) || !std::isfinite(coveredS))
        return std::nullopt;
    // Front to rear past one point: the covered time at the speed, in m/s.
    return *speed / 3.6 * coveredS;
}

std::optional<double> wholeUnits(std::optional<double> value) {
    if (!value)
        return std::nullopt;
    return std::round(*value);
}

} // namespace record
