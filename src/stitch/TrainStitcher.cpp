#include "stitch/TrainStitcher.h"

#include "pixel/Luma.h"
#include "stitch/ShiftSearch.h"

#include <algorithm>
#include <cmath>

namespace stitch {
namespace {

// How far a column of the picture is looked for around where it was taken: a camera that
// shook or settled by a pixel or two still finds its empty track.
constexpr int ColumnSlack = 1;
constexpr int RowSlack = 2;
// A train's end is where at least this many columns in a row differ from the empty track, so a
// raindrop or a snowflake alone makes none.
constexpr int RunOfTrain = 4;
// How much a change of speed between two frames costs against the frames' matches (-1 to 1): per
// band's width of change (a change of a pixel costs this divided by the band's width, so alike at
// any size), and at most.
constexpr double SpeedChangeCost = 15;
constexpr double JumpCost = 1.0;
// How much better than standing still a first move must match.
constexpr double ClearlyMoved = 0.05;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(half), values.end());
    return values[half];
}

// Whether the band's column x came there by the shift rather than stood still: it matches the
// band before at the shift better than where it is. A dark body between lit windows (a
// locomotive at night) barely differs from the dark track, but it moves.
Motion movedThere(const GrayBand& before, const GrayBand& now, int x, int shift) {
    if (shift == 0 || x - shift < 0 || x - shift >= before.width)
        return Motion::Stood;
    double moved = 0, still = 0;
    for (int row = 0; row < now.rows; ++row) {
        moved += std::abs(now.at(x, row) - before.at(x - shift, row));
        still += std::abs(now.at(x, row) - before.at(x, row));
    }
    moved /= now.rows, still /= now.rows;
    if (still > 2 * moved + 0.5)
        return Motion::Moved;
    // A column that hardly changed and matches where it came from as well: a side ribbed at
    // the move's spacing, or plain, moved onto itself; it may have stood as well.
    return still < 2 && moved < 2 ? Motion::Unknown : Motion::Stood;
}

// What a move of the camera brought into the band from outside is the band's edge repeated, not
// the scene: it weighs nothing in the match.
void withoutBroughtIn(GrayBand& weight, QPoint move, int height) {
    if (move.isNull())
        return;
    const int top = move.y() < 0 ? 0 : height - move.y();
    const int bottom = move.y() < 0 ? -move.y() : height;
    const int left = move.x() < 0 ? 0 : weight.width - move.x();
    const int right = move.x() < 0 ? -move.x() : weight.width;
    for (int row = 0; row < weight.rows; ++row) {
        float* line = weight.values.data() + size_t(row) * size_t(weight.width);
        const bool brought = (row + 1) * weight.group > top && row * weight.group < bottom;
        for (int x = 0; x < weight.width; ++x)
            if (brought || (x >= left && x < right))
                line[x] = 0;
    }
}

} // namespace

void TrainStitcher::clear() {
    *this = TrainStitcher();
}

void TrainStitcher::feed(const QImage& band, qint64 ms) {
    if (band.isNull() || band.width() < 8 || band.height() < 1)
        return;
    if (!size_.isEmpty() && band.size() != size_)
        return;
    ++fed_;
    QImage rgb = band.convertToFormat(QImage::Format_RGB888);
    // A camera that shook moved the still background as much as the train: put back, only the
    // train has moved.
    QPoint move;
    if (size_.isEmpty())
        camera_ = CameraMove(rgb);
    else
        move = camera_.in(rgb), rgb = steadied(rgb, move);
    // A frame the camera sent twice tells nothing new: the train is where it was in the first.
    if (!size_.isEmpty() && rgb == last_)
        return;
    // Rain and snow are specks in front of everything; what tells a train's motion is larger.
    GrayBand gray = grayOf(rgb, MatchRows).withoutSpecks();
    if (size_.isEmpty()) {
        size_ = band.size();
        first_ = last_ = beforeLast_ = rgb;
        previous_ = latest_ = std::move(gray);
        activity_ = previous_;
        std::fill(activity_.values.begin(), activity_.values.end(), 0.0f);
        times_.push_back(ms);
        travel_.push_back(0);
        return;
    }
    // What changed lately weighs most, in the band before as in this one; a grey level of floor
    // keeps a still band matchable.
    Weights weight{activity_, activity_};
    for (size_t i = 0; i < gray.values.size(); ++i) {
        weight.prev.values[i] = activity_.values[i] + 0.1f;
        activity_.values[i] =
            0.5f * activity_.values[i] + std::abs(gray.values[i] - latest_.values[i]);
        weight.cur.values[i] = activity_.values[i] + 0.1f;
    }
    withoutBroughtIn(weight.prev, latestMove_, size_.height());
    withoutBroughtIn(weight.cur, move, size_.height());
    const int most = std::max(1, int(MostShiftShare * size_.width()));
    Open frame;
    frame.scores = coarseScores(latest_, gray, weight, most);
    frame.rgb = rgb;
    frame.gray = gray;
    frame.weight = std::move(weight);
    frame.ms = ms;
    frame.dt = ms - (open_.empty() ? times_.back() : open_.back().ms);
    open_.push_back(std::move(frame));
    latest_ = std::move(gray);
    latestMove_ = move;
    beforeLast_ = last_;
    last_ = std::move(rgb);
    if (int(open_.size()) > DecideAfter)
        decide(bestPath().front());
}

