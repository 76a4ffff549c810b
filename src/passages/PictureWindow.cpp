/*
 * Keeps one picture and paints it centred, as large as the window allows in its own shape, scaling
 * afresh from the stored image at each paint.
 */
#include "passages/PictureWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace passages {

PictureWindow::PictureWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void PictureWindow::showImage(const QImage& image, const QString& caption) {
    image_ = image;
    setWindowTitle(caption);
    setAccessibleName(QStringLiteral("picture of ") + caption);
    // Only a hidden window takes its size from the new picture, so image_ must be set first; an
    // open one keeps its size.
    if (!isVisible())
        resize(sizeHint());
    update();
    show();
    raise();
    activateWindow();
}

QSize PictureWindow::sizeHint() const {
    // The picture at its own size, but not beyond most of the screen.
    QSize room(1280, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        room = screen->availableSize() * 0.8;
    if (image_.isNull())
        return {640, 360};
    // With room for 1536 × 864, a 3000 × 1000 picture gives 1536 × 512; a 400 × 300 one would grow
    // to 1152 × 864, but boundedTo holds it at 400 × 300.
    return image_.size().boundedTo(image_.size().scaled(room, Qt::KeepAspectRatio));
}

void PictureWindow::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    // The space left over is split evenly, and the dark background fills it.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    painter.drawImage(target, image_);
}

} // namespace passages
