#include "platform/graphics/ShadowBlur.h"

#include <QHashFunctions>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <type_traits>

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

// One row's step of a box pass down the columns: entering added to the sums, their averages out,
// leaving taken away.
template <class Box>
[[gnu::always_inline]] inline void stepColumns(typename Box::Sum* __restrict sum, const uint8_t* __restrict entering,
                                               const uint8_t* __restrict leaving, uint8_t* __restrict out, int stride,
                                               Box average)
{
    using Sum = typename Box::Sum;
    for (int b = 0; b < stride; b += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            const Sum window = static_cast<Sum>(sum[b + k] + static_cast<Sum>(entering[b + k]));
            out[b + k] = average(window);
            sum[b + k] = static_cast<Sum>(window - static_cast<Sum>(leaving[b + k]));
        }
    }
}

// Rows [top, bottom) of a box pass down the columns that are wanted only outside columns [left,
// right) (whole blocks); none when top >= bottom.
struct SkippedRows {
    int top = 0, bottom = 0, left = 0, right = 0;
};

// How many rows of a mask are clear (all 0) above its first row that is not, and below its last.
struct ClearRows {
    int above = 0, below = 0;
};

// One box pass of radius r down every column: each output is the rounded average of the 2r + 1
// samples around it, those beyond the ends counting 0. Rows are visited in order with a running
// sum per column, so that the inner loops run along memory. The rows whose samples around are
// all in from's clear rows are cleared without steps. The sums of the columns skipped are made
// again from the rows around the first row after them.
template <class Box>
void boxBlurColumns(const Mask& from, const Mask& to, int r, std::vector<typename Box::Sum>& sums, SkippedRows skipped = {},
                    ClearRows clearRows = {})
{
    const Box average(r);
    const int stride = from.stride, h = from.height;
    const int first = std::clamp(clearRows.above - r, 0, h), end = std::clamp(h - clearRows.below + r, first, h);
    for (int y = 0; y < first; ++y) std::memset(to.row(y), 0, size_t(stride));
    for (int y = end; y < h; ++y) std::memset(to.row(y), 0, size_t(stride));
    // Rows beyond the ends are clear: they are added and taken away as a row of zeros, so that
    // each row's step is one walk over the sums. Below first, the rows are clear: the sums start
    // at 0 there.
    sums.assign(static_cast<size_t>(stride), 0);
    thread_local std::vector<uint8_t> clear;
    if (clear.size() < static_cast<size_t>(stride)) clear.assign(static_cast<size_t>(stride), 0);
    if (first == 0)
        for (int y = 0; y < std::min(r, h); ++y) addRow(sums.data(), from.row(y), stride);
    const int left = skipped.left, right = skipped.right;
    for (int y = first; y < end; ++y) {
        const uint8_t* entering = y + r < h ? from.row(y + r) : clear.data();
        const uint8_t* leaving = y - r >= 0 ? from.row(y - r) : clear.data();
        uint8_t* out = to.row(y);
        if (y < skipped.top || y >= skipped.bottom) {
            stepColumns(sums.data(), entering, leaving, out, stride, average);
            continue;
        }
        stepColumns(sums.data(), entering, leaving, out, left, average);
        stepColumns(sums.data() + right, entering + right, leaving + right, out + right, stride - right, average);
        if (y + 1 == skipped.bottom) {
            std::fill(sums.begin() + left, sums.begin() + right, 0);
            for (int row = std::max(0, y + 1 - r); row < std::min(h, y + 1 + r); ++row)
                addRow(sums.data() + left, from.row(row) + left, right - left);
        }
    }
}

struct BlurScratch {
    std::vector<uint8_t> rows;
    std::vector<uint16_t> smallSums;
    std::vector<float> largeSums;
};

// Three box passes of radius r down the columns of from into to (from's samples are lost). With
// full, a rectangle of whole blocks where to is not wanted: the last pass skips it, the one before
// it less r rows at each end, the first less 2r; the samples elsewhere are the same. clear: from's
// clear rows (each pass's output has r fewer at each end).
void blurColumnsInto(const Mask& from, const Mask& to, int r, BlurScratch& scratch, SkippedRows full = {},
                     ClearRows clear = {})
{
    const auto pass = [&](const Mask& in, const Mask& out, int margin) {
        SkippedRows skipped = full;
        skipped.top += margin;
        skipped.bottom -= margin;
        if (r <= kMaxSmallBoxRadius) boxBlurColumns<SmallBox>(in, out, r, scratch.smallSums, skipped, clear);
        else boxBlurColumns<LargeBox>(in, out, r, scratch.largeSums, skipped, clear);
        clear = {std::max(0, clear.above - r), std::max(0, clear.below - r)};
    };
    pass(from, to, 2 * r);
    pass(to, from, r);
    pass(from, to, 0);
}