// The coarse shifts of the open frames, one each, that together score best: each frame's match
// at its shift, less what the changes of speed between them cost.
std::vector<int> TrainStitcher::bestPath() const {
    const int states = int(open_.front().scores.scores.size());
    const CoarseScores& first = open_.front().scores;
    const double perPixel = SpeedChangeCost / size_.width();
    // A change of speed costs in pixels at the later frame's time step. After a longer gap (a
    // frame dropped, or frames the camera sent again) the train may have run on at its speed, or
    // stood in the frames that came again: either costs nothing.
    const auto ratio = [](qint64 dt, qint64 nextDt) {
        return dt > 0 && nextDt > 0 ? double(nextDt) / double(dt) : 1.0;
    };
    const auto change = [&](double shift, double carried, double next) {
        return std::min(JumpCost,
                        perPixel * std::min(std::abs(next - carried), std::abs(next - shift)));
    };
    std::vector<double> cost(static_cast<size_t>(states)), next(static_cast<size_t>(states));
    std::vector<std::vector<int>> from(open_.size(),
                                       std::vector<int>(static_cast<size_t>(states), -1));
    const double r0 = ratio(lastDt_, open_.front().dt);
    for (int j = 0; j < states; ++j)
        cost[size_t(j)] =
            change(lastShift_, lastShift_ * r0, first.shift(j)) - first.scores[size_t(j)];
    // Beyond this many pixels a change costs the most: only shifts that near are looked at one by
    // one, the rest all at once.
    const double near = JumpCost / perPixel;
    for (size_t i = 1; i < open_.size(); ++i) {
        const CoarseScores& scores = open_[i].scores;
        const double r = ratio(open_[i - 1].dt, open_[i].dt);
        const int cheapest = int(std::min_element(cost.begin(), cost.end()) - cost.begin());
        const auto index = [&](double shift) {
            return std::clamp(int(std::lround(shift / scores.factor)) + scores.reach, 0,
                              states - 1);
        };
        for (int j = 0; j < states; ++j) {
            const double to = scores.shift(j);
            double best = cost[size_t(cheapest)] + JumpCost;
            int bestFrom = cheapest;
            const auto look = [&](int lo, int hi) {
                for (int k = std::max(0, lo); k <= std::min(states - 1, hi); ++k) {
                    const double shift = scores.shift(k);
                    if (const double c = cost[size_t(k)] + change(shift, shift * r, to); c < best)
                        best = c, bestFrom = k;
                }
            };
            look(index(to - near) - 1, index(to + near) + 1);
            if (r != 1.0)
                look(index(std::min(to - near, to + near) / r) - 1,
                     index(std::max(to - near, to + near) / r) + 1);
            from[i][size_t(j)] = bestFrom;
            next[size_t(j)] = best - scores.scores[size_t(j)];
        }
        std::swap(cost, next);
    }
    std::vector<int> path(open_.size());
    path.back() = int(std::min_element(cost.begin(), cost.end()) - cost.begin());
    for (size_t i = open_.size() - 1; i > 0; --i)
        path[i - 1] = from[i][size_t(path[i])];
    return path;
}

