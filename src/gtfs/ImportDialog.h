#pragma once
// file -> import timetable...: a GTFS feed, a stop found by name, a date, the offset to the
// camera and the feed's directions mapped to the blocks' order; the import runs on a thread of
// its own with a progress bar and can be cancelled. Writes the timetable as a whole when done.
#include "gtfs/GtfsImport.h"

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;

namespace gtfs {

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // Writes `timetablePath` with `separator` between hours and minutes; the date starts at
    // `today`.
    ImportDialog(const QString& timetablePath, const QString& separator, const QDate& today,
                 QWidget* parent = nullptr);
    ~ImportDialog() override;

    // The controls, for tests to drive by name.
    QLineEdit* feedEdit;
    QPushButton* browseButton;
    QLineEdit* stopEdit;
    QPushButton* searchButton;
    QListWidget* stopList; // the stops the search found; picking one puts its stop_id above
    QDateEdit* dateEdit;
    QSpinBox* offsetSpin;
    QComboBox* direction0Box; // what direction_id 0 is: none, 1→2 or 2→1
    QComboBox* direction1Box;
    QLineEdit* headsignEdit; // "Zwolle=2->1; Utrecht Centraal=1->2": headsigns' directions
    QCheckBox* allRoutesBox;
    QProgressBar* progressBar;
    QLabel* statusLabel; // what came of the search or the import
    QPushButton* importButton;
    QPushButton* cancelButton; // cancels a running import, else closes

    // The options the controls hold; `error` says what of them can't be read.
    ImportOptions options(QString* error = nullptr) const;
    bool running() const { return thread_ != nullptr; }

public slots:
    void search();
    void startImport();
    void cancel();
    // Escape, the close box or "close": a running import is cancelled and waited for first.
    void reject() override;

signals:
    // An import ended: written (true) or not, and what to say about it.
    void importDone(bool written, const QString& message);

private:
    void finishImport();

    QString timetablePath_, separator_;
    Importer importer_;
    QThread* thread_ = nullptr;
    ImportResult result_;
};

} // namespace gtfs
