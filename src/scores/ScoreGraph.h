#pragma once
// Draws a score history: both blocks' scores, the threshold, and where block 2 was armed and
// passages were logged; the newest tick at the right edge.
#include <QWidget>

namespace scores {

class ScoreHistory;

class ScoreGraph : public QWidget {
    Q_OBJECT
public:
    explicit ScoreGraph(const ScoreHistory& history, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ScoreHistory& history_;
};

} // namespace scores
