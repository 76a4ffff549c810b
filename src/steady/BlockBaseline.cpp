#include "steady/BlockBaseline.h"

#include "pixel/Luma.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace steady {
namespace {

float luma(float r, float g, float b) {
    return pixel::luma(r, g, b);
}

float luma(const capture::TapPixel& p) {
    return luma(p.r, p.g, p.b);
}

int areaIndex(int x, int y) {
    return y * RegionSize + x;
}

// The block's own pixel (x, y), 0..10, in the region around it.
int coreIndex(int x, int y) {
    return areaIndex(x + Margin, y + Margin);
}

double median(std::vector<float>& values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

double BlockBaseline::threshold() const {
    return std::max(LeastDifference, NoiseTimes * noise_);
}

void BlockBaseline::adopt(const Region& region, const Light& light) {
    for (int i = 0; i < RegionSize * RegionSize; ++i) {
        const capture::TapPixel& p = region[i];
        reference_.inside[size_t(i)] = p.inside;
        reference_.colour[size_t(i)] = {float(p.r / light.gain[0]), float(p.g / light.gain[1]),
                                        float(p.b / light.gain[2])};
    }
    has_ = true;
    shift_ = {};
    hasLastChanged_ = false;
}

void BlockBaseline::follow(const Region& region, const Light& light, double weight) {
    if (!has_) {
        adopt(region, light);
        return;
    }
    const float w = float(std::clamp(weight, 0.0, 1.0));
    for (int i = 0; i < RegionSize * RegionSize; ++i) {
        const capture::TapPixel& p = region[i];
        auto& c = reference_.colour[size_t(i)];
        if (!p.inside) {
            reference_.inside[size_t(i)] = false;
            continue;
        }
        if (!reference_.inside[size_t(i)]) {
            // A pixel that came into the picture starts from what it shows.
            reference_.inside[size_t(i)] = true;
            c = {float(p.r / light.gain[0]), float(p.g / light.gain[1]),
                 float(p.b / light.gain[2])};
            continue;
        }
        c[0] += w * (float(p.r / light.gain[0]) - c[0]);
        c[1] += w * (float(p.g / light.gain[1]) - c[1]);
        c[2] += w * (float(p.b / light.gain[2]) - c[2]);
    }
}

std::optional<int> BlockBaseline::compare(const Reference& ref, const Region& region, const Light&,
                                          QPoint* shiftOut, Mask* changedOut, const Mask* before,
                                          int* aloneOut) const {
    if (region.size() != RegionSize * RegionSize)
        return std::nullopt;
    int inside = 0;
    for (int y = 0; y < BlockSize; ++y)
        for (int x = 0; x < BlockSize; ++x)
            inside += region[coreIndex(x, y)].inside ? 1 : 0;
    if (inside < LeastInside)
        return std::nullopt;

    // The block and its reference each against its own brightness: light that brightens or
    // dims the scene leaves a block as it is; a train changes how its pixels stand to one
    // another, or their colour. Below the floor (a dark night) levels are compared as they are.
    const auto meanOf = [&](const auto& value, int dx, int dy) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < BlockSize; ++y)
            for (int x = 0; x < BlockSize; ++x) {
                const int r = coreIndex(x + dx, y + dy);
                if (!region[coreIndex(x, y)].inside || !ref.inside[size_t(r)])
                    continue;
                const std::array<float, 3> c = value(x, y, r);
                sum += luma(c[0], c[1], c[2]);
                ++n;
            }
        return std::max(n ? sum / n : 0.0, BrightnessFloor);
    };
    const auto livePixel = [&](int x, int y, int) {
        const capture::TapPixel& p = region[coreIndex(x, y)];
        return std::array<float, 3>{float(p.r), float(p.g), float(p.b)};
    };
    const auto refPixel = [&](int, int, int r) { return ref.colour[size_t(r)]; };
    struct Gains {
        std::array<double, 3> live; // multiply a level by these to compare with the reference
        double ratio = 1;           // the block's brightness against the reference's
    };
    const auto gainsAt = [&](int dx, int dy) {
        const double ml = meanOf(livePixel, dx, dy), mr = meanOf(refPixel, dx, dy);
        Gains g;
        g.live = {mr / ml, mr / ml, mr / ml};
        g.ratio = ml / mr;
        return g;
    };
    const auto differenceAt = [&](const Gains& g, int x, int y, int r) {
        const capture::TapPixel& p = region[coreIndex(x, y)];
        const auto& c = ref.colour[size_t(r)];
        return std::max({std::abs(p.r * g.live[0] - c[0]), std::abs(p.g * g.live[1] - c[1]),
                         std::abs(p.b * g.live[2] - c[2])});
    };

