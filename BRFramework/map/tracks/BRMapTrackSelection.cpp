/*
 * Keeps a range's two ends as given and unsorted, so a drag may carry one past the other; only the
 * inside test orders them. startDragAtIndex picks the end that later draggedToIndex calls move.
 */
#include "BRFramework/map/tracks/BRMapTrackSelection.h"

#include <algorithm>

BRMapTrackSelectionPtr BRMapTrackSelection::copy() const
{
    auto selection = std::make_shared<BRMapTrackSelection>(m_startIndex, m_endIndex);
    selection->m_draggingEnd = m_draggingEnd;
    selection->m_startHighlit = m_startHighlit;
    selection->m_endHighlit = m_endHighlit;
    selection->m_identifier = m_identifier;
    return selection;
}

std::shared_ptr<const void> BRMapTrackSelection::identifier() const
{
    if (m_identifier) return m_identifier;
    // Needs a shared_ptr owner, or shared_from_this throws. A copy without a stored identifier
    // therefore answers with itself, not with the original.
    return shared_from_this();
}

bool BRMapTrackSelection::draggedToIndex(int64_t index)
{
    int64_t& end = m_draggingEnd ? m_endIndex : m_startIndex;
    if (end == index) return false;
    end = index;
    return true;
}

bool BRMapTrackSelection::updateStartIndex(int64_t startIndex, int64_t endIndex)
{
    const bool changed = startIndex != m_startIndex || endIndex != m_endIndex;
    m_startIndex = startIndex;
    m_endIndex = endIndex;
    return changed;
}

void BRMapTrackSelection::setHighlights(int64_t index)
{
    m_endHighlit = index == m_endIndex;
    // The end wins on a one-point range: with both ends at 4, index 4 highlights the end alone.
    m_startHighlit = index == m_startIndex && index != m_endIndex;
}

void BRMapTrackSelection::resetHighlights()
{
    if (m_startHighlit) setStartHighlit(false);
    if (m_endHighlit) setEndHighlit(false);
}

bool BRMapTrackSelection::isIndexInside(int64_t index) const
{
    return index >= std::min(m_startIndex, m_endIndex) && index <= std::max(m_startIndex, m_endIndex);
}
