// The four real clips, each replayed at half, real and double speed (each frame twice, every
// frame, every other frame) through the stitcher, from their first frame to their last.
#include "stitch/Band.h"
#include "stitch/TrainStitcher.h"
#include "support/RealFootage.h"

#include <QDir>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

struct ClipCase {
    const char* name;
    QPoint block1, block2;  // good places, from the footage's README
    int trainFrom, trainTo; // frames in which the train is in view
    bool leftToRight;
    bool frontInView; // snow's train is in view from the first frame
};

const ClipCase Clips[] = {
    {"day", {262, 215}, {20, 215}, 26, 155, false, true},
    {"night", {20, 190}, {262, 190}, 39, 157, true, true},
    {"rain", {20, 215}, {262, 215}, 37, 186, true, true},
    {"snow", {20, 200}, {262, 200}, 0, 83, true, false},
};

enum Pace { Half, Real, Double };
const char* const PaceNames[] = {"half", "real", "double"};

stitch::Stitched replay(const QVector<QImage>& frames, QRect band, Pace pace) {
    stitch::TrainStitcher stitcher;
    const double frameMs = 1000.0 / footage::ClipFramesPerSecond;
    int out = 0;
    for (int i = 0; i < frames.size(); i += pace == Double ? 2 : 1)
        for (int twice = 0; twice < (pace == Half ? 2 : 1); ++twice, ++out)
            stitcher.feed(frames[i].copy(band), qint64(std::lround(out * frameMs)));
    return stitcher.finish();
}

// The normalised cross-correlation of two pictures' grey levels, both scaled to one width, a
// quarter of a's: what a person sees of them, not their last pixel.
double likeness(const QImage& a, const QImage& b) {
    const QSize size(a.width() / 4, a.height() / 4);
    const QImage ga = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_Grayscale8);
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const double n = double(ga.width()) * ga.height();
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x) {
            const double va = ga.constScanLine(y)[x], vb = gb.constScanLine(y)[x];
            sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb;
        }
    const double cov = sab / n - sa / n * sb / n;
    return cov / std::sqrt((saa / n - sa / n * sa / n) * (sbb / n - sb / n * sb / n));
}

class FootageStitch : public testing::TestWithParam<ClipCase> {};

TEST_P(FootageStitch, OneTrainAtEachSpeed) {
    if (footage::folder().isEmpty())
        GTEST_SKIP() << "../shared/footage is absent: the real clips are not here";
    const ClipCase& c = GetParam();
    const QVector<QImage> frames = footage::decode(QLatin1String(c.name));
    if (frames.isEmpty())
        GTEST_SKIP() << "GStreamer can't decode " << c.name << ".mp4 here (no H.264 decoder)";
    const QRect band = stitch::defaultBand(c.block1, c.block2, 11, frames[0].size());

    stitch::Stitched at[3];
    for (Pace pace : {Half, Real, Double}) {
        at[pace] = replay(frames, band, pace);
        const stitch::Stitched& s = at[pace];
        std::printf("%-5s %-6s speed %7.1f px/s  length %5d px  frames %4d of %4d  %s\n", c.name,
                    PaceNames[pace], s.pixelsPerSecond, s.lengthPixels, s.trainFrames, s.frames,
                    s.leftToRight ? "left to right" : "right to left");
        if (const QByteArray out = qgetenv("STITCH_PICTURES"); !out.isEmpty())
            s.picture.save(QString::fromLocal8Bit(out) + QStringLiteral("/%1-%2.png")
                                                             .arg(QLatin1String(c.name))
                                                             .arg(QLatin1String(PaceNames[pace])));
        ASSERT_FALSE(s.picture.isNull()) << PaceNames[pace];
        EXPECT_EQ(s.leftToRight, c.leftToRight) << PaceNames[pace];
    }
    const stitch::Stitched& real = at[Real];
    // The train took this long to pass the band's middle: from its front reaching it (when it
    // is first in view, plus half the band's crossing) to its tail leaving it.
    const double fps = footage::ClipFramesPerSecond;
    const double crossing = band.width() / 2.0 / real.pixelsPerSecond;
    const double passing = (c.trainTo - c.trainFrom + 1) / fps - (c.frontInView ? 2 : 1) * crossing;
    EXPECT_NEAR(real.lengthPixels, real.pixelsPerSecond * passing, 0.1 * real.lengthPixels)
        << "the picture is not the whole train";
    EXPECT_NEAR(at[Half].pixelsPerSecond / real.pixelsPerSecond, 0.5, 0.5 * 0.05);
    EXPECT_NEAR(at[Double].pixelsPerSecond / real.pixelsPerSecond, 2.0, 2.0 * 0.05);
    for (Pace pace : {Half, Double}) {
        EXPECT_NEAR(at[pace].lengthPixels, real.lengthPixels, 0.05 * real.lengthPixels)
            << PaceNames[pace];
        const double alike = likeness(real.picture, at[pace].picture);
        std::printf("%-5s %-6s like real: %.3f\n", c.name, PaceNames[pace], alike);
        EXPECT_GE(alike, 0.8) << PaceNames[pace];
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, FootageStitch, testing::ValuesIn(Clips),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
