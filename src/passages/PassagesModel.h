#pragma once
// One day of the record as a table: time, planned, train, delay, direction, a small picture and
// a strip of the whole train.
// Pictures are read when the view first shows their row, at thumbnail size, and kept for the day.
#include "record/PassageRow.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QPixmap>
#include <vector>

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
        PictureCol,
        WholeTrainCol,
        ColCount
    };
    static constexpr QSize ThumbnailSize{80, 45};
    // The whole train fits in this, at its own proportions.
    static constexpr QSize StripSize{360, 45};

    PassagesModel(const PassageDays& days, QString dataDir, QObject* parent = nullptr);

    void showDay(QDate day);
    QDate shownDay() const { return day_; }
    // The shown day gained a row at `position`.
    void rowInserted(int position);

    const record::PassageRow& rowAt(int row) const;
    // The picture's file; empty when the row has none.
    QString picturePath(int row) const;
    // The whole train's picture; empty when the row has none.
    QString trainPicturePath(int row) const;
    // How many pictures were read for thumbnails since the day was shown.
    int thumbnailsRead() const { return thumbnailsRead_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QPixmap thumbnail(const QString& picture, QSize size) const;

    const PassageDays& days_;
    QString dataDir_;
    QDate day_;
    mutable QHash<QString, QPixmap> thumbnails_;
    mutable int thumbnailsRead_ = 0;
};

} // namespace passages