    // Line the block up on its reference: the shift that makes them most alike, a little
    // against moving at all, so a quiet block stays where it is.
    const auto costAt = [&](int dx, int dy) {
        const Gains g = gainsAt(dx, dy);
        double cost = 0;
        int counted = 0;
        for (int y = 0; y < BlockSize; ++y)
            for (int x = 0; x < BlockSize; ++x) {
                const int r = coreIndex(x + dx, y + dy);
                if (!region[coreIndex(x, y)].inside || !ref.inside[size_t(r)])
                    continue;
                cost += std::min(differenceAt(g, x, y, r), 40.0);
                ++counted;
            }
        return counted < LeastInside ? std::numeric_limits<double>::max() : cost / counted;
    };
    QPoint best;
    double bestCost = costAt(0, 0);
    // Where it is, it matches within its noise: nothing to line up (so it costs nothing while
    // the track is empty).
    if (bestCost > threshold() / 4)
        for (int dy = -Margin; dy <= Margin; ++dy)
            for (int dx = -Margin; dx <= Margin; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const double cost = costAt(dx, dy) * (1.0 + 0.04 * (std::abs(dx) + std::abs(dy)));
                if (cost < bestCost) {
                    bestCost = cost;
                    best = {dx, dy};
                }
            }
    if (shiftOut)
        *shiftOut = best;

    const Gains g = gainsAt(best.x(), best.y());
    const double limit = threshold();
    int changed = 0, changedAlone = 0, counted = 0;
    if (changedOut)
        changedOut->fill(false);
    for (int y = 0; y < BlockSize; ++y)
        for (int x = 0; x < BlockSize; ++x) {
            const capture::TapPixel& p = region[coreIndex(x, y)];
            const int r = coreIndex(x + best.x(), y + best.y());
            if (!p.inside || !ref.inside[size_t(r)])
                continue;
            const size_t k = size_t(y * BlockSize + x);
            // Unlike every reference pixel around it: an edge that flickers in the stream, or
            // a picture that sits a pixel off, is no change.
            bool differs = true;
            for (int ny = -Near; ny <= Near && differs; ++ny)
                for (int nx = -Near; nx <= Near && differs; ++nx) {
                    const int rr = coreIndex(x + best.x() + nx, y + best.y() + ny);
                    if (x + best.x() + nx < -Margin || x + best.x() + nx >= BlockSize + Margin ||
                        y + best.y() + ny < -Margin || y + best.y() + ny >= BlockSize + Margin ||
                        !ref.inside[size_t(rr)])
                        continue;
                    differs = differenceAt(g, x, y, rr) > limit;
                }
            if (changedOut)
                (*changedOut)[k] = differs;
            changed += differs && (!before || (*before)[k]) ? 1 : 0;
            changedAlone += differs ? 1 : 0;
            ++counted;
        }
    if (counted < LeastInside)
        return std::nullopt;
    // A block that turned much brighter or darker as a whole changed, whatever its pixels do: a
    // lit window, a dark coach over pale ground. Light of the whole scene does so on both blocks
    // at once and is told apart by that.
    const double stops = std::abs(std::log2(g.ratio));
    const double brightness =
        std::clamp((stops - BrightnessStops) / BrightnessStopsMore, 0.0, 1.0) * 100.0;
    if (aloneOut)
        *aloneOut = int(std::lround(std::max(100.0 * changedAlone / counted, brightness)));
    return int(std::lround(std::max(100.0 * changed / counted, brightness)));
}

