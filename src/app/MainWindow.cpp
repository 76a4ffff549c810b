// Building the main window: every control at its designed place, the menu, the status bar and
// the two timers.
#include "app/Unit1.h"

#include "app/TimetableImport.h"
#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "platform/Boxes.h"
#include "platform/FormBuilding.h"
#include "platform/FormFont.h"
#include "setup/SetupMenu.h"

#include <QCloseEvent>
#include <QResizeEvent>

TForm1* Form1 = nullptr;

using platform::onEvent;
using platform::place;

namespace {

constexpr int StatusBarHeight = 19;

} // namespace

TForm1::TForm1() {
    // Code inside the creation handler reaches the window through Form1.
    Form1 = this;
    buildComponents();
    // A start with "scan" remembered is one nobody may be watching: a box of the creation
    // handler waits until the window is up and watching, instead of holding up the camera.
    if (wiring_->setupMenu().scanRemembered())
        startupBox_.emplace();
    platform::guarded([this] { FormCreate(this); });
    // A setup the user chose to remember goes over the start values just assigned.
    platform::guarded([this] { wiring_->setupMenu().restoreAtStart(); });
    if (startupBox_ && *startupBox_)
        QTimer::singleShot(
            0, this, [text = **startupBox_] { platform::showBox(platform::BoxKind::Error, text); });
    startupBox_.reset();
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildComponents() {
    setWindowTitle(QStringLiteral("Form1"));
    setFont(platform::formFont(11));

    client_ = new platform::CanvasWidget(QSize(ClientWidth, ClientHeight), this);
    setCentralWidget(client_);
    QWidget* c = client_;

    Edit1 = place(new QLineEdit(QStringLiteral("Edit1"), c), 400, 248, 121, 21);
    Edit2 = place(new QLineEdit(QStringLiteral("Edit2"), c), 400, 280, 121, 21);
    Edit3 = place(new QLineEdit(QStringLiteral("Edit3"), c), 400, 312, 121, 21);

    MainMenu1 = new QMenuBar(this);
    file1 = MainMenu1->addMenu(QStringLiteral("file"));
    filter1 = file1->addAction(QStringLiteral("filter"));
    open1 = file1->addAction(QStringLiteral("exit"));
    addTimetableImport(*this);
    setMenuBar(MainMenu1);

    StatusBar1 =
        place(new platform::StatusBar({175, 175, 150}, c), 0, 391, ClientWidth, StatusBarHeight);
    StatusBar1->setPanelText(1, QStringLiteral("versie 1.4   22-9-2000"));
    StatusBar1->setPanelText(2, WebAddress);

    Timer1 = new QTimer(this);
    Button2 = place(new QPushButton(QStringLiteral("refresh"), c), 400, 120, 75, 25);
    Edit4 = place(new QLineEdit(QStringLiteral("Edit4"), c), 400, 208, 121, 21);
    Label1 = place(new QLabel(QStringLiteral("geel"), c), 360, 204, 20, 13);
    Label2 = place(new QLabel(QStringLiteral("rood"), c), 360, 252, 21, 13);
    Label3 = place(new QLabel(QStringLiteral("groen"), c), 360, 284, 27, 13);
    Label4 = place(new QLabel(QStringLiteral("blauw"), c), 360, 316, 28, 13);
    Button3 = place(new QPushButton(QStringLiteral("exit"), c), 400, 352, 75, 25);
    CheckBox1 = place(new QCheckBox(QStringLiteral("set scan array"), c), 400, 56, 97, 17);
    CheckBox2 = place(new QCheckBox(QStringLiteral("CheckBox2"), c), 400, 0, 97, 17);
    Label5 = place(new QLabel(QStringLiteral("change"), c), 360, 224, 36, 13);
    RadioButton1 = place(new QRadioButton(QStringLiteral("geel"), c), 400, 160, 113, 17);
    RadioButton2 = place(new QRadioButton(QStringLiteral("change"), c), 400, 184, 113, 17);
    RadioButton2->setChecked(true);
    Timer2 = new QTimer(this);
    CheckBox3 = place(new QCheckBox(QStringLiteral("scan"), c), 400, 88, 97, 17);
    Memo1 = place(new QPlainTextEdit(QStringLiteral("just started!!!"), c), 104, 312, 249, 65);
    CheckBox4 = place(new QCheckBox(QStringLiteral("array 2"), c), 400, 72, 97, 17);
    ListBox1 = place(new QListWidget(c), 16, 312, 73, 65);
    Edit5 = place(new QLineEdit(QStringLiteral("Edit5"), c), 104, 280, 121, 21);

    // Screen readers announce an edit by the label beside it.
    Label2->setBuddy(Edit1);
    Label3->setBuddy(Edit2);
    Label4->setBuddy(Edit3);
    Label5->setBuddy(Edit4);
    Edit1->setAccessibleName(QStringLiteral("rood"));
    Edit2->setAccessibleName(QStringLiteral("groen"));
    Edit3->setAccessibleName(QStringLiteral("blauw"));
    Edit4->setAccessibleName(QStringLiteral("geel / change score"));
    Edit5->setAccessibleName(QStringLiteral("expected train"));
    ListBox1->setAccessibleName(QStringLiteral("timetable"));
    Memo1->setAccessibleName(QStringLiteral("arrival log"));

    // Tab positions 0 to 15; position 3 is the status bar, which takes no focus.
    StatusBar1->setFocusPolicy(Qt::NoFocus);
    platform::setTabOrder({Edit1, Edit2, Edit3, Button2, Edit4, Button3, CheckBox1, CheckBox2,
                           RadioButton1, RadioButton2, CheckBox3, Memo1, CheckBox4, ListBox1,
                           Edit5});

    onEvent(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    onEvent(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    onEvent(open1, &QAction::triggered, this, [this] { open1Click(open1); });
    onEvent(filter1, &QAction::triggered, this, [this] { t(filter1); });
    // A box's click event follows every change of its state, by the user or by the program.
    onEvent(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(CheckBox1); });
    onEvent(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(CheckBox3); });
    onEvent(CheckBox4, &QCheckBox::toggled, this, [this] { CheckBox4Click(CheckBox4); });
    // A press may run the block-1 measure; like a scan cycle it never runs inside another, so a
    // scan tick during a box the press opened is skipped too.
    client_->setOnPress([this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        detector_.run(
            [&] { platform::guarded([&] { FormMouseDown(this, button, shift, x, y); }); });
    });

    // Unticked by hand: that arming is over. The program's own unticks say so where they happen.
    QObject::connect(CheckBox2, &QCheckBox::clicked, this, [this](bool ticked) {
        if (!ticked)
            emit disarmed();
    });

    // The record, the score history, the camera's health, the "view" and "setup" menus and the
    // notice board, listening to the window from here on.
    wiring_ = new Wiring(*this);

    // Both timers tick from here on, before the creation handler runs. clockTick and scanTick
    // run their handlers inside the guard, the scan cycle also never inside itself.
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { clockTick(); });
    QObject::connect(Timer2, &QTimer::timeout, this, [this] { scanTick(); });
    Timer1->start(1000);
    Timer2->start(1000);

    // The designed place on the screen; the window is not centred.
    move(165, 97);
    resize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
}

void TForm1::clockTick() {
    platform::guarded([this] { Timer1Timer(Timer1); });
    emit clockTicked();
}

void TForm1::scanTick() {
    // A scan cycle never starts inside another, nor while a box it opened is still waiting.
    detector_.run([this] { platform::guarded([this] { Timer2Timer(Timer2); }); });
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The status bar keeps to the bottom edge of the client area.
    StatusBar1->setGeometry(0, client_->height() - StatusBarHeight, client_->width(),
                            StatusBarHeight);
}

void TForm1::closeEvent(QCloseEvent* event) {
    TCloseAction action = TCloseAction::caHide;
    // Closing an already closed window doesn't disconnect the camera again.
    if (closeCount_ == 0) {
        ++closeCount_;
        platform::guarded([&] { FormClose(this, action); });
        // The watch ends here, and an outage with it.
        emit closing();
    }
    if (action == TCloseAction::caNone)
        event->ignore();
    else
        event->accept();
}
