/*
 * Lets the user pick a feed, a stop, a date and direction rules, then runs the import on a worker
 * thread and writes the timetable from its result. The widgets are read into one options value
 * before the thread starts, so the worker touches only that copy, importer_ and result_. A
 * non-null thread_ means a run is in progress. The thread's end leads to finishImport(), which
 * alone reads result_, writes the file and emits importDone. Closing or destroying the dialog
 * cancels the run and waits for the thread first.
 */
#include "gtfs/ImportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

namespace gtfs {
namespace {

// Each item carries its Direction as an int, which options() reads back through currentData(). The
// first item added becomes the current one, so a box left alone means no direction.
QComboBox* directionBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItem(QStringLiteral("no direction"), int(record::Direction::Unknown));
    box->addItem(record::directionText(record::Direction::OneToTwo),
                 int(record::Direction::OneToTwo));
    box->addItem(record::directionText(record::Direction::TwoToOne),
                 int(record::Direction::TwoToOne));
    return box;
}

} // namespace

ImportDialog::ImportDialog(const QString& timetablePath, const QString& separator,
                           const QDate& today, QWidget* parent)
    : QDialog(parent), timetablePath_(timetablePath), separator_(separator) {
    setWindowTitle(QStringLiteral("import timetable"));
    auto* form = new QFormLayout;

    feedEdit = new QLineEdit(this);
    browseButton = new QPushButton(QStringLiteral("browse…"), this);
    auto* feedRow = new QHBoxLayout;
    feedRow->addWidget(feedEdit);
    feedRow->addWidget(browseButton);
    form->addRow(QStringLiteral("GTFS feed (zip)"), feedRow);

    stopEdit = new QLineEdit(this);
    stopEdit->setPlaceholderText(QStringLiteral("a stop's name, or its stop_id"));
    searchButton = new QPushButton(QStringLiteral("search"), this);
    auto* stopRow = new QHBoxLayout;
    stopRow->addWidget(stopEdit);
    stopRow->addWidget(searchButton);
    form->addRow(QStringLiteral("stop"), stopRow);
    stopList = new QListWidget(this);
    stopList->setAccessibleName(QStringLiteral("stops found"));
    form->addRow(QString(), stopList);

    dateEdit = new QDateEdit(today, this);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setCalendarPopup(true);
    form->addRow(QStringLiteral("date"), dateEdit);

    offsetSpin = new QSpinBox(this);
    // Up to twelve hours either way; a negative offset is for a camera the train passes before the
    // stop's time.
    offsetSpin->setRange(-720, 720);
    offsetSpin->setSuffix(QStringLiteral(" min"));
    offsetSpin->setToolTip(QStringLiteral("minutes from the stop's time to the camera's spot"));
    form->addRow(QStringLiteral("offset to the camera"), offsetSpin);

    direction0Box = directionBox(this);
    direction1Box = directionBox(this);
    form->addRow(QStringLiteral("direction_id 0 is"), direction0Box);
    form->addRow(QStringLiteral("direction_id 1 is"), direction1Box);
    headsignEdit = new QLineEdit(this);
    headsignEdit->setPlaceholderText(QStringLiteral("Zwolle=2->1; Utrecht Centraal=1->2"));
    form->addRow(QStringLiteral("headsigns"), headsignEdit);
    allRoutesBox = new QCheckBox(QStringLiteral("all routes (buses, trams, ferries too)"), this);
    form->addRow(QString(), allRoutesBox);

    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* note = new QLabel(
        QStringLiteral("Writes %1. The window reads its timetable at start: the new timetable "
                       "is used from the next start on.")
            .arg(timetablePath_),
        this);
    note->setWordWrap(true);

    importButton = new QPushButton(QStringLiteral("import"), this);
    cancelButton = new QPushButton(QStringLiteral("close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progressBar);
    layout->addWidget(statusLabel);
    layout->addWidget(note);
    layout->addLayout(buttons);

    connect(browseButton, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("GTFS feed"), feedEdit->text(),
                                         QStringLiteral("GTFS feeds (*.zip)"));
        // A dismissed file dialog returns an empty name, and the path already entered is then
        // kept.
        if (!file.isEmpty())
            feedEdit->setText(file);
    });
    connect(searchButton, &QPushButton::clicked, this, &ImportDialog::search);
    connect(stopEdit, &QLineEdit::returnPressed, this, &ImportDialog::search);
    // Picking a stop replaces the typed text with its stop_id, so the import gets an exact id
    // instead of part of a name that may match several stops. The item is null when the list loses
    // its current entry, as when search() clears it; the text then stays.
    connect(stopList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            stopEdit->setText(item->data(Qt::UserRole).toString());
    });
    connect(importButton, &QPushButton::clicked, this, &ImportDialog::startImport);
    connect(cancelButton, &QPushButton::clicked, this, &ImportDialog::cancel);
    // The bar lives in the GUI thread, so a signal emitted from the worker is queued and
    // setValue() runs in the GUI thread.
    connect(&importer_, &Importer::progress, progressBar, &QProgressBar::setValue);
}

// The worker uses importer_ and result_, both members, so it must have ended before they are
// destroyed. The result is dropped here: nothing is written and importDone is not emitted.
ImportDialog::~ImportDialog() {
    if (thread_) {
        importer_.cancel();
        thread_->wait();
        delete thread_;
    }
}

