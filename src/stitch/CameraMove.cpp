#include "stitch/CameraMove.h"

#include "pixel/Luma.h"
#include "stitch/GrayBand.h"

#include <algorithm>
#include <cmath>

namespace stitch {
namespace {

// A detail is marked enough to be looked for when its 3 x 3 patch spreads by this many grey
// levels. One that is only the camera's noise is never found again, so it does no harm; a plain
// scene's faint texture still gives details.
constexpr float MinSpread = 4;
// A detail is found where its patch and the band's correlate this well, with a contrast not
// more than this many times apart (a train's plain side, or a stronger edge of its own, is not
// the detail).
constexpr float Alike = 0.9f;
constexpr float ContrastApart = 2;
// A move other than none is taken when at least this many details agree on it.
constexpr int FewestAgreeing = 3;

// Clearly more of the details agree on one move than on the other: by a quarter and two.
bool clearlyMore(int votes, int than) {
    return votes >= than + than / 4 + 2;
}

constexpr int Side = 2 * CameraMove::Reach + 3; // the window a detail is looked for in

// The mean of a 3 x 3 patch taken off, and its root mean square.
float centred(std::array<float, 9>& patch) {
    float mean = 0;
    for (float v : patch)
        mean += v;
    mean /= 9;
    float squares = 0;
    for (float& v : patch) {
        v -= mean;
        squares += v * v;
    }
    return std::sqrt(squares / 9);
}

// Whether the 3 x 3 patch around (x, y) of a window side pixels wide is the detail: alike in
// shape and in contrast. The detail's patch has its mean taken off, so the product needs none;
// squares are compared, so no root is taken.
bool alike(const float* window, int side, int x, int y, const std::array<float, 9>& detail,
           float detailSpread) {
    float sum = 0, squares = 0, dot = 0;
    for (int k = 0; k < 9; ++k) {
        const float v = window[(y + k / 3 - 1) * side + x + k % 3 - 1];
        sum += v, squares += v * v, dot += v * detail[size_t(k)];
    }
    const float mean = sum / 9, variance = squares / 9 - mean * mean;
    const float detailVariance = detailSpread * detailSpread;
    constexpr float Apart = ContrastApart * ContrastApart;
    if (variance * Apart < detailVariance || variance > Apart * detailVariance)
        return false;
    return dot > 0 && dot * dot >= Alike * Alike * 81 * variance * detailVariance;
}

// Of the moves 0, -Reach .. Reach, the one most votes agree on, ties to the smaller; none
// unless clearly more agree on it than on none.
int mostAgreed(const std::array<int, 2 * CameraMove::Reach + 1>& votes) {
    constexpr int R = CameraMove::Reach;
    int best = 0;
    for (int d = 1; d <= R; ++d)
        for (int move : {-d, d})
            if (votes[size_t(move + R)] > votes[size_t(best + R)])
                best = move;
    const int most = votes[size_t(best + R)];
    return most >= FewestAgreeing && clearlyMore(most, votes[size_t(R)]) ? best : 0;
}

} // namespace

CameraMove::CameraMove(const QImage& reference) {
    const int w = reference.width(), h = reference.height();
    // Near the band's edge a detail is looked for only where the band goes.
    const int margin = 2;
    if (w < 2 * margin + 1 || h < 2 * margin + 1)
        return;
    const std::vector<float> g = grayImage(reference);
    const auto at = [&](int x, int y) { return g[size_t(y) * size_t(w) + size_t(x)]; };
    // Each pixel's 3 x 3 variance, from sums along the rows and then down: once over the band.
    std::vector<float> sums(g.size()), squares(g.size()), variance(g.size());
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            sums[i] = at(x - 1, y) + at(x, y) + at(x + 1, y);
            squares[i] =
                at(x - 1, y) * at(x - 1, y) + at(x, y) * at(x, y) + at(x + 1, y) * at(x + 1, y);
        }
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x), up = i - size_t(w),
                         down = i + size_t(w);
            const float mean = (sums[up] + sums[i] + sums[down]) / 9;
            variance[i] = (squares[up] + squares[i] + squares[down]) / 9 - mean * mean;
        }
    // The most marked detail of each cell of a grid, so that whatever part of the empty track
    // the train leaves in sight has some.
    const int cellW = std::max(6, w / 32), cellH = std::max(6, h / 8);
    for (int top = margin; top < h - margin; top += cellH)
        for (int left = margin; left < w - margin; left += cellW) {
            Detail best;
            float most = -1;
            for (int y = top; y < std::min(h - margin, top + cellH); ++y)
                for (int x = left; x < std::min(w - margin, left + cellW); ++x)
                    if (const float v = variance[size_t(y) * size_t(w) + size_t(x)]; v > most)
                        most = v, best.x = x, best.y = y;
            for (int k = 0; k < 9; ++k)
                best.patch[size_t(k)] = at(best.x + k % 3 - 1, best.y + k / 3 - 1);
            best.spread = centred(best.patch);
            if (best.spread < MinSpread)
                continue;
            // A detail on a straight edge is itself a pixel along the edge: it tells a move
            // across the edge, not along it.
            std::array<float, 25> around{};
            for (int k = 0; k < 25; ++k)
                around[size_t(k)] = at(best.x + k % 5 - 2, best.y + k / 5 - 2);
            const auto itselfAt = [&](int dx, int dy) {
                return alike(around.data(), 5, 2 + dx, 2 + dy, best.patch, best.spread);
            };
            best.tellsColumns = !itselfAt(-1, 0) && !itselfAt(1, 0);
            best.tellsRows = !itselfAt(0, -1) && !itselfAt(0, 1);
            if (best.tellsColumns || best.tellsRows)
                details_.push_back(best);
        }
}

