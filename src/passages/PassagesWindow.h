#pragma once
// view → passages: a look back over the record. A day's rows as a table (trains not seen among
// them), a day picker, the day's delays as a plot with its text beside it, the picture of a
// train large on a double-click, and a way to the data folder. It asks the record's reader
// (a thread of its own) for the newest day when built and for each day chosen, follows the rows
// it is given, and never touches a file itself: the thread it runs on feeds the detectors.
// It never writes the record. Over a week, a month or all, it shows the history panel in the
// day's place.
#include "passages/DaySummary.h"
#include "passages/PassageDays.h"
#include "record/PeriodReader.h"

#include <QDate>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace passages {

class DelayPlot;
class HistoryPanel;
class PassagesModel;
class PictureWindow;

class PassagesWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the data folder in the desktop's file manager; false when it could not.
    using FolderOpener = std::function<bool(const QUrl&)>;

    // Asks for <dataDir>/passages.csv's newest day and shows it once it is read.
    explicit PassagesWindow(QString dataDir, QWidget* parent = nullptr);

    // In place of QDesktopServices::openUrl (for tests).
    void setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

    // The periods the period picker offers, in its order.
    enum class Span { Day, Week, Month, All };

    QDate shownDay() const;
    // Asks for the day's rows; they are shown once read.
    void showDay(QDate day);
    // Shows a week, a month or all (the newest week or month the record has rows of), or the
    // day view again.
    void showSpan(Span span);
    Span span() const { return span_; }
    // The days of the period shown in the history panel; none before its answer came.
    QDate periodFrom() const { return periodFrom_; }
    QDate periodTo() const { return periodTo_; }
    // Whether a question to the record's reader is still open.
    bool reading() const { return question_ != 0 || historyQuestion_ != 0; }

    QComboBox* periodPicker() const { return periodPicker_; }
    // The weeks or months the record has rows of, the newest first.
    QComboBox* spanPicker() const { return spanPicker_; }
    HistoryPanel* history() const { return history_; }
    QComboBox* dayPicker() const { return dayPicker_; }
    QTableView* table() const { return table_; }
    PassagesModel* model() const { return model_; }
    DelayPlot* plot() const { return plot_; }
    QLabel* summary() const { return summary_; }
    QLabel* status() const { return status_; }
    QPushButton* folderButton() const { return folderButton_; }
    // The window that shows a picture large, once one was opened.
    PictureWindow* pictureWindow() const { return picture_; }

public slots:
    // A row the record has just written, its fields in the order of the file.
    void rowAppended(const QStringList& fields);
    // Shows the picture of the table's row large.
    void openPicture(int row);
    // The same for the picture of the whole train.
    void openTrainPicture(int row);

signals:
    // The record reader's answer for a day is shown.
    void dayRead();
    // Its answer for a week, a month or all is shown in the history panel.
    void historyRead();

private:
    void showLarge(const record::PassageRow& passage, const QString& picture, const QString& none);
    void askHistory(QDate from, QDate to);
    void historyAnswered(int question, const record::PeriodPtr& period);
    void takeContents(const record::Period& period);
    void fillSpanPicker();
    void followHistory(const record::PassageRow& row);
    // "Week 2026-06-08 to 2026-06-14: 35 rows."
    QString periodTitle(int count) const;
    void spanChosen(int index);
    // The week or month (its first and last day) that `day` falls in.
    std::pair<QDate, QDate> spanOf(QDate day) const;
    void ask(QDate day);
    void periodRead(int question, const record::PeriodPtr& period);
    void pictureRead(const QString& picture, QSize bounds, const QImage& image,
                     const QString& refusal);
    void addDays(const std::vector<QDate>& days);
    void dayChosen(int index);
    void showStatus();
    void refreshDay();
    void showSummary();

    QString dataDir_;
    record::PeriodReader* reader_;
    record::PeriodReader* historyReader_;
    Span span_ = Span::Day;
    int historyQuestion_ = 0;
    QDate historyFrom_, historyTo_; // asked for
    bool historyReadAgain_ = false;
    QDate periodFrom_, periodTo_; // shown
    int question_ = 0;            // the open question, 0 for none
    QDate asked_;                 // the day it asked for; none for the newest
    bool readAgain_ = false;      // a row came while the question was open
    bool answered_ = false;
    // Only the shown day's rows.
    PassageDays days_;
    DayTally tally_; // of the shown day
    qint64 bytesLeftOut_ = 0;
    QString pictureWanted_, pictureCaption_; // asked for large
    int rowsRead_ = 0;
    int skipped_ = 0;
    std::vector<int> skippedLines_;
    QString readError_;
    bool found_ = false;
    QString notice_; // about the latest action (a picture that could not be opened, ...)
    FolderOpener openFolder_;

    QComboBox* periodPicker_;
    QComboBox* spanPicker_;
    QLabel* spanLabel_;
    QLabel* dayLabel_;
    QStackedWidget* pages_;
    HistoryPanel* history_;
    QComboBox* dayPicker_;
    QTableView* table_;
    PassagesModel* model_;
    DelayPlot* plot_;
    QLabel* summary_;
    QLabel* status_;
    QPushButton* folderButton_;
    PictureWindow* picture_ = nullptr;
};

} // namespace passages
