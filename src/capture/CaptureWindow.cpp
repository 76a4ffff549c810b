#include "capture/CaptureWindow.h"

#include "capture/FrameFitting.h"
#include "capture/FrameSource.h"
#include "capture/SourceText.h"
#include "platform/BitmapFile.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <gst/gst.h>
#include <iterator>

namespace capture {
namespace {

QString& currentSource() {
    static QString s;
    return s;
}

// Counts the times the driver (or its frame size) was set.
quint64& generation() {
    static quint64 g = 0;
    return g;
}

QStringList& required() {
    static QStringList names{QStringLiteral("appsink")};
    return names;
}

QSize& chosenSize() {
    static QSize size;
    return size;
}

bool gstreamerStarted() {
    static const bool started = [] {
        if (!gst_init_check(nullptr, nullptr, nullptr))
            return false;
        preferHardwareDecoders();
        return true;
    }();
    return started;
}

bool hasElement(const QString& name) {
    GstElementFactory* factory = gst_element_factory_find(name.toUtf8().constData());
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

std::shared_ptr<ReplayPlace>& currentPlace() {
    static auto place = std::make_shared<ReplayPlace>();
    return place;
}

struct Parking {
    std::unique_ptr<FrameSource> source;
    QPointer<QTimer> expiry;
    int graceMs = DefaultReconnectGraceMs;
};

Parking& parking() {
    static Parking p;
    return p;
}

void closeParked() {
    Parking& p = parking();
    if (p.expiry)
        p.expiry->stop();
    p.source.reset();
}

// Lives on the application's thread and goes with the application.
QTimer* expiryTimer() {
    Parking& p = parking();
    if (!p.expiry) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return nullptr;
        auto* timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, &closeParked);
        QObject::connect(app, &QCoreApplication::aboutToQuit, timer, &closeParked);
        p.expiry = timer;
    }
    return p.expiry;
}

// When driver 0 may be opened anew: after a link that failed, no sooner than a step after the
// attempt that made it, each step longer than the one before, until a frame comes.
struct Backoff {
    int failures = 0;
    qint64 lastAttemptMs = 0;
    qint64 retryAtMs = 0;
    quint64 attempts = 0;
};

Backoff& backoff() {
    static Backoff b;
    return b;
}

bool mayOpenAnew() {
    return clockMs() >= backoff().retryAtMs;
}

void attempted() {
    Backoff& b = backoff();
    b.lastAttemptMs = clockMs();
    ++b.attempts;
}

// The latest link failed to open (source null) or has stopped delivering; each link counts once.
void failed(FrameSource* source) {
    if (source) {
        if (source->failureCounted)
            return;
        source->failureCounted = true;
    }
    Backoff& b = backoff();
    constexpr int Steps = int(std::size(BackoffSeconds));
    b.retryAtMs = b.lastAttemptMs + qint64(BackoffSeconds[std::min(b.failures, Steps - 1)]) * 1000;
    ++b.failures;
}

bool& pictureStill() {
    static bool still = false;
    return still;
}

void delivered() {
    if (pictureStill())
        return;
    Backoff& b = backoff();
    b.failures = 0;
    b.retryAtMs = 0;
}

// A live link that delivers is parked for the next connect; so is any link that failed while
// the back-off allows no new one, which it stands in for meanwhile (a stream may come back by
// itself). Anything else, or anything when nothing could time out, is closed here and now.
void park(std::unique_ptr<FrameSource> source) {
    closeParked();
    if (source->driverGeneration != generation())
        return;
    if (!source->delivering())
        failed(source.get());
    const bool live = source->keepsAcrossReconnect() && source->delivering();
    const bool waiting = !source->delivering() && !mayOpenAnew();
    if (!live && !waiting)
        return;
    QTimer* timer = expiryTimer();
    if (!timer)
        return;
    parking().source = std::move(source);
    timer->start(parking().graceMs);
}

// The parked link if it still delivers, or while no new one may be made; otherwise it is closed
// before anything is opened anew, as a camera opened twice is busy. A link that feeds another
// tap than the one asked for is closed too.
std::unique_ptr<FrameSource> takeParked(const BlockTap* tap) {
    Parking& p = parking();
    if (p.expiry)
        p.expiry->stop();
    std::unique_ptr<FrameSource> source = std::move(p.source);
    if (source && source->tap() != tap)
        source.reset();
    if (source && !source->delivering()) {
        failed(source.get());
        if (mayOpenAnew())
            source.reset();
    }
    if (source)
        source->reclaim();
    return source;
}

} // namespace

void setPictureStill(bool still) {
    pictureStill() = still;
}

void setReconnectGraceMs(int ms) {
    parking().graceMs = ms;
}

ParkedLink parkedLink() {
    const Parking& p = parking();
    if (!p.source)
        return ParkedLink::None;
    return p.source->delivering() ? ParkedLink::Delivering : ParkedLink::Stalled;
}

