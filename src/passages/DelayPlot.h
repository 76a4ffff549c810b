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

class DelayPlot : public QWidget {
    Q_OBJECT
public:
    explicit DelayPlot(QWidget* parent = nullptr);

    // The rows are looked at here, once: painting draws each distinct point once, so a day
    // of any number of rows paints as fast as one of a hundred.
    void setRows(const std::vector<record::PassageRow>* rows);
    // One row more on the day shown.
    void addRow(const record::PassageRow& row);
    // The delays shown from -range to +range minutes: at least 5, else the largest delay.
    int range() const { return range_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Point {
        int minute; // planned, of the day
        int delay;
        bool notSeen;
        int tone;
    };
    std::vector<Point> points_;
    std::unordered_set<std::int64_t> drawn_; // the points_, by minute, delay and tone
    int range_;
};

} // namespace passages