// Three box passes down the columns of the mask, in place.
void blurColumns(const Mask& mask, int r, BlurScratch& scratch)
{
    scratch.rows.resize(static_cast<size_t>(mask.stride) * static_cast<size_t>(mask.height));
    const Mask other{scratch.rows.data(), mask.width, mask.height, mask.stride};
    blurColumnsInto(mask, other, r, scratch);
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

// The same pass for small boxes over n samples, a multiple of kBlock: a block's window sums are
// its 2r + 1 shifted blocks added up, which runs as vector operations (a running sum runs one
// sample after another).
void boxRowPass(const uint8_t* __restrict from, uint8_t* __restrict to, int n, int r, SmallBox average)
{
    const uint8_t* window = from - r;
    for (int b = 0; b < n; b += kBlock) {
        uint16_t sums[kBlock] = {};
        for (int k = 0; k <= 2 * r; ++k)
            for (int i = 0; i < kBlock; ++i) sums[i] = static_cast<uint16_t>(sums[i] + window[b + k + i]);
        for (int i = 0; i < kBlock; ++i) to[b + i] = average(sums[i]);
    }
}

// What the row passes work with: two rows of samples padded by r zeros at each end, and kRoom
// bytes of room past that.
struct RowScratch {
    std::vector<uint8_t> a, b;
    static constexpr size_t kRoom = 32;
};

// Clears [at, at + count) of a row of the row passes, and up to RowScratch::kRoom bytes past it
// which are set again before they are read: the few bytes at a segment's ends are one fixed store
// instead of a call.
inline void clearFew(uint8_t* at, size_t count)
{
    if (count <= RowScratch::kRoom) std::memset(at, 0, RowScratch::kRoom);
    else std::memset(at, 0, count);
}

// Three box passes of radius r over in[from, to), the samples beyond it counting 0, of which out
// takes [keepFrom, keepTo).
template <class Box>
void blurSegment(const uint8_t* in, uint8_t* out, RowScratch& scratch, int r, int from, int to, int keepFrom, int keepTo)
{
    const int n = to - from;
    const Box average(r);
    // Small boxes run over whole blocks: the samples past n are set to 0 again before each pass
    // reads them, so that the segment still ends in zeros.
    const int padded = std::is_same_v<Box, SmallBox> ? paddedWidth(n) : n;
    const size_t size = size_t(padded + 2 * r);
    if (scratch.a.size() < size + RowScratch::kRoom) {
        scratch.a.resize(size + RowScratch::kRoom);
        scratch.b.resize(size + RowScratch::kRoom);
    }
    uint8_t* a = scratch.a.data();
    uint8_t* b = scratch.b.data();
    const size_t pad = size_t(r);
    // Each row's front first: what a clear writes past it is set after.
    clearFew(a, pad);
    clearFew(b, pad);
    std::memcpy(a + r, in + from, size_t(n));
    clearFew(a + r + n, size - pad - size_t(n));
    const auto pass = [&](const uint8_t* source, uint8_t* target) {
        if constexpr (std::is_same_v<Box, SmallBox>) boxRowPass(source + r, target + r, padded, r, average);
        else boxRowPass(source + r, target + r, n, r, average);
        clearFew(target + r + n, size - pad - size_t(n));
    };
    pass(a, b);
    pass(b, a);
    pass(a, b);
    std::memcpy(out + keepFrom, b + r + (keepFrom - from), size_t(keepTo - keepFrom));
}

// The first sample of in[from, to) other than like, or to; eight samples at a time.
int firstUnlike(const uint8_t* in, int from, int to, uint8_t like)
{
    const uint64_t all = like * 0x0101010101010101ull;
    for (uint64_t word; from + 8 <= to; from += 8) {
        std::memcpy(&word, in + from, sizeof word);
        if (word != all) break;
    }
    while (from < to && in[from] == like) ++from;
    return from;
}

// One past the last sample of in[from, to) other than like, or from; eight samples at a time.
int lastUnlike(const uint8_t* in, int from, int to, uint8_t like)
{
    const uint64_t all = like * 0x0101010101010101ull;
    for (uint64_t word; to - 8 >= from; to -= 8) {
        std::memcpy(&word, in + to - 8, sizeof word);
        if (word != all) break;
    }
    while (to > from && in[to - 1] == like) --to;
    return to;
}

// The columns [begin, end) of a run of full samples in a row; none when begin >= end.
struct FullRun {
    int begin = 0, end = 0;
};

// Three box passes of radius r along a row of w samples, those beyond the ends counting 0, from in
// into out, which holds in's samples already. Only the parts where the row changes are worked: a
// sample whose samples 3r either side are all clear (or all full) stays clear (or full), so a row
// clear round a full run has its two edges blurred apart and the run's middle left as it is. That
// run, all of it full, is given; none where the row was blurred whole.
template <class Box>
FullRun blurRow(const uint8_t* in, uint8_t* out, RowScratch& scratch, int w, int r)
{
    const int begin = firstUnlike(in, 0, w, 0);
    if (begin == w) return {};
    const int end = lastUnlike(in, begin, w, 0);
    const int reach = 3 * r;
    const int from = std::max(0, begin - reach), to = std::min(w, end + reach);
    int full = begin, fullEnd = end;
    while (full < end && in[full] != 255) ++full;
    while (fullEnd > full && in[fullEnd - 1] != 255) --fullEnd;
    const bool run = fullEnd - full >= 2 * reach && firstUnlike(in, full, fullEnd, 255) == fullEnd;
    if (!run) {
        blurSegment<Box>(in, out, scratch, r, from, to, from, to);
        return {};
    }
    blurSegment<Box>(in, out, scratch, r, from, full + 2 * reach, from, full + reach);
    blurSegment<Box>(in, out, scratch, r, fullEnd - 2 * reach, to, fullEnd - reach, to);
    return {full, fullEnd};
}

// A rectangle of whole blocks of columns in a mask whose row y is full over runs[y]: the widest
// run's blocks, down the rows next to it whose runs hold them too; none where no run holds a block.
SkippedRows fullRectangle(const std::vector<FullRun>& runs)
{
    const size_t height = runs.size();
    if (height == 0) return {};
    const auto width = [&](size_t y) { return runs[y].end - runs[y].begin; };
    size_t widest = 0;
    for (size_t y = 1; y < height; ++y)
        if (width(y) > width(widest)) widest = y;
    const int left = (runs[widest].begin + kBlock - 1) / kBlock * kBlock, right = runs[widest].end / kBlock * kBlock;
    if (left >= right) return {};
    const auto holds = [&](size_t y) { return runs[y].begin <= left && runs[y].end >= right; };
    size_t top = widest, bottom = widest + 1;
    while (top > 0 && holds(top - 1)) --top;
    while (bottom < height && holds(bottom)) ++bottom;
    return {int(top), int(bottom), left, right};
}

// Blurred shadow masks kept per thread by the mask they were blurred from: its size, the blur's
// radius and its bytes (hashed, then compared in full, so a kept mask is used only for the very
// same input and gives the very same shadow). Tiles and markers draw the same shapes' shadows
// again and again (a flap, a badge, a bubble body at the same fraction of a pixel); their blur is
// then a copy. A mask is kept the second time it is blurred: the first time only its hash is noted,
// as most masks of distinct bodies are never seen again and copying them would be wasted. At most
// kMostKeptBlurs masks of up to kLargestKeptBlur bytes are kept and kMostNotedBlurs hashes noted,
// the oldest forgotten first.
class KeptBlurs {
public:
    // A mask's rows without their padding, one after another.
    using Packed = std::unique_ptr<uint8_t[]>;

    // True when a mask like from was blurred with radius r: to (of from's size, or from itself)
    // then holds the blurred one.
    bool restore(const Mask& from, const Mask& to, int r, size_t hash) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.hash != hash || entry.radius != r || entry.width != from.width || entry.height != from.height) continue;
            if (!sameRows(entry.unblurred, from)) continue;
            for (int y = 0; y < to.height; ++y) {
                std::memcpy(to.row(y), entry.blurred.get() + static_cast<size_t>(y) * to.width, to.width);
                std::memset(to.row(y) + to.width, 0, size_t(to.stride - to.width));
            }
            return true;
        }
        return false;
    }
    static bool keepable(const Mask& mask) { return size_t(mask.width) * size_t(mask.height) <= kLargestKeptBlur; }
    // What blurring from with radius r takes of the kept blurs: restored, to (of from's size, or
    // from itself) holds a kept blur of it already; else unblurred holds from's rows when it is
    // to be kept once blurred (keepable and seen before), for finish.
    struct Pending {
        bool restored = false;
        size_t hash = 0;
        Packed unblurred;
    };
    Pending begin(const Mask& from, const Mask& to, int r)
    {
        Pending pending;
        if (!keepable(from)) return pending;
        pending.hash = hashOf(from);
        pending.restored = restore(from, to, r, pending.hash);
        if (!pending.restored && seenBefore(pending.hash, r, from)) pending.unblurred = packedRows(from);
        return pending;
    }
    // Keeps what the blur begun as pending gave, where begin chose to keep it.
    void finish(Pending& pending, const Mask& blurred, int r)
    {
        if (pending.unblurred) keep(std::move(pending.unblurred), blurred, r, pending.hash);
    }
    // Whether a mask of this hash, radius and size was noted before (then it is to be kept);
    // notes it otherwise.
    bool seenBefore(size_t hash, int r, const Mask& mask)
    {
        const Noted noted{hash, r, mask.width, mask.height};
        // Most masks are new: their hash's bucket then holds none of the noted ones, and the
        // ring is not walked.
        uint16_t& bucket = m_notedInBucket[hash % kNotedBuckets];
        if (bucket > 0 && std::find(m_noted.begin(), m_noted.begin() + m_notedCount, noted) != m_noted.begin() + m_notedCount)
            return true;
        if (m_notedCount < kMostNotedBlurs) {
            m_noted[m_notedCount++] = noted;
        } else {
            --m_notedInBucket[m_noted[m_oldestNoted].hash % kNotedBuckets];
            m_noted[m_oldestNoted] = noted;
            m_oldestNoted = (m_oldestNoted + 1) % kMostNotedBlurs;
        }
        ++bucket;
        return false;
    }
    // Keeps unblurred (its rows packed) and what blurring it with radius r gave.
    void keep(Packed unblurred, const Mask& blurred, int r, size_t hash)
    {
        if (m_entries.size() >= kMostKeptBlurs) m_entries.pop_front();
        m_entries.push_back({hash, r, blurred.width, blurred.height, std::move(unblurred), packedRows(blurred)});
    }
    static Packed packedRows(const Mask& mask)
    {
        Packed rows = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height));
        for (int y = 0; y < mask.height; ++y)
            std::memcpy(rows.get() + static_cast<size_t>(y) * mask.width, mask.row(y), mask.width);
        return rows;
    }
    // A hash of the size and the rows (their padding left out), eight bytes at a time, in four
    // lanes side by side: each multiply waits only for the one before it in its own lane.
    static size_t hashOf(const Mask& mask)
    {
        constexpr uint64_t kPrime = 0x100000001b3ull;
        const auto word = [](const uint8_t* bytes) {
            uint64_t value;
            std::memcpy(&value, bytes, sizeof value);
            return value;
        };
        uint64_t a = qHashMulti(0, mask.width, mask.height), b = 1, c = 2, d = 3;
        for (int y = 0; y < mask.height; ++y) {
            const uint8_t* row = mask.row(y);
            int x = 0;
            for (; x + 32 <= mask.width; x += 32) {
                a = (a ^ word(row + x)) * kPrime;
                b = (b ^ word(row + x + 8)) * kPrime;
                c = (c ^ word(row + x + 16)) * kPrime;
                d = (d ^ word(row + x + 24)) * kPrime;
            }
            // The rest of the row (under four words, the last one cut short) goes to one lane.
            for (; x + 8 <= mask.width; x += 8) a = (a ^ word(row + x)) * kPrime;
            uint64_t tail = 0;
            std::memcpy(&tail, row + x, size_t(mask.width - x));
            a = (a ^ tail) * kPrime;
        }
        uint64_t hash = (((a ^ b) * kPrime ^ c) * kPrime ^ d) * kPrime;
        return static_cast<size_t>(hash ^ (hash >> 29));
    }

