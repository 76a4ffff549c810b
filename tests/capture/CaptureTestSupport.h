#pragma once
#include "capture/CaptureWindow.h"
#include "support/AppTest.h"

#include <QColor>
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
    QString framePath() const { return dataPath(QStringLiteral("train.bmp")); }
    // The moment of the fixture's clock plus ms.
    void setClock(qint64 ms);
};

// "gst:" and a videotestsrc of one plain colour.
QString testPattern(const char* pattern, const char* format, int width, int height);

// Writes a Motion-JPEG AVI file with one frame a second, one solid colour per frame.
::testing::AssertionResult writeColourVideo(const QString& path,
                                            const std::vector<QColor>& colours);

// Every pixel within tolerance of expected.
::testing::AssertionResult isSolid(const QImage& picture, QColor expected, int tolerance);

using testsupport::blockScore;
using testsupport::pixelColour;

} // namespace capturetest
