#pragma once

#include "BRFramework/map/BRMapMultilineMetricMarker.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

// A dragable metric bubble with a heading band on top and, for two pages or more, a selector band
// under it: the page text ("1/3" by default) between a left and a right arrow. The owner sets
// heading, colours, page count and page; the delegate gives the lines of the page shown. A heading
// wider than the lines widens the bubble by at most 20 % and is truncated beyond. A click on an
// arrow turns the page, wrapping at both ends, and measures the bubble again.
//
// The arrows are the images "BRMapPagingArrowLeft" and "BRMapPagingArrowRight" (tools/make_icons),
// tinted. Main thread only; make it with create().
class BRMapPagingMultilineMetricMarker : public BRMapDragableMultilineMetricMarker {
public:
    BRMapPagingMultilineMetricMarker(BRMapCoordinatePtr coordinate, BRMapCoordinatePtr previousCoordinate,
                                     BRMapExtentsPtr extents, BRMapPreferencesPtr preferences,
                                     platform::Layer* parentLayer, double zPosition = kZPosition);

    const QString& heading() const { return m_heading; }
    void setHeading(const QString& heading) { m_heading = heading; }
    const std::optional<platform::Color>& headingBackgroundColor() const { return m_headingBackgroundColor; }
    void setHeadingBackgroundColor(std::optional<platform::Color> color) { m_headingBackgroundColor = color; }
    // Page index -> colour of that page's heading band.
    const std::map<int64_t, platform::Color>& indexHighlights() const { return m_indexHighlights; }
    void setIndexHighlights(std::map<int64_t, platform::Color> highlights) { m_indexHighlights = std::move(highlights); }
    // A format with two integer arguments (page from 1, pages); empty means "%ld/%ld".
    const QString& pagingFormatString() const { return m_pagingFormatString; }
    void setPagingFormatString(const QString& format) { m_pagingFormatString = format; }
    int64_t currentPageIndex() const { return m_currentPageIndex; }
    void setCurrentPageIndex(int64_t index) { m_currentPageIndex = index; }
    int64_t maxPages() const { return m_maxPages; }
    void setMaxPages(int64_t pages) { m_maxPages = pages; }
    // Stored for the owner; nothing drawn depends on it.
    int64_t highlightPageIndex() const { return m_highlightPageIndex; }
    void setHighlightPageIndex(int64_t index) { m_highlightPageIndex = index; }
    platform::Size headingSize() const { return m_headingSize; }
    platform::Size pagingSize() const { return m_pagingSize; }
    bool leftArrowHighlit() const { return m_leftArrowHighlit; }
    bool rightArrowHighlit() const { return m_rightArrowHighlit; }

    QString pagingText() const;
    platform::TextAttributes headingTextAttr() const;
    // The heading band always exists: (10, 16) at least.
    platform::Size sizeOfHeading() const;
    // Zero for fewer than two pages.
    platform::Size sizeOfPaging() const;
    static void arrowRectsForPagingRect(const platform::Rect& rect, platform::Rect* left, platform::Rect* right);

    platform::Size sizeOfContent() override;
    platform::Rect metricsContentRectForRect(const platform::Rect& rect) const override;
    void drawGlossyContentInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    // Highlights the arrow under the point (parent's coordinates).
    void respondToMoveToPoint(platform::Point point) override;
    // A drag as the base; else a click on a highlighted arrow turns the page (true).
    bool respondToClickOrTapEndAtPoint(platform::Point point) override;

private:
    void drawPageHeadingInRect(platform::GraphicsContext& context, const platform::Rect& rect, double border,
                               const platform::Color& background) const;
    void drawPageSelectorInRect(platform::GraphicsContext& context, const platform::Rect& rect, double border,
                                const platform::Color& background) const;
    platform::Color currentHeadingColor() const;

    QString m_heading;
    std::optional<platform::Color> m_headingBackgroundColor;
    std::map<int64_t, platform::Color> m_indexHighlights;
    QString m_pagingFormatString;
    int64_t m_currentPageIndex = 0;
    int64_t m_maxPages = 0;
    int64_t m_highlightPageIndex = std::numeric_limits<int64_t>::max();
    platform::Size m_headingSize, m_pagingSize;
    bool m_leftArrowHighlit = false, m_rightArrowHighlit = false;
};
