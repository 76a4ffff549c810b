/*
 * Checks the canvas pixel by pixel, then the helpers that handle errors around event handlers. The
 * canvas tests cover colour order, access outside the edges, clipping and growth. The guard tests
 * follow an exception from the handler that throws it to the box that reports it, with a recording
 * box handler put in so that no window opens.
 */
#include "platform/Boxes.h"
#include "platform/Canvas.h"
#include "platform/Error.h"
#include "platform/ErrorGuard.h"

#include <gtest/gtest.h>

namespace {

// Red sits in the lowest byte: QColor(1, 2, 3) reads as 0x030201. The QImage behind the canvas
// keeps Qt's own order.
TEST(CanvasTest, PixelsReadAndWriteAsBlueGreenRed) {
    platform::Canvas canvas(QSize(10, 10), QColor(1, 2, 3));
    EXPECT_EQ(canvas.pixel(0, 0), 0x030201u);
    canvas.setPixel(4, 5, 0x00C0B0A0u);
    EXPECT_EQ(canvas.pixel(4, 5), 0x00C0B0A0u);
    EXPECT_EQ(QColor(canvas.image().pixel(4, 5)), QColor(0xA0, 0xB0, 0xC0));
    // The top byte of a written colour plays no part.
    canvas.setPixel(4, 5, 0xFF112233u);
    EXPECT_EQ(canvas.pixel(4, 5), 0x00112233u);
}

TEST(CanvasTest, OutsideReadsAreInvalidAndWritesAreDropped) {
    platform::Canvas canvas(QSize(10, 10), Qt::black);
    // -1 and 10 are the first coordinates past the edges of a canvas 10 wide and high.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {10, 0}, {0, 10}, {1000, 1000}}) {
        canvas.setPixel(x, y, 0x123456);
        EXPECT_EQ(canvas.pixel(x, y), platform::Canvas::Outside);
    }
    EXPECT_EQ(canvas.size(), QSize(10, 10));
}

TEST(CanvasTest, DrawingIsClippedAndGrowingKeepsEveryPixel) {
    platform::Canvas canvas(QSize(4, 4), Qt::white);
    QImage big(6, 2, QImage::Format_RGB32);
    big.fill(qRgb(10, 20, 30));
    canvas.draw(big);
    // Blue 30, green 20 and red 10 give 0x1E, 0x14 and 0x0A.
    EXPECT_EQ(canvas.pixel(3, 1), 0x1E140Au);
    EXPECT_EQ(canvas.pixel(3, 2), 0xFFFFFFu); // below the picture: untouched
    // Width and height grow separately: covering 8x3 from 4x4 gives 8x4.
    canvas.cover(QSize(8, 3));
    EXPECT_EQ(canvas.size(), QSize(8, 4));
    EXPECT_EQ(canvas.pixel(3, 1), 0x1E140Au);
    EXPECT_EQ(canvas.pixel(7, 0), 0xFFFFFFu); // new area takes the background
    canvas.cover(QSize(2, 2));                // never shrinks
    EXPECT_EQ(canvas.size(), QSize(8, 4));
}

TEST(ErrorGuardTest, FullStopIsAddedOnlyAfterCharactersSortingAfterIt) {
    struct Case {
        QString message, shown;
    };
    // A bracket (0x29) sorts before the full stop (0x2E) and gets none, while a slash (0x2F) sorts
    // just after it and does. An empty message stays empty.
    for (const auto& c : std::vector<Case>{{"Cannot open file x", "Cannot open file x."},
                                           {"ends in a stop.", "ends in a stop."},
                                           {"ends in a bracket)", "ends in a bracket)"},
                                           {"ends in a slash/", "ends in a slash/."},
                                           {"ends in a digit 7", "ends in a digit 7."},
                                           {"", ""}})
        EXPECT_EQ(platform::withFullStop(c.message), c.shown);
}

TEST(ErrorGuardTest, AnErrorAbandonsTheHandlerAndShowsOneBox) {
    std::vector<std::pair<platform::BoxKind, QString>> shown;
    auto previous = platform::setBoxHandler(
        [&](platform::BoxKind kind, const QString&, const QString& text) {
            shown.emplace_back(kind, text);
        });
    bool after = false;
    EXPECT_FALSE(platform::guarded([&] {
        throw platform::Error("'' is not a valid integer value");
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(platform::guarded([] {}));
    // Put back before the ASSERT, which may leave the test early; the recording handler refers to
    // a local vector.
    platform::setBoxHandler(std::move(previous));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, platform::BoxKind::Error);
    EXPECT_EQ(shown[0].second, "'' is not a valid integer value.");
}

TEST(ErrorGuardTest, NonReentrantSkipsCallsWhileBusyAndRunsAgainAfter) {
    platform::NonReentrant once;
    int runs = 0, skipped = 0;
    once.run([&] {
        ++runs;
        // The inner call comes while the outer one is still running, so it returns false without
        // running its function.
        if (!once.run([&] { ++runs; }))
            ++skipped;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(skipped, 1);
    EXPECT_FALSE(once.busy());
    // An exception leaves it free again.
    EXPECT_THROW(once.run([] { throw platform::Error("x"); }), platform::Error);
    EXPECT_TRUE(once.run([&] { ++runs; }));
    // Only the first outer call and the last one counted.
    EXPECT_EQ(runs, 2);
}

} // namespace
