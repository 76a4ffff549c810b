#include "passages/PassagesWindow.h"

#include "passages/DaySummary.h"
#include "passages/DelayPlot.h"
#include "passages/PassagesModel.h"
#include "passages/PictureWindow.h"
#include "record/PassageRecord.h"
#include "record/RecordReader.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace passages {
namespace {

QString dayText(QDate day) {
    return day.toString(u"yyyy-MM-dd");
}

QString rows(int count, const char* what) {
    return QStringLiteral("%1 %2%3").arg(count).arg(
        QLatin1String(what), count == 1 ? QLatin1String("") : QLatin1String("s"));
}

} // namespace

PassagesWindow::PassagesWindow(QString dataDir, QWidget* parent)
    : QWidget(parent, Qt::Window), dataDir_(std::move(dataDir)),
      openFolder_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setWindowTitle(QStringLiteral("passages"));

    dayPicker_ = new QComboBox(this);
    dayPicker_->setAccessibleName(QStringLiteral("day"));
    dayPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* dayLabel = new QLabel(QStringLiteral("&day"), this);
    dayLabel->setBuddy(dayPicker_);
    folderButton_ = new QPushButton(QStringLiteral("open data folder"), this);
    folderButton_->setAccessibleName(QStringLiteral("open data folder"));
    folderButton_->setToolTip(QDir::toNativeSeparators(dataDir_));

    model_ = new PassagesModel(days_, dataDir_, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setAccessibleName(QStringLiteral("passages of the day"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(PassagesModel::ThumbnailSize.height() + 6);
    table_->setIconSize(PassagesModel::ThumbnailSize);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(PassagesModel::TrainCol, QHeaderView::Stretch);
    // A fixed width, so that sizing the column never reads a picture.
    header->setSectionResizeMode(PassagesModel::PictureCol, QHeaderView::Fixed);
    header->resizeSection(PassagesModel::PictureCol, PassagesModel::ThumbnailSize.width() + 12);
    header->setSectionResizeMode(PassagesModel::WholeTrainCol, QHeaderView::Fixed);
    header->resizeSection(PassagesModel::WholeTrainCol, PassagesModel::StripSize.width() + 12);

    plot_ = new DelayPlot(this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setAccessibleName(QStringLiteral("summary of the day"));
    // Reachable with the keyboard, so a screen reader user can come back to it.
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    summary_->setFocusPolicy(Qt::StrongFocus);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setAccessibleName(QStringLiteral("what was read"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setFocusPolicy(Qt::StrongFocus);

    auto* top = new QHBoxLayout;
    top->addWidget(dayLabel);
    top->addWidget(dayPicker_);
    top->addStretch(1);
    top->addWidget(folderButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 3);
    layout->addWidget(plot_, 1);
    layout->addWidget(summary_);
    layout->addWidget(status_);
    resize(760, 680);

    connect(dayPicker_, &QComboBox::currentIndexChanged, this, &PassagesWindow::dayChosen);
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.column() == PassagesModel::WholeTrainCol)
            openTrainPicture(index.row());
        else
            openPicture(index.row());
    });
    connect(folderButton_, &QPushButton::clicked, this, [this] {
        notice_ = openFolder_(QUrl::fromLocalFile(dataDir_))
                      ? QString()
                      : QStringLiteral("Could not open the data folder %1.")
                            .arg(QDir::toNativeSeparators(dataDir_));
        showStatus();
    });

    read();
}

void PassagesWindow::read() {
    record::RecordContents contents =
        record::readRecord(QDir(dataDir_).filePath(QLatin1String(record::RecordFile)),
                           [this](record::PassageRow&& row) { days_.collect(std::move(row)); });
    days_.sort();
    found_ = contents.found;
    readError_ = contents.error;
    skipped_ = contents.skipped;
    skippedLines_ = std::move(contents.skippedLines);
    rowsRead_ = int(days_.rowCount());
    fillDayPicker();
    showDay(days_.newest());
    showStatus();
}

void PassagesWindow::fillDayPicker() {
    const QSignalBlocker blocker(dayPicker_);
    dayPicker_->clear();
    const std::vector<QDate> dates = days_.days();
    // The newest first: that is the day one looks back at most.
    for (auto day = dates.rbegin(); day != dates.rend(); ++day)
        dayPicker_->addItem(dayText(*day), *day);
}

QDate PassagesWindow::shownDay() const {
    return model_->shownDay();
}

void PassagesWindow::showDay(QDate day) {
    model_->showDay(day);
    const int index = dayPicker_->findData(day);
    if (index != dayPicker_->currentIndex()) {
        const QSignalBlocker blocker(dayPicker_);
        dayPicker_->setCurrentIndex(index);
    }
    refreshDay();
}

void PassagesWindow::dayChosen(int index) {
    if (index >= 0)
        showDay(dayPicker_->itemData(index).toDate());
}

void PassagesWindow::refreshDay() {
    const QDate day = shownDay();
    plot_->setRows(day.isValid() ? &days_.day(day) : nullptr);
    const QString text =
        day.isValid() ? daySummary(day, days_.day(day)) : QStringLiteral("No passages to show.");
    summary_->setText(text);
    plot_->setAccessibleDescription(text);
}

void PassagesWindow::showStatus() {
    const QString path =
        QDir::toNativeSeparators(QDir(dataDir_).filePath(QLatin1String(record::RecordFile)));
    QString text;
    if (!found_ && rowsRead_ == 0)
        text = QStringLiteral("No passages yet: %1 is not there.").arg(path);
    else if (!readError_.isEmpty())
        text = QStringLiteral("Could not read %1: %2.").arg(path, readError_);
    else
        text = QStringLiteral("%1 read from %2.").arg(rows(rowsRead_, "row"), path);
    if (skipped_ > 0) {
        QStringList lines;
        for (int line : skippedLines_)
            lines << QString::number(line);
        if (skipped_ > int(skippedLines_.size()))
            lines << QStringLiteral("\u2026");
        text +=
            QStringLiteral(" Skipped %1 (%2 %3).")
                .arg(rows(skipped_, "damaged row"),
                     skippedLines_.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                     lines.join(QStringLiteral(", ")));
    }
    if (!notice_.isEmpty())
        text = notice_ + QLatin1Char(' ') + text;
    status_->setText(text);
}

void PassagesWindow::rowAppended(const QStringList& fields) {
    std::optional<record::PassageRow> row = record::rowFromFields(fields);
    if (!row) {
        ++skipped_;
        showStatus();
        return;
    }
    const QDate day = row->date;
    const bool followingNewest = shownDay() == days_.newest();
    const bool newDay = !days_.hasDay(day);
    const int position = days_.add(std::move(*row));
    ++rowsRead_;
    found_ = true;
    if (newDay) {
        const QSignalBlocker blocker(dayPicker_);
        int at = 0;
        while (at < dayPicker_->count() && dayPicker_->itemData(at).toDate() > day)
            ++at;
        dayPicker_->insertItem(at, dayText(day), day);
    }
    if (day == shownDay()) {
        model_->rowInserted(position);
        refreshDay();
    } else if (followingNewest && day == days_.newest()) {
        showDay(day);
    }
    showStatus();
}

void PassagesWindow::openPicture(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    showLarge(row, model_->picturePath(row), QStringLiteral("This train has no picture."));
}

void PassagesWindow::openTrainPicture(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    showLarge(row, model_->trainPicturePath(row),
              QStringLiteral("There is no picture of this whole train."));
}

void PassagesWindow::showLarge(int row, const QString& path, const QString& none) {
    const record::PassageRow& passage = model_->rowAt(row);
    if (path.isEmpty()) {
        notice_ = none;
    } else {
        if (!picture_)
            picture_ = new PictureWindow(this);
        const QString caption =
            QStringLiteral("%1 %2 %3")
                .arg(dayText(passage.date), passage.time.toString(u"HH:mm:ss"), passage.train);
        notice_ = picture_->showPicture(path, caption)
                      ? QString()
                      : QStringLiteral("Could not open the picture %1.")
                            .arg(QDir::toNativeSeparators(path));
    }
    showStatus();
}

} // namespace passages
