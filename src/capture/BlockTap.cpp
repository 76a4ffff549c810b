/*
 * Samples small areas of camera frames and queues the results for a receiver. A frame first passes
 * wants, which limits the rate, is then measured through a TapPlan, and goes to offer; offerImage
 * does all three for a QImage. The receiver hears samplesReady and empties the queue with take. A
 * mutex guards the layout, the queue, the due times and the picture request, so samples may come
 * from other threads. The timers live on the tap's own thread: one asks a puller for frames, the
 * other reports samples still waiting.
 */
#include "capture/BlockTap.h"

#include "capture/FrameFitting.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace capture {

// Maps a painted pixel to the source pixels under it. There are three outcomes: outside the
// picture gives no rect and inside false, the black border gives no rect but inside true, and the
// frame itself gives a valid rect.
SourceOf sourceOf(QPoint p, QSize frameSize, QSize box) {
    const QSize picture = box.isEmpty() ? frameSize : box;
    if (p.x() < 0 || p.y() < 0 || p.x() >= picture.width() || p.y() >= picture.height() ||
        frameSize.isEmpty())
        return {};
    if (box.isEmpty() || box == frameSize)
        return {QRect(p, QSize(1, 1)), true};
    const QSize inner = fittedSize(frameSize, box);
    const int left = (box.width() - inner.width()) / 2;
    const int top = (box.height() - inner.height()) / 2;
    const int x = p.x() - left, y = p.y() - top;
    if (x < 0 || y < 0 || x >= inner.width() || y >= inner.height())
        return {QRect(), true}; // the black beside a fitted frame
    // The source pixels whose area this painted pixel covers, at least one.
    const auto span = [](int i, int from, int to) {
        // From 1920 source pixels to 640 painted ones, i = 1 gives first 3 and last 6, so three
        // pixels. Enlarging 320 to 640, i = 1 gives 0 and 1, so the one pixel 0.
        const int first = int(qint64(i) * from / to);
        const int last = std::max(first + 1, int(qint64(i + 1) * from / to));
        return std::pair{first, std::min(last, from) - first};
    };
    const auto [sx, sw] = span(x, frameSize.width(), inner.width());
    const auto [sy, sh] = span(y, frameSize.height(), inner.height());
    return {QRect(sx, sy, std::max(sw, 1), std::max(sh, 1)), true};
}

// Works out once, for one layout and frame size, which source rects to fetch and which of their
// pixels each painted pixel averages. Lookups are stored regions first, then points, and read
// walks them in that same order. A new layout or frame size needs a new plan.
TapPlan::TapPlan(const TapLayout& layout, QSize frameSize) : layout_(layout), frame_(frameSize) {
    const auto add = [this](const QRect& painted) {
        Lookup lookup;
        lookup.pixels.reserve(size_t(painted.width()) * painted.height());
        QRect bounds;
        for (int y = painted.top(); y <= painted.bottom(); ++y)
            for (int x = painted.left(); x <= painted.right(); ++x) {
                const SourceOf s = sourceOf({x, y}, frame_, layout_.box);
                lookup.pixels.push_back(s);
                if (s.rect.isValid())
                    bounds = bounds.isValid() ? bounds.united(s.rect) : s.rect;
            }
        // An area wholly outside the frame adds no rect to fetch; read takes a negative index to
        // mean that.
        if (bounds.isValid()) {
            lookup.rect = int(rects_.size());
            rects_.push_back(bounds);
        }
        lookups_.push_back(std::move(lookup));
    };
    for (const QRect& region : layout_.regions)
        add(region);
    // Each point is read as the 3 by 3 pixels around it; row by row, its own pixel lands at index
    // 4, which read relies on.
    for (const QPoint& p : layout_.points)
        add(QRect(p - QPoint(1, 1), QSize(3, 3)));
    // The band: the frame's pixels under it, read in one piece and scaled to it as painted.
    // Only where the frame is painted: not the black beside a frame fitted into the box.
    QRect painted(QPoint(), layout_.box.isEmpty() ? frame_ : layout_.box);
    if (!layout_.box.isEmpty() && layout_.box != frame_ && !frame_.isEmpty()) {
        const QSize inner = fittedSize(frame_, layout_.box);
        painted = QRect(QPoint((layout_.box.width() - inner.width()) / 2,
                               (layout_.box.height() - inner.height()) / 2),
                        inner);
    }
    const QRect band = layout_.band.intersected(painted);
    if (!band.isEmpty() && !frame_.isEmpty()) {
        // The mapping never runs backwards, so the two opposite corners bound all the source
        // pixels under the band.
        const SourceOf first = sourceOf(band.topLeft(), frame_, layout_.box);
        const SourceOf last = sourceOf(band.bottomRight(), frame_, layout_.box);
        if (first.rect.isValid() && last.rect.isValid()) {
            bandRect_ = int(rects_.size());
            bandSize_ = band.size();
            rects_.push_back(first.rect.united(last.rect));
        }
    }
    // The rects lie end to end in one buffer, three bytes a pixel with no row padding: after a
    // first rect of 22 by 22 the second starts at byte 1452.
    size_t bytes = 0;
    for (const QRect& r : rects_) {
        offsets_.push_back(bytes);
        bytes += size_t(r.width()) * r.height() * 3;
    }
    scratch_.resize(bytes);
}

