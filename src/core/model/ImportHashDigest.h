#pragma once

#include "BRFramework/BRSHA256HashValue.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

// The import hash of a track's points: SHA-256 over their hashable texts
// (TrackPoint::writeHashableText) one after the other. The points are fed in their order, in as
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
    // The texts of a block of points, written straight into memory of its own: each point's text
    // where the one before ended, with room for the longest (TrackPoint::kHashableTextRoom) made
    // before it.
    class BlockText {
    public:
        // Appends the texts of the points; true when any had one.
        bool append(std::span<const TrackPoint> points);
        const char* data() const { return m_bytes.get(); }
        size_t size() const { return m_size; }
        void clear() { m_size = 0; }
        // Lets the memory go.
        void release() { *this = BlockText(); }

    private:
        void grow();

        std::unique_ptr<char[]> m_bytes;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    BRSHA256HashValue m_sha;
    BlockText m_text;   // feed's text of a block, kept for the next
    bool m_any = false; // a point fed had a text
};
