// The "demo" camera, seen through the capture window at the detector's default blocks.
#include "capture/CaptureTestSupport.h"

#include "detect/DetectionState.h"
#include "platform/BitmapFile.h"

using namespace capturetest;

namespace {

class DemoCameraTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        detect::assignDefaults();
    }

    // Starts the demo at ms on the clock.
    void start(qint64 ms = 0) {
        setClock(ms);
        window_ = connectTo(QStringLiteral("demo"));
        ASSERT_TRUE(window_);
    }
    // The frame grabbed and saved at ms on the clock.
    QImage frameAt(qint64 ms) {
        setClock(ms);
        QImage frame = grabFrame(*window_);
        EXPECT_EQ(frame.size(), QSize(320, 240));
        return frame;
    }
    // As the detector does on a frozen picture.
    void reconnect() {
        window_->driverDisconnect();
        window_ = capture::CaptureWindow::create(QStringLiteral("trein"));
        window_->driverConnect(0);
    }

    static bool inGeelRanges(uint32_t c) {
        using namespace detect;
        return redValue(c) >= settings.redmin && redValue(c) <= settings.redmax &&
               greenValue(c) >= settings.greenmin && greenValue(c) <= settings.greenmax &&
               blueValue(c) >= settings.bluemin && blueValue(c) <= settings.bluemax;
    }
    // Differs from the empty scene by more than its noise.
    static bool differs(const QImage& frame, const QImage& empty, int x, int y) {
        const QColor a = frame.pixelColor(x, y), b = empty.pixelColor(x, y);
        return std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
               std::abs(a.blue() - b.blue()) > 2;
    }

    std::unique_ptr<capture::CaptureWindow> window_;
};

TEST_F(DemoCameraTest, TheEmptySceneIsNoisyButScoresZero) {
    start();
    QImage previous = frameAt(0);
    // Before the first train reaches the blocks, and after it has gone.
    for (qint64 ms : {1000, 2000, 3000, 25000, 26000, 27000, 28000}) {
        SCOPED_TRACE(ms);
        const QImage frame = frameAt(ms);
        EXPECT_NE(frame, previous) << "a camera's frames are never quite the same";
        EXPECT_EQ(blockScore(frame, previous, blok1x, blok1y), 0);
        EXPECT_EQ(blockScore(frame, previous, blok2x, blok2y), 0);
        previous = frame;
    }
    // Two grabs at the same moment still differ by their noise.
    EXPECT_NE(frameAt(28000), previous);
}

TEST_F(DemoCameraTest, TheTrainIsYellowThroughoutWithoutGapsAndCoversBothBlocks) {
    start();
    const QImage empty = frameAt(0);
    int trainPixels = 0;
    for (qint64 ms = 500; ms < 25000; ms += 1500) {
        const QImage frame = frameAt(ms);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (differs(frame, empty, x, y)) {
                    ++trainPixels;
                    ASSERT_TRUE(inGeelRanges(pixelColour(frame, x, y)))
                        << "at " << ms << " ms, pixel " << x << "," << y;
                }
    }
    EXPECT_GT(trainPixels, 100000);

    // The whole train in view: one unbroken run, both blocks yellow in every pixel.
    const QImage whole = frameAt(11333);
    for (int y : {blok2y, blok2y + 10, blok1y, blok1y + 10}) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < whole.width(); ++x)
            if (differs(whole, empty, x, y)) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        EXPECT_EQ(count, last - first + 1) << "a gap in row " << y;
        EXPECT_GE(count, 250) << "row " << y;
    }
    for (auto [x0, y0] : {std::pair{blok1x, blok1y}, std::pair{blok2x, blok2y}})
        for (int y = y0; y < y0 + 11; ++y)
            for (int x = x0; x < x0 + 11; ++x)
                EXPECT_TRUE(inGeelRanges(pixelColour(whole, x, y))) << x << "," << y;
}

// What watching the demo as the passage detector does with its defaults showed.
struct Watched {
    std::vector<qint64> armings; // ms after the start
    int passages = 0;
    int coveredFrames = 0; // frames with the train inside block 2
    bool armedAtEnd = false;
};

