#pragma once

#include <cstdint>
#include <memory>

class BRMapTrackSelection;
using BRMapTrackSelectionPtr = std::shared_ptr<BRMapTrackSelection>;

// One range selection on a track: two track indexes, the start possibly above the end (a range
// dragged backwards), which end follows a drag, which end is under the pointer, and the caller's
// identifier. A value-like object shared by pointer between the track controller, its markers and
// the selection delegate; main thread only.
class BRMapTrackSelection : public std::enable_shared_from_this<BRMapTrackSelection> {
public:
    BRMapTrackSelection(int64_t startIndex, int64_t endIndex) : m_startIndex(startIndex), m_endIndex(endIndex) {}
    static BRMapTrackSelectionPtr mapTrackSelectionWithStartIndex(int64_t startIndex, int64_t endIndex)
    {
        return std::make_shared<BRMapTrackSelection>(startIndex, endIndex);
    }
    // Both indexes, the drag end, the highlights and the stored identifier (the same object).
    BRMapTrackSelectionPtr copy() const;

    int64_t startIndex() const { return m_startIndex; }
    int64_t endIndex() const { return m_endIndex; }
    // True: the end index follows a drag; false: the start index. True on creation.
    bool draggingEnd() const { return m_draggingEnd; }
    bool startHighlit() const { return m_startHighlit; }
    bool endHighlit() const { return m_endHighlit; }
    void setStartHighlit(bool highlit) { m_startHighlit = highlit; }
    void setEndHighlit(bool highlit) { m_endHighlit = highlit; }
    // The caller's identifier; the selection itself while none is set.
    std::shared_ptr<const void> identifier() const;
    void setIdentifier(std::shared_ptr<const void> identifier) { m_identifier = std::move(identifier); }

    void startDragAtIndex(int64_t index) { m_draggingEnd = index == m_endIndex; }
    // Moves the dragging end; true when it changed.
    bool draggedToIndex(int64_t index);
    // True when either index changed.
    bool updateStartIndex(int64_t startIndex, int64_t endIndex);
    void setHighlights(int64_t index);
    void resetHighlights();
    bool isStartOrEndIndex(int64_t index) const { return index == m_startIndex || index == m_endIndex; }
    // Between the two ends inclusive, whichever is larger.
    bool isIndexInside(int64_t index) const;

private:
    int64_t m_startIndex;
    int64_t m_endIndex;
    bool m_draggingEnd = true;
    bool m_startHighlit = false;
    bool m_endHighlit = false;
    std::shared_ptr<const void> m_identifier;
};