// Although const, this writes to the plan's shared scratch buffers, so one plan must not be read
// by two threads at once. When fetching fails it returns before touching the sample.
bool TapPlan::read(const ReadRects& readRects, TapSample& sample) const {
    std::vector<uint8_t*>& outs = outs_;
    outs.clear();
    for (size_t offset : offsets_)
        outs.push_back(scratch_.data() + offset);
    if (!rects_.empty() && !readRects(rects_, outs))
        return false;

    // Each painted pixel: the mean colour of its source rect.
    const auto fill = [&](const Lookup& lookup, QVector<TapPixel>& out) {
        out.resize(qsizetype(lookup.pixels.size()));
        const QRect bounds = lookup.rect >= 0 ? rects_[size_t(lookup.rect)] : QRect();
        const uint8_t* bgr = lookup.rect >= 0 ? outs[size_t(lookup.rect)] : nullptr;
        for (size_t i = 0; i < lookup.pixels.size(); ++i) {
            const SourceOf& s = lookup.pixels[i];
            TapPixel& px = out[qsizetype(i)];
            px = TapPixel{0, 0, 0, s.inside};
            if (!s.rect.isValid())
                continue;
            int sum[3] = {0, 0, 0};
            for (int y = s.rect.top(); y <= s.rect.bottom(); ++y) {
                // The buffer holds the area's bounding rect, so a source position is taken
                // relative to the top left of bounds.
                const uint8_t* row = bgr + 3 * (size_t(y - bounds.top()) * bounds.width() +
                                                size_t(s.rect.left() - bounds.left()));
                for (int x = 0; x < s.rect.width(); ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += row[3 * x + c];
            }
            // Adding half of n rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3,
            // where plain division would give 2.
            const int n = s.rect.width() * s.rect.height();
            px.b = uint8_t((sum[0] + n / 2) / n);
            px.g = uint8_t((sum[1] + n / 2) / n);
            px.r = uint8_t((sum[2] + n / 2) / n);
        }
    };
    size_t next = 0;
    for (size_t i = 0; i < layout_.regions.size(); ++i)
        fill(lookups_[next++], sample.regions[i]);
    sample.points.resize(layout_.points.size());
    QVector<TapPixel>& around = around_;
    for (qsizetype i = 0; i < layout_.points.size(); ++i) {
        fill(lookups_[next++], around);
        int sum[3] = {0, 0, 0}, n = 0;
        // Neighbours off the picture are left out instead of darkening the mean: a point at (0, 0)
        // averages four pixels. Black border pixels do count, as they are inside.
        for (const TapPixel& px : around)
            if (px.inside) {
                sum[0] += px.r;
                sum[1] += px.g;
                sum[2] += px.b;
                ++n;
            }
        // A point counts as inside when its own pixel is.
        TapPixel mean{0, 0, 0, around[4].inside};
        if (n > 0) {
            mean.r = uint8_t((sum[0] + n / 2) / n);
            mean.g = uint8_t((sum[1] + n / 2) / n);
            mean.b = uint8_t((sum[2] + n / 2) / n);
        }
        sample.points[i] = mean;
    }
    sample.band = QImage();
    if (bandRect_ >= 0) {
        const QRect r = rects_[size_t(bandRect_)];
        // This image only borrows the scratch buffer, which the next read overwrites, so the band
        // needs the deep copy when no scaling makes a new image. The explicit line length matters
        // because QImage otherwise expects lines padded to four bytes.
        const QImage source(outs[size_t(bandRect_)], r.width(), r.height(), 3 * r.width(),
                            QImage::Format_BGR888);
        sample.band = r.size() == bandSize_
                          ? source.copy()
                          : source.scaled(bandSize_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return true;
}

// Adapts a reader of single rects to the form a plan wants; it stops at the first failure, leaving
// later buffers unfilled.
ReadRects eachRect(const ReadRect& read) {
    return [read](const std::vector<QRect>& rects, const std::vector<uint8_t*>& outs) {
        for (size_t i = 0; i < rects.size(); ++i)
            if (!read(rects[i], outs[i]))
                return false;
        return true;
    };
}

bool extract(const TapLayout& layout, QSize frameSize, const ReadRect& readRect,
             TapSample& sample) {
    // The plan is built anew on each call; keeping a TapPlan across frames of one size spares that
    // work.
    return TapPlan(layout, frameSize).read(eachRect(readRect), sample);
}

bool extractFromImage(const TapLayout& layout, const QImage& frame, TapSample& sample) {
    if (frame.isNull())
        return false;
    const QImage bgr = frame.format() == QImage::Format_BGR888
                           ? frame
                           : frame.convertToFormat(QImage::Format_BGR888);
    const ReadRect read = [&bgr](const QRect& rect, uint8_t* out) {
        for (int y = 0; y < rect.height(); ++y)
            std::copy_n(bgr.constScanLine(rect.top() + y) + 3 * rect.left(), 3 * rect.width(),
                        out + 3 * size_t(y) * rect.width());
        return true;
    };
    return extract(layout, bgr.size(), read, sample);
}

// ---- The tap ----

void BlockTap::setLayout(const TapLayout& layout) {
    {
        // Setting an equal layout keeps the queue and the timing. A new one drops samples measured
        // under the old, and zero due times let the next frame through. The lock ends with this
        // block because active() and slots of layoutChanged may take the same non-recursive mutex.
        // Call this on the tap's own thread, since it creates and starts timers.
        QMutexLocker lock(&mutex_);
        if (layout_ == layout)
            return;
        layout_ = layout;
        queue_.clear();
        nextDueUs_ = nextJpegDueUs_ = 0;
    }
    if (pullTimer_) {
        if (layout.empty())
            pullTimer_->stop();
        else if (puller_)
            pullTimer_->start();
    }
    if (!wakeTimer_) {
        wakeTimer_ = new QTimer(this);
        wakeTimer_->setInterval(WakeMs);
        QObject::connect(wakeTimer_, &QTimer::timeout, this, [this] {
            QMutexLocker lock(&mutex_);
            const bool any = !queue_.empty();
            // Unlocked before the signal, because a receiver that calls take() directly would
            // otherwise deadlock.
            lock.unlock();
            if (any)
                emit samplesReady();
        });
    }
    if (layout.empty())
        wakeTimer_->stop();
    else if (!wakeTimer_->isActive())
        wakeTimer_->start();
    emit layoutChanged();
}

TapLayout BlockTap::layout() const {
    QMutexLocker lock(&mutex_);
    return layout_;
}

bool BlockTap::active() const {
    QMutexLocker lock(&mutex_);
    return !layout_.empty();
}

void BlockTap::askForPicture() {
    QMutexLocker lock(&mutex_);
    // The request stands until offer receives a sample with a picture, so a frame that fails in
    // between doesn't lose it.
    picture_ = true;
}

void BlockTap::setPrompt(bool prompt) {
    QMutexLocker lock(&mutex_);
    prompt_ = prompt;
}

bool BlockTap::pictureWanted() const {
    QMutexLocker lock(&mutex_);
    return picture_;
}

// Ask once for each frame: a yes normally moves the due time on, so asking again about the same
// frame may give no.
bool BlockTap::wants(qint64 ms, bool jpeg) {
    QMutexLocker lock(&mutex_);
    if (layout_.empty())
        return false;
    // A frame that asked for the picture is always taken.
    if (picture_)
        return true;
    // In microseconds, so that 30 a second is 30 and not 30.3; a frame a little early (a
    // camera's clock, whole milliseconds) is on time.
    constexpr qint64 SlackUs = 3000;
    const qint64 us = ms * 1000;
    const auto due = [us](qint64& next, int perSecond) {
        const qint64 period = 1000000 / perSecond;
        if (us + SlackUs < next)
            return false;
        // Steps of the period, not from this frame, so a camera's rate that is no multiple of
        // it still gives the full rate; after a pause, from now.
        next = us >= next + period ? us + period : next + period;
        return true;
    };
    // Tested without moving the JPEG due time, and before the general limit, so a refused JPEG
    // frame uses up neither turn.
    if (jpeg && us + SlackUs < nextJpegDueUs_)
        return false;
    if (!due(nextDueUs_, MostPerSecond))
        return false;
    if (jpeg)
        due(nextJpegDueUs_, MostJpegPerSecond);
    return true;
}

void BlockTap::offer(TapSample sample) {
    bool first = false;
    const bool picture = !sample.picture.isNull();
    // A sample with a picture, or one offered on the tap's own thread, is announced without
    // waiting for the wake timer; prompt_ extends that to the rest.
    bool now = picture || QThread::currentThread() == thread();
    {
        QMutexLocker lock(&mutex_);
        if (layout_.empty())
            return;
        now = now || prompt_;
        if (picture)
            picture_ = false;
        first = queue_.empty();
        queue_.push_back(std::move(sample));
        // When the receiver falls behind, the oldest samples go and the newest stay.
        while (queue_.size() > size_t(MostQueued))
            queue_.pop_front();
    }
    // One signal for a run of samples: the receiver takes them all. Else the wake timer tells.
    if (now && (first || picture))
        QMetaObject::invokeMethod(this, &BlockTap::samplesReady, Qt::QueuedConnection);
}

QVector<TapSample> BlockTap::take() {
    QMutexLocker lock(&mutex_);
    QVector<TapSample> taken;
    taken.reserve(qsizetype(queue_.size()));
    // Moved out and cleared under one lock, so a sample offered meanwhile is neither lost nor
    // handed out twice.
    for (TapSample& s : queue_)
        taken << std::move(s);
    queue_.clear();
    return taken;
}

void BlockTap::offerImage(const QImage& frame, qint64 ms) {
    if (frame.isNull() || !wants(ms, false))
        return;
    const TapLayout l = layout();
    TapSample sample;
    sample.ms = ms;
    // Counts only frames that wants let through, so a gap in time leaves no gap in the numbers.
    sample.number = ++images_;
    if (!extractFromImage(l, frame, sample))
        return;
    if (pictureWanted())
        sample.picture = l.box.isEmpty() ? frame.convertToFormat(QImage::Format_BGR888)
                                         : fitInside(frame, l.box);
    offer(std::move(sample));
}

void BlockTap::dropPuller(const void* owner) {
    // A former owner that lets go late must not remove the puller its successor has set.
    if (owner == pullerOwner_)
        setPuller(nullptr, {});
}

void BlockTap::setPuller(const void* owner, std::function<void()> pull) {
    pullerOwner_ = owner;
    puller_ = std::move(pull);
    if (!pullTimer_) {
        pullTimer_ = new QTimer(this);
        pullTimer_->setInterval(PullMs);
        QObject::connect(pullTimer_, &QTimer::timeout, this, &BlockTap::pull);
    }
    // The timer runs only while there is both a puller and a layout; setLayout keeps the same rule
    // when the layout changes.
    if (puller_ && active())
        pullTimer_->start();
    else
        pullTimer_->stop();
}

void BlockTap::pull() {
    if (puller_ && active())
        puller_();
}

// Milliseconds since the first call, which starts the timer. Changes to the system clock don't
// move it, so it suits intervals and not the time of day.
qint64 monotonicMs() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace capture