private:
    static constexpr size_t kMostKeptBlurs = 64;
    static constexpr size_t kMostNotedBlurs = 256;
    static constexpr size_t kNotedBuckets = 1024;
    static constexpr size_t kLargestKeptBlur = 64 * 1024;

    struct Noted {
        size_t hash;
        int radius, width, height;
        bool operator==(const Noted&) const = default;
    };

    struct Entry {
        size_t hash;
        int radius, width, height;
        Packed unblurred, blurred;
    };

    static bool sameRows(const Packed& packed, const Mask& mask)
    {
        for (int y = 0; y < mask.height; ++y)
            if (std::memcmp(packed.get() + static_cast<size_t>(y) * mask.width, mask.row(y), mask.width) != 0) return false;
        return true;
    }

    std::deque<Entry> m_entries;
    // A ring of the last kMostNotedBlurs noted (m_oldestNoted next to go once it is full), and
    // how many of them fall in each bucket of hashes.
    std::array<Noted, kMostNotedBlurs> m_noted{};
    size_t m_notedCount = 0, m_oldestNoted = 0;
    std::array<uint16_t, kNotedBuckets> m_notedInBucket{};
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
    KeptBlurs::Pending kept = keptBlurs.begin(mask, mask, r);
    if (kept.restored) return;
    // Down the columns, then, transposed, down what were the rows.
    blurColumns(mask, r, scratch);
    const int transposedStride = paddedWidth(mask.height);
    transposed.assign(static_cast<size_t>(transposedStride) * static_cast<size_t>(mask.width), 0);
    const Mask turned{transposed.data(), mask.height, mask.width, transposedStride};
    transpose(mask, turned);
    blurColumns(turned, r, scratch);
    transpose(turned, mask);
    keptBlurs.finish(kept, mask, r);
}

