#pragma once
#include "app/CameraHealth.h"
#include "platform/CanvasWidget.h"
#include "platform/ErrorGuard.h"
#include "platform/StatusBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <memory>

namespace capture {
class CaptureWindow;
}

// The frame file: every grab saves the newest frame there and every measure paints it.
inline constexpr const char* FrameFile = "c:\\train.bmp";

// What the close handler may ask of the window; the handler leaves it as it is.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window. Controls and handlers are public, so the tests drive them by name.
class TForm1 : public QMainWindow {
public:
    TForm1();
    ~TForm1() override;

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QMenuBar* MainMenu1;
    QMenu* file1;
    QAction* open1;
    QAction* filter1;
    platform::StatusBar* StatusBar1;
    QTimer* Timer1;
    QPushButton* Button2;
    QLineEdit* Edit4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Button3;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QLabel* Label5;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QTimer* Timer2;
    QCheckBox* CheckBox3;
    QPlainTextEdit* Memo1;
    QCheckBox* CheckBox4;
    QListWidget* ListBox1;
    QLineEdit* Edit5;

    // Event handlers.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                       int Y);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void open1Click(QObject* Sender);
    void t(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void Timer2Timer(QObject* Sender);
    void CheckBox1Click(QObject* Sender);
    void CheckBox3Click(QObject* Sender);
    void CheckBox4Click(QObject* Sender);

    // Camera link (src/capture).
    void connect();
    void disconnect();
    void grabframe();

    // Detection (src/detect).
    void changing();
    void blok2();
    void blok2check();
    void filteren();
    void paintframe();

    // Arrival log (src/timetable).
    void treinopspoor();

    // What a tick of each timer runs: the handler inside the error guard. A scan tick that comes
    // while a scan cycle or a press is still running (a box it opened is waiting) is skipped.
    // The clock tick also brings the camera's state up to date.
    void clockTick();
    void scanTick();

    // The camera's health (src/app/CameraState.cpp). Each grab of a scan tick is noted; once a
    // second the status bar's third panel shows the camera's source while frames arrive, "no
    // picture since hh:mm:ss" once grabs have failed for 5 s, and what is missing when a
    // GStreamer plugin is (also on stderr, once); outages of a minute or more are appended to
    // outages.csv. The panel holds the web address until the first clock tick.
    void noteGrab(bool grabbed);
    void showCameraState();
    static inline const QString WebAddress = QStringLiteral("spoorwacht");
    static inline const QString OutagesFile = QStringLiteral("outages.csv");

    // The client area's persistent picture; pixel reads and writes of the detector go here.
    platform::Canvas& canvas() { return client_->canvas(); }
    platform::CanvasWidget* clientArea() { return client_; }
    // The capture window in use, or nullptr when the latest connect couldn't create one.
    capture::CaptureWindow* captureWindow() const { return capwnd.get(); }
    // How often FormClose has run; it runs once, however the window was closed.
    int closeCount() const { return closeCount_; }

    static constexpr int ClientWidth = 536;
    static constexpr int ClientHeight = 410;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildComponents();
    // Timetable steps of FormCreate (src/timetable).
    void loadTimetable();
    void chooseExpectedTrain();

    platform::CanvasWidget* client_;
    std::unique_ptr<capture::CaptureWindow> capwnd;
    // Busy while a scan cycle or a press on the picture runs, boxes they open included.
    platform::NonReentrant detector_;
    int closeCount_ = 0;
    // Missing pieces already told on stderr.
    QSet<QString> reportedMissing_;
    CameraHealth health_;
    // Ended outages whose row could not be written yet.
    QList<Outage> unwrittenOutages_;
    void keepOutages();
};

extern TForm1* Form1;
