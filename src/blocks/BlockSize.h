#pragma once
// The side of the square blocks both detectors watch, in pixels: the scan cycle's measures and
// steady detection read the same blocks the user placed.

namespace blocks {

inline constexpr int BlockSize = 11;

} // namespace blocks
