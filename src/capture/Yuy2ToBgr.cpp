#include "capture/Yuy2ToBgr.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SPOORWACHT_SSSE3 1
#endif

namespace capture {
namespace {

// Sums carry five fraction bits; the matrix factors thirteen, so the largest (about 2.14, blue
// from chroma in the limited range) and every sum stay inside 16 bits.
constexpr int SumBits = 5;

int16_t fixed13(double value) {
    return int16_t(std::lrint(value * 8192));
}

// One lane of the vector code's rounding multiply-high and saturating add, so the pixels at a
// row's ends come out as the vector code would make them.
int mulRound(int a, int b) {
    return (a * b + 0x4000) >> 15;
}
int saturate16(int v) {
    return std::clamp(v, -32768, 32767);
}
uint8_t toByte(int sum) {
    return uint8_t(std::clamp(saturate16(sum + (1 << (SumBits - 1))) >> SumBits, 0, 255));
}

// Chroma four times over: centred samples weighted 3:1 towards the nearer one, cosited ones
// taken as they are on even pixels and averaged on odd ones. The row's edge sample stands in for
// the one beyond it.
int chroma(int own, int other, bool odd, bool cosited) {
    if (!cosited)
        return 3 * own + other;
    return odd ? 2 * (own + other) : 4 * own;
}

void plainPixels(const uint8_t* row, uint8_t* out, int from, int to, int width,
                 const Yuy2ToBgr::Factors& f) {
    const int lastPair = (width - 1) / 2;
    for (int x = from; x < to; ++x) {
        const bool odd = x % 2 != 0;
        const uint8_t* own = row + 4 * (x / 2);
        const uint8_t* other =
            row + 4 * (odd ? std::min(x / 2 + 1, lastPair) : std::max(x / 2 - 1, 0));
        // Scaled as the vector code shifts them: chroma by 32, luma by 128.
        const int u =
            32 * chroma(own[1] - f.chromaOffset, other[1] - f.chromaOffset, odd, f.cosited);
        const int v =
            32 * chroma(own[3] - f.chromaOffset, other[3] - f.chromaOffset, odd, f.cosited);
        const int y = mulRound(128 * (row[2 * x] - f.lumaOffset), f.luma);
        out[3 * x] = toByte(saturate16(y + mulRound(u, f.blueU)));
        out[3 * x + 1] =
            toByte(saturate16(saturate16(y + mulRound(u, f.greenU)) + mulRound(v, f.greenV)));
        out[3 * x + 2] = toByte(saturate16(y + mulRound(v, f.redV)));
    }
}

#ifdef SPOORWACHT_SSSE3

#define VECTOR_CODE __attribute__((target("ssse3")))

struct Constants {
    __m128i lowBytes, lowWords, highWords, lumaOffset, chromaOffset, luma, blueU, greenU, greenV,
        redV, half;
    // Byte shuffles that weave 16 blue, 16 green and 16 red bytes into 48 bytes of pixels.
    __m128i weave[3][3];
};

VECTOR_CODE Constants constantsFor(const Yuy2ToBgr::Factors& f) {
    Constants c{_mm_set1_epi16(0xff),
                _mm_set1_epi32(0xffff),
                _mm_set1_epi32(int(0xffff0000u)),
                _mm_set1_epi16(f.lumaOffset),
                _mm_set1_epi16(f.chromaOffset),
                _mm_set1_epi16(f.luma),
                _mm_set1_epi16(f.blueU),
                _mm_set1_epi16(f.greenU),
                _mm_set1_epi16(f.greenV),
                _mm_set1_epi16(f.redV),
                _mm_set1_epi16(1 << (SumBits - 1)),
                {}};
    for (int part = 0; part < 3; ++part)
        for (int channel = 0; channel < 3; ++channel) {
            alignas(16) int8_t picks[16];
            for (int i = 0; i < 16; ++i) {
                const int at = 16 * part + i;
                picks[i] = at % 3 == channel ? int8_t(at / 3) : int8_t(-128); // -128: a zero
            }
            c.weave[part][channel] = _mm_load_si128(reinterpret_cast<const __m128i*>(picks));
        }
    return c;
}

VECTOR_CODE inline __m128i chromaWords(const uint8_t* p, const Constants& c) {
    return _mm_sub_epi16(_mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 8),
                         c.chromaOffset);
}

// Eight pixels from p (four pairs); reads the pair before and the pair after them too.
VECTOR_CODE inline void eightPixels(const uint8_t* p, const Constants& c, bool cosited,
                                    __m128i& blue, __m128i& green, __m128i& red) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i luma = _mm_and_si128(in, c.lowBytes);
    const __m128i own = _mm_sub_epi16(_mm_srli_epi16(in, 8), c.chromaOffset); // U V U V ...
    const __m128i next = chromaWords(p + 4, c);
    __m128i even, odd; // chroma of the even and odd pixels, pair by pair, four times the sample
    if (cosited) {
        even = _mm_slli_epi16(own, 2);
        odd = _mm_slli_epi16(_mm_add_epi16(own, next), 1);
    } else {
        const __m128i own3 = _mm_add_epi16(own, _mm_add_epi16(own, own));
        even = _mm_add_epi16(own3, chromaWords(p - 4, c));
        odd = _mm_add_epi16(own3, next);
    }
    const __m128i u =
        _mm_slli_epi16(_mm_or_si128(_mm_and_si128(even, c.lowWords), _mm_slli_epi32(odd, 16)), 5);
    const __m128i v =
        _mm_slli_epi16(_mm_or_si128(_mm_srli_epi32(even, 16), _mm_and_si128(odd, c.highWords)), 5);
    const __m128i y =
        _mm_mulhrs_epi16(_mm_slli_epi16(_mm_sub_epi16(luma, c.lumaOffset), 7), c.luma);
    auto finish = [&](__m128i sum) { return _mm_srai_epi16(_mm_adds_epi16(sum, c.half), SumBits); };
    blue = finish(_mm_adds_epi16(y, _mm_mulhrs_epi16(u, c.blueU)));
    green = finish(_mm_adds_epi16(_mm_adds_epi16(y, _mm_mulhrs_epi16(u, c.greenU)),
                                  _mm_mulhrs_epi16(v, c.greenV)));
    red = finish(_mm_adds_epi16(y, _mm_mulhrs_epi16(v, c.redV)));
}

