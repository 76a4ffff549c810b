#pragma once
// A few pixels of every frame, as the frames arrive: the two blocks with a margin around them
// and a sparse set of points over the picture, for a detector that watches between the
// once-a-second grabs. Only those pixels are converted or decoded, never the whole frame (but
// for the one picture a detector asks for).
//
// Whoever wires the program owns the tap and hands it to the capture window, whose links offer
// it their frames, and to the detector that reads it. The tap is off (and costs nothing) until a
// layout is set. Sources offer frames from their own threads; samples are queued, and
// samplesReady() is emitted on the application's thread: at most every WakeMs for samples from
// another thread (each carries its own time, so a detector judges them as if they had come one
// by one), at once for those offered on that thread, carrying a picture, or while the receiver
// asks for every frame at once.
#include "capture/TapSample.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace capture {

// Fills bgr (rows of rect's width, three bytes a pixel, blue first) with the source's pixels
// inside rect, which lies inside the source's frame. False when it can't.
using ReadRect = std::function<bool(const QRect& rect, uint8_t* bgr)>;
// The same for several rects at once, which a source may read in one go.
using ReadRects =
    std::function<bool(const std::vector<QRect>& rects, const std::vector<uint8_t*>& bgr)>;
ReadRects eachRect(const ReadRect& read);

// Where a painted pixel comes from in a frame of frameSize fitted into box: the source rect
// that is averaged for it; empty where the painted picture is black (the bars beside a fitted
// frame); nothing (invalid rect with inside false) outside the picture.
struct SourceOf {
    QRect rect;
    bool inside = false;
};
SourceOf sourceOf(QPoint painted, QSize frameSize, QSize box);

// What a layout reads of frames of one size, worked out once: the rects of the frame to read,
// and how each painted pixel is made of them.
class TapPlan {
public:
    TapPlan(const TapLayout& layout, QSize frameSize);
    bool fits(const TapLayout& layout, QSize frameSize) const {
        return layout == layout_ && frameSize == frame_;
    }
    const std::vector<QRect>& rects() const { return rects_; }
    // The sample of a frame whose pixels read gives. False when a read failed.
    bool read(const ReadRects& read, TapSample& sample) const;

private:
    struct Lookup {
        std::vector<SourceOf> pixels; // row by row
        int rect = -1;                // which of rects_ holds them; -1: none
    };
    TapLayout layout_;
    QSize frame_;
    std::vector<Lookup> lookups_; // the regions, then the points
    std::vector<QRect> rects_;
    std::vector<size_t> offsets_;
    // Kept from frame to frame, so that reading one allocates only the sample's own pixels.
    mutable std::vector<uint8_t> scratch_;
    mutable std::vector<uint8_t*> outs_;
    mutable QVector<TapPixel> around_;
    int bandRect_ = -1; // which of rects_ holds the band's source; -1: none
    QSize bandSize_;    // the band as painted
};

// The samples of a frame of frameSize whose pixels readRect gives, as painted into the
// layout's box. False when a read failed.
bool extract(const TapLayout& layout, QSize frameSize, const ReadRect& readRect, TapSample& sample);
// The same for a frame in memory.
bool extractFromImage(const TapLayout& layout, const QImage& frame, TapSample& sample);

class BlockTap : public QObject {
    Q_OBJECT
public:
    // Most samples a second: a camera's raw and decoded frames cost almost nothing to read;
    // a JPEG frame must be decoded down to the lowest row wanted.
    static constexpr int MostPerSecond = 30;
    static constexpr int MostJpegPerSecond = 10;
    // Samples not taken by then are dropped, oldest first.
    static constexpr int MostQueued = 256;
    // How often samples from other threads wake the application's thread: waking it for
    // every frame cost more than reading the frame.
    static constexpr int WakeMs = 200;

    // An empty layout switches the tap off.
    void setLayout(const TapLayout& layout);
    TapLayout layout() const;
    bool active() const;
    // The next sample also carries the whole picture.
    void askForPicture();
    // Each sample wakes the application's thread at once while on (a train in view, whose
    // picture is taken when the detector asks); else at most every WakeMs.
    void setPrompt(bool prompt);

    // For sources, on any thread. Whether a frame arriving now is wanted: keeps to the rates
    // above. jpeg: the frame must be decoded to be read.
    bool wants(qint64 ms, bool jpeg);
    // Whether the next sample should carry the picture.
    bool pictureWanted() const;
    void offer(TapSample sample);
    // A frame in memory (a folder's picture), read and offered if it is wanted.
    void offerImage(const QImage& frame, qint64 ms);

    // On the application's thread: the samples since the last call, oldest first.
    QVector<TapSample> take();

    // A source with no thread of its own (the demo) is asked for its samples every 40 ms while
    // the tap is on; pull() asks at once. One source at a time: owner names it.
    static constexpr int PullMs = 40;
    void setPuller(const void* owner, std::function<void()> pull);
    void dropPuller(const void* owner);
    void pull();

signals:
    void samplesReady();
    // The layout changed (or the tap went on or off).
    void layoutChanged();

private:
    mutable QMutex mutex_;
    TapLayout layout_;
    bool picture_ = false;
    bool prompt_ = false;
    qint64 nextDueUs_ = 0;
    qint64 nextJpegDueUs_ = 0;
    std::deque<TapSample> queue_;
    std::function<void()> puller_;
    const void* pullerOwner_ = nullptr;
    quint64 images_ = 0;
    class QTimer* pullTimer_ = nullptr;
    class QTimer* wakeTimer_ = nullptr;
};

// Milliseconds of the monotonic clock the tap's samples are stamped with.
qint64 monotonicMs();

} // namespace capture
