#pragma once

#include <cstddef>
#include <cstdint>

// The blur of a shadow's alpha mask, shared by the context's shadows and the shape bodies drawn
// from their own coverage (ShapeBody.h). Three box passes each way approximate a Gaussian.
//
// Threads: any thread; the scratch space and the kept blurs are per thread.
namespace platform::shadowblur {

// A mask's rows are padded to whole blocks, so that the loops over a row run a fixed number of
// samples at a time and the compiler does them as vector operations.
constexpr int kBlock = 16;

inline int paddedWidth(int w) { return (w + kBlock - 1) / kBlock * kBlock; }

// A w x h mask with rows of stride bytes (a multiple of kBlock, at least paddedWidth(width)); the
// padding of each row is 0.
struct Mask {
    uint8_t* data;
    int width, height, stride;
    uint8_t* row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
};

// Box radius of three box blurs that approximate a Gaussian blur of standard deviation sigma
// (pixels): three boxes of radius r have the variance r(r + 1). 0 for no blur.
int boxBlurRadius(double sigma);

// Blurs mask in place with three box passes of radius r down its columns and three along its rows,
// samples beyond its edges counting 0, so that a mask that holds the shape with 3r clear pixels
// around it gives the whole blur. Or copies the blur of the very same mask made before on this
// thread (small masks blurred a second time are kept, compared in full): the result is the same
// either way. r <= 0 leaves mask as it is.
void blur(const Mask& mask, int r);

// The same blur, its passes along the rows first: a level or so apart from blur's where rounding
// falls differently, and far cheaper for masks with runs of equal rows, which need no turning.
// Its own kept blurs.
void blurRowsFirst(const Mask& mask, int r);
// The same blur of from into to, a mask of from's size and stride; from stays as it was (unless
// it is to), which saves a copy where both are wanted.
void blurRowsFirst(const Mask& from, const Mask& to, int r);

// blurRowsFirst(from, to, r) for to wanted only where from is not full (255), as under a body
// drawn opaque over its shadow: there to holds the same samples, where from is full any. Cheaper
// for a large body, whose middle is not blurred down its columns.
void blurRowsFirstAroundFull(const Mask& from, const Mask& to, int r);

} // namespace platform::shadowblur
