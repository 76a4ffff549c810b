/*
 * Converts between QImage's pixels and 0x00BBGGRR colours, where red is the lowest byte: pure red
 * is 0x000000FF here and 0xFFFF0000 in Qt.
 */
#include "support/Pixels.h"

namespace testsupport {

uint32_t pixelColour(const QImage& picture, int x, int y) {
    const QRgb p = picture.pixel(x, y);
    return bgr(qRed(p), qGreen(p), qBlue(p));
}

void setPixelColour(QImage& picture, int x, int y, uint32_t colour) {
    picture.setPixel(x, y, rgbOf(colour));
}

QImage solidPicture(int width, int height, uint32_t colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(rgbOf(colour));
    return picture;
}

} // namespace testsupport
