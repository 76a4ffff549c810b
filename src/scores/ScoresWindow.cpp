/*
 * Shows the graph with the newest scores as text beneath it, both read from the same history. The
 * history's changed signal drives follow(), which refreshes text and graph while the window is
 * visible; showEvent brings the text up to date after a time hidden.
 */
#include "scores/ScoresWindow.h"

#include "scores/ScoreGraph.h"
#include "scores/ScoreHistory.h"

#include <QVBoxLayout>

namespace scores {
namespace {

// Turns 42 into "42%" and NotMeasured into a dash, so -1 doesn't reach the user.
QString percent(int value) {
    return value == NotMeasured ? QStringLiteral("\u2013") : QStringLiteral("%1%").arg(value);
}

} // namespace

QString newestValuesText(const ScoreHistory& history) {
    if (history.steady()) {
        const SteadyPoint* newest = history.steadyNewest();
        if (!newest)
            return QStringLiteral("block 1 \u2013  block 2 \u2013  threshold \u2013");
        return QStringLiteral("block 1 %1  block 2 %2  threshold %3")
            .arg(percent(newest->block1), percent(newest->block2), percent(newest->threshold));
    }
    const Sample* newest = history.newest();
    if (!newest)
        return QStringLiteral("block 1 \u2013  block 2 \u2013  threshold \u2013");
    return QStringLiteral("block 1 %1  block 2 %2  threshold %3")
        .arg(percent(newest->block1), percent(newest->block2), percent(newest->threshold));
}

ScoresWindow::ScoresWindow(const ScoreHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Tool), history_(history) {
    setWindowTitle(QStringLiteral("scores"));
    graph_ = new ScoreGraph(history, this);
    values_ = new QLabel(this);
    // Reachable with the keyboard, so a screen reader user can come back to it.
    values_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    values_->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(graph_, 1);
    layout->addWidget(values_);
    // With this as the context object, Qt drops the connection when the window is destroyed, and
    // the history can go on emitting.
    QObject::connect(&history, &ScoreHistory::changed, this, [this] { follow(); });
}

void ScoresWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What came while the window was closed.
    values_->setText(newestValuesText(history_));
    // The graph is only painted, so a screen reader gets the label's text as its description; the
    // two are set together.
    graph_->setAccessibleDescription(values_->text());
}

void ScoresWindow::follow() {
    // Nothing is lost by returning here, since the history itself keeps the scores.
    if (!isVisible())
        return;
    values_->setText(newestValuesText(history_));
    graph_->setAccessibleDescription(values_->text());
    graph_->update();
}

} // namespace scores
