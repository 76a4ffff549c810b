#pragma once
// The record's two options, set from setup.ini and the command line: how far a passage may lie
// from its timetable line, and the distance between the two blocks for speed and length.
#include <cstdint>

namespace record {

inline constexpr int32_t DefaultMatchMinutes = 10;
inline constexpr int32_t MaxMatchMinutes = 120;
// Minutes either way of a line's planned minute within which a passage is that train.
extern int32_t matchMinutes;

inline constexpr int32_t MaxBlockDistanceM = 10000;
// Whole metres between the two blocks along the track; 0: not given, no speed nor length.
extern int32_t blockDistanceM;

} // namespace record
