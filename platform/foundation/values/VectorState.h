#pragma once

namespace platform {

// Qt's seeded string hash (every QHash/QSet with QString keys) leaves the upper halves of the
// AVX registers in use on processors that have them. Until they are cleared, every legacy SSE
// instruction that follows — all of libm's exp, log, sin, sqrt and the scalar double arithmetic
// of code built for plain x86-64 — pays a transition penalty, measured here at 6 to 25 times the
// normal cost. Numeric loops (track smoothing, summaries, chart series, distances) call this once
// before they start. It costs one instruction and does nothing on processors without AVX.
void clearUpperVectorState();

} // namespace platform
