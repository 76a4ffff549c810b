#pragma once
// The largest frame a camera is taken to send: 8K. No side longer than 8192 pixels and no more
// than 8192 x 4320 pixels in all, which holds 8K UHD (7680 x 4320) and DCI 8K (8192 x 4320)
// either way up. A frame that claims more is refused before anything is allocated for it.
#include <QtGlobal>

namespace capture {

constexpr int MaxFrameSide = 8192;
constexpr qint64 MaxFramePixels = qint64(8192) * 4320;

constexpr bool withinFrameBounds(int width, int height) {
    return width >= 1 && height >= 1 && width <= MaxFrameSide && height <= MaxFrameSide &&
           qint64(width) * height <= MaxFramePixels;
}

} // namespace capture
