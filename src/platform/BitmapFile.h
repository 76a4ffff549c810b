#pragma once
#include <QImage>
#include <QString>

namespace platform {

class Canvas;

// Largest picture a bitmap file may claim; anything bigger is refused before allocation.
constexpr qint64 MaxBitmapPixels = 64ll * 1024 * 1024;
constexpr int MaxBitmapSide = 32768;

// Loads a Windows bitmap file. A file of zero bytes gives a null (empty) picture.
// Raises Error: "Cannot open file <path>", "Bitmap image is not valid", or a message that
// says the file is damaged or too large.
QImage loadBitmap(const QString& path);

// Draws a bitmap file on the canvas at (0, 0), at its own size, clipped: what
// canvas.draw(loadBitmap(path)) does, with the same errors, but a file as saveBitmap24 writes
// it is read only as far as the canvas shows it.
void drawBitmapFile(const QString& path, Canvas& canvas);

// Saves as a 24-bit uncompressed bitmap, written beside and renamed over the old file, so a
// reader never sees half a file. Returns false when it can't be saved (the old file stays).
bool saveBitmap24(const QImage& picture, const QString& path);

} // namespace platform