// The first pair and whatever is left at the end go the plain way, so every vector load,
// neighbours included, stays inside the row.
VECTOR_CODE void vectorRow(const uint8_t* row, uint8_t* out, int width, const Constants& c,
                           const Yuy2ToBgr::Factors& f) {
    int x = std::min(2, width);
    plainPixels(row, out, 0, x, width, f);
    for (; x + 18 <= width; x += 16) {
        __m128i b0, g0, r0, b1, g1, r1;
        eightPixels(row + 2 * x, c, f.cosited, b0, g0, r0);
        eightPixels(row + 2 * x + 16, c, f.cosited, b1, g1, r1);
        const __m128i b = _mm_packus_epi16(b0, b1), g = _mm_packus_epi16(g0, g1),
                      r = _mm_packus_epi16(r0, r1);
        auto* to = reinterpret_cast<__m128i*>(out + 3 * x);
        for (int part = 0; part < 3; ++part)
            _mm_storeu_si128(to + part,
                             _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, c.weave[part][0]),
                                                       _mm_shuffle_epi8(g, c.weave[part][1])),
                                          _mm_shuffle_epi8(r, c.weave[part][2])));
    }
    plainPixels(row, out, x, width, width, f);
}

bool hasVectorCode() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#else

bool hasVectorCode() {
    return false;
}

#endif

} // namespace

std::optional<Yuy2ToBgr> Yuy2ToBgr::forStream(const GstVideoInfo& info) {
    if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_YUY2 ||
        GST_VIDEO_INFO_INTERLACE_MODE(&info) != GST_VIDEO_INTERLACE_MODE_PROGRESSIVE ||
        !hasVectorCode())
        return std::nullopt;
    double kr = 0, kb = 0;
    if (!gst_video_color_matrix_get_Kr_Kb(info.colorimetry.matrix, &kr, &kb))
        return std::nullopt;
    // Read as GStreamer's converter reads them: only a horizontally cosited site moves the
    // chroma; an unknown one counts as centred.
    gint offset[GST_VIDEO_MAX_COMPONENTS], scale[GST_VIDEO_MAX_COMPONENTS];
    gst_video_color_range_offsets(info.colorimetry.range, info.finfo, offset, scale);
    return Yuy2ToBgr(kr, kb, offset[0], scale[0], offset[1], scale[1],
                     (info.chroma_site & GST_VIDEO_CHROMA_SITE_H_COSITED) != 0);
}

Yuy2ToBgr::Yuy2ToBgr(double kr, double kb, int lumaOffset, int lumaRange, int chromaOffset,
                     int chromaRange, bool cosited) {
    const double kg = 1 - kr - kb;
    const double lumaScale = 255.0 / lumaRange, chromaScale = 255.0 / chromaRange;
    factors_ = Factors{fixed13(lumaScale),
                       fixed13(2 * (1 - kb) * chromaScale),
                       fixed13(-2 * kb * (1 - kb) / kg * chromaScale),
                       fixed13(-2 * kr * (1 - kr) / kg * chromaScale),
                       fixed13(2 * (1 - kr) * chromaScale),
                       int16_t(lumaOffset),
                       int16_t(chromaOffset),
                       cosited};
}

void Yuy2ToBgr::convert(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                        int height) const {
#ifdef SPOORWACHT_SSSE3
    if (hasVectorCode()) {
        const Constants constants = constantsFor(factors_);
        for (int y = 0; y < height; ++y)
            vectorRow(src + ptrdiff_t(y) * srcStride, dst + ptrdiff_t(y) * dstStride, width,
                      constants, factors_);
        return;
    }
#endif
    for (int y = 0; y < height; ++y)
        plainPixels(src + ptrdiff_t(y) * srcStride, dst + ptrdiff_t(y) * dstStride, 0, width, width,
                    factors_);
}

} // namespace capture