void setDriverSource(const QString& source) {
    // A parked link belongs to the driver as it was.
    closeParked();
    currentSource() = source;
    ++generation();
    currentPlace() = std::make_shared<ReplayPlace>();
    forgetLinkProblems();
    // Another driver is tried at once, and its picture looked at afresh.
    pictureStill() = false;
    delivered();
}

quint64 linkAttempts() {
    return backoff().attempts;
}

void setFrameSize(QSize size) {
    // A parked link was built for the size as it was.
    closeParked();
    ++generation();
    chosenSize() = size.isEmpty() ? QSize() : size;
}

QSize frameSize() {
    return chosenSize();
}

QString driverSource() {
    return currentSource();
}

void setRequiredElements(const QStringList& factoryNames) {
    required() = factoryNames;
}

std::shared_ptr<ReplayPlace> replayPlace() {
    return currentPlace();
}

qint64 clockMs() {
    return platform::clock().now().toMSecsSinceEpoch();
}

static SourceMaker& inProcessSource() {
    static SourceMaker maker;
    return maker;
}

void setInProcessSource(SourceMaker maker) {
    closeParked();
    inProcessSource() = std::move(maker);
}

std::unique_ptr<FrameSource> openSource(const QString& source,
                                        const std::shared_ptr<BlockTap>& tap) {
    if (inProcessSource())
        return inProcessSource()(tap);
    if (source.isEmpty())
        return openDeviceSource(QString(), tap);
    if (source == QLatin1String("demo") || source.startsWith(QLatin1String("demo:")))
        return openDemoSource(source, tap);
    if (isPipelineSource(source))
        return openPipelineSource(source.mid(4), tap);
    if (source.contains(QLatin1String("://")))
        return openUriSource(source, tap);
    if (source.startsWith(QLatin1String("/dev/")))
        return openDeviceSource(source, tap);
    const QFileInfo info(source);
    if (info.isDir())
        return openFolderSource(info.absoluteFilePath(), tap);
    if (info.isFile()) {
        gchar* uri =
            gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
        if (!uri)
            return nullptr;
        auto opened = openUriSource(QString::fromUtf8(uri), tap);
        g_free(uri);
        return opened;
    }
    return nullptr;
}

struct CaptureWindow::Impl {
    QString name;
    std::shared_ptr<BlockTap> tap;
    std::unique_ptr<FrameSource> source;
    QImage frame;
};

CaptureWindow::CaptureWindow() : impl_(std::make_unique<Impl>()) {}
CaptureWindow::~CaptureWindow() = default;

std::unique_ptr<CaptureWindow> CaptureWindow::create(const QString& name,
                                                     std::shared_ptr<BlockTap> tap) {
    if (!gstreamerStarted())
        return nullptr;
    for (const QString& element : required())
        if (!hasElement(element))
            return nullptr;
    std::unique_ptr<CaptureWindow> window(new CaptureWindow());
    window->impl_->name = name;
    window->impl_->tap = std::move(tap);
    return window;
}

bool CaptureWindow::driverConnect(int index) {
    impl_->frame = QImage();
    if (impl_->source)
        park(std::move(impl_->source));
    if (index != 0)
        return false;
    impl_->source = takeParked(impl_->tap.get());
    if (!impl_->source && mayOpenAnew()) {
        attempted();
        impl_->source = openSource(driverSource(), impl_->tap);
        if (impl_->source)
            impl_->source->driverGeneration = generation();
        if (!impl_->source) {
            failed(nullptr);
            noteLinkProblem(QStringLiteral("the source could not be opened"),
                            ProblemSaidBy::Source);
        }
    }
    return impl_->source != nullptr;
}

bool CaptureWindow::driverReopen() {
    if (!mayOpenAnew())
        return false;
    impl_->source.reset();
    closeParked();
    if (!driverConnect(0))
        return false; // counted as failed already
    // The link closed counts as failed: the next one no sooner than a step after this one.
    failed(nullptr);
    return true;
}

bool CaptureWindow::driverDisconnect() {
    impl_->frame = QImage();
    if (!impl_->source)
        return false;
    park(std::move(impl_->source));
    return true;
}

bool CaptureWindow::grabFrame() {
    impl_->frame = QImage();
    if (!impl_->source)
        return false;
    QImage frame;
    if (!impl_->source->grab(frame) || frame.isNull())
        return false;
    forgetLinkProblems();
    delivered();
    const QSize size = frameSize();
    impl_->frame = size.isEmpty() ? std::move(frame) : fitInside(frame, size);
    return true;
}

bool CaptureWindow::saveDib(const QString& path) {
    if (impl_->frame.isNull())
        return false;
    return platform::saveBitmap24(impl_->frame, path);
}

const QImage& CaptureWindow::frame() const {
    return impl_->frame;
}

} // namespace capture
