#pragma once
// setup → place the stitching band: the next two presses on the picture are the corners of the
// band that steady detection stitches a passing train from; setup → stitching band from the
// blocks goes back to the band that follows the blocks. While the band is being placed, those
// two presses do nothing else.
#include <QObject>
#include <QPoint>
#include <optional>

class QAction;
class QMenu;
class SteadyRunner;
class TForm1;

class BandPlacement : public QObject {
    Q_OBJECT
public:
    BandPlacement(TForm1& form, SteadyRunner& steady, QMenu& menu);

    QAction* placeItem;
    QAction* blocksItem;

signals:
    // What to do next, or what was done; for the status bar.
    void note(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1& form_;
    SteadyRunner& steady_;
    bool placing_ = false;
    std::optional<QPoint> corner_;
};
