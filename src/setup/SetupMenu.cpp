#include "setup/SetupMenu.h"

#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "notify/NotifyOptions.h"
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
    for (const NumberKey& key : numberKeys)
        s.*key.field = *key.inUse;
    s.mode = form.RadioButton1->isChecked() ? Mode::Geel : Mode::Change;
    s.scan = form.CheckBox3->isChecked();
    s.steady = form.steadyDetection();
    s.source = capture::driverSource();
    s.notify = notify::options().desktop();
    s.onpassage = notify::options().program();
    return s;
}

// The camera source is program start's to apply, before the camera first connects.
void apply(TForm1& form, const Values& s) {
    for (const NumberKey& key : numberKeys)
        *key.inUse = s.*key.field;
    (s.mode == Mode::Geel ? form.RadioButton1 : form.RadioButton2)->setChecked(true);
    // Chosen before watching starts, so watching starts with the detector chosen.
    form.setSteadyDetection(s.steady);
    notify::options().setDesktop(s.notify);
    notify::options().setProgram(s.onpassage);
    // Its click handler runs as for a user's tick: block 2 disarmed, no train inside it. Nobody
    // need be at the screen, so a camera still waking up opens no box.
    if (s.scan) {
        form.CheckBox3->setChecked(true);
        form.unattendedStart().begin();
    }
}

bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

SetupMenu::SetupMenu(TForm1& form) : QMenu(QStringLiteral("setup"), &form), form_(form) {
    setObjectName(QStringLiteral("setup1"));
    steadyItem = addAction(QStringLiteral("steady detection"));
    steadyItem->setObjectName(QStringLiteral("steady1"));
    steadyItem->setCheckable(true);
    addSeparator();
    rememberItem = addAction(QStringLiteral("remember"));
    rememberItem->setObjectName(QStringLiteral("remember1"));
    forgetItem = addAction(QStringLiteral("forget"));
    forgetItem->setObjectName(QStringLiteral("forget1"));
    form.MainMenu1->addMenu(this);

    platform::onEvent(steadyItem, &QAction::toggled, this,
                      [this] { form_.setSteadyDetection(steadyItem->isChecked()); });
    // Ticked however steady detection was switched (setup.ini, --steady).
    QObject::connect(&form, &TForm1::steadyDetectionChanged, steadyItem, &QAction::setChecked);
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

bool SetupMenu::scanRemembered() const {
    const ReadResult read = readSetup(setupPath(), current(form_));
    return read.found && read.readable && read.values.scan;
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
    if (read.readable)
        emit note(QStringLiteral("setup.ini partly ignored"),
                  QStringLiteral("Not taken from setup.ini:\n") + read.ignored.join('\n'));
    else
        emit note(QStringLiteral("setup.ini not read"), read.ignored.join('\n'));
}

void SetupMenu::clearNote() {
    emit note(QString(), QString());
}

QString rememberedSource() {
    return readSetup(setupPath(), Values{}).values.source;
}

} // namespace setup
