#pragma once
// One block watched against a picture of the empty track: how many of its pixels differ from
// that picture by more than the camera's noise, after the light of the whole scene is allowed
// for and the block is lined up with its reference (a camera that moved a pixel or two).
#include "capture/TapSample.h"
#include "steady/SteadyLayout.h"

#include <QPoint>
#include <QVector>
#include <array>
#include <optional>

namespace steady {

// How bright the scene is, per channel, against the light the references were taken in.
struct Light {
    std::array<double, 3> gain{1.0, 1.0, 1.0}; // red, green, blue
};

using Region = QVector<capture::TapPixel>; // RegionSize x RegionSize, row by row

class BlockBaseline {
public:
    // A pixel differs when it is this far (0..255) from its reference at the least, and more
    // than this many times the noise.
    static constexpr double LeastDifference = 16.0;
    static constexpr double NoiseTimes = 4.5;
    // A block darker than this (0..255) is compared level for level, not against its brightness.
    static constexpr double BrightnessFloor = 40.0;
    // A block whose brightness moved by more than this many stops (factor 2 a stop) begins to
    // count as changed as a whole, and wholly at this many more: a camera's exposure moves
    // less, a lit window or a dark coach over pale ground more.
    static constexpr double BrightnessStops = 1.0;
    static constexpr double BrightnessStopsMore = 0.5;
    // A pixel is compared with the reference's pixels this far around it.
    static constexpr int Near = 1;
    // Too little of the block inside the picture to say anything.
    static constexpr int LeastInside = (BlockSize * BlockSize) / 2;

    bool hasReference() const { return has_; }
    // The region becomes the picture of the empty track at once.
    void adopt(const Region& region, const Light& light);
    // Moves the reference towards the region by weight (0: not at all, 1: all the way).
    void follow(const Region& region, const Light& light, double weight);

    // The percentage of the block's pixels that differ from the reference, or nothing when too
    // little of the block lies inside the picture (or there is no reference yet). Lines the
    // block up first: shift() tells by how much. With the last frame measured less than
    // PersistMs before (sinceLastMs), a pixel counts only when it differed in that frame too:
    // rain, snowflakes and noise are somewhere else in every frame, a train is not.
    static constexpr qint64 PersistMs = 250;
    std::optional<int> measure(const Region& region, const Light& light, qint64 sinceLastMs = 0);
    QPoint shift() const { return shift_; }
    // The last measure's score from that frame alone, as if the frame before had not been asked:
    // the first frame a train covers the block, which that frame could not confirm.
    std::optional<int> alone() const { return alone_; }

    // The camera's noise as this block sees it, from two frames of a quiet block a moment
    // apart; and how many of its pixels (in percent) changed between the last two frames.
    void noteNoise(const Region& region);
    double noise() const { return noise_; }
    int unsteadiness(const Region& region) const;
    // The same, each frame taken against its own brightness: what moved, not what lit up.
    int movement(const Region& region) const;
    // The frame just measured, for the next noteNoise or unsteadiness.
    void remember(const Region& region);

    // An earlier reference kept aside, for a view that comes back (a standing train that
    // leaves).
    void keepAside();
    bool hasKept() const { return kept_.has_value(); }
    std::optional<int> measureKept(const Region& region, const Light& light) const;
    void restoreKept(const Region& region, const Light& light);
    void dropKept() { kept_.reset(); }

private:
    struct Reference {
        std::array<std::array<float, 3>, RegionSize * RegionSize> colour{};
        std::array<bool, RegionSize * RegionSize> inside{};
    };
    using Mask = std::array<bool, BlockSize * BlockSize>;
    std::optional<int> compare(const Reference& reference, const Region& region, const Light& light,
                               QPoint* shift, Mask* changed = nullptr, const Mask* before = nullptr,
                               int* alone = nullptr) const;
    double threshold() const;

    Reference reference_;
    bool has_ = false;
    std::optional<Reference> kept_;
    QPoint shift_;
    std::optional<int> alone_;
    Mask lastChanged_{};
    bool hasLastChanged_ = false;
    double noise_ = 2.0;
    bool noiseKnown_ = false;
    std::array<float, BlockSize * BlockSize> lastLuma_{};
    std::array<bool, BlockSize * BlockSize> lastInside_{};
    bool hasLast_ = false;
};

} // namespace steady