// The oldest open frame's shift, near the coarse one the path gave it; its strip is added.
void TrainStitcher::decide(int index) {
    Open frame = std::move(open_.front());
    open_.pop_front();
    const int most = std::max(1, int(MostShiftShare * size_.width()));
    const int around = frame.scores.shift(index);
    Shift shift =
        refineShift(previous_, frame.gray, frame.weight, around, frame.scores.factor, most);
    if (shift.score <= -1)
        shift.pixels = around;
    // Before anything moved, a move must match clearly better than standing still: a dark,
    // smooth picture (the night before a train comes) matches itself nearly as well at any small
    // shift, and a drift then would fill the train's first columns with the empty track.
    if (!moved_ && around == 0 && shift.pixels != 0) {
        const double still = correlationAt(previous_, frame.gray, frame.weight, 0);
        if (shift.score < still + ClearlyMoved)
            shift.pixels = 0;
    }
    moved_ = moved_ || std::abs(shift.pixels) >= 2;
    travelled_ += shift.pixels;
    const long n = std::lround(travelled_);
    add(frame.rgb, frame.gray, int(times_.size()), int(position_), int(n));
    position_ = n;
    previous_ = std::move(frame.gray);
    lastShift_ = shift.pixels;
    lastDt_ = frame.dt;
    times_.push_back(frame.ms);
    travel_.push_back(travelled_);
}

// Positions fromN..toN (either way) of the train passed the middle column: those not yet in
// the picture are taken from the band. The material at position p sits toN - 1 - p columns to
// the right of the middle, for either direction.
void TrainStitcher::add(const QImage& rgb, const GrayBand& gray, int frame, int fromN, int toN) {
    const int middle = size_.width() / 2;
    const long highest = lowest_ + long(columns_.size()) - 1;
    auto column = [&](long p) {
        Column c;
        c.origin = std::clamp(int(middle + toN - 1 - p), 0, size_.width() - 1);
        c.frame = frame;
        c.moved = movedThere(previous_, gray, c.origin, toN - fromN);
        c.rgb.resize(size_t(size_.height()) * 3);
        for (int y = 0; y < size_.height(); ++y)
            std::copy_n(rgb.constScanLine(y) + 3 * c.origin, 3, c.rgb.data() + 3 * y);
        return c;
    };
    const long from = std::min(fromN, toN), to = std::max(fromN, toN);
    if (columns_.empty()) {
        for (long p = from; p < to; ++p)
            columns_.push_back(column(p));
        lowest_ = from;
        return;
    }
    for (long p = highest + 1; p < to; ++p)
        columns_.push_back(column(p));
    for (long p = lowest_ - 1; p >= from; --p) {
        columns_.push_front(column(p));
        lowest_ = p;
    }
}

// The mean grey difference of a column from the empty track around where it was taken, the
// track's brightness matched to the column's (the exposure answers a train).
double TrainStitcher::differenceFromEmpty(const Column& column,
                                          const std::vector<float>& reference) const {
    const int h = size_.height(), w = size_.width();
    std::vector<float> a(static_cast<size_t>(h));
    double meanA = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* p = column.rgb.data() + 3 * y;
        a[size_t(y)] = pixel::luma(p[0], p[1], p[2]);
        meanA += a[size_t(y)];
    }
    meanA /= h;
    double best = 1e9;
    for (int dx = -ColumnSlack; dx <= ColumnSlack; ++dx) {
        const int x = column.origin + dx;
        if (x < 0 || x >= w)
            continue;
        for (int dy = -RowSlack; dy <= RowSlack; ++dy) {
            const int y0 = std::max(0, -dy), y1 = std::min(h, h - dy);
            if (y1 - y0 < 1)
                continue;
            double meanB = 0, meanOfA = 0;
            for (int y = y0; y < y1; ++y) {
                meanB += reference[size_t(y + dy) * size_t(w) + size_t(x)];
                meanOfA += a[size_t(y)];
            }
            const double gain = meanB > 1 ? std::clamp(meanOfA / meanB, 2.0 / 3.0, 1.5) : 1.0;
            double sum = 0;
            for (int y = y0; y < y1; ++y)
                sum += std::abs(a[size_t(y)] -
                                gain * reference[size_t(y + dy) * size_t(w) + size_t(x)]);
            best = std::min(best, sum / (y1 - y0));
        }
    }
    return best;
}

