#include "steady/SceneBaseline.h"

#include "pixel/Luma.h"
#include "steady/SteadyLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace steady {
namespace {

float luma(const capture::TapPixel& p) {
    return pixel::luma(p.r, p.g, p.b);
}

// Dark points say little about the light: their ratio is mostly noise.
constexpr float LeastLumaForLight = 12.0f;
// A point differs by at least this much (0..255) and more than this many times the noise.
constexpr double LeastDifference = 14.0;
constexpr double NoiseTimes = 4.5;
// Fewest points that tell the light.
constexpr size_t LeastForLight = 6;

} // namespace

void SceneBaseline::setLayout(const QVector<double>& along) {
    along_ = along;
    forget();
}

void SceneBaseline::forget() {
    points_.clear();
    has_ = false;
}

Light SceneBaseline::lightOf(const QVector<capture::TapPixel>& points) const {
    Light light;
    if (!has_ || points.size() != points_.size())
        return light;
    // The points calm in the frame before: a train on some of them is not the light. When
    // nearly all changed, all of them: a train on every point is rare, a new light is not.
    const auto ratiosOf = [&](int c, bool calmOnly) {
        std::vector<double> ratios;
        ratios.reserve(size_t(points.size()));
        for (int i = 0; i < points.size(); ++i) {
            const Point& ref = points_[i];
            const capture::TapPixel& p = points[i];
            if (!p.inside || !ref.inside || (calmOnly && ref.since))
                continue;
            const float r = ref.colour[size_t(c)];
            if (pixel::luma(ref.colour[0], ref.colour[1], ref.colour[2]) < LeastLumaForLight)
                continue;
            const double now = c == 0 ? p.r : c == 1 ? p.g : p.b;
            ratios.push_back((now + 2.0) / (r + 2.0));
        }
        return ratios;
    };
    for (int c = 0; c < 3; ++c) {
        std::vector<double> ratios = ratiosOf(c, true);
        if (ratios.size() < LeastForLight)
            ratios = ratiosOf(c, false);
        if (ratios.size() < LeastForLight)
            continue;
        const auto middle = ratios.begin() + std::ptrdiff_t(ratios.size() / 2);
        std::nth_element(ratios.begin(), middle, ratios.end());
        light.gain[size_t(c)] = std::clamp(*middle, 0.05, 20.0);
    }
    return light;
}

void SceneBaseline::adopt(const QVector<capture::TapPixel>& points, const Light& light) {
    points_.resize(points.size());
    for (int i = 0; i < points.size(); ++i) {
        Point& ref = points_[i];
        const capture::TapPixel& p = points[i];
        ref.colour = {float(p.r / light.gain[0]), float(p.g / light.gain[1]),
                      float(p.b / light.gain[2])};
        ref.inside = p.inside;
        ref.lastLuma = luma(p);
        ref.since.reset();
        ref.calmSince.reset();
        ref.began.reset();
    }
    has_ = !points.isEmpty();
}

bool SceneBaseline::differs(const Point& ref, const capture::TapPixel& p,
                            const Light& light) const {
    if (!p.inside || !ref.inside)
        return false;
    const double limit = std::max(LeastDifference, NoiseTimes * noise_);
    return std::abs(p.r - light.gain[0] * ref.colour[0]) > limit ||
           std::abs(p.g - light.gain[1] * ref.colour[1]) > limit ||
           std::abs(p.b - light.gain[2] * ref.colour[2]) > limit;
}

void SceneBaseline::noteNoise(const QVector<capture::TapPixel>& points) {
    // Of the calm points alone: what moves over the others is no noise.
    std::vector<float> steps;
    for (int i = 0; i < points.size(); ++i)
        if (points[i].inside && points_[i].inside && !points_[i].since)
            steps.push_back(std::abs(luma(points[i]) - points_[i].lastLuma));
    if (steps.size() < 8)
        return;
    const auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    const double sigma = *middle / 0.954;
    noise_ = noiseKnown_ ? noise_ + 0.05 * (sigma - noise_) : sigma;
    noiseKnown_ = true;
}

void SceneBaseline::look(const QVector<capture::TapPixel>& points, const Light& light, qint64 ms,
                         double weight) {
    if (!has_ || points.size() != points_.size()) {
        adopt(points, light);
        return;
    }
    noteNoise(points);
    const float w = float(std::clamp(weight, 0.0, 1.0));
    for (int i = 0; i < points.size(); ++i) {
        Point& ref = points_[i];
        const capture::TapPixel& p = points[i];
        const bool differ = differs(ref, p, light);
        if (differ && !ref.since) {
            ref.since = ms;
            // A fresh change after a calm second, not the flicker of one going on.
            if (!ref.calmSince || ms - *ref.calmSince >= 1000)
                ref.began = ms;
            ref.calmSince.reset();
        } else if (!differ && (ref.since || !ref.calmSince)) {
            ref.since.reset();
            ref.calmSince = ms;
        }
        ref.lastLuma = luma(p);
        if (!p.inside) {
            ref.inside = false;
            continue;
        }
        const std::array<float, 3> now{float(p.r / light.gain[0]), float(p.g / light.gain[1]),
                                       float(p.b / light.gain[2])};
        if (!ref.inside) {
            ref.colour = now;
            ref.inside = true;
            continue;
        }
        // A point that differs follows far more slowly: a train on it is not the scene, but
        // something that stays (snow, a parked wagon) becomes the scene in the end.
        const float pw = differ ? w / 40.0f : w;
        for (size_t c = 0; c < 3; ++c)
            ref.colour[c] += pw * (now[c] - ref.colour[c]);
    }
}

int SceneBaseline::direction(qint64 around) const {
    // The moments the points began to differ near the start of a passage: a train's front
    // reaches them one after another, from the side it came from.
    std::vector<std::pair<double, double>> seen; // (place on the way, seconds)
    for (int i = 0; i < along_.size() && i < points_.size(); ++i) {
        const Point& p = points_[i];
        if (!p.began || *p.began < around - 3000 || *p.began > around + 6000)
            continue;
        seen.emplace_back(along_[i], double(*p.began - around) / 1000.0);
    }
    if (seen.size() < 3)
        return 0;
    double ms = 0, mt = 0;
    for (const auto& [s, t] : seen) {
        ms += s;
        mt += t;
    }
    ms /= double(seen.size());
    mt /= double(seen.size());
    double sst = 0, sss = 0, stt = 0;
    for (const auto& [s, t] : seen) {
        sst += (s - ms) * (t - mt);
        sss += (s - ms) * (s - ms);
        stt += (t - mt) * (t - mt);
    }
    if (sss <= 0 || stt <= 0)
        return 0;
    const double correlation = sst / std::sqrt(sss * stt);
    if (std::abs(correlation) < 0.5)
        return 0;
    return correlation > 0 ? 1 : -1;
}

} // namespace steady
