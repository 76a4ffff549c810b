// Finding a shaking camera's move on what of the empty track shows, and putting a band back.
#include "stitch/CameraMove.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

constexpr int Width = 160, Height = 48, Margin = stitch::CameraMove::Reach;

// Grey blocks of random levels, cell pixels across: marked detail everywhere.
QImage blocks(int width, int height, int cell, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    std::vector<int> levels(size_t((width / cell + 1) * (height / cell + 1)));
    for (int& v : levels)
        v = random.bounded(30, 226);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::fill_n(image.scanLine(y) + 3 * x, 3,
                        uchar(levels[size_t((y / cell) * (width / cell + 1) + x / cell)]));
    return image;
}

// Level rows of random greys: an edge along every row boundary, nothing along the rows.
QImage stripes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < height; y += 3) {
        const int v = random.bounded(30, 226);
        for (int r = y; r < std::min(height, y + 3); ++r)
            std::fill_n(image.scanLine(r), 3 * width, uchar(v));
    }
    return image;
}

// The band the camera sees when it has moved by move: the scene's content at the still band's
// (x, y) lies at (x, y) + move.
QImage seen(const QImage& scene, QPoint move) {
    return scene.copy(Margin - move.x(), Margin - move.y(), Width, Height);
}

// A train of other blocks across the band's columns from..to, in front of the track.
QImage withTrain(QImage band, int from, int to) {
    const QImage train = blocks(Width, Height, 4, 99);
    for (int y = 0; y < Height; ++y)
        std::copy_n(train.constScanLine(y) + 3 * from, 3 * (to - from),
                    band.scanLine(y) + 3 * from);
    return band;
}

QImage exposed(QImage band, double gain, int offset) {
    for (int y = 0; y < band.height(); ++y) {
        uchar* p = band.scanLine(y);
        for (int i = 0; i < 3 * band.width(); ++i)
            p[i] = uchar(std::clamp(int(gain * p[i]) + offset, 0, 255));
    }
    return band;
}

TEST(CameraMove, FindsEveryMoveWithinReachOnTheEmptyTrack) {
    const QImage scene = blocks(Width + 2 * Margin, Height + 2 * Margin, 3, 1);
    stitch::CameraMove camera(seen(scene, {}));
    ASSERT_GT(camera.details(), 20);
    for (int dy = -Margin; dy <= Margin; ++dy)
        for (int dx = -Margin; dx <= Margin; ++dx)
            EXPECT_EQ(camera.in(seen(scene, {dx, dy})), QPoint(dx, dy));
}

TEST(CameraMove, WhatTheTrainLeavesInSightTellsTheMoveOnceTheCameraWasSeenToShake) {
    const QImage scene = blocks(Width + 2 * Margin, Height + 2 * Margin, 3, 1);
    stitch::CameraMove camera(seen(scene, {}));
    // Before the camera was once seen to move with most of the track in sight, a few details
    // agreeing is not enough: a still camera's band never moves.
    const QImage mostlyHidden = withTrain(seen(scene, {1, -2}), 0, Width * 4 / 5);
    EXPECT_EQ(camera.in(mostlyHidden), QPoint(0, 0));
    ASSERT_EQ(camera.in(seen(scene, {-1, 0})), QPoint(-1, 0));
    EXPECT_EQ(camera.in(mostlyHidden), QPoint(1, -2));
    struct Case {
        const char* what;
        QImage band;
        QPoint move;
    };
    const Case cases[] = {
        {"four fifths hidden", withTrain(seen(scene, {1, -2}), 0, Width * 4 / 5), {1, -2}},
        {"the exposure answers the train",
         exposed(withTrain(seen(scene, {-1, 1}), 30, 120), 0.7, 25),
         {-1, 1}},
        {"all hidden", withTrain(seen(scene, {2, 1}), 0, Width), {0, 0}},
        {"still, half hidden", withTrain(seen(scene, {}), 40, 120), {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.in(c.band), c.move) << c.what;
}

TEST(CameraMove, AStraightEdgeTellsOnlyTheMoveAcrossIt) {
    const QImage scene = stripes(Width + 2 * Margin, Height + 2 * Margin);
    stitch::CameraMove camera(seen(scene, {}));
    ASSERT_GT(camera.details(), 0);
    ASSERT_EQ(camera.in(seen(scene, {0, 2})), QPoint(0, 2));
    EXPECT_EQ(camera.in(seen(scene, {2, 1})), QPoint(0, 1));
    EXPECT_EQ(camera.in(seen(scene, {-1, -2})), QPoint(0, -2));
}

TEST(CameraMove, NothingMarkedTellsNothing) {
    QImage flat(Width, Height, QImage::Format_RGB888);
    flat.fill(QColor(90, 120, 60));
    stitch::CameraMove camera(flat);
    EXPECT_EQ(camera.details(), 0);
    EXPECT_EQ(camera.in(blocks(Width, Height, 3, 5)), QPoint(0, 0));
    stitch::CameraMove tiny(blocks(4, 4, 1, 3));
    EXPECT_EQ(tiny.in(blocks(4, 4, 1, 4)), QPoint(0, 0));
}

TEST(CameraMove, PutBackTheBandIsTheStillOneWithinItsEdges) {
    const QImage scene = blocks(Width + 2 * Margin, Height + 2 * Margin, 3, 1);
    const QImage still = seen(scene, {});
    for (const QPoint move : {QPoint(2, -1), QPoint(-2, 2), QPoint(0, 0)}) {
        const QImage back = stitch::steadied(seen(scene, move), move);
        ASSERT_EQ(back.size(), still.size());
        const QRect inside =
            QRect(QPoint(), still.size()).adjusted(Margin, Margin, -Margin, -Margin);
        EXPECT_EQ(back.copy(inside), still.copy(inside)) << move.x() << "," << move.y();
        // What came in from outside repeats the edge: the corner column and row of the band.
        if (move.x() > 0) {
            EXPECT_EQ(back.pixel(Width - 1, Height / 2),
                      back.pixel(Width - 1 - move.x(), Height / 2));
        }
    }
}

} // namespace
