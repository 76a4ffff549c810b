#pragma once
// view → passages: a look back over the record. A day's rows as a table (trains not seen among
// them), a day picker, the day's delays as a plot with its text beside it, the picture of a
// train large on a double-click, and a way to the data folder. It reads passages.csv once when
// built and then follows the rows it is given; it never writes.
#include "passages/PassageDays.h"

#include <QDate>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace passages {

class DelayPlot;
class PassagesModel;
class PictureWindow;

class PassagesWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the data folder in the desktop's file manager; false when it could not.
    using FolderOpener = std::function<bool(const QUrl&)>;

    // Reads <dataDir>/passages.csv and shows its newest day.
    explicit PassagesWindow(QString dataDir, QWidget* parent = nullptr);

    // In place of QDesktopServices::openUrl (for tests).
    void setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

    QDate shownDay() const;
    void showDay(QDate day);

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

private:
    void showLarge(int row, const QString& path, const QString& none);
    void read();
    void fillDayPicker();
    void dayChosen(int index);
    void showStatus();
    void refreshDay();

    QString dataDir_;
    PassageDays days_;
    int rowsRead_ = 0;
    int skipped_ = 0;
    std::vector<int> skippedLines_;
    QString readError_;
    bool found_ = false;
    QString notice_; // about the latest action (a picture that could not be opened, ...)
    FolderOpener openFolder_;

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
