#pragma once
// The day's delays against the planned times: a point per train on a timetable line (late
// above the line, early below), a grey cross on the line for each train not seen. The window
// puts the day's summary beside it as the plot's text.
#include "record/PassageRow.h"

#include <QWidget>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace passages {

// What the plot draws of a day: each distinct point once, and the range of the delays. Worked
// out a row at a time, on any thread.
class DelayPoints {
public:
    struct Point {
        int minute; // planned, of the day
        int delay;
        bool notSeen;
        int tone;
    };
    // False when the row adds no point that is not drawn already.
    bool add(const record::PassageRow& row);
    const std::vector<Point>& points() const { return points_; }
    int range() const { return range_; }

private:
    std::vector<Point> points_;
    std::unordered_set<std::int64_t> drawn_; // the points_, by minute, delay and tone
    int range_ = 5;
};

class DelayPlot : public QWidget {
    Q_OBJECT
public:
    explicit DelayPlot(QWidget* parent = nullptr);

    // The rows are looked at here, once: painting draws each distinct point once, so a day
    // of any number of rows paints as fast as one of a hundred.
    void setRows(const std::vector<record::PassageRow>* rows);
    // The same, worked out already.
    void setPoints(DelayPoints points);
    // One row more on the day shown.
    void addRow(const record::PassageRow& row);
    // The delays shown from -range to +range minutes: at least 5, else the largest delay.
    int range() const { return points_.range(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DelayPoints points_;
};

} // namespace passages
