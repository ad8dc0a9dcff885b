#include "platform/graphics/ShadowBlur.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace platform::shadowblur {

namespace {

// A box average over 2r + 1 samples, rounded to nearest. Small boxes (every marker's shadow) sum
// in 16 bits and divide by a multiply with a 16-bit reciprocal, exact while the window is below 16;
// larger ones sum in floats, exact for 8-bit samples while the window is below 2^16.
constexpr int kMaxSmallBoxRadius = 7;

struct SmallBox {
    using Sum = uint16_t;
    explicit SmallBox(int r)
        : half(static_cast<uint16_t>(r)), reciprocal(static_cast<uint16_t>(65536 / (2 * r + 1) + 1))
    {
    }
    uint8_t operator()(Sum sum) const
    {
        return static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint16_t>(sum + half)) * reciprocal) >> 16);
    }
    uint16_t half, reciprocal;
};

struct LargeBox {
    using Sum = float;
    explicit LargeBox(int r) : scale(1.0f / static_cast<float>(2 * r + 1)) {}
    uint8_t operator()(Sum sum) const { return static_cast<uint8_t>(sum * scale + 0.5f); }
    float scale;
};

template <class Sum>
void addRow(Sum* __restrict sum, const uint8_t* __restrict row, int stride)
{
    for (int b = 0; b < stride; b += kBlock)
        for (int k = 0; k < kBlock; ++k) sum[b + k] += static_cast<Sum>(row[b + k]);
}

template <class Sum>
void subtractRow(Sum* __restrict sum, const uint8_t* __restrict row, int stride)
{
    for (int b = 0; b < stride; b += kBlock)
        for (int k = 0; k < kBlock; ++k) sum[b + k] -= static_cast<Sum>(row[b + k]);
}

template <class Box>
void averageRow(uint8_t* __restrict out, const typename Box::Sum* __restrict sum, int stride, Box average)
{
    for (int b = 0; b < stride; b += kBlock)
        for (int k = 0; k < kBlock; ++k) out[b + k] = average(sum[b + k]);
}

// One box pass of radius r down every column: each output is the rounded average of the 2r + 1
// samples around it, those beyond the ends counting 0. Rows are visited in order with a running
// sum per column, so that the inner loops run along memory.
template <class Box>
void boxBlurColumns(const Mask& from, const Mask& to, int r, std::vector<typename Box::Sum>& sums)
{
    const Box average(r);
    const int stride = from.stride, h = from.height;
    sums.assign(static_cast<size_t>(stride), 0);
    for (int y = 0; y < std::min(r, h); ++y) addRow(sums.data(), from.row(y), stride);
    for (int y = 0; y < h; ++y) {
        if (y + r < h) addRow(sums.data(), from.row(y + r), stride);
        averageRow(to.row(y), sums.data(), stride, average);
        if (y - r >= 0) subtractRow(sums.data(), from.row(y - r), stride);
    }
}

struct BlurScratch {
    std::vector<uint8_t> rows;
    std::vector<uint16_t> smallSums;
    std::vector<float> largeSums;
};

// Three box passes down the columns of the mask, in place.
void blurColumns(const Mask& mask, int r, BlurScratch& scratch)
{
    scratch.rows.resize(static_cast<size_t>(mask.stride) * static_cast<size_t>(mask.height));
    const Mask other{scratch.rows.data(), mask.width, mask.height, mask.stride};
    const auto pass = [&](const Mask& from, const Mask& to) {
        if (r <= kMaxSmallBoxRadius) boxBlurColumns<SmallBox>(from, to, r, scratch.smallSums);
        else boxBlurColumns<LargeBox>(from, to, r, scratch.largeSums);
    };
    pass(mask, other);
    pass(other, mask);
    pass(mask, other);
    std::memcpy(mask.data, other.data, scratch.rows.size());
}

void transpose(const Mask& from, const Mask& to)
{
    for (int y = 0; y < from.height; ++y) {
        const uint8_t* in = from.row(y);
        for (int x = 0; x < from.width; ++x) to.data[static_cast<ptrdiff_t>(x) * to.stride + y] = in[x];
    }
}


