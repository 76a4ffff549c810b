#pragma once
// A plain bar plot: a bar per slot (an hour, a day), a series or two side by side, the largest
// value on the axis. Its words (what it shows, for the line beneath it and a screen reader) are
// its accessible description.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

namespace passages {

class BarPlot : public QWidget {
    Q_OBJECT
public:
    struct Series {
        QString name;
        QColor colour;
        std::vector<double> values; // one a slot
    };

    explicit BarPlot(const QString& name, QWidget* parent = nullptr);

    // The slots' labels (one shown every `labelEvery`) and the series over them.
    void setBars(std::vector<QString> labels, std::vector<Series> series, int labelEvery);
    const std::vector<Series>& series() const { return series_; }
    // The top of the axis: the largest value, rounded up to a round number.
    double top() const { return top_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QString> labels_;
    std::vector<Series> series_;
    int labelEvery_ = 1;
    double top_ = 1;
};

} // namespace passages
