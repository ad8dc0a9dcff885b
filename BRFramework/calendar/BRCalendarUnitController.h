#pragma once

#include "BRFramework/calendar/BRCalendarDateRange.h"
#include "BRFramework/calendar/BRCalendarDayLayer.h"
#include "BRFramework/calendar/BRCalendarObject.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/layers/Layer.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BRCalendarDayDelegate;
class BRCalendarUnitHost;
class BRDateRangeFormatter;

namespace platform {
class DateFormatter;
class GraphicsContext;
}

// The date tools a calendar controller shares with all its units: its calendar (with the user's
// first weekday), a date formatter and a range formatter. The formatters are reconfigured before
// each use, so they belong to the main thread.
struct BRCalendarFormatters {
    std::shared_ptr<platform::Calendar> calendar;
    std::shared_ptr<platform::DateFormatter> dateFormatter;
    std::shared_ptr<BRDateRangeFormatter> rangeFormatter;

    // The current calendar with the user's first weekday, and formatters of the current locale.
    static BRCalendarFormatters current();
};

// One unit of a calendar: a week (display mode week) or a month (month and mini modes). It owns
// the unit's layer, placed by the calendar controller in the parent layer it was made in, and one
// BRCalendarDayLayer per day cell (7 in a week unit, 7 x 6 in a month unit: every month unit has
// six rows), row-major from the top row, columns in weekday order from the calendar's first
// weekday. It draws everything inside: background, heading, weekday names, day fills, day numbers
// with their highlight tab, and lays out each day's items for the delegate to draw. It answers hit
// tests for days and items, runs the tab's reaction to the pointer, fades the other days while one
// is marked, and plays the flash that points out a day.
//
// Content cycle: setReferenceDate / setDisplayMode mark the content stale; setFrame with a new
// size marks the layout stale and runs updateContent. updateContent tells the delegate which
// items leave (the old days' items) and arrive (the new days'), and redraws only the day layers
// whose day, out-of-range flag or frame changed (or all of them after a content change).
//
// Geometry is in the unit layer's coordinates, y up ("top" is the larger y). Text is measured
// through textMeasurer, which tests fix so that layout does not depend on the machine's fonts.
//
// Lifetime: units live in a std::shared_ptr (make them with std::make_shared). The host and the
// delegate are plain pointers whose owners outlive the unit (the host) or clear them (the
// delegate). The delayed tab highlight is cancelled when the unit dies; a running flash holds only
// its day layer. On destruction the unit clears its layers' delegate and removes its layer. Main
// thread only.
class BRCalendarUnitController : public BRCalendarObject, public platform::LayerDrawingDelegate {
public:
    using Date = platform::Date;
    using Point = platform::Point;
    using Rect = platform::Rect;
    using Size = platform::Size;
    using TextMeasurer = std::function<Size(const QString&, const platform::TextAttributes&)>;

    // The seconds the pointer rests in a day before its tab shows.
    static constexpr double kHighlightDelay = 1.0;
    // The seconds of the fade when a day is activated, and of each flash step.
    static constexpr double kActivationDuration = 0.2;
    static constexpr double kFlashStepDuration = 0.1;

    // host must not be null. The layer is made with the frame in parentLayer (may be null), with
    // no day layers until the first updateContent.
    BRCalendarUnitController(BRCalendarUnitHost* host, BRCalendarFormatters formatters,
                             std::shared_ptr<BRCalendarPreferences> preferences, platform::Layer* parentLayer,
                             Date referenceDate, int32_t displayMode, const Rect& frame);
    ~BRCalendarUnitController() override;
    BRCalendarUnitController(const BRCalendarUnitController&) = delete;
    BRCalendarUnitController& operator=(const BRCalendarUnitController&) = delete;

