/*
 * Works out the largest size of the frame's aspect that the box holds, then has libyuv scale
 * straight into the middle of a black picture.
 */
#include "capture/FrameFitting.h"

#include <algorithm>
#include <libyuv/scale_rgb.h>

namespace capture {

QSize fittedSize(QSize frame, QSize box) {
    if (frame.isEmpty() || box.isEmpty())
        return box;
    // Whole-number arithmetic, so a frame of the box's own aspect fills it exactly.
    const qint64 w = frame.width(), h = frame.height(), bw = box.width(), bh = box.height();
    // Aspects compared by cross-multiplying: 1920 x 1080 in 640 x 480 gives 921600 >= 691200, so
    // full width and (691200 + 960) / 1920 = 360 rows. Half the divisor rounds to nearest; the
    // clamp keeps a very flat frame from vanishing.
    if (w * bh >= h * bw)
        return {int(bw), int(std::clamp<qint64>((h * bw + w / 2) / w, 1, bh))};
    return {int(std::clamp<qint64>((w * bh + h / 2) / h, 1, bw)), int(bh)};
}

QImage fitInside(const QImage& frame, QSize box) {
    QImage source = frame.format() == QImage::Format_BGR888
                        ? frame
                        : frame.convertToFormat(QImage::Format_BGR888);
    // A null frame comes back null, and an empty box leaves the size unchanged.
    if (source.size() == box || source.isNull() || box.isEmpty())
        return source;
    QImage fitted(box, QImage::Format_BGR888);
    fitted.fill(Qt::black);
    const QSize inner = fittedSize(source.size(), box);
    const int left = (box.width() - inner.width()) / 2;
    const int top = (box.height() - inner.height()) / 2;
    // Box filtering averages every source pixel when shrinking; bilinear when enlarging.
    const bool shrinking = inner.width() < source.width();
    // The target starts top rows down and left pixels of three bytes in; passing the whole
    // picture's stride keeps each row clear of the borders.
    libyuv::RGBScale(source.constBits(), int(source.bytesPerLine()), source.width(),
                     source.height(), fitted.bits() + top * fitted.bytesPerLine() + left * 3,
                     int(fitted.bytesPerLine()), inner.width(), inner.height(),
                     shrinking ? libyuv::kFilterBox : libyuv::kFilterBilinear);
    return fitted;
}

} // namespace capture
