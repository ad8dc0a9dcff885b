// The splits a line thinning makes on one value index of a series, kept from one thinning to the
// next. The thinning (Ramer-Douglas-Peucker) splits a span at the point farthest from the chord of
// its ends when that point stands out by more than a tolerance. Which point is farthest does not
// depend on the zoom or the y scale: scaling x by sx and y by sy multiplies every cross product of
// a span by sx * sy alike. So the tree asks its questions on the raw line (x the running sum of the
// points' units, y the value) and remembers each answer; only the comparison with a tolerance
// depends on the scales. A span is searched at most twice: for the first threshold asked, and when
// a lower one is asked after nothing passed the first, for its farthest point of all; so a
// thinning at another zoom searches mostly the spans never looked at.
//
// Answers are those of BRChartFarthestPointFinder on the raw line, so a tree that remembers gives
// exactly what a fresh one gives. Not thread-safe; the line is owned and never changes after
// construction (a change of the series' points makes a new tree).
#pragma once

#include "BRFramework/chart/series/BRChartFarthestPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

class BRChartShapeTree {
public:
    using NodeId = uint32_t;

    // One span as a thinning sees it: the points that may end it nearest to its two ends (a < b
    // when it has a chord at all), and the raw extents from a to b (meaningless without a chord).
    struct Chord {
        int64_t a = -1, b = -1;
        double dx = 0.0, dy = 0.0;
        bool exists() const { return a != -1 && b != -1 && a < b; }
    };

    // line: x the running sum of units, y the raw value (NaN for none), anchor where a span may
    // end. The tree's root is the span from first to last.
    BRChartShapeTree(BRChartPixelLine line, int64_t first, int64_t last);
    BRChartShapeTree(const BRChartShapeTree&) = delete;
    BRChartShapeTree& operator=(const BRChartShapeTree&) = delete;
    BRChartShapeTree(BRChartShapeTree&&) = default;
    BRChartShapeTree& operator=(BRChartShapeTree&&) = default;

    const BRChartPixelLine& line() const { return *m_line; }
    // The root's span.
    int64_t first() const { return m_first; }
    int64_t last() const { return m_last; }
    static constexpr NodeId root() { return 0; }
    const Chord& chord(NodeId node) const { return m_nodes[node].chord; }

    // The point of the node's chord farthest from the line through its ends when its raw cross
    // product is above threshold (the largest cross product in farthest), else -1: what
    // BRChartFarthestPointFinder answers. The chord must exist. Inline for the remembered answer,
    // which a thinning at another zoom gets for nearly every span it looks at.
    int64_t farthestAbove(NodeId id, double threshold, double& farthest)
    {
        const Node& node = m_nodes[id];
        if (node.state != Node::Farthest) return searchFarthestAbove(id, threshold, farthest);
        return answer(node, threshold, farthest);
    }
    // The two spans the node's farthest point makes (from the chord's start to it, and from it to
    // the chord's end); asked only after farthestAbove() found that point.
    NodeId lowerPart(NodeId node) { return part(node, 0); }
    NodeId upperPart(NodeId node) { return part(node, 1); }

    // How many questions went to the finder since construction: at most two for each span asked
    // about (the rest were remembered).
    int64_t searchCount() const { return m_searches; }
    size_t nodeCount() const { return m_nodes.size(); }

private:
    struct Node {
        Chord chord;
        // Unknown: never asked; NoneAbove: no point lies above noneAbove; Farthest: the farthest
        // point and its cross product are known (-1 when no point between the ends has a value).
        enum State : uint8_t { Unknown, NoneAbove, Farthest } state = Unknown;
        int64_t farthestIndex = -1;
        double farthest = 0.0;
        double noneAbove = 0.0;
        NodeId parts[2] = {0, 0}; // 0: not made yet (the root is nobody's part)
    };

    NodeId addNode(int64_t from, int64_t to);
    // farthestAbove() for a node whose farthest point is not known yet.
    int64_t searchFarthestAbove(NodeId id, double threshold, double& farthest);
    // What farthestAbove() answers once the node's state is final for the threshold.
    static int64_t answer(const Node& node, double threshold, double& farthest)
    {
        if (node.state != Node::Farthest || node.farthestIndex == -1 || !(node.farthest > threshold)) {
            farthest = threshold;
            return -1;
        }
        farthest = node.farthest;
        return node.farthestIndex;
    }
    NodeId part(NodeId id, int side)
    {
        if (const NodeId known = m_nodes[id].parts[side]) return known;
        return makePart(id, side);
    }
    NodeId makePart(NodeId id, int side);

    // On the heap so that the finder's pointer to it survives a move of the tree.
    std::unique_ptr<BRChartPixelLine> m_line;
    BRChartFarthestPointFinder m_finder;
    std::vector<Node> m_nodes;
    int64_t m_first, m_last;
    int64_t m_searches = 0;
};