    BRCalendarUnitHost& host() const { return *m_host; }
    const platform::LayerPtr& layer() const { return m_layer; }
    const std::vector<BRCalendarDayLayerPtr>& dayLayers() const { return m_dayLayers; }
    BRCalendarDayDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRCalendarDayDelegate* delegate) { m_delegate = delegate; }
    // platform::sizeWithAttributes unless set.
    void setTextMeasurer(TextMeasurer measurer) { m_measure = std::move(measurer); }

    // ---- dates ----
    Date referenceDate() const { return m_referenceDate; }
    // Marks the content stale when the date differs; the unit range follows at the next
    // setDisplayMode (the calendar controller sets both when it reuses a unit).
    void setReferenceDate(Date date);
    int32_t displayMode() const { return m_displayMode; }
    // Also sets the unit range from the reference date and the mode's configuration.
    void setDisplayMode(int32_t mode);
    // The configuration of the mode: an all-zero one (reads 0 everywhere) for an unknown mode.
    const BRCalendarVisualConfiguration& configuration() const;
    // The first day of the week or month up to, excluding, the first day of the next.
    const BRCalendarDateRange& unitRange() const { return m_unitRange; }
    // Today up to, excluding, tomorrow; renewed at every content update.
    const BRCalendarDateRange& todayRange() const { return m_todayRange; }
    // The dates of the days that belong to the unit.
    std::vector<Date> allDays() const;

    // ---- content cycle ----
    Rect frame() const { return m_layer->frame(); }
    void setFrame(const Rect& frame);
    // Moves the layer; with animated, an explicit ease-in-ease-out "position" animation.
    void offsetFrame(double dx, double dy, bool animated, double duration);
    void stopAnimations() { m_layer->removeAllAnimations(); }
    void updateContent();
    bool needsContentUpdate() const { return m_needsContentUpdate; }
    bool needsLayoutUpdate() const { return m_needsLayoutUpdate; }
    // The calendar controller calls this when its item date range changed: the unit is redrawn
    // greyer or brighter (only while colorizesOutOfRangeUnits is on).
    void itemDateRangeDidChange();

    // ---- redrawing and items ----
    void setNeedsDisplayDays();
    // Every day layer (in range or not) whose day holds the date.
    void setNeedsDisplayForDate(Date date);
    BRCalendarDayLayerPtr layerRepresentingItem(const platform::ObjectPtr& item) const;
    // Each item of each in-range day, days in order, a day's items unsorted; stop ends the walk.
    void enumerateDayItems(const std::function<void(Date day, const platform::ObjectPtr& item, bool& stop)>& block) const;
    // The items of the list whose date lies in the unit range.
    void enumerateInRangeItems(const std::vector<platform::ObjectPtr>& items,
                               const std::function<void(const platform::ObjectPtr&)>& block) const;
    void controllerRemovedItems(const std::vector<platform::ObjectPtr>& items);
    void controllerAddedItems(const std::vector<platform::ObjectPtr>& items);
    // Tells the delegate that every item of every in-range day leaves.
    void cleanup();

    // ---- geometry ----
    static constexpr double kMargin = 6.0;
    int columnsInUnit() const;
    int rowsInUnit() const;
    Rect unitVisibleFrame() const;
    Rect unitClientFrame() const;
    // The long heading's size with the measuring attributes.
    Size headingSize() const;
    // The tallest short standalone weekday name with the weekday attributes.
    double dayLabelsHeight() const;
    Rect headerFrame() const;
    Rect separatorFrame() const;
    Rect daysFrame() const;
    // The week's range text, or the month as "MMMyy" (short) or "MMMMyyyy" in the formatter's
    // locale. Kept until the reference date or the display mode changes.
    QString heading(bool shortForm) const;
    // The long heading when it is no wider than width, else the short one.
    QString headingForWidth(double width) const;
    // The standalone, then the short weekday names (uppercased when the configuration says so)
    // when every one fits the width; else the very short ones. Sunday first.
    QStringList dayNamesForWidth(double width) const;
    // The names over the day columns of the given width, the calendar's first weekday first; empty
    // when fewer names than columns come back.
    QStringList dayNamesInColumnOrder(double columnWidth) const;

    // ---- hit testing (points in unit-layer coordinates unless said) ----
    struct DayHit {
        BRCalendarDayLayerPtr layer;
        Point convertedPoint; // in the day layer
    };
    std::optional<DayHit> dayLayerAtPoint(Point point) const;
    struct ItemHit {
        platform::ObjectPtr item;
        Rect rect; // in the day layer
    };
    // point in the day layer's coordinates; none for out-of-range days, days without items or
    // not drawn yet. Later items (by date) win.
    std::optional<ItemHit> itemForPoint(Point point, const BRCalendarDayLayer& dayLayer) const;
    // The day under the point (always, when there is one) and the item hit in it.
    struct Location {
        std::optional<DayHit> day;
        std::optional<ItemHit> item;
    };
    Location locateItem(Point point) const;
    // The rectangle of item index of count in the item area.
    Rect frameRectForItem(int index, int count, const Rect& area) const;

    // ---- the day-number tab (only while supportsDayHighlight; points in day-layer coordinates) ----
    BRCalendarDayLayer* actionHighlight() const { return m_actionHighlight; }
    // The highlighted day's tab goes (state 0) and a pending highlight is cancelled.
    void removeActionHighlight();
    // The pointer entered a day: the tab shows kHighlightDelay later (hovered when the point lies
    // in the tab), unless the pointer moves on first.
    void setActionHighlightAtPoint(Point point, BRCalendarDayLayer& dayLayer);
    void respondToMouseMove(Point point, BRCalendarDayLayer& dayLayer);
    // A press inside the shown tab: pressed, true (the controller reports the day's action spot).
    bool respondToClickOrTap(Point point, BRCalendarDayLayer& dayLayer);
    // Release on the highlighted day: inside the tab hovered and true; outside shown and false.
    bool respondToClickOrTapEnd(Point point, BRCalendarDayLayer& dayLayer);

    // ---- activation and flash ----
    // Within kActivationDuration, the day fully opaque and every other day at opacity.
    void activateLayer(const BRCalendarDayLayer* dayLayer, double opacity = 0.75);
    void deactivateLayer() { activateLayer(nullptr, 1.0); }
    // The day swells and shrinks about its centre in nine steps, ending at the identity.
    void flashDayLayer(const BRCalendarDayLayerPtr& dayLayer);
    // Flashes the latest in-range day not after the date.
    void flashDayForDate(Date date);

    // ---- drawing (layer delegate) ----
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;

