#pragma once
// A passage's picture, large: as big as the window allows, never stretched out of shape.
#include <QImage>
#include <QWidget>

namespace passages {

class PictureWindow : public QWidget {
    Q_OBJECT
public:
    explicit PictureWindow(QWidget* parent = nullptr);

    // The largest a picture is shown: a larger one is scaled down while it is decoded.
    static constexpr QSize LargestShown{3840, 2160};

    // Shows a picture read (on the picture reader's thread) to fit LargestShown.
    void showImage(const QImage& image, const QString& caption);
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace passages
