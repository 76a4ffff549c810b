#pragma once
// How far a shaking camera has moved the picture since a passage began, found on what of the
// empty track still shows beside the train.
//
// The band's most marked details as they were in the first frame (the track before the train
// came) are looked for a pixel or two around where they were. A train hides some of them and
// matches none of the others where they were (it isn't the empty track), so the move at which
// most of the details still in sight agree is the camera's own. A train's motion can't be taken
// for it: a train is never the empty track, however slowly it moves. With too little of the empty
// track in sight to tell, the camera is taken to have stood.
//
// A band put back by the move has its still background still again and the train at its height,
// so the match along the track sees only the train's motion.
#include <QImage>
#include <QPoint>
#include <array>
#include <vector>

namespace stitch {

class CameraMove {
public:
    // The most the picture is looked for away from where it was, in columns and in rows.
    static constexpr int Reach = 2;

    CameraMove() = default;
    // The first band of a passage (RGB888): the details are taken from it.
    explicit CameraMove(const QImage& reference);
    // Where the reference's content lies in this band of the same size (RGB888): at (x, y) + the
    // move. (0, 0) when it can't be told, and until most of the details have once been found
    // moved together.
    QPoint in(const QImage& rgb);
    int details() const { return int(details_.size()); }

private:
    struct Detail {
        int x = 0, y = 0;
        std::array<float, 9> patch{}; // 3 x 3 around it, its mean taken off
        float spread = 0;             // the patch's root mean square
        // It differs from itself a column aside, a row aside: it tells a move that way.
        bool tellsColumns = false, tellsRows = false;
    };
    std::vector<Detail> details_;
    bool shaken_ = false;
};

// The band with its content put back where it was before the camera moved by move; what the
// move brings in from outside repeats the band's edge.
QImage steadied(const QImage& rgb, QPoint move);

} // namespace stitch