// One box pass of radius r: to[x] is the average of from[x - r .. x + r], for w samples; from has
// r samples (zeros) before its first and after its last.
template <class Box>
void boxRowPass(const uint8_t* from, uint8_t* to, int w, int r, Box average)
{
    const uint8_t* window = from - r;
    typename Box::Sum sum = 0;
    for (int k = 0; k < 2 * r; ++k) sum += window[k];
    for (int x = 0; x < w; ++x) {
        sum += window[x + 2 * r];
        to[x] = average(sum);
        sum -= window[x];
    }
}

// Three box passes of radius r over in[from, to), the samples beyond it counting 0, of which out
// takes [keepFrom, keepTo). a and b hold to - from + 2r samples each.
template <class Box>
void blurSegment(const uint8_t* in, uint8_t* out, uint8_t* a, uint8_t* b, int r, int from, int to, int keepFrom,
                 int keepTo)
{
    const int n = to - from;
    const Box average(r);
    const size_t pad = size_t(r);
    std::memset(a, 0, pad);
    std::memcpy(a + r, in + from, size_t(n));
    std::memset(a + r + n, 0, pad);
    std::memset(b, 0, pad);
    std::memset(b + r + n, 0, pad);
    boxRowPass(a + r, b + r, n, r, average);
    boxRowPass(b + r, a + r, n, r, average);
    boxRowPass(a + r, b + r, n, r, average);
    std::memcpy(out + keepFrom, b + r + (keepFrom - from), size_t(keepTo - keepFrom));
}

// Three box passes of radius r along a row of w samples, those beyond the ends counting 0, from in
// into out, which holds in's samples already. Only the parts where the row changes are worked: a
// sample whose samples 3r either side are all clear (or all full) stays clear (or full), so a row
// clear round a full run has its two edges blurred apart and the run's middle left as it is.
template <class Box>
void blurRow(const uint8_t* in, uint8_t* out, uint8_t* a, uint8_t* b, int w, int r)
{
    int begin = 0, end = w;
    while (begin < w && in[begin] == 0) ++begin;
    if (begin == w) return;
    while (in[end - 1] == 0) --end;
    const int reach = 3 * r;
    const int from = std::max(0, begin - reach), to = std::min(w, end + reach);
    int full = begin, fullEnd = end;
    while (full < end && in[full] != 255) ++full;
    while (fullEnd > full && in[fullEnd - 1] != 255) --fullEnd;
    const bool run = fullEnd - full >= 2 * reach
                     && std::all_of(in + full, in + fullEnd, [](uint8_t v) { return v == 255; });
    if (!run) {
        blurSegment<Box>(in, out, a, b, r, from, to, from, to);
        return;
    }
    blurSegment<Box>(in, out, a, b, r, from, full + 2 * reach, from, full + reach);
    blurSegment<Box>(in, out, a, b, r, fullEnd - 2 * reach, to, fullEnd - reach, to);
}

// Blurred shadow masks kept per thread by the mask they were blurred from: its size, the blur's
// radius and its bytes (hashed, then compared in full, so a kept mask is used only for the very
// same input and gives the very same shadow). Tiles and markers draw the same shapes' shadows
// again and again (a flap, a badge, a bubble body at the same fraction of a pixel); their blur is
// then a copy. At most kMostKeptBlurs masks of up to kLargestKeptBlur bytes are kept, the oldest
// forgotten first.
class KeptBlurs {
public:
    // True when a mask like this one was blurred with radius r: mask then holds the blurred one.
    bool restore(const Mask& mask, int r, size_t hash) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.hash != hash || entry.radius != r || entry.width != mask.width || entry.height != mask.height) continue;
            if (!sameRows(entry.unblurred, mask)) continue;
            for (int y = 0; y < mask.height; ++y)
                std::memcpy(mask.row(y), entry.blurred.data() + static_cast<size_t>(y) * mask.width, mask.width);
            return true;
        }
        return false;
    }
    static bool keepable(const Mask& mask) { return size_t(mask.width) * size_t(mask.height) <= kLargestKeptBlur; }
    // Keeps unblurred (its rows packed) and what blurring it with radius r gave.
    void keep(std::vector<uint8_t> unblurred, const Mask& blurred, int r, size_t hash)
    {
        if (m_entries.size() >= kMostKeptBlurs) m_entries.pop_front();
        m_entries.push_back({hash, r, blurred.width, blurred.height, std::move(unblurred), packedRows(blurred)});
    }
    static std::vector<uint8_t> packedRows(const Mask& mask)
    {
        std::vector<uint8_t> rows(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height));
        for (int y = 0; y < mask.height; ++y)
            std::memcpy(rows.data() + static_cast<size_t>(y) * mask.width, mask.row(y), mask.width);
        return rows;
    }
    static size_t hashOf(const Mask& mask)
    {
        size_t hash = qHashMulti(0, mask.width, mask.height);
        for (int y = 0; y < mask.height; ++y) hash = qHashBits(mask.row(y), static_cast<size_t>(mask.width), hash);
        return hash;
    }

