#pragma once

#include "BRFramework/BRSHA256HashValue.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <span>
#include <string>

// The import hash of a track's points: SHA-256 over their hashable texts
// (TrackPoint::appendHashableText) one after the other. The points are fed in their order, in as
// many pieces as the feeder likes: the digest of the pieces is that of the whole. Points none of
// which has a text have no import hash.
//
// Threads: a value is fed by one thread at a time (a feeder on another thread needs an ordering
// with the one before, a lock for example); feedInParallel lends the writing of the texts to the
// process's block helpers and returns when they are done.
class ImportHashDigest {
public:
    // Feeds the points on the calling thread.
    void feed(std::span<const TrackPoint> points);
    // Feeds the points (the same bytes as feed); a long run's texts are written on block helpers
    // while the calling thread digests them in order.
    void feedInParallel(std::span<const TrackPoint> points);
    // The import hash of every point fed; null when none had a text (or should the digest library
    // fail). Feeding ends.
    QString finish();

private:
    BRSHA256HashValue m_sha;
    std::string m_text; // feed's text of a block, kept for the next
    bool m_any = false; // a point fed had a text
};
