/*
 * Sets up a window's score history and passage keeper, then hands them what the detector and the
 * arrival log report. No pointer to either is kept here: every report looks its receiver up again
 * from the form, and is dropped if there is none.
 */
#include "app/Observers.h"

#include "app/Unit1.h"
#include "detect/DetectionState.h"
#include "platform/ErrorGuard.h"
#include "record/PassageKeeper.h"
#include "scores/ScoreHistory.h"
#include "scores/ScoresWindow.h"

namespace observers {
namespace {

// Found by type among the form's own children, so attach must give the history the form as its
// parent.
scores::ScoreHistory* historyOf(TForm1& form) {
    return form.findChild<scores::ScoreHistory*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void attach(TForm1& form) {
    new scores::ScoreHistory(&form);
    auto* keeper = new record::PassageKeeper(form);
    // Unticked without a passage (scan ticked again, or by hand): that arming is over.
    QObject::connect(form.CheckBox2, &QCheckBox::toggled, keeper, [keeper](bool ticked) {
        if (!ticked)
            keeper->disarmed();
    });

    QMenu* view = form.MainMenu1->addMenu(QStringLiteral("view"));
    view->setObjectName(QStringLiteral("view1"));
    QAction* scoresItem = view->addAction(QStringLiteral("scores"));
    scoresItem->setObjectName(QStringLiteral("scores1"));
    QObject::connect(scoresItem, &QAction::triggered, &form,
                     [&form] { platform::guarded([&form] { showScores(form); }); });
}

void measured(TForm1& form, int block) {
    // Both values are read from the shared settings at the moment of the call, so the measure must
    // store its score there first.
    if (auto* history = historyOf(form))
        history->measured(block, settings.score, settings.trainby);
}

void armed(TForm1& form) {
    if (auto* history = historyOf(form))
        history->markArmed();
    if (auto* keeper = record::keeperOf(form))
        keeper->armed();
}

void passage(TForm1& form, const QString& label, const QDateTime& at) {
    if (auto* keeper = record::keeperOf(form))
        keeper->passage(label, at);
    if (auto* history = historyOf(form))
        history->markPassage();
}

void showScores(TForm1& form) {
    auto* window = form.findChild<scores::ScoresWindow*>(QString(), Qt::FindDirectChildrenOnly);
    scores::ScoreHistory* history = historyOf(form);
    // The history is needed only to build the window; one that already exists is shown without it.
    if (!window && !history)
        return;
    if (!window) {
        window = new scores::ScoresWindow(*history, &form);
        // Sized only when built, so showing it again keeps the size the user gave it.
        window->resize(window->sizeHint());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace observers
