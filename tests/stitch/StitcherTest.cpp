// The stitcher on bands made here: a textured train of known length sliding over a textured
// track at a known speed, so the picture can be held against the train itself.
#include "stitch/Band.h"
#include "stitch/TrainStitcher.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int BandWidth = 240, BandHeight = 48, FrameMs = 40;

// Random blocks of grey, a few pixels wide: texture at every scale a train shows.
QImage texture(int width, quint32 seed) {
    QImage image(width, BandHeight, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int x = 0; x < width; x += 3) {
        const int top = random.bounded(255), bottom = random.bounded(255);
        for (int y = 0; y < BandHeight; ++y)
            for (int dx = 0; dx < 3 && x + dx < width; ++dx) {
                const int v = y < BandHeight / 2 ? top : bottom;
                uchar* p = image.scanLine(y) + 3 * (x + dx);
                p[0] = p[1] = p[2] = uchar(v);
            }
    }
    return image;
}

struct Scene {
    QImage track = texture(BandWidth, 1);
    QImage train = texture(900, 2);
    bool leftToRight = true;
    bool lamp = false; // a bright light in front of it all that never moves

    // The band with the train's front at front pixels into it.
    QImage band(double front) const {
        QImage image = track.copy();
        const int f = int(std::lround(front));
        for (int x = 0; x < BandWidth; ++x) {
            const int fromFront = leftToRight ? f - 1 - x : x - (BandWidth - f);
            if (fromFront < 0 || fromFront >= train.width())
                continue;
            // The train's own columns: its front is its right end going right, its left end
            // going left, as the camera sees it.
            const int u = leftToRight ? train.width() - 1 - fromFront : fromFront;
            for (int y = 0; y < BandHeight; ++y)
                std::copy_n(train.constScanLine(y) + 3 * u, 3, image.scanLine(y) + 3 * x);
        }
        if (lamp)
            for (int y = 4; y < 20; ++y)
                for (int x = 40; x < 70; ++x)
                    std::fill_n(image.scanLine(y) + 3 * x, 3, uchar(255));
        return image;
    }
};

struct Case {
    const char* name;
    bool leftToRight;
    double pixelsPerFrame;
    int standFrames; // frames it stands with its front past the middle
    bool lamp;
    // The camera sends every other frame again instead of a new one, while the train runs on.
    bool sentTwice = false;
};

const Case Cases[] = {
    {"right", true, 7.0, 0, false},
    {"left", false, 7.0, 0, false},
    {"fractional", true, 4.3, 0, false},
    {"fast", false, 41.0, 0, false},
    {"stands", true, 6.0, 50, false},
    {"lamp", false, 9.0, 0, true},
    {"sent_twice", true, 7.0, 0, false, true},
    {"stands_sent_twice", false, 6.0, 50, false, true},
};

class Stitching : public testing::TestWithParam<Case> {};

TEST_P(Stitching, WholeTrainAtItsSpeed) {
    const Case& c = GetParam();
    Scene scene;
    scene.leftToRight = c.leftToRight;
    scene.lamp = c.lamp;
    stitch::TrainStitcher stitcher;
    double front = 0;
    qint64 ms = 0;
    int stood = 0;
    for (int i = 0; i < 3; ++i, ms += FrameMs)
        stitcher.feed(scene.band(0), ms);
    QImage sent;
    for (int frame = 0; front < BandWidth + scene.train.width() + 10; ++frame) {
        if (front > BandWidth * 0.7 && stood < c.standFrames)
            ++stood;
        else
            front += c.pixelsPerFrame;
        if (!c.sentTwice || frame % 2 == 0)
            sent = scene.band(front);
        stitcher.feed(sent, ms += FrameMs);
    }
    for (int i = 0; i < 3; ++i)
        stitcher.feed(scene.band(front), ms += FrameMs);
    const stitch::Stitched s = stitcher.finish();
    ASSERT_FALSE(s.picture.isNull());
    EXPECT_EQ(s.leftToRight, c.leftToRight);
    EXPECT_NEAR(s.lengthPixels, scene.train.width(), 0.02 * scene.train.width());
    if (c.standFrames == 0) {
        EXPECT_NEAR(s.pixelsPerSecond, c.pixelsPerFrame * 1000 / FrameMs,
                    0.02 * c.pixelsPerFrame * 1000 / FrameMs);
    }
    // Column for column the train itself, to a pixel either way (the lamp, in front, aside).
    if (!c.lamp && std::abs(s.lengthPixels - scene.train.width()) <= 2) {
        int wrong = 0;
        const int offset = (s.lengthPixels - scene.train.width()) / 2;
        for (int x = 2; x < scene.train.width() - 2; ++x) {
            const int got = int(s.picture.pixel(x + offset, 40) & 0xFF);
            bool near = false;
            for (int dx = -1; dx <= 1; ++dx)
                near = near || std::abs(got - int(scene.train.pixel(x + dx, 40) & 0xFF)) <= 40;
            wrong += !near;
        }
        EXPECT_LT(wrong, scene.train.width() / 50) << "columns unlike the train's";
    }
}

INSTANTIATE_TEST_SUITE_P(Trains, Stitching, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stitching, NothingThatStandsStillMakesAPicture) {
    Scene scene;
    stitch::TrainStitcher stitcher;
    for (int i = 0; i < 40; ++i)
        stitcher.feed(scene.band(120), i * FrameMs);
    const stitch::Stitched s = stitcher.finish();
    EXPECT_LE(s.lengthPixels, 2);
    EXPECT_EQ(s.frames, 40);
}

TEST(Stitching, ABandOfAnotherSizeIsLeftOut) {
    Scene scene;
    stitch::TrainStitcher stitcher;
    stitcher.feed(scene.band(0), 0);
    stitcher.feed(scene.band(10).copy(0, 0, 100, BandHeight), FrameMs);
    EXPECT_EQ(stitcher.frames(), 1);
    stitcher.clear();
    EXPECT_EQ(stitcher.frames(), 0);
}

TEST(Band, FollowsTheBlocksWithinThePicture) {
    // Blocks 100 px apart on a row: 50 px beyond each, 60 above, 25 below, clipped.
    EXPECT_EQ(stitch::defaultBand({100, 150}, {200, 150}, 11, {320, 240}),
              QRect(QPoint(50, 90), QPoint(260, 185)));
    EXPECT_EQ(stitch::defaultBand({200, 150}, {20, 140}, 11, {240, 180}),
              QRect(QPoint(0, 32), QPoint(239, 179)));
    const auto perPixel = stitch::metresPerPixel({100, 150}, {200, 150}, 20);
    ASSERT_TRUE(perPixel);
    EXPECT_DOUBLE_EQ(*perPixel, 0.2);
    EXPECT_FALSE(stitch::metresPerPixel({100, 150}, {100, 10}, 20));
    EXPECT_FALSE(stitch::metresPerPixel({100, 150}, {200, 150}, 0));
    const stitch::MotionInMetres m = stitch::inMetres(100, 500, perPixel);
    EXPECT_DOUBLE_EQ(*m.kmh, 72);
    EXPECT_DOUBLE_EQ(*m.metres, 100);
    EXPECT_FALSE(stitch::inMetres(100, 500, std::nullopt).kmh);
}

} // namespace
