#pragma once
#include "capture/CaptureWindow.h"
#include "support/AppTest.h"

#include <QColor>
#include <gst/gst.h>
#include <QImage>
#include <memory>
#include <vector>

namespace capturetest {

// The application fixture, with the capture library's settings put back after each test.
class CaptureTest : public testsupport::AppTest {
protected:
    void TearDown() override;

    // A fresh capture window connected to source.
    std::unique_ptr<capture::CaptureWindow> connectTo(const QString& source);
    // Grabs and saves to the frame file; the saved picture, or a null one when either failed.
    QImage grabFrame(capture::CaptureWindow& window);
    // The same, for a source that needs a moment to start (a decoder loading, a stream over
    // the network): grabs until one succeeds, a few seconds at most.
    QImage firstFrame(capture::CaptureWindow& window);
    QString framePath() const { return dataPath(QStringLiteral("train.bmp")); }
    // The moment of the fixture's clock plus ms.
    void setClock(qint64 ms);
};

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
    QStringList names() const;
    // Those whose factory names them a decoder of any kind.
    QStringList decoders() const;
    void clear();
};

// Every pixel within tolerance of expected.
::testing::AssertionResult isSolid(const QImage& picture, QColor expected, int tolerance);

using testsupport::blockScore;
using testsupport::pixelColour;

} // namespace capturetest
