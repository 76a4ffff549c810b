// Every change of the canvas names the area it changed, so the window repaints that area: never
// less than what changed, and for a small picture not the controls beside it.
#include "platform/BitmapFile.h"
#include "platform/Canvas.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The union of the areas reported while change runs, and the pixels that really changed.
struct Reported {
    QRect area;
    QRect changed;
};

Reported changes(platform::Canvas& canvas, const std::function<void()>& change) {
    const QImage before = canvas.image();
    QRect area;
    canvas.setOnChanged([&](const QRect& a) { area |= a; });
    change();
    canvas.setOnChanged(nullptr);
    QRect changed;
    const QImage after = canvas.image();
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return {area, changed};
}

QImage picture(int w, int h) {
    QImage p(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y, qRgb(x * 5 % 256, y * 9 % 256, 77));
    return p;
}

TEST(CanvasAreaTest, EachChangeReportsExactlyTheAreaItPainted) {
    QTemporaryDir dir;
    const QString small = QDir(dir.path()).filePath("small.bmp");
    const QString large = QDir(dir.path()).filePath("large.bmp");
    ASSERT_TRUE(platform::saveBitmap24(picture(20, 10), small));
    ASSERT_TRUE(platform::saveBitmap24(picture(300, 200), large));

    struct Case {
        const char* name;
        std::function<void(platform::Canvas&)> change;
        QRect expected;
    };
    const std::vector<Case> cases{
        {"a pixel", [](platform::Canvas& c) { c.setPixel(3, 4, 0x123456); }, QRect(3, 4, 1, 1)},
        {"a pixel outside", [](platform::Canvas& c) { c.setPixel(60, 4, 0x123456); }, QRect()},
        {"a small picture", [](platform::Canvas& c) { c.draw(picture(20, 10)); },
         QRect(0, 0, 20, 10)},
        {"a picture larger than the canvas", [](platform::Canvas& c) { c.draw(picture(80, 9)); },
         QRect(0, 0, 50, 9)},
        {"a small file", [&](platform::Canvas& c) { platform::drawBitmapFile(small, c); },
         QRect(0, 0, 20, 10)},
        {"a large file", [&](platform::Canvas& c) { platform::drawBitmapFile(large, c); },
         QRect(0, 0, 50, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Canvas canvas(QSize(50, 40), QColor(200, 100, 0));
        const Reported r = changes(canvas, [&] { c.change(canvas); });
        EXPECT_EQ(r.area, c.expected);
        EXPECT_EQ(r.changed, c.expected); // the pictures differ from the background everywhere
    }
}

TEST(CanvasAreaTest, GrowingReportsTheWholeNewCanvas) {
    platform::Canvas canvas(QSize(10, 10), Qt::white);
    QRect area;
    canvas.setOnChanged([&](const QRect& a) { area |= a; });
    canvas.cover(QSize(30, 12));
    EXPECT_EQ(area, QRect(0, 0, 30, 12));
    area = QRect();
    canvas.cover(QSize(5, 5)); // never shrinks, and nothing changed
    EXPECT_EQ(area, QRect());
}

} // namespace
