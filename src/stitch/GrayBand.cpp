#include "stitch/GrayBand.h"

#include "pixel/Luma.h"

#include <algorithm>

namespace stitch {
namespace {

float gray(const uchar* p) {
    return pixel::luma(p[0], p[1], p[2]);
}

} // namespace

GrayBand GrayBand::reduced(int factor) const {
    GrayBand small;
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
    const int group = std::max(1, (rgb.height() + maxRows - 1) / maxRows);
    band.rows = rgb.height() / group;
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

std::vector<float> grayColumn(const QImage& rgb, int x) {
    std::vector<float> column(size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        column[size_t(y)] = gray(rgb.constScanLine(y) + 3 * x);
    return column;
}

} // namespace stitch