QPoint CameraMove::in(const QImage& rgb) {
    constexpr int Moves = 2 * Reach + 1;
    std::vector<std::array<bool, Moves * Moves>> found(details_.size());
    std::array<float, Side * Side> window{};
    for (size_t i = 0; i < details_.size(); ++i) {
        const Detail& d = details_[i];
        for (int row = 0; row < Side; ++row) {
            const uchar* line =
                rgb.constScanLine(std::clamp(d.y + row - Reach - 1, 0, rgb.height() - 1));
            for (int column = 0; column < Side; ++column) {
                const uchar* p =
                    line + 3 * std::clamp(d.x + column - Reach - 1, 0, rgb.width() - 1);
                window[size_t(row * Side + column)] = pixel::luma(p[0], p[1], p[2]);
            }
        }
        const auto inside = [&](int dx, int dy) {
            return d.x + dx >= 1 && d.x + dx < rgb.width() - 1 && d.y + dy >= 1 &&
                   d.y + dy < rgb.height() - 1;
        };
        for (int dy = -Reach; dy <= Reach; ++dy)
            for (int dx = -Reach; dx <= Reach; ++dx)
                found[i][size_t((dy + Reach) * Moves + dx + Reach)] =
                    inside(dx, dy) &&
                    alike(window.data(), Side, dx + Reach + 1, dy + Reach + 1, d.patch, d.spread);
    }
    // The move across the rows first, told by the details that tell it wherever they were found
    // along the rows; then along the rows, at that move, by the details that tell that.
    std::array<int, Moves> votes{};
    for (size_t i = 0; i < details_.size(); ++i)
        for (int dy = 0; dy < Moves && details_[i].tellsRows; ++dy)
            votes[size_t(dy)] +=
                std::any_of(found[i].begin() + dy * Moves, found[i].begin() + (dy + 1) * Moves,
                            [](bool f) { return f; });
    const int dy = mostAgreed(votes);
    votes = {};
    for (size_t i = 0; i < details_.size(); ++i)
        for (int dx = 0; dx < Moves && details_[i].tellsColumns; ++dx)
            votes[size_t(dx)] += found[i][size_t((dy + Reach) * Moves + dx)];
    const QPoint move(mostAgreed(votes), dy);
    // Until the camera has been seen to move once, that takes most of all the details agreeing:
    // a still camera's band, a train's edges falling alike by chance, never does.
    if (!shaken_) {
        const auto together = std::count_if(found.begin(), found.end(), [&](const auto& f) {
            return f[size_t((move.y() + Reach) * Moves + move.x() + Reach)];
        });
        if (move.isNull() || 2 * together < long(details_.size()))
            return {};
        shaken_ = true;
    }
    return move;
}

QImage steadied(const QImage& rgb, QPoint move) {
    if (move.isNull())
        return rgb;
    const int w = rgb.width(), h = rgb.height();
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        const uchar* from = rgb.constScanLine(std::clamp(y + move.y(), 0, h - 1));
        uchar* to = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            std::copy_n(from + 3 * std::clamp(x + move.x(), 0, w - 1), 3, to + 3 * x);
    }
    return out;
}

} // namespace stitch