ImportOptions ImportDialog::options(QString* error) const {
    ImportOptions options;
    options.feed = feedEdit->text().trimmed();
    options.stop = stopEdit->text().trimmed();
    options.date = dateEdit->date();
    options.offsetMinutes = offsetSpin->value();
    options.allRoutes = allRoutesBox->isChecked();
    // A box left at "no direction" adds no rule for its direction_id.
    const auto rule = [&options](const char* key, const QComboBox* box) {
        if (const auto direction = record::Direction(box->currentData().toInt());
            direction != record::Direction::Unknown)
            options.directions.push_back({QString::fromLatin1(key), direction});
    };
    rule("0", direction0Box);
    rule("1", direction1Box);
    for (const QString& part : headsignEdit->text().split(u';', Qt::SkipEmptyParts)) {
        // Splits at the last "=", so a headsign may hold one itself: "A=B=1->2" gives the key
        // "A=B" and the text "1->2". Without any "=" the index is -1, which the max turns into an
        // empty key, and the part is refused below.
        const qsizetype equals = part.lastIndexOf(u'=');
        const QString key = part.left(std::max<qsizetype>(equals, 0)).trimmed();
        const auto direction = equals > 0
                                   ? record::directionFromText(part.mid(equals + 1).trimmed())
                                   : record::Direction::Unknown;
        // A refused part is left out and the loop goes on, so with several bad parts the error
        // names the last one.
        if (key.isEmpty() || direction == record::Direction::Unknown) {
            if (error)
                *error = QStringLiteral("headsigns: \"%1\" is no headsign, \"=\" and 1->2 or "
                                        "2->1")
                             .arg(part.trimmed());
            continue;
        }
        options.directions.push_back({key, direction});
    }
    return options;
}

// Reads the feed in the calling thread, so the dialog does not respond until findStops() returns.
// The old stops are cleared first and stay gone if the search fails.
void ImportDialog::search() {
    stopList->clear();
    const StopSearch found = findStops(feedEdit->text().trimmed(), stopEdit->text());
    if (!found.error.isEmpty()) {
        statusLabel->setText(found.error);
        return;
    }
    for (const StopChoice& stop : found.stops) {
        auto* item =
            new QListWidgetItem(QStringLiteral("%1  (%2)").arg(stop.name, stop.id), stopList);
        item->setData(Qt::UserRole, stop.id);
    }
    statusLabel->setText(found.stops.isEmpty()
                             ? QStringLiteral("no stop found")
                             : QStringLiteral("%1 stops found: pick one").arg(found.stops.size()));
}

void ImportDialog::startImport() {
    if (thread_)
        return;
    QString error;
    const ImportOptions chosen = options(&error);
    // Checked before any state changes, so a bad headsign entry leaves the dialog ready for
    // another try.
    if (!error.isEmpty()) {
        statusLabel->setText(error);
        return;
    }
    progressBar->setValue(0);
    statusLabel->setText(QStringLiteral("reading the feed…"));
    importButton->setEnabled(false);
    cancelButton->setText(QStringLiteral("cancel"));
    // The flag stays set after a cancelled run. It is cleared before the thread starts, since
    // clearing it later could wipe out a new cancel.
    importer_.clearCancel();
    thread_ = QThread::create([this, chosen] { result_ = importer_.run(chosen); });
    // Connected before start() so that even a very short run is noticed. The signal comes from the
    // worker and is queued to the dialog's thread, where finishImport() may touch widgets.
    connect(thread_, &QThread::finished, this, &ImportDialog::finishImport);
    thread_->start();
}

void ImportDialog::finishImport() {
    // The thread's end may still be on its way after a close has already waited for it.
    if (!thread_)
        return;
    // finished is emitted shortly before the thread has really ended, and deleting a QThread that
    // still runs aborts the program. After the wait, result_ can be read without a lock.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    importButton->setEnabled(true);
    cancelButton->setText(QStringLiteral("close"));
    QString message;
    bool written = false;
    // Tested before ok(), which is false for a cancelled run too, though its error may be empty.
    if (result_.cancelled)
        message = QStringLiteral("cancelled; the timetable was left as it was");
    else if (!result_.ok())
        message = result_.error + QStringLiteral("\nThe timetable was left as it was.");
    else if (const QString why = writeTimetable(timetablePath_, result_.trains, separator_);
             !why.isEmpty())
        message = why + QStringLiteral("\nThe timetable was left as it was.");
    else {
        written = true;
        message =
            summary(result_, dateEdit->date()) +
            QStringLiteral(", written to %1; used from the next start on").arg(timetablePath_);
    }
    statusLabel->setText(message);
    emit importDone(written, message);
}

// During a run this only sets the flag: the dialog stays open and finishImport() follows once the
// worker has stopped. With no run it closes the dialog.
void ImportDialog::cancel() {
    if (thread_)
        importer_.cancel();
    else
        QDialog::reject();
}

void ImportDialog::reject() {
    // Escape or the window's close box: a running import is cancelled first.
    if (thread_) {
        importer_.cancel();
        thread_->wait();
        // Called directly because the queued signal can't arrive while this function blocks. The
        // outcome is thus reported before the dialog closes, and a run that had completed before
        // the cancel still gets its timetable written.
        finishImport();
    }
    QDialog::reject();
}

} // namespace gtfs