void blurRowsFirst(const Mask& mask, int r) { blurRowsFirst(mask, mask, r); }

namespace {

// blurRowsFirst's blur with its own kept blurs; to wanted only where from is not full when
// aroundFull (blurRowsFirstAroundFull).
void blurRowsFirstWith(KeptBlurs& keptBlurs, const Mask& from, const Mask& to, int r, bool aroundFull)
{
    if (r <= 0) {
        if (from.data != to.data)
            for (int y = 0; y < from.height; ++y) std::memcpy(to.row(y), from.row(y), size_t(from.stride));
        return;
    }
    thread_local BlurScratch scratch;
    thread_local RowScratch rowScratch;
    thread_local std::vector<FullRun> fullRuns;
    KeptBlurs::Pending kept = keptBlurs.begin(from, to, r);
    if (kept.restored) return;
    // Along the rows, into a mask of their own: a shape's body has runs of equal rows (clear ones
    // around it, full ones through its middle), and each run is blurred once; and each row only
    // where it changes.
    scratch.rows.resize(static_cast<size_t>(from.stride) * static_cast<size_t>(from.height));
    const Mask rows{scratch.rows.data(), from.width, from.height, from.stride};
    fullRuns.resize(size_t(from.height));
    for (int y = 0; y < from.height; ++y) {
        const uint8_t* in = from.row(y);
        uint8_t* out = rows.row(y);
        if (y > 0 && std::memcmp(in, from.row(y - 1), size_t(from.stride)) == 0) {
            std::memcpy(out, rows.row(y - 1), size_t(from.stride));
            fullRuns[size_t(y)] = fullRuns[size_t(y - 1)];
            continue;
        }
        std::memcpy(out, in, size_t(from.stride));
        if (r <= kMaxSmallBoxRadius) fullRuns[size_t(y)] = blurRow<SmallBox>(in, out, rowScratch, from.width, r);
        else fullRuns[size_t(y)] = blurRow<LargeBox>(in, out, rowScratch, from.width, r);
    }
    // Then down the columns, into to.
    ClearRows clear;
    const auto clearRow = [&](int y) { return firstUnlike(rows.row(y), 0, rows.width, 0) == rows.width; };
    while (clear.above < rows.height && clearRow(clear.above)) ++clear.above;
    while (clear.below < rows.height - clear.above && clearRow(rows.height - 1 - clear.below)) ++clear.below;
    blurColumnsInto(rows, to, r, scratch, aroundFull ? fullRectangle(fullRuns) : SkippedRows(), clear);
    keptBlurs.finish(kept, to, r);
}

} // namespace

void blurRowsFirst(const Mask& from, const Mask& to, int r)
{
    thread_local KeptBlurs keptBlurs;
    blurRowsFirstWith(keptBlurs, from, to, r, false);
}

void blurRowsFirstAroundFull(const Mask& from, const Mask& to, int r)
{
    // Kept apart from blurRowsFirst's: these are not the whole blur where from is full.
    thread_local KeptBlurs keptBlurs;
    blurRowsFirstWith(keptBlurs, from, to, r, true);
}

} // namespace platform::shadowblur
