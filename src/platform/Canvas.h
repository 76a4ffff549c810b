#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

namespace platform {

// The persistent picture behind a window's client area. Colours are 0x00BBGGRR.
// It only grows, so nothing drawn on it is lost to a resize, a cover or a minimise.
class Canvas {
public:
    static constexpr uint32_t Outside = 0xFFFFFFFFu;

    Canvas(QSize size, QColor background);

    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t colour);

    // Draws a picture with its top-left corner at (0, 0), at its own size, clipped.
    void draw(const QImage& picture);
    // Draws count rows of a 24-bit picture in a bitmap file's byte order (blue, green, red),
    // width pixels each, from canvas row top down, clipped. stride is the distance in bytes
    // from one row to the next one below it (negative for a bottom-up picture).
    void drawBgrRows(int top, int count, int width, const uchar* first, qsizetype stride);

    // Grows to cover at least this size; new pixels take the background colour.
    void cover(QSize size);

    QSize size() const { return image_.size(); }
    const QImage& image() const { return image_; }

    // Called after every change with the area that changed, so the window can schedule a
    // repaint of just that area.
    void setOnChanged(std::function<void(const QRect&)> onChanged) {
        onChanged_ = std::move(onChanged);
    }

private:
    void changed(const QRect& area) {
        if (onChanged_)
            onChanged_(area);
    }

    QImage image_; // Format_RGB32
    QRgb background_;
    std::function<void(const QRect&)> onChanged_;
};

} // namespace platform
