#pragma once
// The "scores" tool window: the score graph of the last 600 scan ticks and, below it, the newest
// values as text, which a screen reader reads in place of the graph.
#include <QLabel>
#include <QWidget>

namespace scores {

class ScoreGraph;
class ScoreHistory;

// "block 1 3%  block 2 –  threshold 12%": the newest point's values, "–" for a block that tick
// did not measure.
QString newestValuesText(const ScoreHistory& history);

class ScoresWindow : public QWidget {
    Q_OBJECT
public:
    ScoresWindow(const ScoreHistory& history, QWidget* parent);

    ScoreGraph* graph() const { return graph_; }
    QLabel* values() const { return values_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Only while the window is open: a closed one costs nothing per tick.
    void follow();

    const ScoreHistory& history_;
    ScoreGraph* graph_;
    QLabel* values_;
};

} // namespace scores
