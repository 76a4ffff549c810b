#pragma once
// The "setup" menu: "remember" keeps the detector's settings, the block places, the mode, the
// scan switch and the camera in setup.ini; "forget" removes it. At start a remembered setup goes
// over the start values. What setup.ini holds and is not used is named in the status bar's middle
// panel, never in a box.
#include "setup/SetupFile.h"

#include <QMenu>

class TForm1;

namespace setup {

class SetupMenu : public QMenu {
    Q_OBJECT

public:
    // Adds the menu to the window's menu bar, after the menus already there.
    explicit SetupMenu(TForm1& form);

    QAction* rememberItem;
    QAction* forgetItem;

    // After the creation handler: the remembered values over the start values, and scanning
    // resumed as a tick of "scan" starts it. Problems go to the status bar and stderr.
    void restoreAtStart();
    // The menu's commands; they raise the program's error when setup.ini can't be written or
    // removed.
    void remember();
    void forget();

    static constexpr int NotePanel = 1;

private:
    // Names in the panel what setup.ini holds that is not used, or takes that note away.
    void showNote(const ReadResult& read);
    void clearNote();

    TForm1& form_;
    bool noteShown_ = false;
    QString panelText_; // what the panel showed before the note
};

// The camera source that setup.ini remembers, for program start; empty without one.
QString rememberedSource();

} // namespace setup