private:
    static constexpr size_t kMostKeptBlurs = 64;
    static constexpr size_t kLargestKeptBlur = 64 * 1024;

    struct Entry {
        size_t hash;
        int radius, width, height;
        std::vector<uint8_t> unblurred, blurred;
    };

    static bool sameRows(const std::vector<uint8_t>& packed, const Mask& mask)
    {
        for (int y = 0; y < mask.height; ++y)
            if (std::memcmp(packed.data() + static_cast<size_t>(y) * mask.width, mask.row(y), mask.width) != 0) return false;
        return true;
    }

    std::deque<Entry> m_entries;
};

} // namespace

// At most kMaxBoxRadius (LargeBox stays exact below it).
constexpr int kMaxBoxRadius = 2000;

int boxBlurRadius(double sigma)
{
    if (!(sigma > 0.25)) return 0;
    const double r = std::lround((-1.0 + std::sqrt(1.0 + 4.0 * sigma * sigma)) / 2.0);
    return static_cast<int>(std::clamp(r, 1.0, double(kMaxBoxRadius)));
}

void blur(const Mask& mask, int r)
{
    if (r <= 0) return;
    thread_local KeptBlurs keptBlurs;
    thread_local BlurScratch scratch;
    thread_local std::vector<uint8_t> transposed;
    const bool keepable = KeptBlurs::keepable(mask);
    const size_t hash = keepable ? KeptBlurs::hashOf(mask) : 0;
    if (keepable && keptBlurs.restore(mask, r, hash)) return;
    std::vector<uint8_t> unblurred = keepable ? KeptBlurs::packedRows(mask) : std::vector<uint8_t>();
    // Down the columns, then, transposed, down what were the rows.
    blurColumns(mask, r, scratch);
    const int transposedStride = paddedWidth(mask.height);
    transposed.assign(static_cast<size_t>(transposedStride) * static_cast<size_t>(mask.width), 0);
    const Mask turned{transposed.data(), mask.height, mask.width, transposedStride};
    transpose(mask, turned);
    blurColumns(turned, r, scratch);
    transpose(turned, mask);
    if (keepable) keptBlurs.keep(std::move(unblurred), mask, r, hash);
}

void blurRowsFirst(const Mask& mask, int r)
{
    if (r <= 0) return;
    thread_local KeptBlurs keptBlurs;
    thread_local BlurScratch scratch;
    thread_local std::vector<uint8_t> row, a, b;
    const bool keepable = KeptBlurs::keepable(mask);
    const size_t hash = keepable ? KeptBlurs::hashOf(mask) : 0;
    if (keepable && keptBlurs.restore(mask, r, hash)) return;
    std::vector<uint8_t> unblurred = keepable ? KeptBlurs::packedRows(mask) : std::vector<uint8_t>();
    // Along the rows: a shape's body has runs of equal rows (clear ones around it, full ones
    // through its middle), and each run is blurred once; and each row only where it changes.
    row.resize(size_t(mask.width));
    a.assign(size_t(mask.width + 2 * r), 0);
    b.assign(size_t(mask.width + 2 * r), 0);
    for (int y = 0; y < mask.height; ++y) {
        uint8_t* in = mask.row(y);
        if (y > 0 && std::memcmp(in, row.data(), size_t(mask.width)) == 0) {
            std::memcpy(in, mask.row(y - 1), size_t(mask.width));
            continue;
        }
        std::memcpy(row.data(), in, size_t(mask.width));
        if (r <= kMaxSmallBoxRadius) blurRow<SmallBox>(row.data(), in, a.data(), b.data(), mask.width, r);
        else blurRow<LargeBox>(row.data(), in, a.data(), b.data(), mask.width, r);
    }
    blurColumns(mask, r, scratch);
    if (keepable) keptBlurs.keep(std::move(unblurred), mask, r, hash);
}

} // namespace platform::shadowblur
