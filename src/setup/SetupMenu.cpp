#include "setup/SetupMenu.h"

#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/Error.h"
#include "platform/ErrorGuard.h"
#include "platform/FormBuilding.h"

#include <QFileInfo>
#include <cstdio>

namespace setup {
namespace {

static_assert(AreaWidth == TForm1::ClientWidth && AreaHeight == TForm1::ClientHeight);

Values current(const TForm1& form) {
    Values s;
    s.blok1x = blok1x;
    s.blok1y = blok1y;
    s.blok2x = blok2x;
    s.blok2y = blok2y;
    s.trainby = settings.trainby;
    s.redmin = settings.redmin;
    s.redmax = settings.redmax;
    s.greenmin = settings.greenmin;
    s.greenmax = settings.greenmax;
    s.bluemin = settings.bluemin;
    s.bluemax = settings.bluemax;
    s.mode = form.RadioButton1->isChecked() ? Mode::Geel : Mode::Change;
    s.scan = form.CheckBox3->isChecked();
    s.source = capture::driverSource();
    return s;
}

// The camera source is program start's to apply, before the camera first connects.
void apply(TForm1& form, const Values& s) {
    blok1x = s.blok1x;
    blok1y = s.blok1y;
    blok2x = s.blok2x;
    blok2y = s.blok2y;
    settings.trainby = s.trainby;
    settings.redmin = s.redmin;
    settings.redmax = s.redmax;
    settings.greenmin = s.greenmin;
    settings.greenmax = s.greenmax;
    settings.bluemin = s.bluemin;
    settings.bluemax = s.bluemax;
    (s.mode == Mode::Geel ? form.RadioButton1 : form.RadioButton2)->setChecked(true);
    // Its click handler runs as for a user's tick: block 2 disarmed, no train inside it.
    if (s.scan)
        form.CheckBox3->setChecked(true);
}

bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

SetupMenu::SetupMenu(TForm1& form) : QMenu(QStringLiteral("setup"), &form), form_(form) {
    setObjectName(QStringLiteral("setup1"));
    rememberItem = addAction(QStringLiteral("remember"));
    rememberItem->setObjectName(QStringLiteral("remember1"));
    forgetItem = addAction(QStringLiteral("forget"));
    forgetItem->setObjectName(QStringLiteral("forget1"));
    form.MainMenu1->addMenu(this);

    platform::onEvent(rememberItem, &QAction::triggered, this, [this] { remember(); });
    platform::onEvent(forgetItem, &QAction::triggered, this, [this] { forget(); });
    // "forget" is offered while there is something to forget.
    QObject::connect(this, &QMenu::aboutToShow, this,
                     [this] { forgetItem->setEnabled(present(setupPath())); });
}

void SetupMenu::restoreAtStart() {
    const ReadResult read = readSetup(setupPath(), current(form_));
    if (!read.found)
        return;
    if (read.readable)
        apply(form_, read.values);
    if (read.ignored.isEmpty())
        return;
    showNote(read);
    // An unattended start is often looked at only in the session's log.
    for (const QString& line : read.ignored)
        std::fprintf(stderr, "spoorwacht: setup.ini: %s\n", qPrintable(line));
    std::fflush(stderr);
}

void SetupMenu::remember() {
    const Values now = current(form_);
    const QString path = setupPath();
    const QString failure = writeSetup(path, now);
    if (!failure.isEmpty())
        throw platform::Error(failure);
    // A value the next start won't take (a range the settings dialog allowed upside down, a
    // block placed in an enlarged window, a pipeline as the camera) is named now, while it can
    // still be set right.
    ReadResult back = readSetup(path, now);
    back.ignored = notRemembered(now) + back.ignored;
    if (back.ignored.isEmpty())
        clearNote();
    else
        showNote(back);
}

void SetupMenu::forget() {
    const QString failure = removeSetup(setupPath());
    if (!failure.isEmpty())
        throw platform::Error(failure);
    clearNote();
}

void SetupMenu::showNote(const ReadResult& read) {
    if (!noteShown_)
        panelText_ = form_.StatusBar1->panelText(NotePanel);
    noteShown_ = true;
    if (read.readable) {
        form_.StatusBar1->setPanelText(NotePanel, QStringLiteral("setup.ini partly ignored"));
        form_.StatusBar1->setPanelToolTip(NotePanel, QStringLiteral("Not taken from setup.ini:\n") +
                                                         read.ignored.join('\n'));
    } else {
        form_.StatusBar1->setPanelText(NotePanel, QStringLiteral("setup.ini not read"));
        form_.StatusBar1->setPanelToolTip(NotePanel, read.ignored.join('\n'));
    }
}

void SetupMenu::clearNote() {
    if (!noteShown_)
        return;
    noteShown_ = false;
    form_.StatusBar1->setPanelText(NotePanel, panelText_);
    form_.StatusBar1->setPanelToolTip(NotePanel, QString());
}

QString rememberedSource() {
    return readSetup(setupPath(), Values{}).values.source;
}

} // namespace setup
