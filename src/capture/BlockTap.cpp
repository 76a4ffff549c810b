#include "capture/BlockTap.h"

#include "capture/FrameFitting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace capture {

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
        const int first = int(qint64(i) * from / to);
        const int last = std::max(first + 1, int(qint64(i + 1) * from / to));
        return std::pair{first, std::min(last, from) - first};
    };
    const auto [sx, sw] = span(x, frameSize.width(), inner.width());
    const auto [sy, sh] = span(y, frameSize.height(), inner.height());
    return {QRect(sx, sy, std::max(sw, 1), std::max(sh, 1)), true};
}

namespace {

// The pixels of a painted rect: where each comes from, and the source rect that holds them all.
struct Footprint {
    std::vector<SourceOf> pixels; // row by row
    QRect bounds;
};

Footprint footprintOf(const QRect& painted, QSize frameSize, QSize box) {
    Footprint f;
    f.pixels.reserve(size_t(painted.width()) * painted.height());
    for (int y = painted.top(); y <= painted.bottom(); ++y)
        for (int x = painted.left(); x <= painted.right(); ++x) {
            const SourceOf s = sourceOf({x, y}, frameSize, box);
            f.pixels.push_back(s);
            if (s.rect.isValid())
                f.bounds = f.bounds.isValid() ? f.bounds.united(s.rect) : s.rect;
        }
    return f;
}

// Reads a painted rect: the mean colour of each pixel's source rect.
bool readPainted(const QRect& painted, QSize frameSize, QSize box, const ReadRect& read,
                 std::vector<uint8_t>& scratch, QVector<TapPixel>& out) {
    const Footprint f = footprintOf(painted, frameSize, box);
    out.resize(qsizetype(f.pixels.size()));
    if (f.bounds.isValid()) {
        scratch.resize(size_t(f.bounds.width()) * f.bounds.height() * 3);
        if (!read(f.bounds, scratch.data()))
            return false;
    }
    for (size_t i = 0; i < f.pixels.size(); ++i) {
        const SourceOf& s = f.pixels[i];
        TapPixel& px = out[qsizetype(i)];
        px = TapPixel{0, 0, 0, s.inside};
        if (!s.rect.isValid())
            continue;
        int sum[3] = {0, 0, 0};
        for (int y = s.rect.top(); y <= s.rect.bottom(); ++y) {
            const uint8_t* row = scratch.data() + 3 * (size_t(y - f.bounds.top()) * f.bounds.width() +
                                                       size_t(s.rect.left() - f.bounds.left()));
            for (int x = 0; x < s.rect.width(); ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += row[3 * x + c];
        }
        const int n = s.rect.width() * s.rect.height();
        px.b = uint8_t((sum[0] + n / 2) / n);
        px.g = uint8_t((sum[1] + n / 2) / n);
        px.r = uint8_t((sum[2] + n / 2) / n);
    }
    return true;
}

} // namespace

bool extract(const TapLayout& layout, QSize frameSize, const ReadRect& readRect,
             TapSample& sample) {
    const QSize box = layout.box;
    std::vector<uint8_t> scratch;
    for (size_t i = 0; i < layout.regions.size(); ++i) {
        sample.regions[i].clear();
        if (!layout.regions[i].isEmpty() &&
            !readPainted(layout.regions[i], frameSize, box, readRect, scratch, sample.regions[i]))
            return false;
    }
    sample.points.clear();
    sample.points.reserve(layout.points.size());
    QVector<TapPixel> around;
    for (const QPoint& p : layout.points) {
        if (!readPainted(QRect(p - QPoint(1, 1), QSize(3, 3)), frameSize, box, readRect, scratch,
                         around))
            return false;
        int sum[3] = {0, 0, 0}, n = 0;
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
        sample.points << mean;
    }
    return true;
}

bool extractFromImage(const TapLayout& layout, const QImage& frame, TapSample& sample) {
    if (frame.isNull())
        return false;
    const QImage bgr =
        frame.format() == QImage::Format_BGR888 ? frame : frame.convertToFormat(QImage::Format_BGR888);
    const ReadRect read = [&bgr](const QRect& rect, uint8_t* out) {
        for (int y = 0; y < rect.height(); ++y)
            std::copy_n(bgr.constScanLine(rect.top() + y) + 3 * rect.left(), 3 * rect.width(),
                        out + 3 * size_t(y) * rect.width());
        return true;
    };
    return extract(layout, bgr.size(), read, sample);
}

QVector<QRect> sourceRects(const TapLayout& layout, QSize frameSize) {
    QVector<QRect> rects;
    const auto add = [&](const QRect& painted) {
        const QRect bounds = footprintOf(painted, frameSize, layout.box).bounds;
        if (bounds.isValid())
            rects << bounds;
    };
    for (const QRect& region : layout.regions)
        if (!region.isEmpty())
            add(region);
    for (const QPoint& p : layout.points)
        add(QRect(p - QPoint(1, 1), QSize(3, 3)));
    return rects;
}

// ---- The tap ----

void BlockTap::setLayout(const TapLayout& layout) {
    {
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
    picture_ = true;
}

bool BlockTap::pictureWanted() const {
    QMutexLocker lock(&mutex_);
    return picture_;
}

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
    {
        QMutexLocker lock(&mutex_);
        if (layout_.empty())
            return;
        if (!sample.picture.isNull())
            picture_ = false;
        first = queue_.empty();
        queue_.push_back(std::move(sample));
        while (queue_.size() > size_t(MostQueued))
            queue_.pop_front();
    }
    // One signal for a run of samples: the receiver takes them all.
    if (first)
        QMetaObject::invokeMethod(this, &BlockTap::samplesReady, Qt::QueuedConnection);
}

QVector<TapSample> BlockTap::take() {
    QMutexLocker lock(&mutex_);
    QVector<TapSample> taken;
    taken.reserve(qsizetype(queue_.size()));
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
    sample.number = ++images_;
    if (!extractFromImage(l, frame, sample))
        return;
    if (pictureWanted())
        sample.picture = l.box.isEmpty() ? frame.convertToFormat(QImage::Format_BGR888)
                                         : fitInside(frame, l.box);
    offer(std::move(sample));
}

void BlockTap::dropPuller(const void* owner) {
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
    if (puller_ && active())
        pullTimer_->start();
    else
        pullTimer_->stop();
}

void BlockTap::pull() {
    if (puller_ && active())
        puller_();
}

BlockTap& blockTap() {
    // Made on first use, which is on the application's thread (the window or a test sets the
    // layout before any source offers).
    static BlockTap* tap = [] {
        auto* t = new BlockTap;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            t->moveToThread(app->thread());
        }
        return t;
    }();
    return *tap;
}

qint64 monotonicMs() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace capture
