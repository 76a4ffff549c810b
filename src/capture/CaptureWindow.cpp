#include "capture/CaptureWindow.h"

#include "capture/FrameSource.h"
#include "platform/BitmapFile.h"
#include "platform/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <gst/gst.h>

namespace capture {
namespace {

QString& currentSource() {
    static QString s;
    return s;
}

QStringList& required() {
    static QStringList names{QStringLiteral("appsink")};
    return names;
}

bool gstreamerStarted() {
    static const bool started = gst_init_check(nullptr, nullptr, nullptr);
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

} // namespace

void setDriverSource(const QString& source) {
    currentSource() = source;
    currentPlace() = std::make_shared<ReplayPlace>();
}

QString driverSource() {
    return currentSource();
}

void setRequiredElements(const QStringList& factoryNames) {
    required() = factoryNames;
}
QStringList requiredElements() {
    return required();
}

std::shared_ptr<ReplayPlace> replayPlace() {
    return currentPlace();
}

qint64 clockMs() {
    return platform::clock().now().toMSecsSinceEpoch();
}

std::unique_ptr<FrameSource> openSource(const QString& source) {
    if (source.isEmpty())
        return openDeviceSource(QString());
    if (source == QLatin1String("demo"))
        return openDemoSource();
    if (source.startsWith(QLatin1String("gst:")))
        return openPipelineSource(source.mid(4));
    if (source.contains(QLatin1String("://")))
        return openUriSource(source);
    if (source.startsWith(QLatin1String("/dev/")))
        return openDeviceSource(source);
    const QFileInfo info(source);
    if (info.isDir())
        return openFolderSource(info.absoluteFilePath());
    if (info.isFile()) {
        gchar* uri =
            gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
        if (!uri)
            return nullptr;
        auto opened = openUriSource(QString::fromUtf8(uri));
        g_free(uri);
        return opened;
    }
    return nullptr;
}

struct CaptureWindow::Impl {
    QString name;
    std::unique_ptr<FrameSource> source;
    QImage frame;
};

CaptureWindow::CaptureWindow() : impl_(std::make_unique<Impl>()) {}
CaptureWindow::~CaptureWindow() = default;

std::unique_ptr<CaptureWindow> CaptureWindow::create(const QString& name) {
    if (!gstreamerStarted())
        return nullptr;
    for (const QString& element : required())
        if (!hasElement(element))
            return nullptr;
    std::unique_ptr<CaptureWindow> window(new CaptureWindow());
    window->impl_->name = name;
    return window;
}

bool CaptureWindow::driverConnect(int index) {
    impl_->frame = QImage();
    // The old link goes first: a camera opened twice is busy.
    impl_->source.reset();
    if (index != 0)
        return false;
    impl_->source = openSource(driverSource());
    return impl_->source != nullptr;
}

bool CaptureWindow::driverDisconnect() {
    impl_->frame = QImage();
    if (!impl_->source)
        return false;
    impl_->source.reset();
    return true;
}

bool CaptureWindow::grabFrame() {
    impl_->frame = QImage();
    if (!impl_->source)
        return false;
    QImage frame;
    if (!impl_->source->grab(frame) || frame.isNull())
        return false;
    impl_->frame = std::move(frame);
    return true;
}

bool CaptureWindow::saveDib(const QString& path) {
    if (impl_->frame.isNull())
        return false;
    return platform::saveBitmap24(impl_->frame, path);
}

} // namespace capture
