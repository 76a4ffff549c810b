#pragma once
// One day of the record as a table: time, planned, train, delay, direction, time in view, speed,
// length, a small picture and a strip of the whole train. Serves only what the view shows, and
// reads no file itself: a picture is asked of the picture reader's thread when the view first shows
// its row, at thumbnail size (the strip at its own), and kept for the day.
#include "record/PassageRow.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <vector>

namespace record {
class PictureReader;
}

namespace passages {

class PassageDays;

class PassagesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns {
        TimeCol,
        PlannedCol,
        TrainCol,
        DelayCol,
        DirectionCol,
        InViewCol,
        SpeedCol,
        LengthCol,
        PictureCol,
        WholeTrainCol,
        ColCount
    };
    static constexpr QSize ThumbnailSize{80, 45};
    // The whole train fits in this, at its own proportions.
    static constexpr QSize StripSize{360, 45};
    // A label is shown to this many characters, "…" after.
    static constexpr int TrainShown = 300;
    // `text` cut to TrainShown characters and "…" when it is longer.
    static QString shortened(const QString& text) {
        return text.size() > TrainShown ? text.left(TrainShown) + QChar(0x2026) : text;
    }

    PassagesModel(const PassageDays& days, QString dataDir, QObject* parent = nullptr);

    void showDay(QDate day);
    QDate shownDay() const { return day_; }
    // The shown day gained a row at `position`.
    void rowInserted(int position);

    const record::PassageRow& rowAt(int row) const;
    // How many pictures were read for thumbnails since the day was shown.
    int thumbnailsRead() const { return thumbnailsRead_; }
    // How many of the shown day's pictures are not shown, as far as the view has come to
    // them; the first few of them as their names and why.
    qsizetype refusedCount() const { return refusedNames_.size(); }
    const QStringList& refusedPictures() const { return refused_; }
    static constexpr qsizetype RefusalsTold = 3;
    // Reads the pictures, on a thread of its own.
    record::PictureReader* pictures() const { return pictures_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A picture of the shown day was refused: refusedPictures() has one more.
    void pictureRefused();

private:
    struct Thumbnail {
        QPixmap pixmap;
        QString refusal;
        bool done = false;
    };
    // At ThumbnailSize, or the whole train's strip at StripSize.
    const Thumbnail& thumbnail(const QString& picture, QSize bounds) const;
    void pictureRead(const QString& picture, QSize bounds, const QImage& image,
                     const QString& refusal);
    void refuse(const QString& picture, const QString& refusal) const;

    const PassageDays& days_;
    QString dataDir_;
    QDate day_;
    record::PictureReader* pictures_;
    mutable QHash<QString, Thumbnail> thumbnails_;
    mutable QHash<QString, Thumbnail> strips_;
    mutable QStringList refused_;
    mutable QSet<QString> refusedNames_;
    int thumbnailsRead_ = 0;
};

} // namespace passages
