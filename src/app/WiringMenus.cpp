// The menus "view" (scores, passages) and "setup", after those already there, and the windows
// "view" opens.
#include "app/BandPlacement.h"
#include "app/SteadyRunner.h"
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "passages/PassagesWindow.h"
#include "platform/FormBuilding.h"
#include "platform/NoticeBoard.h"
#include "platform/Paths.h"
#include "record/PassageKeeper.h"
#include "scores/ScoresWindow.h"
#include "setup/SetupMenu.h"

void Wiring::wireMenus() {
    // "view" with "scores", after "file".
    QMenu* view = form_.MainMenu1->addMenu(QStringLiteral("view"));
    view->setObjectName(QStringLiteral("view1"));
    QAction* scoresItem = view->addAction(QStringLiteral("scores"));
    scoresItem->setObjectName(QStringLiteral("scores1"));
    platform::onEvent(scoresItem, &QAction::triggered, this, [this] { showScores(); });
    QAction* passagesItem = view->addAction(QStringLiteral("passages"));
    passagesItem->setObjectName(QStringLiteral("passages1"));
    platform::onEvent(passagesItem, &QAction::triggered, this, [this] { showPassages(); });

    // "setup" after "view": remember and forget the setup; its note in the middle panel.
    setupMenu_ = new setup::SetupMenu(form_);
    // Where a passing train is stitched from, after the setup's own items.
    bandPlacement_ = new BandPlacement(form_, *steady_, *setupMenu_);
    connect(bandPlacement_, &BandPlacement::note, this,
            [this](const QString& text) { notices_->post(SetupNotice, text); });
    connect(setupMenu_, &setup::SetupMenu::note, this,
            [this](const QString& text, const QString& detail) {
                notices_->post(SetupNotice, text, detail);
            });
}

scores::ScoresWindow* Wiring::scoresWindow() const {
    return scoresWindow_;
}

void Wiring::showScores() {
    if (!scoresWindow_) {
        scoresWindow_ = new scores::ScoresWindow(*history_, &form_);
        scoresWindow_->resize(scoresWindow_->sizeHint());
    }
    scoresWindow_->show();
    scoresWindow_->raise();
    scoresWindow_->activateWindow();
}

passages::PassagesWindow* Wiring::passagesWindow() const {
    return passagesWindow_;
}

void Wiring::showPassages() {
    if (!passagesWindow_) {
        passagesWindow_ = new passages::PassagesWindow(platform::dataDir(), &form_);
        connect(keeper_, &record::PassageKeeper::rowWritten, passagesWindow_,
                &passages::PassagesWindow::rowAppended);
    }
    passagesWindow_->show();
    passagesWindow_->raise();
    passagesWindow_->activateWindow();
}
