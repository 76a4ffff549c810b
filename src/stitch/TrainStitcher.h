#pragma once
// The whole train in one picture, and its speed and length, from the band of the picture along
// the track (the part where a train runs) while the train passes.
//
// Each band is matched against the one before for the train's motion along the track
// (stitch/ShiftSearch.h), once a shaking camera's own move is put back (stitch/CameraMove.h).
// A frame's match alone can be wrong: a train's windows repeat, and a train that moves by their
// spacing in a frame looks as if it stood; snow can make a wrong shift score a little higher
// than the true one. A train is heavy, though: its
// speed changes little from one frame to the next. So each frame's shift is decided a few frames
// later, as the path through the frames' matches that scores best where a change of speed costs
// in proportion to its size, up to a cap (a train's front comes into the band at full speed).
// The strip of the band that moved past a fixed column (the band's
// middle) since the frame before is added to the picture. Positions along the train are kept
// to a fraction of a pixel, so a train that runs steadily comes out at its real proportions, and
// one that slows or stands adds only what moved: no gap, no column twice. What passed the column
// before the front and after the tail (the empty track) is cut off at the end: a column of the
// picture belongs to the train where it moved where it was taken, or where it differs from the
// band as it was at the first frame and as it is at the last.
//
// The picture shows the train as the camera sees it, never mirrored: a train going left to
// right has its front on the right, one going right to left has it on the left.
//
// No window, no capture: fed images, gives values.
#include "stitch/CameraMove.h"
#include "stitch/GrayBand.h"
#include "stitch/ShiftSearch.h"

#include <QImage>
#include <QtGlobal>
#include <deque>
#include <vector>

namespace stitch {

struct Stitched {
    // The train from end to end at the band's height (RGB888); null when nothing moved past.
    QImage picture;
    // Pixels a second along the track, measured over the whole time the train passed the
    // column; 0 when it can't be told.
    double pixelsPerSecond = 0;
    // Pixels from front to tail: the picture's width.
    int lengthPixels = 0;
    bool leftToRight = true;
    // Frames fed, and how many of them the train took to pass the column.
    int frames = 0;
    int trainFrames = 0;
};

// Whether a column of the picture came there by the train's motion.
enum class Motion { Stood, Moved, Unknown };

class TrainStitcher {
public:
    // Rows of the band are averaged in groups down to this many for the matching.
    static constexpr int MatchRows = 32;
    // The most a train may move between two frames, as a share of the band's width: the two
    // bands must overlap for the match to mean anything.
    static constexpr double MostShiftShare = 0.45;
    // How many frames later a frame's shift is decided: enough to see past a frame or two that
    // match wrongly.
    static constexpr int DecideAfter = 6;

    // A band, in any format; every band of one passage has the size of the first (others are
    // left out: the band was moved while a train passed).
    void feed(const QImage& band, qint64 ms);
    // Decides the frames still open and makes the picture.
    Stitched finish();
    // Ready for the next train.
    void clear();
    int frames() const { return fed_; }

private:
    struct Column {
        std::vector<uchar> rgb;       // top to bottom
        int origin = 0;               // the band's column it was taken from
        int frame = 0;                // the frame that added it
        Motion moved = Motion::Stood; // it came there by the train's motion, or stood
    };
    // A frame whose shift is not yet decided, and what its match against the frame before said.
    struct Open {
        QImage rgb;
        GrayBand gray;
        Weights weight;
        qint64 ms = 0, dt = 0;
        CoarseScores scores;
    };

    std::vector<int> bestPath() const;
    void decide(int index);
    void add(const QImage& rgb, const GrayBand& gray, int frame, int fromN, int toN);
    double differenceFromEmpty(const Column& column, const std::vector<float>& reference) const;
    double speedOver(int firstFrame, int lastFrame) const;

    QSize size_;
    CameraMove camera_;
    QImage first_, last_, beforeLast_;
    GrayBand previous_; // of the last frame decided
    GrayBand latest_;   // of the last frame fed
    QPoint latestMove_; // the camera's, put back in the last frame fed
    GrayBand activity_;
    std::deque<Open> open_;
    double lastShift_ = 0; // pixels, of the last frame decided
    qint64 lastDt_ = 0;
    bool moved_ = false;   // a frame decided so far moved by a pixel or two
    double travelled_ = 0; // pixels, signed
    long position_ = 0;    // travelled_ rounded: what the picture holds up to
    std::deque<Column> columns_;
    long lowest_ = 0; // the position of columns_.front()
    int fed_ = 0;
    std::vector<qint64> times_; // of the frames decided that differ from the one before
    std::vector<double> travel_;
};

} // namespace stitch
