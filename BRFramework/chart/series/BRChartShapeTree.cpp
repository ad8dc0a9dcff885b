#include "BRFramework/chart/series/BRChartShapeTree.h"

#include <limits>

namespace {

// The first index from `from` in direction (+1 / -1) that may end a span; -1 for none.
int64_t anchorFrom(const BRChartPixelLine& line, int64_t from, int64_t direction)
{
    for (int64_t i = from; i >= 0 && i < int64_t(line.anchor.size()); i += direction)
        if (line.anchor[size_t(i)]) return i;
    return -1;
}

} // namespace

BRChartShapeTree::BRChartShapeTree(BRChartPixelLine line, int64_t first, int64_t last)
    : m_line(std::make_unique<BRChartPixelLine>(std::move(line))), m_first(first), m_last(last)
{
    m_finder.setLine(*m_line);
    // A thinning splits at most one span per point; most keep far fewer than half of the points.
    m_nodes.reserve(m_line->x.size() / 2 + 1);
    addNode(first, last);
}

BRChartShapeTree::NodeId BRChartShapeTree::addNode(int64_t from, int64_t to)
{
    Node node;
    Chord& chord = node.chord;
    chord.a = anchorFrom(*m_line, from, +1);
    chord.b = anchorFrom(*m_line, to, -1);
    if (chord.exists()) {
        chord.dx = m_line->x[size_t(chord.b)] - m_line->x[size_t(chord.a)];
        chord.dy = m_line->y[size_t(chord.b)] - m_line->y[size_t(chord.a)];
    }
    m_nodes.push_back(node);
    return NodeId(m_nodes.size() - 1);
}

int64_t BRChartShapeTree::searchFarthestAbove(NodeId id, double threshold, double& farthest)
{
    Node& node = m_nodes[id];
    // Every point lies at or below noneAbove, so at or below a higher threshold too.
    const bool belowEarlierThreshold = node.state == Node::NoneAbove && threshold >= node.noneAbove;
    if (!belowEarlierThreshold) {
        // The first question is asked with its threshold (a finder passes over more of a long
        // span then); a lower one after it asks for the farthest point of all, so that no
        // threshold needs a search again. The finder answers the largest cross product whenever
        // it is above the threshold asked, so a point found is the one found for any threshold
        // it passes.
        const double asked = node.state == Node::Unknown ? threshold : -std::numeric_limits<double>::infinity();
        ++m_searches;
        double found = asked;
        const int64_t index = m_finder.farthestPoint(node.chord.a, node.chord.b, asked, found);
        if (index != -1 || node.state == Node::NoneAbove) {
            node.state = Node::Farthest;
            node.farthestIndex = index;
            node.farthest = found;
        } else {
            node.state = Node::NoneAbove;
            node.noneAbove = asked;
        }
    }
    return answer(node, threshold, farthest);
}

BRChartShapeTree::NodeId BRChartShapeTree::makePart(NodeId id, int side)
{
    const Node& node = m_nodes[id];
    const NodeId made =
        side == 0 ? addNode(node.chord.a, node.farthestIndex) : addNode(node.farthestIndex, node.chord.b);
    m_nodes[id].parts[side] = made;
    return made;
}
