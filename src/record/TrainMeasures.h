#pragma once
// A train's speed and length from the distance between the two blocks and the times the steady
// detector saw: its front crossing from one block to the other, and how long a block was
// covered. The train is taken to keep its speed while it passes.
#include <optional>

namespace record {

// Speed in km/h: the distance between the blocks (metres) over the time its front took from
// the first block it reached to the other (seconds). None when either is not above zero.
std::optional<double> speedKmh(double blockDistanceM, double frontGapS);

// Length in metres: the speed times the time a block was covered, from the front reaching it
// to the rear leaving it (seconds). None when the speed is none or the time is not above zero.
std::optional<double> lengthM(double blockDistanceM, double frontGapS, double coveredS);

// Rounded to whole units, as the record writes them.
std::optional<double> wholeUnits(std::optional<double> value);

} // namespace record
