#pragma once
// The "setup" menu: "remember" keeps the detector's settings, the block places, the mode, the
// scan switch and the camera in setup.ini; "forget" removes it. At start a remembered setup goes
// over the start values. What setup.ini holds and is not used is told by the note signal (the
// window shows it in the status bar), never in a box.
#include "setup/SetupFile.h"

#include <QMenu>

class TForm1;

namespace setup {

class SetupMenu : public QMenu {
    Q_OBJECT

public:
    // Adds the menu to the window's menu bar, after the menus already there.
    explicit SetupMenu(TForm1& form);

    QAction* steadyItem; // "steady detection", ticked while it is on
    QAction* rememberItem;
    QAction* forgetItem;

    // After the creation handler: the remembered values over the start values, and scanning
    // resumed as a tick of "scan" starts it. Problems go to the status bar and stderr.
    void restoreAtStart();
    // setup.ini is there and has "scan" ticked: a start that nobody may be watching.
    bool scanRemembered() const;
    // The menu's commands; they raise the program's error when setup.ini can't be written or
    // removed.
    void remember();
    void forget();

signals:
    // What setup.ini holds and is not used ("setup.ini partly ignored", the list in detail), or
    // why it wasn't read; empty once a remember or forget has set it right.
    void note(const QString& text, const QString& detail);

private:
    void showNote(const ReadResult& read);
    void clearNote();

    TForm1& form_;
};

// The camera source that setup.ini remembers, for program start; empty without one.
QString rememberedSource();

} // namespace setup
