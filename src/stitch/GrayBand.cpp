/*
 * Turns RGB888 images into float grey levels for matching and comparing. grayOf averages groups of
 * picture rows into a GrayBand; withoutSpecks and reduced each build a new band from one and leave
 * the source as it was. grayImage and grayColumn keep the full height instead. The pixel reads
 * step three bytes a pixel, so another image format would be misread.
 */
#include "stitch/GrayBand.h"

#include "pixel/Luma.h"

#include <algorithm>
#include <array>

namespace stitch {
namespace {

float gray(const uchar* p) {
    return pixel::luma(p[0], p[1], p[2]);
}

// The median of nine, by a fixed network of exchanges: no branches, no sorting.
float medianOfNine(std::array<float, 9> v) {
    // Leaves the smaller value at a and the larger at b, even where a is the higher index, as in
    // order(4, 2).
    const auto order = [&v](int a, int b) {
        const float low = std::min(v[size_t(a)], v[size_t(b)]);
        v[size_t(b)] = std::max(v[size_t(a)], v[size_t(b)]);
        v[size_t(a)] = low;
    };
    // The first seven exchanges sort each triple. The next ones bring the largest of the three
    // minimums to 6, the median of the middles to 4 and the smallest of the maximums to 2; the
    // last three leave the median of those at 4, which is the median of all nine.
    order(1, 2), order(4, 5), order(7, 8), order(0, 1), order(3, 4), order(6, 7);
    order(1, 2), order(4, 5), order(7, 8), order(0, 3), order(5, 8), order(4, 7);
    order(3, 6), order(1, 4), order(2, 5), order(4, 7), order(4, 2), order(6, 4);
    order(4, 2);
    return v[4];
}

} // namespace

GrayBand GrayBand::withoutSpecks() const {
    GrayBand out = *this;
    for (int row = 0; row < rows; ++row) {
        const int up = std::max(0, row - 1), down = std::min(rows - 1, row + 1);
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - 1), right = std::min(width - 1, x + 1);
            // Reads come from this band and writes go to the copy, so values already filtered
            // never feed their neighbours.
            out.values[size_t(row) * size_t(width) + size_t(x)] =
                medianOfNine({at(left, up), at(x, up), at(right, up), at(left, row), at(x, row),
                              at(right, row), at(left, down), at(x, down), at(right, down)});
        }
    }
    return out;
}

GrayBand GrayBand::reduced(int factor) const {
    GrayBand small;
    // Columns left over at the right are dropped: 325 columns by a factor of 2 give 162.
    small.width = width / factor;
    small.rows = rows;
    small.values.resize(size_t(small.width) * size_t(rows));
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < small.width; ++x) {
            float sum = 0;
            for (int i = 0; i < factor; ++i)
                sum += at(factor * x + i, row);
            small.values[size_t(row) * size_t(small.width) + size_t(x)] = sum / float(factor);
        }
    return small;
}

GrayBand grayOf(const QImage& rgb, int maxRows) {
    GrayBand band;
    band.width = rgb.width();
    // Rounded up, so the rows never exceed maxRows, which must be above 0. A height of 50 with
    // maxRows 24 gives groups of 3 and 16 rows; the last 2 picture rows are left out.
    const int group = std::max(1, (rgb.height() + maxRows - 1) / maxRows);
    band.rows = rgb.height() / group;
    band.group = group;
    band.values.assign(size_t(band.width) * size_t(band.rows), 0.0f);
    for (int row = 0; row < band.rows; ++row) {
        float* out = band.values.data() + size_t(row) * size_t(band.width);
        for (int y = row * group; y < (row + 1) * group; ++y) {
            const uchar* line = rgb.constScanLine(y);
            for (int x = 0; x < band.width; ++x)
                out[x] += gray(line + 3 * x);
        }
        for (int x = 0; x < band.width; ++x)
            out[x] /= float(group);
    }
    return band;
}

std::vector<float> grayImage(const QImage& rgb) {
    std::vector<float> out(size_t(rgb.width()) * size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[size_t(y) * size_t(rgb.width()) + size_t(x)] = gray(line + 3 * x);
    }
    return out;
}

std::vector<float> grayColumn(const QImage& rgb, int x) {
    std::vector<float> column(size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        column[size_t(y)] = gray(rgb.constScanLine(y) + 3 * x);
    return column;
}

} // namespace stitch
