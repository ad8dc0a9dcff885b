#pragma once

#include <QRectF>

// Where a window lets its content be laid out: the content view's rectangle and the part of it
// that no title bar covers, both in the window's coordinates (y down). Windows here put no title
// bar over their content, so a view without a source makes no adjustment; a window that does
// (and tests) gives one and tells the views that read it when it changes (their
// windowContentLayoutDidChange: BRCollectionView, BRCalendarView).
class BRWindowContentLayout {
public:
    virtual ~BRWindowContentLayout() = default;
    virtual QRectF contentRect() const = 0;
    virtual QRectF contentLayoutRect() const = 0;
};
