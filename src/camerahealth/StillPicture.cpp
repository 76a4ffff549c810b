/*
 * Compares each frame with a kept copy of the last and refreshes that copy in the same pass,
 * leaving out the padding at the end of scan lines.
 */
#include "camerahealth/StillPicture.h"

#include <cstring>

namespace camerahealth {

bool StillPicture::same(const QImage& frame) {
    if (frame.isNull()) {
        size_ = QSize();
        return false;
    }
    const size_t row = size_t(frame.bytesPerLine());
    const size_t rowBytes = (size_t(frame.width()) * size_t(frame.depth()) + 7) / 8;
    bool equal = frame.size() == size_ && frame.format() == format_;
    last_.resize(rowBytes * size_t(frame.height()));
    uchar* kept = last_.data();
    for (int y = 0; y < frame.height(); ++y, kept += rowBytes) {
        const uchar* line = frame.constBits() + row * size_t(y);
        if (equal && std::memcmp(kept, line, rowBytes) != 0)
            equal = false;
        // Rows above the first difference already match the copy, so copying can begin here and
        // still leave it whole.
        if (!equal)
            std::memcpy(kept, line, rowBytes);
    }
    size_ = frame.size();
    format_ = frame.format();
    return equal;
}

} // namespace camerahealth
