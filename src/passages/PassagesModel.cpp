/*
 * Gives a table view one day's rows straight out of a PassageDays it only refers to. data() works
 * out texts, colours and fonts on request; for a picture it looks in a cache, and on the first
 * request puts in an empty entry and asks the picture reader. The answer comes to pictureRead(),
 * which fills the entry and announces the column as changed, so that the view calls data() again
 * and gets the pixmap or the reason for the refusal. showDay() starts the caches and counts afresh
 * for another day.
 */
#include "passages/PassagesModel.h"

#include "history/History.h"
#include "passages/DaySummary.h"
#include "passages/PassageDays.h"
#include "record/PictureFile.h"
#include "record/PictureReader.h"

#include <QBrush>
#include <QDir>
#include <QFont>

namespace passages {
namespace {

// Extra and Unknown give an invalid colour, which data() takes as "leave the cell in the view's
// own colours".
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

// Thumbnails kept at most, of a day scrolled through: some 14 kB each.
constexpr qsizetype ThumbnailsKept = 2000;

// Holds days by reference, so it must outlive the model. The reader is given the member dataDir_,
// declared ahead of pictures_ and so already filled; the parameter has been moved from by then.
PassagesModel::PassagesModel(const PassageDays& days, QString dataDir, QObject* parent)
    : QAbstractTableModel(parent), days_(days), dataDir_(std::move(dataDir)),
      pictures_(new record::PictureReader(dataDir_, this)) {
    connect(pictures_, &record::PictureReader::read, this, &PassagesModel::pictureRead);
}

void PassagesModel::showDay(QDate day) {
    beginResetModel();
    day_ = day;
    // Only the shown day's pictures are kept.
    thumbnails_.clear();
    strips_.clear();
    refused_.clear();
    refusedNames_.clear();
    pictures_->forget();
    thumbnailsRead_ = 0;
    endResetModel();
}

void PassagesModel::rowInserted(int position) {
    beginInsertRows({}, position, position);
    endInsertRows();
}

// The row is not checked: callers keep it below rowCount(). The reference is into the day's list
// and does not outlast a change to that list.
const record::PassageRow& PassagesModel::rowAt(int row) const {
    return days_.day(day_)[size_t(row)];
}

int PassagesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(days_.day(day_).size());
}

int PassagesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

// Returns the cache entry for a name, asking the reader only when there is none. The entry is made
// before the answer is there, so repainting a row that still waits does not ask again. The
// reference holds only until the cache is next added to or cleared.
const PassagesModel::Thumbnail& PassagesModel::thumbnail(const QString& picture,
                                                         QSize bounds) const {
    QHash<QString, Thumbnail>& kept = bounds == StripSize ? strips_ : thumbnails_;
    const auto found = kept.constFind(picture);
    if (found != kept.constEnd())
        return *found;
    if (kept.size() >= ThumbnailsKept)
        kept.clear(); // asked again as their rows come back into view
    Thumbnail& thumbnail = kept[picture];
    // The name comes from the record's row. One that fails this check is settled here as refused
    // and never reaches the reader.
    if (!record::pictureNamedAsInRecord(picture)) {
        thumbnail.done = true;
        thumbnail.refusal = QStringLiteral("it is not named as a picture of passages/");
        refuse(picture, thumbnail.refusal);
    } else {
        pictures_->ask(picture, bounds);
    }
    return thumbnail;
}

// Counts a picture once by its name, however often or in whichever column it is refused. The names
// feed refusedCount(), while refused_ holds texts for the first three only: with five refused, the
// count is 5 and the list has 3, from which the window knows to add an ellipsis.
void PassagesModel::refuse(const QString& picture, const QString& refusal) const {
    // A name comes again when its thumbnail was dropped from those kept.
    if (refusedNames_.contains(picture) || refusedNames_.size() >= 100000)
        return;
    refusedNames_.insert(picture);
    if (refused_.size() < RefusalsTold) {
        const QString name = shortened(picture);
        refused_ << QStringLiteral("%1 (%2)").arg(name, refusal);
    }
    // Told once the model is out of data(): the window reads the list then.
    QMetaObject::invokeMethod(const_cast<PassagesModel*>(this), &PassagesModel::pictureRefused,
                              Qt::QueuedConnection);
}

// The window asks for its large pictures through the same reader, so answers of other bounds pass
// by here. The bounds also tell which cache and which column an answer belongs to.
void PassagesModel::pictureRead(const QString& picture, QSize bounds, const QImage& image,
                                const QString& refusal) {
    if (bounds != ThumbnailSize && bounds != StripSize)
        return;
    QHash<QString, Thumbnail>& kept = bounds == StripSize ? strips_ : thumbnails_;
    const auto found = kept.find(picture);
    if (found == kept.end() || found->done)
        return; // of a day no longer shown
    found->done = true;
    found->refusal = refusal;
    if (!image.isNull()) {
        found->pixmap = QPixmap::fromImage(image);
        ++thumbnailsRead_;
    } else {
        refuse(picture, refusal);
    }
    // The rows that show this picture are not looked up: the whole column is announced, and the
    // view asks again for what it has on screen. An empty day has no last row to name, hence the
    // check.
    const int column = bounds == StripSize ? WholeTrainCol : PictureCol;
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column),
                         {Qt::DecorationRole, Qt::AccessibleTextRole, Qt::ToolTipRole});
}

