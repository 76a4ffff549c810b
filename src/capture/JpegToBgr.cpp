#include "capture/JpegToBgr.h"

#include "capture/FrameFitting.h"
#include "platform/BitmapFile.h"

#include <turbojpeg.h>

namespace capture {
namespace {

// The smallest of libjpeg-turbo's scales whose picture still covers what fits into box.
QSize decodedSize(int width, int height, QSize box) {
    QSize best(width, height);
    if (box.isEmpty())
        return best;
    const QSize wanted = fittedSize(best, box);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const QSize scaled(TJSCALED(width, factors[i]), TJSCALED(height, factors[i]));
        if (scaled.width() >= wanted.width() && scaled.height() >= wanted.height() &&
            qint64(scaled.width()) * scaled.height() < qint64(best.width()) * best.height())
            best = scaled;
    }
    return best;
}

} // namespace

JpegToBgr::JpegToBgr() : handle_(tjInitDecompress()) {}

JpegToBgr::~JpegToBgr() {
    if (handle_)
        tjDestroy(handle_);
}

bool JpegToBgr::decode(const uint8_t* data, size_t size, QImage& picture, QSize box) {
    if (!handle_ || !data || size == 0 || size > 0x7fffffffu)
        return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle_, data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace) != 0)
        return false;
    // Refused before anything is allocated, as an oversized bitmap file is.
    if (width < 1 || height < 1 || width > platform::MaxBitmapSide ||
        height > platform::MaxBitmapSide || qint64(width) * height > platform::MaxBitmapPixels)
        return false;
    const QSize target = decodedSize(width, height, box);
    if (picture.size() != target || picture.format() != QImage::Format_BGR888 ||
        !picture.isDetached())
        picture = QImage(target, QImage::Format_BGR888);
    if (picture.isNull())
        return false;
    // Warnings (a few stray bytes, as some cameras send) still give a picture; a progressive
    // file with an absurd number of scans does not.
    if (tjDecompress2(handle_, data, static_cast<unsigned long>(size), picture.bits(),
                      target.width(), int(picture.bytesPerLine()), target.height(), TJPF_BGR,
                      TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle_) != TJERR_WARNING)
        return false;
    return true;
}

} // namespace capture
