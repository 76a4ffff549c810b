#pragma once
// Pixel colours as the window's pixel reads give them (0x00BBGGRR), and pictures made of them.
#include <QImage>
#include <cstdint>

namespace testsupport {

// 0x00BBGGRR from bytes.
constexpr uint32_t bgr(int red, int green, int blue) {
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}
// The same colour as Qt writes it.
constexpr QRgb rgbOf(uint32_t colour) {
    return qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// A picture's pixel as a 0x00BBGGRR colour, and the other way round.
uint32_t pixelColour(const QImage& picture, int x, int y);
void setPixelColour(QImage& picture, int x, int y, uint32_t colour);

// A picture of one colour.
QImage solidPicture(int width, int height, uint32_t colour);

} // namespace testsupport
