#pragma once
#include "detect/UnattendedStart.h"
#include "platform/CanvasWidget.h"
#include "platform/ErrorGuard.h"
#include "platform/StatusBar.h"
#include "record/Sighting.h"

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
#include <QTimer>
#include <memory>
#include <optional>

namespace capture {
class CaptureWindow;
}
class Wiring;

// The frame file: every grab saves the newest frame there and every measure paints it.
inline constexpr const char* FrameFile = "c:\\train.bmp";

// What the close handler may ask of the window; the handler leaves it as it is.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window. Controls and handlers are public, so the tests drive them by name. What
// happened in it is told by its signals; the record, the score history and the camera's health
// listen through its Wiring (src/app/Wiring*.cpp).
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    QLineEdit* Edit1;                // "rood": red change measured last, or a clicked pixel's red
    QLineEdit* Edit2;                // "groen": the same for green
    QLineEdit* Edit3;                // "blauw": the same for blue
    QMenuBar* MainMenu1;             // the menu bar: file, view, setup
    QMenu* file1;                    // the "file" menu
    QAction* open1;                  // "exit" in the file menu: closes the window
    QAction* filter1;                // "filter" in the file menu: opens the settings dialog
    platform::StatusBar* StatusBar1; // date and time; version or a notice; the camera's state
    QTimer* Timer1;                  // the clock, once a second
    QPushButton* Button2;            // "refresh": paints the last saved frame again
    QLineEdit* Edit4;                // the score of the last measure, in percent
    QLabel* Label1;                  // "geel", a caption beside Edit4
    QLabel* Label2;                  // "rood", Edit1's caption
    QLabel* Label3;                  // "groen", Edit2's caption
    QLabel* Label4;                  // "blauw", Edit3's caption
    QPushButton* Button3;            // "exit": closes the window
    QCheckBox* CheckBox1;            // "set scan array": ticked, a click places block 1
    QCheckBox* CheckBox2;            // ticked while block 2 is armed (steady: a train in view)
    QLabel* Label5;                  // "change", Edit4's caption
    QRadioButton* RadioButton1;      // "geel": yellow mode, the colour filter
    QRadioButton* RadioButton2;      // "change": change mode, the train detector
    QTimer* Timer2;                  // the scan timer, once a second
    QCheckBox* CheckBox3;            // "scan": switches watching on and off
    QPlainTextEdit* Memo1;           // the log: a line per train that passed
    QCheckBox* CheckBox4;            // "array 2": ticked, a click places block 2
    QListWidget* ListBox1;           // the timetable
    QLineEdit* Edit5;                // the expected train, "Trein van ..."

    // The status bar's panels.
    static constexpr int ClockPanel = 0;
    // The version, or the notice put up last of those still up (the record's, the outages',
    // setup.ini's); Wiring's notice board alone writes here.
    static constexpr int NoticePanel = 1;
    // The camera's state (src/camerahealth).
    static constexpr int CameraPanel = 2;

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

    // Arrival log (src/timetable): what the detector saw of the train travels with the line (the
    // scan cycle's detector tells nothing besides).
    void treinopspoor(record::Sighting seen = {});

    // What a tick of each timer runs: the handler inside the error guard. A scan tick that comes
    // while a scan cycle or a press is still running (a box it opened is waiting) is skipped.
    // The clock tick then says so (clockTicked), for the camera's health.
    void clockTick();
    void scanTick();

    // The panel holds the web address until the first clock tick.
    static inline const QString WebAddress = QStringLiteral("spoorwacht");

    // The client area's persistent picture; pixel reads and writes of the detector go here.
    platform::Canvas& canvas() { return client_->canvas(); }
    platform::CanvasWidget* clientArea() { return client_; }
    // The capture window in use, or nullptr when the latest connect couldn't create one.
    capture::CaptureWindow* captureWindow() const { return capwnd.get(); }
    // How often FormClose has run; it runs once, however the window was closed.
    int closeCount() const { return closeCount_; }
    // Where the window's news goes: the record, the score history, the camera's health, the
    // setup menu and the notice board.
    Wiring& wiring() const { return *wiring_; }

    // Steady detection ("setup" → "steady detection"): while it is on, a scan tick grabs and
    // paints the frame, and the steady detector alone logs passages (src/app/SteadyRunner.cpp).
    bool steadyDetection() const { return steadyDetection_; }
    void setSteadyDetection(bool on);
    // Whether the latest grab gave a frame.
    bool lastGrabWorked() const { return lastGrab_; }
    // Whether scan was taken up with nobody at the screen (src/detect/UnattendedStart.h).
    detect::UnattendedStart& unattendedStart() { return unattendedStart_; }

    static constexpr int ClientWidth = 536;
    static constexpr int ClientHeight = 410;

signals:
    // A block measure showed its score in Edit4: block 1 or 2, the score and the threshold then
    // in force.
    void measured(int block, int score, int threshold);
    // The block-1 measure armed block 2.
    void armed();
    // Block 2's score rose above the threshold: the train is on block 2.
    void trainInBlock2();
    // Block 2 was unticked without a passage ("scan" ticked again, or by hand); a passage ends
    // an arming without this.
    void disarmed();
    // The arrival log wrote a passage's line: its label and the moment it names, with what the
    // detector saw.
    void passage(const record::Sighting& seen);
    // The timetable was read at start: its lines as in the file.
    void timetableRead(const QList<QByteArray>& lines);
    // A scan tick's grab gave a frame, or none.
    void grabbed(bool frame);
    // The clock tick has run, once a second.
    void clockTicked();
    // The window is closing: watching ends, after FormClose.
    void closing();
    // Steady detection was switched on or off.
    void steadyDetectionChanged(bool on);
    // A scan tick of steady detection has grabbed (a frame, or none) and painted.
    void steadyScanned(bool frame);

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
    Wiring* wiring_ = nullptr;
    bool steadyDetection_ = false;
    bool lastGrab_ = false;
    // Steady detection links the camera anew after each run of this many scan ticks without a
    // frame: three seconds, inside the five after which the status bar says "no picture".
    static constexpr int RelinkAfterFailedGrabs = 3;
    int failedGrabs_ = 0;
    // While the window is built for an unattended start: the creation handler's error, kept
    // for a box opened once the window is up, or nothing when there was none.
    std::optional<std::optional<QString>> startupBox_;
    detect::UnattendedStart unattendedStart_;
};

extern TForm1* Form1;
