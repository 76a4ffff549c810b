#pragma once
// A passage's picture, large: as big as the window allows, never stretched out of shape.
#include <QImage>
#include <QWidget>

namespace passages {

class PictureWindow : public QWidget {
    Q_OBJECT
public:
    explicit PictureWindow(QWidget* parent = nullptr);

    // Reads the picture; false (and nothing shown) when it can't be read.
    bool showPicture(const QString& path, const QString& caption);
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace passages
