#pragma once
// Inside the capture library: what a connected driver is, whatever delivers its frames.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <gst/gst.h>
#include <memory>
#include <optional>

namespace capture {

class BlockTap;

class FrameSource {
public:
    // tap: where the source offers its frames' samples; none, and it offers none. The source
    // keeps it for as long as it lives, parked or not.
    explicit FrameSource(std::shared_ptr<BlockTap> tap = nullptr) : tap_(std::move(tap)) {}
    virtual ~FrameSource() = default;
    BlockTap* tap() const { return tap_.get(); }
    // The newest frame, or false when none comes in time.
    virtual bool grab(QImage& frame) = 0;

    // A live picture, worth keeping open across a reconnect: opened anew it would only be late
    // with its first frame again. Replays keep their place by other means.
    virtual bool keepsAcrossReconnect() const { return false; }
    // Nothing failed or ended and frames keep coming; before the first one, still starting up.
    virtual bool delivering() const { return false; }
    // Taken over by a new link, which reads the stream's format afresh.
    virtual void reclaim() {}

    // Once it stopped delivering, it counted once towards the reconnect back-off.
    bool failureCounted = false;
    // The driver as it was set when this was opened; a link to a driver set since is closed.
    quint64 driverGeneration = 0;

private:
    std::shared_ptr<BlockTap> tap_;
};

// nullptr when the source can't be reached. Its frames' samples go to tap, when there is one.
std::unique_ptr<FrameSource> openSource(const QString& source,
                                        const std::shared_ptr<BlockTap>& tap = nullptr);

// Driver 0 served from inside the program, over whatever source is named: while set, every
// connect opens what this makes. A replay hands the window the frame of the moment this way.
// An empty function puts the named source back.
using SourceMaker = std::function<std::unique_ptr<FrameSource>(const std::shared_ptr<BlockTap>&)>;
void setInProcessSource(SourceMaker maker);

// A video file or URI read at its own pace rather than in real time: the same decoding as a
// replay of driver 0, into an appsink that keeps every frame (the decoder waits while it is
// full) and never waits for the clock. The pipeline is the caller's; sink and decoder (the
// uridecodebin) are elements inside it. nullptr when the elements can't be made.
GstElement* recordingPipeline(const QString& uri, GstElement** sink, GstElement** decoder);

std::unique_ptr<FrameSource> openDeviceSource(const QString& devicePath,
                                              const std::shared_ptr<BlockTap>& tap = nullptr);
std::unique_ptr<FrameSource> openPipelineSource(const QString& description,
                                                const std::shared_ptr<BlockTap>& tap = nullptr);
std::unique_ptr<FrameSource> openUriSource(const QString& uri,
                                           const std::shared_ptr<BlockTap>& tap = nullptr);
std::unique_ptr<FrameSource> openFolderSource(const QString& folder,
                                              const std::shared_ptr<BlockTap>& tap = nullptr);
// "demo", or "demo:" with one of its conditions.
std::unique_ptr<FrameSource> openDemoSource(const QString& source,
                                            const std::shared_ptr<BlockTap>& tap = nullptr);

// What keeps driver 0 from delivering, as GStreamer or the source says it. GStreamer's words
// are kept over a source's own vaguer account; a missing plugin is also kept apart for the
// program to name. All of it is forgotten when a frame comes or the driver changes.
enum class ProblemSaidBy { GStreamer, Source };
void noteMissingPlugin(const QString& description);
void noteLinkProblem(const QString& reason, ProblemSaidBy saidBy);
void forgetLinkProblems();
// How many problems have been noted so far (for the tests, which wait for one).
quint64 linkProblemsNoted();

// The name of the capture device taken as driver 0 when no source was given.
void noteFirstCameraName(const QString& name);

// How many times driver 0 has been opened anew (a pipeline built, a folder listed, ...).
quint64 linkAttempts();

// Hardware video decoders that GStreamer found usable outrank its software ones, so decoding
// picks them when present. Done once when GStreamer starts; harmless to repeat.
void preferHardwareDecoders();

// GStreamer pipelines built so far, and those still open; a reused link builds none.
quint64 pipelinesBuilt();
int pipelinesOpen();

// Where a replay of driver 0 stands. It lives outside the capture windows, so a reconnect (a
// fresh window) goes on where the last one stopped, as a camera's picture goes on.
struct ReplayPlace {
    // Folder: the file the latest grab took.
    QString lastFile;
    // Video: where it was, at which moment of the program's clock.
    std::optional<qint64> positionNs;
    qint64 atMs = 0;
    bool ended = false;
    // Demo: the moment the scene began, and how many frames it has made.
    std::optional<qint64> demoOriginMs;
    quint32 demoFrames = 0;
};
// The place of the driver set now. A link keeps the place it was opened with, so a source set
// anew is never moved on by a link to the old one.
std::shared_ptr<ReplayPlace> replayPlace();

// The program's clock in milliseconds.
qint64 clockMs();

} // namespace capture
