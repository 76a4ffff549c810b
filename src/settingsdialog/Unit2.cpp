#include "settingsdialog/Unit2.h"

#include "detect/DetectionState.h"
#include "platform/ErrorGuard.h"
#include "platform/FormBuilding.h"
#include "platform/FormFont.h"
#include "platform/IntConversion.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTabBar>
#include <array>
#include <memory>
#include <utility>

TForm2* Form2 = nullptr;

using platform::onEvent;
using platform::place;

namespace {

platform::SpinEdit* spinEdit(QWidget* parent, int left, int top, int width, int32_t minValue,
                             int32_t maxValue, int32_t value, const QString& accessibleName) {
    auto* field = place(new platform::SpinEdit(parent), left, top, width, 22);
    field->setMinValue(minValue);
    field->setMaxValue(maxValue);
    field->setText(QString::number(value));
    field->setAccessibleName(accessibleName);
    return field;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    buildComponents();
}

void TForm2::buildComponents() {
    setWindowTitle(QStringLiteral("Form2"));
    setFont(platform::formFont(11));

    // Created in tab order, so the focus starts on "OK" as the chain begins there.
    Button2 = place(new QPushButton(QStringLiteral("OK"), this), 64, 224, 75, 25);
    Button1 = place(new QPushButton(QStringLiteral("Cancel"), this), 160, 224, 75, 25);
    Button3 = place(new QPushButton(QStringLiteral("Apply"), this), 256, 224, 75, 25);
    PageControl1 = place(new QTabWidget(this), 8, 8, 329, 209);

    TabSheet1 = new QWidget();
    Label1 = place(new QLabel(QStringLiteral("Min"), TabSheet1), 24, 8, 25, 20);
    Label2 = place(new QLabel(QStringLiteral("Max"), TabSheet1), 240, 8, 29, 20);
    Label1->setFont(platform::formFont(16));
    Label2->setFont(platform::formFont(16));
    Label3 = place(new QLabel(QStringLiteral("Rood"), TabSheet1), 136, 56, 26, 13);
    Label4 = place(new QLabel(QStringLiteral("Groen"), TabSheet1), 136, 96, 29, 13);
    Label5 = place(new QLabel(QStringLiteral("Blauw"), TabSheet1), 136, 136, 29, 13);
    // The design values; FormShow replaces them before the dialog is seen.
    SpinEdit1 = spinEdit(TabSheet1, 16, 48, 81, 0, 256, 0, QStringLiteral("Rood Min"));
    SpinEdit2 = spinEdit(TabSheet1, 200, 48, 81, 0, 256, 256, QStringLiteral("Rood Max"));
    SpinEdit3 = spinEdit(TabSheet1, 16, 88, 81, 0, 256, 0, QStringLiteral("Groen Min"));
    SpinEdit4 = spinEdit(TabSheet1, 200, 88, 81, 0, 256, 256, QStringLiteral("Groen Max"));
    SpinEdit5 = spinEdit(TabSheet1, 16, 128, 81, 0, 256, 0, QStringLiteral("Blauw Min"));
    SpinEdit6 = spinEdit(TabSheet1, 200, 128, 81, 0, 256, 256, QStringLiteral("Blauw Max"));

    TabSheet2 = new QWidget();
    Label6 = place(new QLabel(QStringLiteral("train by"), TabSheet2), 96, 32, 34, 13);
    SpinEdit7 = spinEdit(TabSheet2, 176, 24, 121, 0, 100, 0, QStringLiteral("train by"));
    Label6->setBuddy(SpinEdit7);

    PageControl1->addTab(TabSheet1, QStringLiteral("geel"));
    PageControl1->addTab(TabSheet2, QStringLiteral("change"));
    PageControl1->setCurrentWidget(TabSheet2);

    platform::setTabOrder({Button2, Button1, Button3, PageControl1, SpinEdit1, SpinEdit2, SpinEdit3,
                           SpinEdit4, SpinEdit5, SpinEdit6, SpinEdit7});
    // A clicked page tab takes the focus, as the keyboard gives it: Enter then presses nothing.
    PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);

    // A click moves the focus to the button first, so the field being left is bounded before
    // the button reads it. No button is the default: Enter elsewhere must not press "OK".
    for (QPushButton* button : {Button2, Button1, Button3}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
    }
    onEvent(Button2, &QPushButton::clicked, this, [this] {
        finishFieldEdit();
        Button2Click(Button2);
    });
    onEvent(Button3, &QPushButton::clicked, this, [this] {
        finishFieldEdit();
        Button3Click(Button3);
    });
    onEvent(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

    // The designed place on the screen; the dialog is not centred. Its designed outer size is
    // 353 x 286: with a standard frame (4-pixel borders, a 19-pixel caption) that leaves a client
    // area of 345 x 259, just as the main window's 544 x 456 leaves 536 x 410 below its menu.
    // The frame belongs to the window manager, so the client area is what is set.
    move(312, 214);
    resize(345, 259);
}

void TForm2::finishFieldEdit() {
    // A click that leaves the focus in a field (one sent by assistive technology, or by the
    // program) must still bound that field before it is read.
    if (auto* field = qobject_cast<platform::SpinEdit*>(focusWidget()))
        field->finishEdit();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, e.g. when restored from minimised.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(this); });
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter presses the button that has the focus, as a click would, and nothing else.
    event->accept();
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
        button->click();
}

void TForm2::FormShow(QObject*) {
    SpinEdit1->setText(QString::number(settings.redmin));
    SpinEdit2->setText(QString::number(settings.redmax));
    SpinEdit3->setText(QString::number(settings.greenmin));
    SpinEdit4->setText(QString::number(settings.greenmax));
    SpinEdit5->setText(QString::number(settings.bluemin));
    SpinEdit6->setText(QString::number(settings.bluemax));
    SpinEdit7->setText(QString::number(settings.trainby));
}

void TForm2::storeFields() {
    const std::array<std::pair<platform::SpinEdit*, int32_t*>, 7> fields{{
        {SpinEdit1, &settings.redmin},
        {SpinEdit2, &settings.redmax},
        {SpinEdit3, &settings.greenmin},
        {SpinEdit4, &settings.greenmax},
        {SpinEdit5, &settings.bluemin},
        {SpinEdit6, &settings.bluemax},
        {SpinEdit7, &settings.trainby},
    }};
    // Each value is in force as soon as it is stored, before the next field is read.
    for (const auto& [field, setting] : fields)
        *setting = platform::strToInt(field->text());
}

void TForm2::Button2Click(QObject*) {
    storeFields();
    close();
}

void TForm2::Button3Click(QObject*) {
    storeFields();
}

void TForm2::Button1Click(QObject*) {
    close();
}

void showsettings() {
    // unique_ptr: the dialog goes also when an error leaves the modal loop.
    auto dialog = std::make_unique<TForm2>();
    dialog->exec();
}
