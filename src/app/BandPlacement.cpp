/*
 * Lets the user mark the stitching band on the picture with two presses. The menu item installs
 * this object as an event filter on the form's client area; the first left press is kept in
 * corner_, the second hands the rectangle to the steady runner and takes the filter off again. The
 * other item drops a placement under way and hands over an empty rectangle.
 */
#include "app/BandPlacement.h"

#include "app/SteadyRunner.h"
#include "app/Unit1.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QtMath>
#include <algorithm>

namespace {

QString bandText(const QRect& band) {
    return QStringLiteral("stitching band %1 x %2 at (%3, %4)")
        .arg(band.width())
        .arg(band.height())
        .arg(band.left())
        .arg(band.top());
}

} // namespace

BandPlacement::BandPlacement(TForm1& form, SteadyRunner& steady, QMenu& menu)
    : QObject(&form), form_(form), steady_(steady) {
    menu.addSeparator();
    placeItem = menu.addAction(QStringLiteral("place the stitching band"));
    placeItem->setObjectName(QStringLiteral("placeband1"));
    blocksItem = menu.addAction(QStringLiteral("stitching band from the blocks"));
    blocksItem->setObjectName(QStringLiteral("bandfromblocks1"));
    connect(placeItem, &QAction::triggered, this, [this] {
        placing_ = true;
        // Choosing the item again halfway through starts afresh with the first corner; Qt keeps
        // one installation of the same filter, so presses don't count twice.
        corner_.reset();
        form_.clientArea()->installEventFilter(this);
        emit note(QStringLiteral("stitching band: press one corner of it on the picture"));
    });
    connect(blocksItem, &QAction::triggered, this, [this] {
        placing_ = false;
        form_.clientArea()->removeEventFilter(this);
        steady_.setBand({});
        emit note(bandText(steady_.band()) + QStringLiteral(", from the blocks"));
    });
}

bool BandPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (!placing_ || watched != form_.clientArea() || event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    // A press has a fractional position; rounding down gives the pixel it lies in, so 10.7 is
    // pixel 10, not 11.
    const QPoint at(qFloor(press->position().x()), qFloor(press->position().y()));
    if (!corner_) {
        corner_ = at;
        emit note(QStringLiteral("stitching band: press the opposite corner"));
        return true;
    }
    placing_ = false;
    form_.clientArea()->removeEventFilter(this);
    // The two pixels pressed are both inside, whichever corners they were.
    steady_.setBand(QRect(QPoint(std::min(corner_->x(), at.x()), std::min(corner_->y(), at.y())),
                          QPoint(std::max(corner_->x(), at.x()), std::max(corner_->y(), at.y()))));
    // Presses at (40, 60) and (10, 20) ask for 31 x 41 at (10, 20).
    emit note(bandText(steady_.band()));
    return true;
}