private:
    std::optional<platform::TextAttributes> attributes(const QString& key) const;
    Size measure(const QString& text, const std::optional<platform::TextAttributes>& attributes) const;
    QString formatDate(Date date, const QString& pattern) const;
    bool unitInItemRange() const;
    bool isWeek() const { return m_displayMode == 0; }
    void makeDaysAndLayout(bool layout, bool forceRedisplay);
    void setDays(int columns, int rows, bool layoutFrames, bool forceRedisplay);
    void tellDelegateAboutDayItems(bool removing);

    void drawUnit(platform::GraphicsContext& context);
    void drawBackground(platform::GraphicsContext& context, const Rect& daysRect, const Rect& headerRect);
    void drawDeepPurpleBackground(platform::GraphicsContext& context, const Rect& daysRect);
    void drawHeader(platform::GraphicsContext& context, const Rect& header);
    void drawDay(BRCalendarDayLayer& day, platform::GraphicsContext& context);
    void drawHighlight(platform::GraphicsContext& context, const Rect& bounds, int32_t state, bool shadow) const;
    bool drawItems(BRCalendarDayLayer& day, platform::GraphicsContext& context, const Rect& area);

    BRCalendarUnitHost* m_host;
    BRCalendarFormatters m_formatters;
    int m_firstWeekday; // read once from the calendar
    platform::LayerPtr m_layer;
    std::vector<BRCalendarDayLayerPtr> m_dayLayers;
    BRCalendarDayDelegate* m_delegate = nullptr;
    TextMeasurer m_measure;
    Date m_referenceDate;
    int32_t m_displayMode = -1;
    BRCalendarVisualConfigurationPtr m_configuration;
    BRCalendarDateRange m_unitRange;
    BRCalendarDateRange m_todayRange;
    bool m_needsContentUpdate = false;
    bool m_needsLayoutUpdate = false;
    mutable std::optional<QString> m_headings[2]; // long, short
    BRCalendarDayLayer* m_actionHighlight = nullptr;
    platform::CancellationToken m_pendingHighlight;
};

using BRCalendarUnitControllerPtr = std::shared_ptr<BRCalendarUnitController>;
