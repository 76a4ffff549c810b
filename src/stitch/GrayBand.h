#pragma once
// A band image as the stitcher compares it: grey levels as floats, rows averaged in groups so
// that a tall band costs no more than a short one to correlate (a train's detail along the
// track is what tells its motion; its detail up and down adds little).
#include <QImage>
#include <vector>

namespace stitch {

struct GrayBand {
    int width = 0;
    int rows = 0;
    int group = 1;             // rows of the picture averaged in each of its rows
    std::vector<float> values; // row by row

    float at(int x, int row) const { return values[size_t(row) * size_t(width) + size_t(x)]; }
    // Every factor-th column, each the mean of factor: the coarse search's image.
    GrayBand reduced(int factor) const;
    // Each value the median of its 3 x 3 neighbourhood (the edges repeated): a speck of rain or
    // snow a pixel or two across goes, the edges of anything larger stay where they are.
    GrayBand withoutSpecks() const;
};

// Grey levels of a band in RGB888, its rows averaged in groups down to at most maxRows.
GrayBand grayOf(const QImage& rgb, int maxRows);

// The grey levels of a whole RGB888 image, row by row.
std::vector<float> grayImage(const QImage& rgb);

// The full-height grey column x of an RGB888 image.
std::vector<float> grayColumn(const QImage& rgb, int x);

} // namespace stitch