// Asking for the decoration, the tooltip or the accessible text of a picture cell can each start
// the reading of that picture, through thumbnail(). The display role of those two columns returns
// before that.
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
            // Whatever the label's length, one line of the table lays out a short text.
            return shortened(row.train);
        case DelayCol:
            return delayText(row);
        case DirectionCol:
            return record::directionText(row.direction);
        case InViewCol:
            return history::inViewText(row);
        case SpeedCol:
            return history::speedText(row);
        case LengthCol:
            return history::lengthText(row);
        case PictureCol:
            if (role == Qt::DisplayRole)
                return {};
            if (row.picture.isEmpty())
                return QStringLiteral("no picture");
            // While the picture is still being read its refusal is empty, so the cell is described
            // as a picture that can be opened; pictureRead() announces the accessible text too, in
            // case that changes.
            if (const Thumbnail& shown = thumbnail(row.picture, ThumbnailSize);
                !shown.refusal.isEmpty())
                return QStringLiteral("picture not shown: ") + shown.refusal;
            return QStringLiteral("picture, double-click to open");
        case WholeTrainCol:
            if (role == Qt::DisplayRole)
                return {};
            if (row.trainPicture.isEmpty())
                return QStringLiteral("no picture of the whole train");
            if (const Thumbnail& shown = thumbnail(row.trainPicture, StripSize);
                !shown.refusal.isEmpty())
                return QStringLiteral("picture of the whole train not shown: ") + shown.refusal;
            return QStringLiteral("the whole train, double-click to open");
        }
        return {};
    }
    // The picture on block 2 and the whole train alike.
    const bool pictureColumn = column == PictureCol || column == WholeTrainCol;
    const QString& picture = column == WholeTrainCol ? row.trainPicture : row.picture;
    const QSize bounds = column == WholeTrainCol ? StripSize : ThumbnailSize;
    if (role == Qt::DecorationRole && pictureColumn && !picture.isEmpty()) {
        // Null until the answer is in, and for good when the picture was refused; the cell then
        // has no decoration.
        const QPixmap& pixmap = thumbnail(picture, bounds).pixmap;
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    if (role == Qt::ToolTipRole && pictureColumn && !picture.isEmpty()) {
        const QString name = shortened(picture);
        const QString& refusal = thumbnail(picture, bounds).refusal;
        return refusal.isEmpty() ? name : QStringLiteral("%1: not shown, %2").arg(name, refusal);
    }
    if (role == Qt::BackgroundRole && column == DelayCol) {
        const QColor colour = background(tone);
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    if (role == Qt::ForegroundRole && column == DelayCol && background(tone).isValid())
        return QBrush(Qt::black); // the light colours stay readable in a dark theme
    // Not tied to a column: the whole row of a train not seen is in italics.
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
    case InViewCol:
        return QStringLiteral("in view");
    case SpeedCol:
        return QStringLiteral("speed");
    case LengthCol:
        return QStringLiteral("length");
    case PictureCol:
        return QStringLiteral("picture");
    case WholeTrainCol:
        return QStringLiteral("whole train");
    }
    return {};
}

} // namespace passages
