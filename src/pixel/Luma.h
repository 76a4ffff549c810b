#pragma once
// How bright a pixel is, its colours weighed as the eye weighs them (ITU-R BT.601): the one
// weighting for all that reads brightness from colour (steady detection, the stitcher).

namespace pixel {

inline constexpr float RedWeight = 0.299f;
inline constexpr float GreenWeight = 0.587f;
inline constexpr float BlueWeight = 0.114f;

constexpr float luma(float r, float g, float b) {
    return RedWeight * r + GreenWeight * g + BlueWeight * b;
}

} // namespace pixel