// The median of the speeds between pairs of frames at least a second apart (or half the time
// the train took, if it took less than two), over the frames it took to pass: steady under
// frames that come twice, a frame dropped, or a stray match.
double TrainStitcher::speedOver(int firstFrame, int lastFrame) const {
    firstFrame = std::max(0, firstFrame);
    lastFrame = std::min(int(times_.size()) - 1, lastFrame);
    if (lastFrame <= firstFrame)
        return 0;
    const qint64 span = times_[size_t(lastFrame)] - times_[size_t(firstFrame)];
    if (span <= 0)
        return 0;
    const qint64 apart = std::min<qint64>(1000, span / 2);
    // At most this many frames take part, evenly spread, so a long train costs no more.
    constexpr int MostFrames = 256;
    std::vector<int> picked;
    const int count = lastFrame - firstFrame + 1;
    for (int k = 0; k < std::min(count, MostFrames); ++k)
        picked.push_back(firstFrame + int(qint64(k) * (count - 1) / std::max(1, MostFrames - 1)));
    if (count <= MostFrames) {
        picked.clear();
        for (int i = firstFrame; i <= lastFrame; ++i)
            picked.push_back(i);
    }
    std::vector<double> speeds;
    for (size_t i = 0; i < picked.size(); ++i)
        for (size_t j = i + 1; j < picked.size(); ++j) {
            const qint64 dt = times_[size_t(picked[j])] - times_[size_t(picked[i])];
            if (dt < apart)
                continue;
            speeds.push_back(std::abs(travel_[size_t(picked[j])] - travel_[size_t(picked[i])]) *
                             1000.0 / double(dt));
        }
    return median(std::move(speeds));
}

Stitched TrainStitcher::finish() {
    if (!open_.empty()) {
        const std::vector<int> path = bestPath();
        for (int index : path)
            decide(index);
    }
    Stitched result;
    result.frames = frames();
    if (columns_.empty())
        return result;
    const std::vector<float> first = grayImage(first_);
    const std::vector<float> last = grayImage(last_);
    const std::vector<float> beforeLast = grayImage(beforeLast_);

    // How much the empty track differs from itself between two frames (noise, rain, snow): the
    // last two bands, column by column.
    std::vector<double> noise;
    for (int x = 0; x < size_.width(); x += 2) {
        Column c;
        c.origin = x;
        c.rgb.resize(size_t(size_.height()) * 3);
        for (int y = 0; y < size_.height(); ++y)
            std::copy_n(last_.constScanLine(y) + 3 * x, 3, c.rgb.data() + 3 * y);
        noise.push_back(differenceFromEmpty(c, beforeLast));
    }
    const double threshold = std::clamp(4 * median(noise), 12.0, 24.0);

    const int count = int(columns_.size());
    std::vector<bool> train(static_cast<size_t>(count)), filled(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Column& c = columns_[size_t(i)];
        train[size_t(i)] =
            c.moved == Motion::Moved ||
            std::min(differenceFromEmpty(c, first), differenceFromEmpty(c, last)) > threshold;
    }
    // A column that can't tell whether it moved is the train between two that moved, close by.
    constexpr int Reach = 2;
    for (int i = 0; i < count; ++i) {
        if (train[size_t(i)] || columns_[size_t(i)].moved != Motion::Unknown)
            continue;
        bool before = false, after = false;
        for (int d = 1; d <= Reach; ++d) {
            before = before || (i - d >= 0 && columns_[size_t(i - d)].moved == Motion::Moved);
            after = after || (i + d < count && columns_[size_t(i + d)].moved == Motion::Moved);
        }
        filled[size_t(i)] = before && after;
    }
    for (int i = 0; i < count; ++i)
        train[size_t(i)] = train[size_t(i)] || filled[size_t(i)];
    int from = -1, to = -1;
    for (int i = 0, run = 0; i < count; ++i) {
        run = train[size_t(i)] ? run + 1 : 0;
        if (run == RunOfTrain) {
            if (from < 0)
                from = i - RunOfTrain + 1;
            to = i;
        } else if (run > RunOfTrain) {
            to = i;
        }
    }
    if (from < 0)
        from = 0, to = count - 1;

    const int width = to - from + 1, height = size_.height();
    result.picture = QImage(width, height, QImage::Format_RGB888);
    int firstFrame = columns_[size_t(from)].frame, lastFrame = firstFrame;
    // In the band's own order: a higher position lay further left, whichever way it went.
    for (int i = from; i <= to; ++i) {
        const Column& c = columns_[size_t(i)];
        const int x = to - i;
        for (int y = 0; y < height; ++y)
            std::copy_n(c.rgb.data() + 3 * y, 3, result.picture.scanLine(y) + 3 * x);
        firstFrame = std::min(firstFrame, c.frame);
        lastFrame = std::max(lastFrame, c.frame);
    }
    result.lengthPixels = width;
    result.leftToRight = travelled_ >= 0;
    result.trainFrames = lastFrame - firstFrame + 1;
    result.pixelsPerSecond = speedOver(firstFrame - 1, lastFrame);
    return result;
}

} // namespace stitch
