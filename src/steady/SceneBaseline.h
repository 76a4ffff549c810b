#pragma once
// The line through both blocks, from a few points along it: which way a change moves. Each
// point is judged against its reference in the scene's light, which the points that were calm
// in the frame before tell (a train covers some of them, a new light all at once).
#include "capture/TapSample.h"
#include "steady/BlockBaseline.h"

#include <QVector>
#include <optional>

namespace steady {

class SceneBaseline {
public:
    // along: where each point lies on the way from block 1 to block 2 (SteadyLayout::along).
    void setLayout(const QVector<double>& along);
    void forget();

    // The light of this frame against the references. Needs references (adopt first).
    Light lightOf(const QVector<capture::TapPixel>& points) const;
    bool hasReference() const { return has_; }
    void adopt(const QVector<capture::TapPixel>& points, const Light& light);

    // Looks at a frame: which points changed; follows the references of those that didn't by
    // weight.
    void look(const QVector<capture::TapPixel>& points, const Light& light, qint64 ms,
              double weight);

    // Which way a change moved, from the moments the points began to differ around `around`,
    // each by where it lies on the way from block 1 to block 2: +1 from block 1 towards block 2,
    // -1 the other way, 0 when the points don't tell.
    int direction(qint64 around) const;

private:
    struct Point {
        std::array<float, 3> colour{};
        bool inside = false;
        float lastLuma = 0;
        // Since when it differs from its reference, while it does; since when it doesn't.
        std::optional<qint64> since;
        std::optional<qint64> calmSince;
        // When the latest change after a calm spell began, kept after it ended.
        std::optional<qint64> began;
    };
    bool differs(const Point& p, const capture::TapPixel& now, const Light& light) const;
    void noteNoise(const QVector<capture::TapPixel>& points);

    QVector<double> along_;
    QVector<Point> points_;
    bool has_ = false;
    double noise_ = 1.5;
    bool noiseKnown_ = false;
};

} // namespace steady