class DemoWatchTest : public DemoCameraTest {
protected:
    // Block 1 against its last frame until it changes by more than the threshold, then block 2
    // against the snapshot taken on that frame until it has risen above the threshold and
    // fallen below it again; a reconnect whenever block 1 doesn't change at all.
    // The demo starts at 0; the frames come at offsetMs + k * stepMs.
    Watched watch(qint64 offsetMs, qint64 stepMs, qint64 untilMs) {
        Watched seen;
        start(0);
        const QImage empty = frameAt(0);
        QImage patch1 = empty, snapshot;
        bool armed = false, inBlock2 = false;
        for (qint64 t = stepMs; t < untilMs; t += stepMs) {
            SCOPED_TRACE(t);
            const QImage frame = frameAt(offsetMs + t);
            if (!armed) {
                const int score = blockScore(frame, patch1, blok1x, blok1y);
                patch1 = frame;
                if (score == 0)
                    reconnect();
                if (score > settings.trainby) {
                    EXPECT_EQ(blockScore(frame, empty, blok2x, blok2y), 0)
                        << "block 2 must still be clear of the train when block 1 arms";
                    seen.armings.push_back(t);
                    snapshot = frame;
                    armed = true;
                }
            }
            if (armed) {
                const int score = blockScore(frame, snapshot, blok2x, blok2y);
                seen.coveredFrames += inBlock2;
                if (!inBlock2 && score > settings.trainby)
                    inBlock2 = true;
                if (inBlock2 && score < settings.trainby) {
                    ++seen.passages;
                    EXPECT_EQ(blockScore(frame, empty, blok1x, blok1y), 0)
                        << "block 1 is clear again when the passage is logged";
                    inBlock2 = armed = false;
                    patch1 = frame;
                }
            }
        }
        seen.armedAtEnd = armed;
        return seen;
    }
};

TEST_F(DemoWatchTest, TrainsComeEveryFortyFiveSecondsAndEachPassesOnce) {
    // Two trains; the third would reach block 1 at about 94 s.
    const Watched seen = watch(0, 1000, 88000);
    ASSERT_EQ(seen.armings.size(), 2u);
    EXPECT_EQ(seen.armings[1] - seen.armings[0], 45000);
    EXPECT_EQ(seen.passages, 2);
    EXPECT_FALSE(seen.armedAtEnd);
}

// Where within a second of the scene the frames fall, and how late the timer runs.
struct Cadence {
    qint64 offsetMs;
    qint64 stepMs;
};

class DemoPassageTest : public DemoWatchTest, public ::testing::WithParamInterface<Cadence> {};

TEST_P(DemoPassageTest, TheFirstTrainArmsBlockOneThenPassesBlockTwo) {
    const Watched seen = watch(GetParam().offsetMs, GetParam().stepMs, 25000);
    ASSERT_EQ(seen.armings.size(), 1u);
    EXPECT_LE(seen.armings[0], 6000) << "the first train comes soon after start";
    EXPECT_EQ(seen.passages, 1);
    EXPECT_FALSE(seen.armedAtEnd);
    EXPECT_GE(seen.coveredFrames, 5) << "the train covers block 2 for several seconds";
}

// The front moves a pixel every 1/30 s, so these offsets put it at every position a frame can
// find it in; then timers that run late.
std::vector<Cadence> cadences() {
    std::vector<Cadence> all;
    for (int k = 0; k < 30; ++k)
        all.push_back({k * 1000 / 30, 1000});
    for (qint64 offset : {0, 100, 400, 700})
        for (qint64 step : {1050, 1100, 1200})
            all.push_back({offset, step});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cadences, DemoPassageTest, ::testing::ValuesIn(cadences()),
                         [](const auto& info) {
                             return "Offset" + std::to_string(info.param.offsetMs) + "msStep" +
                                    std::to_string(info.param.stepMs) + "ms";
                         });

} // namespace
