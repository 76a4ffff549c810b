#pragma once
// Some rows of a JPEG frame, decoded without most others: whole rows of MCUs above and
// between them are only entropy-decoded (skipped), decoding stops after the last row wanted,
// and only the columns wanted are transformed and converted. What a watcher that reads a few
// pixels of each frame of a camera's MJPEG stream needs, at a fraction of a whole decode.
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace capture {

class JpegRows {
public:
    // Reads the frame's header. False for data that isn't a JPEG, claims a picture larger than
    // a camera sends, or is coded as no camera codes it (JpegDecoder.h).
    bool open(const uint8_t* data, size_t size);
    // The frame's full size, and the size it is decoded at for a picture fitted into box: the
    // smallest of libjpeg's scales (n/8) that still covers the fitted size.
    QSize fullSize() const { return full_; }
    QSize decodedSize(QSize box) const;

    // Decodes the rows wanted (of the picture at decodedSize(box)), 24-bit blue first, whole.
    // False when the data is damaged or cut short: such a frame gives no rows at all.
    bool decode(QSize box, const std::vector<int>& rows);
    // The same for what rects cover: their rows, and of each only the columns from the
    // leftmost rect's to the rightmost's (and a little around them).
    bool decode(QSize box, const std::vector<QRect>& rects);
    // A decoded row, or nullptr: its pixels from column left() on, width() of them.
    const uint8_t* row(int y) const;
    int left() const { return left_; }
    int width() const { return width_; }

private:
    bool decode(QSize box, const std::vector<int>& rows, int first, int last);

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    QSize full_;
    int left_ = 0;
    int width_ = 0;
    std::map<int, std::vector<uint8_t>> rows_;
    // Lines decoded on the way to a wanted one; kept here, as a longjmp out of the decoder
    // must leave nothing to free behind it.
    std::vector<uint8_t> scratch_;
};

} // namespace capture
