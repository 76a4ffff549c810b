#include "passages/PassagesModel.h"

#include "passages/DaySummary.h"
#include "passages/PassageDays.h"

#include <QBrush>
#include <QDir>
#include <QFont>
#include <QImageReader>

namespace passages {
namespace {

QColor background(Tone tone) {
    switch (tone) {
    case Tone::OnTime:
        return QColor(0xc8, 0xe6, 0xc9);
    case Tone::Late:
        return QColor(0xff, 0xcc, 0x80);
    case Tone::Early:
        return QColor(0xbb, 0xde, 0xfb);
    case Tone::NotSeen:
        return QColor(0xe0, 0xe0, 0xe0);
    case Tone::Extra:
    case Tone::Unknown:
        break;
    }
    return {};
}

} // namespace

PassagesModel::PassagesModel(const PassageDays& days, QString dataDir, QObject* parent)
    : QAbstractTableModel(parent), days_(days), dataDir_(std::move(dataDir)) {}

void PassagesModel::showDay(QDate day) {
    beginResetModel();
    day_ = day;
    // Only the shown day's pictures are kept.
    thumbnails_.clear();
    thumbnailsRead_ = 0;
    endResetModel();
}

void PassagesModel::rowInserted(int position) {
    beginInsertRows({}, position, position);
    endInsertRows();
}

const record::PassageRow& PassagesModel::rowAt(int row) const {
    return days_.day(day_)[size_t(row)];
}

QString PassagesModel::picturePath(int row) const {
    const QString& picture = rowAt(row).picture;
    return picture.isEmpty() ? QString() : QDir(dataDir_).filePath(picture);
}

int PassagesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(days_.day(day_).size());
}

int PassagesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

QString PassagesModel::trainPicturePath(int row) const {
    const QString& picture = rowAt(row).trainPicture;
    return picture.isEmpty() ? QString() : QDir(dataDir_).filePath(picture);
}

QPixmap PassagesModel::thumbnail(const QString& picture, QSize scaledTo) const {
    const auto found = thumbnails_.constFind(picture);
    if (found != thumbnails_.constEnd())
        return *found;
    // JPEG is scaled while it is decoded: a thumbnail costs a fraction of the whole picture.
    QImageReader reader(QDir(dataDir_).filePath(picture));
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(scaledTo, Qt::KeepAspectRatio));
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    ++thumbnailsRead_;
    // A picture that can't be read is not tried again for every repaint.
    thumbnails_.insert(picture, pixmap);
    return pixmap;
}

QVariant PassagesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const record::PassageRow& row = rowAt(index.row());
    const Tone tone = toneOf(row);
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
        case TimeCol:
            if (!row.time.isValid())
                return role == Qt::AccessibleTextRole ? QStringLiteral("not seen") : QString();
            return row.time.toString(u"HH:mm:ss");
        case PlannedCol:
            return row.planned.isValid() ? row.planned.toString(u"HH:mm") : QString();
        case TrainCol:
            return row.train;
        case DelayCol:
            return delayText(row);
        case DirectionCol:
            return record::directionText(row.direction);
        case PictureCol:
            if (role == Qt::DisplayRole)
                return {};
            return row.picture.isEmpty() ? QStringLiteral("no picture")
                                         : QStringLiteral("picture, double-click to open");
        case WholeTrainCol:
            if (role == Qt::DisplayRole)
                return {};
            return row.trainPicture.isEmpty()
                       ? QStringLiteral("no picture of the whole train")
                       : QStringLiteral("the whole train, double-click to open");
        }
        return {};
    }
    if (role == Qt::DecorationRole && column == PictureCol && !row.picture.isEmpty()) {
        const QPixmap pixmap = thumbnail(row.picture, ThumbnailSize);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    if (role == Qt::DecorationRole && column == WholeTrainCol && !row.trainPicture.isEmpty()) {
        const QPixmap pixmap = thumbnail(row.trainPicture, StripSize);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    if (role == Qt::ToolTipRole && column == WholeTrainCol && !row.trainPicture.isEmpty())
        return row.trainPicture;
    if (role == Qt::ToolTipRole && column == PictureCol && !row.picture.isEmpty())
        return row.picture;
    if (role == Qt::BackgroundRole && column == DelayCol) {
        const QColor colour = background(tone);
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    if (role == Qt::ForegroundRole && column == DelayCol && background(tone).isValid())
        return QBrush(Qt::black); // the light colours stay readable in a dark theme
    if (role == Qt::FontRole && tone == Tone::NotSeen) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role == Qt::TextAlignmentRole && column != TrainCol)
        return int(Qt::AlignCenter);
    return {};
}

QVariant PassagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeCol:
        return QStringLiteral("time");
    case PlannedCol:
        return QStringLiteral("planned");
    case TrainCol:
        return QStringLiteral("train");
    case DelayCol:
        return QStringLiteral("delay");
    case DirectionCol:
        return QStringLiteral("direction");
    case PictureCol:
        return QStringLiteral("picture");
    case WholeTrainCol:
        return QStringLiteral("whole train");
    }
    return {};
}

} // namespace passages
