#pragma once
#include "capture/CaptureWindow.h"
#include "support/AppTest.h"

#include <QColor>
#include <QImage>
#include <gst/gst.h>
#include <memory>
#include <vector>

namespace capturetest {

// The application fixture, with the capture library's settings put back after each test.
class CaptureTest : public testsupport::AppTest {
protected:
    void TearDown() override;

    // A fresh capture window connected to source, its links feeding tap when one is given.
    std::unique_ptr<capture::CaptureWindow>
    connectTo(const QString& source, std::shared_ptr<capture::BlockTap> tap = nullptr);
    // Grabs and saves to the frame file; the saved picture, or a null one when either failed.
    QImage grabFrame(capture::CaptureWindow& window);
    // The same for a real pipeline, which needs a moment to start (a decoder loading, a stream
    // over the network, a machine busy with other work): grabs until one succeeds, within
    // FrameWaitMs. Null when none came by then.
    QImage firstFrame(capture::CaptureWindow& window);
    // The window's own grab, until its capture window holds a frame, within FrameWaitMs.
    ::testing::AssertionResult grabUntilAFrame(TForm1& form);
    QString framePath() const { return dataPath(QStringLiteral("train.bmp")); }
    // The moment of the fixture's clock plus ms.
    void setClock(qint64 ms);
};

// How long a test waits for an event of a real pipeline (a first frame, a failure noted, an
// end): generous, since under the sanitizers on a busy 2-core machine a first frame can take
// many seconds. The waits end as soon as the event comes.
constexpr int FrameWaitMs = 60000;

// "gst:" and a videotestsrc of one plain colour.
QString testPattern(const char* pattern, const char* format, int width, int height);

// Writes a video file with one frame a second, one solid colour per frame, encoded and muxed by
// the pipeline tail given.
::testing::AssertionResult writeVideo(const QString& path, const std::vector<QColor>& colours,
                                      QSize size, const char* encodeAndMux);
constexpr const char* MotionJpegAvi = "jpegenc ! avimux";
// 4:2:0, as cameras send it; left to itself the encoder would take 10-bit 4:4:4.
constexpr const char* H264Mp4 = "video/x-raw,format=I420 ! x264enc ! mp4mux";

// A Motion-JPEG AVI file of 64 x 48 frames.
::testing::AssertionResult writeColourVideo(const QString& path,
                                            const std::vector<QColor>& colours);

// The decoders of H.264 that decodebin could pick, with their ranks: hidden on request, put back
// when this goes.
class H264Decoders {
public:
    H264Decoders();
    ~H264Decoders();
    H264Decoders(const H264Decoders&) = delete;
    H264Decoders& operator=(const H264Decoders&) = delete;
    bool any() const { return !ranks_.empty(); }
    void hide();
    void putBack();

private:
    std::vector<std::pair<GstPluginFeature*, unsigned>> ranks_;
};

// The GStreamer elements made since the last clear(), by factory name, in every pipeline and
// inside every bin.
class ElementsMade {
public:
    ElementsMade();
    ~ElementsMade();
    QStringList names() const;
    // Those whose factory names them a decoder of any kind.
    QStringList decoders() const;
    // Those made by the factory that still exist, each with a reference for the caller.
    std::vector<GstElement*> madeBy(const char* factory) const;
    void clear();
};

// Whether a converter passes its frames on untouched: a transform element in passthrough.
bool passesThrough(GstElement* converter);

// Every pixel within tolerance of expected.
::testing::AssertionResult isSolid(const QImage& picture, QColor expected, int tolerance);

using testsupport::blockScore;
using testsupport::pixelColour;

} // namespace capturetest