std::optional<int> BlockBaseline::measure(const Region& region, const Light& light,
                                          qint64 sinceLastMs) {
    if (!has_) {
        alone_.reset();
        return std::nullopt;
    }
    const bool persist = hasLastChanged_ && sinceLastMs > 0 && sinceLastMs <= PersistMs;
    const Mask before = lastChanged_;
    int alone = 0;
    const std::optional<int> score = compare(reference_, region, light, &shift_, &lastChanged_,
                                             persist ? &before : nullptr, &alone);
    hasLastChanged_ = score.has_value();
    alone_ = score ? std::optional(alone) : std::nullopt;
    return score;
}

void BlockBaseline::remember(const Region& region) {
    if (region.size() != RegionSize * RegionSize)
        return;
    for (int y = 0; y < BlockSize; ++y)
        for (int x = 0; x < BlockSize; ++x) {
            const capture::TapPixel& p = region[coreIndex(x, y)];
            lastLuma_[size_t(y * BlockSize + x)] = luma(p);
            lastInside_[size_t(y * BlockSize + x)] = p.inside;
        }
    hasLast_ = true;
}

void BlockBaseline::noteNoise(const Region& region) {
    if (!hasLast_ || region.size() != RegionSize * RegionSize)
        return;
    std::vector<float> steps;
    steps.reserve(BlockSize * BlockSize);
    for (int y = 0; y < BlockSize; ++y)
        for (int x = 0; x < BlockSize; ++x) {
            const capture::TapPixel& p = region[coreIndex(x, y)];
            if (p.inside && lastInside_[size_t(y * BlockSize + x)])
                steps.push_back(std::abs(luma(p) - lastLuma_[size_t(y * BlockSize + x)]));
        }
    if (int(steps.size()) < LeastInside)
        return;
    // The spread of one frame's noise: the median step between two frames, for a normal spread,
    // is 0.954 of it.
    const double sigma = median(steps) / 0.954;
    noise_ = noiseKnown_ ? noise_ + 0.05 * (sigma - noise_) : sigma;
    noiseKnown_ = true;
}

int BlockBaseline::movement(const Region& region) const {
    if (!hasLast_ || region.size() != RegionSize * RegionSize)
        return 0;
    // Each frame against its own brightness, as the reference is compared: a light that
    // changed between the two moves nothing.
    double now = 0, before = 0;
    int n = 0;
    for (int y = 0; y < BlockSize; ++y)
        for (int x = 0; x < BlockSize; ++x) {
            const capture::TapPixel& p = region[coreIndex(x, y)];
            if (!p.inside || !lastInside_[size_t(y * BlockSize + x)])
                continue;
            now += luma(p);
            before += lastLuma_[size_t(y * BlockSize + x)];
            ++n;
        }
    if (n == 0)
        return 0;
    const double gain = std::max(before / n, BrightnessFloor) / std::max(now / n, BrightnessFloor);
    const double limit = threshold();
    int changed = 0;
    for (int y = 0; y < BlockSize; ++y)
        for (int x = 0; x < BlockSize; ++x) {
            const capture::TapPixel& p = region[coreIndex(x, y)];
            if (!p.inside || !lastInside_[size_t(y * BlockSize + x)])
                continue;
            changed += std::abs(luma(p) * gain - lastLuma_[size_t(y * BlockSize + x)]) > limit;
        }
    return int(std::lround(100.0 * changed / n));
}

int BlockBaseline::unsteadiness(const Region& region) const {
    if (!hasLast_ || region.size() != RegionSize * RegionSize)
        return 0;
    const double limit = threshold();
    int changed = 0, counted = 0;
    for (int y = 0; y < BlockSize; ++y)
        for (int x = 0; x < BlockSize; ++x) {
            const capture::TapPixel& p = region[coreIndex(x, y)];
            if (!p.inside || !lastInside_[size_t(y * BlockSize + x)])
                continue;
            changed += std::abs(luma(p) - lastLuma_[size_t(y * BlockSize + x)]) > limit ? 1 : 0;
            ++counted;
        }
    return counted ? int(std::lround(100.0 * changed / counted)) : 0;
}

void BlockBaseline::keepAside() {
    if (has_)
        kept_ = reference_;
}

std::optional<int> BlockBaseline::measureKept(const Region& region, const Light& light) const {
    if (!kept_)
        return std::nullopt;
    return compare(*kept_, region, light, nullptr);
}

void BlockBaseline::restoreKept(const Region& region, const Light& light) {
    kept_.reset();
    adopt(region, light);
}

} // namespace steady
