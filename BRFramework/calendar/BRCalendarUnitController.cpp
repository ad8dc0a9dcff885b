/*
 * Keeps one week or month of a calendar as a unit layer with a grid of day layers, and works out
 * its geometry, texts and items. The reference date and display mode give the date range;
 * updateContent then makes or drops day layers, dates and places them, and requests redraws. A new
 * date or mode only raises a flag until updateContent runs, and the range follows a new date once
 * setDisplayMode is called after it. Drawing and hit testing share the frames computed here, which
 * nest inward from the layer's bounds with y pointing up.
 */
#include "BRFramework/calendar/BRCalendarUnitController.h"

#include "BRFramework/BRDateRangeFormatter.h"
#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "BRFramework/calendar/BRCalendarItemLayout.h"
#include "BRFramework/calendar/BRCalendarUnitHost.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>

using platform::Calendar;
using platform::Date;
using platform::Layer;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The configuration of an unknown display mode: every metric 0, no text attributes.
const BRCalendarVisualConfiguration& emptyConfiguration()
{
    // The object is static because configuration() hands out a reference to it that must outlive
    // the call.
    static const BRCalendarVisualConfiguration empty;
    return empty;
}

} // namespace

// Copies of the result share these objects, so units built from one set also share the date
// formatter whose pattern formatDate changes.
BRCalendarFormatters BRCalendarFormatters::current()
{
    return {std::make_shared<Calendar>(currentCalendarWithCustomFirstWeekDay()),
            std::make_shared<platform::DateFormatter>(), std::make_shared<BRDateRangeFormatter>()};
}

// The formatters parameter has been moved from by the time m_firstWeekday is set, so that value is
// read from the member. Members are initialised in the order of their declaration, so m_formatters
// has to be declared before m_firstWeekday.
BRCalendarUnitController::BRCalendarUnitController(BRCalendarUnitHost* host, BRCalendarFormatters formatters,
                                                   std::shared_ptr<BRCalendarPreferences> preferences,
                                                   Layer* parentLayer, Date referenceDate, int32_t displayMode,
                                                   const Rect& frame)
    : BRCalendarObject(std::move(preferences)),
      m_host(host),
      m_formatters(std::move(formatters)),
      m_firstWeekday(m_formatters.calendar->firstWeekday()),
      m_layer(Layer::layer()),
      m_measure(&platform::sizeWithAttributes)
{
    m_layer->setDelegate(this);
    // With the anchor at the origin, the layer's position is its lower left corner, which lets
    // setFrame and offsetFrame work with frame origins directly.
    m_layer->setAnchorPoint({0, 0});
    m_layer->setZPosition(10);
    m_layer->setOpacity(1);
    m_layer->setNeedsDisplayOnBoundsChange(false);
    m_layer->setBounds(Rect(0, 0, frame.size.width, frame.size.height));
    m_layer->setPosition(frame.origin);
    if (parentLayer) addSublayerAndUpdateContentsScale(*parentLayer, m_layer);
    // The date must come first, since setDisplayMode computes the unit's range from it. No day
    // layers exist yet; updateContent makes them.
    setReferenceDate(referenceDate);
    setDisplayMode(displayMode);
}

BRCalendarUnitController::~BRCalendarUnitController()
{
    m_pendingHighlight.cancel();
    m_delegate = nullptr;
    // The layers are held by shared pointers and may live on elsewhere, while their delegate is
    // this object; clearing it stops them from calling back into a destroyed controller.
    for (const auto& day : m_dayLayers) {
        day->setDelegate(nullptr);
        day->removeFromSuperlayer();
    }
    m_layer->setDelegate(nullptr);
    m_layer->removeFromSuperlayer();
}

// ---- dates --------------------------------------------------------------------------------------

void BRCalendarUnitController::setReferenceDate(Date date)
{
    // Only the headings are dropped here. The unit's range still belongs to the old date until
    // setDisplayMode is called again, even if the mode stays the same.
    if (date == m_referenceDate) return;
    m_referenceDate = date;
    m_headings[0] = m_headings[1] = std::nullopt;
    m_needsContentUpdate = true;
}

void BRCalendarUnitController::setDisplayMode(int32_t mode)
{
    // There is no early return for an unchanged mode: a repeated call is the way to refresh the
    // range and the configuration.
    m_displayMode = mode;
    m_headings[0] = m_headings[1] = std::nullopt;
    const Calendar& calendar = *m_formatters.calendar;
    // Any mode other than week is treated as a month. The end is found by calendar arithmetic and
    // not by adding hours, so it stays right for months of different lengths and across clock
    // changes.
    const Date from = mode == BRCalendarDisplayModeWeek ? calendar.startOfWeek(m_referenceDate)
                                                        : calendar.startOfMonth(m_referenceDate);
    const Date to = mode == BRCalendarDisplayModeWeek ? calendar.dateByAddingUnit(Calendar::Day, 7, from)
                                                      : calendar.dateByAddingUnit(Calendar::Month, 1, from);
    m_unitRange = BRCalendarDateRange::dateRangeFrom(from, to, true);
    m_configuration = preferences()->configurationForDisplayMode(mode);
    m_needsContentUpdate = true;
}

const BRCalendarVisualConfiguration& BRCalendarUnitController::configuration() const
{
    return m_configuration ? *m_configuration : emptyConfiguration();
}

std::vector<Date> BRCalendarUnitController::allDays() const
{
    // The dates come from the day layers, so the list is empty until updateContent has run, and it
    // leaves out the cells of neighbouring months.
    std::vector<Date> days;
    for (const auto& day : m_dayLayers)
        if (!day->dateOutsideUnitRange()) days.push_back(day->date());
    return days;
}

// ---- content cycle ------------------------------------------------------------------------------

void BRCalendarUnitController::setFrame(const Rect& frame)
{
    // A pure move needs neither layout nor redraw, so it stops after setting the position, and a
    // pending content change stays pending. A new size is laid out at once through updateContent.
    const Size old = m_layer->bounds().size;
    m_layer->setPosition(frame.origin);
    if (old == frame.size) {
        m_needsLayoutUpdate = false;
        return;
    }
    m_needsLayoutUpdate = true;
    m_layer->setBounds(Rect(0, 0, frame.size.width, frame.size.height));
    updateContent();
}

void BRCalendarUnitController::offsetFrame(double dx, double dy, bool animated, double duration)
{
    const Point from = m_layer->position();
    const Point to{from.x + dx, from.y + dy};
    // The position takes its final value at once and the animation only shows the way there, so
    // the layer stays at its destination when the animation ends.
    m_layer->setPosition(to);
    if (!animated) return;
    auto animation = platform::BasicAnimation::animationWithKeyPath(platform::LayerKeys::position);
    animation->setFromValue(platform::LayerValue(from));
    animation->setToValue(platform::LayerValue(to));
    animation->setDuration(duration);
    animation->setTimingFunction(platform::TimingFunction::named(platform::TimingFunction::Name::EaseInEaseOut));
    m_layer->addAnimation(animation, platform::LayerKeys::position);
}

void BRCalendarUnitController::updateContent()
{
    // The delegate must hear of the leaving items while the day layers still carry their old
    // dates, because the items are looked up by those dates. The arriving items are reported
    // further down, after the days have been given new ones.
    if (m_needsContentUpdate) cleanup();
    const Calendar& calendar = *m_formatters.calendar;
    const Date today = calendar.startOfDay(Date::now());
    // Today's range is renewed before the early return, so calling this after midnight is enough
    // for later draws to mark the right day, even when nothing else has changed.
    m_todayRange = BRCalendarDateRange::dateRangeFrom(today, calendar.dateByAddingUnit(Calendar::Day, 1, today), true);
    if (!m_needsContentUpdate && !m_needsLayoutUpdate) return;
    makeDaysAndLayout(true, m_needsContentUpdate);
    m_layer->setNeedsDisplay();
    if (m_needsContentUpdate) tellDelegateAboutDayItems(false);
    m_needsContentUpdate = false;
}

void BRCalendarUnitController::itemDateRangeDidChange()
{
    // The items' range influences the colours only under this preference, so without it a redraw
    // would change nothing.
    if (!preferences()->colorizesOutOfRangeUnits()) return;
    m_layer->setNeedsDisplay();
    setNeedsDisplayDays();
}

void BRCalendarUnitController::makeDaysAndLayout(bool layout, bool forceRedisplay)
{
    const int columns = columnsInUnit(), rows = rowsInUnit();
    // A month in a seven-day calendar has 42 cells and a week 7, so going from month to week drops
    // 35 layers from the back and reuses the rest.
    const size_t count = size_t(std::max(0, columns * rows));
    while (m_dayLayers.size() > count) {
        // m_actionHighlight is a plain pointer, so it has to be cleared before the layer it points
        // to is released.
        if (m_actionHighlight == m_dayLayers.back().get()) removeActionHighlight();
        m_dayLayers.back()->setDelegate(nullptr);
        m_dayLayers.back()->removeFromSuperlayer();
        m_dayLayers.pop_back();
    }
    while (m_dayLayers.size() < count) {
        auto day = std::make_shared<BRCalendarDayLayer>();
        day->setAnchorPoint({0, 0});
        day->setZPosition(20);
        day->setOpacity(1);
        // setDays compares old and new frames itself and requests the redraw, so the layer need
        // not do so on a change of bounds.
        day->setNeedsDisplayOnBoundsChange(false);
        day->setDelegate(this);
        addSublayerAndUpdateContentsScale(*m_layer, day);
        m_dayLayers.push_back(std::move(day));
    }
    setDays(columns, rows, layout, forceRedisplay);
}

void BRCalendarUnitController::setDays(int columns, int rows, bool layoutFrames, bool forceRedisplay)
{
    const Calendar& calendar = *m_formatters.calendar;
    int leading = 0;
    if (!isWeek()) {
        // This counts the cells before the first of the month. Weekdays are numbered from 1 for
        // Sunday: a month starting on Wednesday (4) with weeks from Monday (2) has 2. One starting
        // on Sunday gives -1, which becomes 6 after adding the 7 columns.
        leading = calendar.component(Calendar::Weekday, m_unitRange.from) - m_firstWeekday;
        if (leading < 0) leading += columns;
    }
    std::vector<BRCalendarSpan> columnSpans, rowSpans;
    Rect days;
    if (layoutFrames) {
        days = daysFrame();
        columnSpans = BRCalendarSpans(std::trunc(days.size.width), columns, configuration().metrics().unitDayCellSpacing);
        rowSpans = BRCalendarSpans(std::trunc(days.size.height), rows, configuration().metrics().unitDayCellSpacing);
    }
    const Date nextMonth = calendar.dateByAddingUnit(Calendar::Month, 1, calendar.startOfMonth(m_referenceDate));
    for (int i = 0; i < columns * rows && size_t(i) < m_dayLayers.size(); ++i) {
        BRCalendarDayLayer& day = *m_dayLayers[size_t(i)];
        bool redisplay = forceRedisplay;
        // Cells before the unit get a negative offset: with 6 leading cells, the first one is six
        // days before the start of the range.
        const Date date = calendar.dateByAddingUnit(Calendar::Day, i - leading, m_unitRange.from);
        if (day.date() != date) {
            day.setDate(date);
            redisplay = true;
        }
        day.resetStateNotNeedingDisplay();
        // A week has no outside days. In a month they are the leading cells and everything from
        // the first of the next month on.
        const bool outside = !isWeek() && (i - leading < 0 || date >= nextMonth);
        if (day.dateOutsideUnitRange() != outside) {
            day.setDateOutsideUnitRange(outside);
            redisplay = true;
        }
        if (layoutFrames) {
            const BRCalendarSpan& column = columnSpans[size_t(i % columns)];
            const BRCalendarSpan& row = rowSpans[size_t(i / columns)];
            // Rows are counted from the top while y points up, so the offset is taken from the
            // upper edge: with the top at 300, a row at offset 50 and 49 high starts at 201.
            const Rect frame(days.minX() + column.offset, days.maxY() - row.offset - row.length, column.length,
                             row.length);
            if (day.frame() != frame) {
                day.setFrame(frame);
                redisplay = true;
            }
        }
        // A redraw is requested only for a day whose date, outside state or frame has changed,
        // unless the caller forces it for all.
        if (redisplay) day.setNeedsDisplay();
    }
}

void BRCalendarUnitController::tellDelegateAboutDayItems(bool removing)
{
    if (!m_delegate) return;
    // The stop flag is never set, so the items of every day inside the unit are reported.
    enumerateDayItems([&](Date, const platform::ObjectPtr& item, bool&) {
        if (removing) m_delegate->calendarViewWillRemoveItem(*m_host, item, -1);
        else m_delegate->calendarViewWillDisplayItem(*m_host, item, -1);
    });
}

void BRCalendarUnitController::cleanup() { tellDelegateAboutDayItems(true); }

// ---- redrawing and items ------------------------------------------------------------------------

void BRCalendarUnitController::setNeedsDisplayDays()
{
    for (const auto& day : m_dayLayers) day->setNeedsDisplay();
}

void BRCalendarUnitController::setNeedsDisplayForDate(Date date)
{
    const Calendar& calendar = *m_formatters.calendar;
    for (const auto& day : m_dayLayers) {
        // A day covers the time from its start up to, but not including, the start of the next.
        // Outside days are compared too, since their cells also show a date.
        if (day->date() <= date && date < calendar.dateByAddingUnit(Calendar::Day, 1, day->date()))
            day->setNeedsDisplay();
    }
}

BRCalendarDayLayerPtr BRCalendarUnitController::layerRepresentingItem(const platform::ObjectPtr& item) const
{
    // The result is null for an item without a date or with one beyond the grid. Cells of
    // neighbouring months count as matches here, although drawDay draws no items in them.
    const std::optional<Date> date = BRCalendarItemDate(item);
    if (!date) return nullptr;
    const Calendar& calendar = *m_formatters.calendar;
    for (const auto& day : m_dayLayers) {
        if (day->date() <= *date && *date < calendar.dateByAddingUnit(Calendar::Day, 1, day->date())) return day;
    }
    return nullptr;
}

void BRCalendarUnitController::enumerateDayItems(
    const std::function<void(Date, const platform::ObjectPtr&, bool&)>& block) const
{
    bool stop = false;
    for (const auto& day : m_dayLayers) {
        if (day->dateOutsideUnitRange()) continue;
        for (const auto& item : m_host->itemsForDay(day->date(), false)) {
            // The block receives the flag by reference; setting it ends the walk over the
            // remaining items and days alike.
            block(day->date(), item, stop);
            if (stop) return;
        }
    }
}

void BRCalendarUnitController::enumerateInRangeItems(const std::vector<platform::ObjectPtr>& items,
                                                     const std::function<void(const platform::ObjectPtr&)>& block) const
{
    // This goes through the list it is given and does not ask the host for items, so it also
    // serves ones that are being removed. Items without a date are skipped.
    for (const auto& item : items) {
        const std::optional<Date> date = BRCalendarItemDate(item);
        if (date && m_unitRange.containsDate(*date)) block(item);
    }
}

void BRCalendarUnitController::controllerRemovedItems(const std::vector<platform::ObjectPtr>& items)
{
    if (!m_delegate) return;
    enumerateInRangeItems(items, [&](const platform::ObjectPtr& item) {
        m_delegate->calendarViewWillRemoveItem(*m_host, item, -1);
    });
}

void BRCalendarUnitController::controllerAddedItems(const std::vector<platform::ObjectPtr>& items)
{
    if (!m_delegate) return;
    enumerateInRangeItems(items, [&](const platform::ObjectPtr& item) {
        m_delegate->calendarViewWillDisplayItem(*m_host, item, -1);
    });
}

// ---- geometry -----------------------------------------------------------------------------------

int BRCalendarUnitController::columnsInUnit() const
{
    return m_formatters.calendar->maximumRangeOfUnit(Calendar::Weekday).length;
}

int BRCalendarUnitController::rowsInUnit() const
{
    if (isWeek()) return 1;
    const int days = columnsInUnit();
    const int maxDays = m_formatters.calendar->maximumRangeOfUnit(Calendar::Day).length;
    // The count covers the longest month in its worst position, so all months get the same grid.
    // With 31 days and 7 columns, up to 6 leading cells make 37, and (31 + 6 + 6) / 7 rounds down
    // to 6 rows.
    return (maxDays + days - 1 + days - 1) / days;
}

Rect BRCalendarUnitController::unitVisibleFrame() const
{
    // The frames nest: in a layer 200 wide, a margin of 8 leaves 184 visible, and a border of 2
    // then leaves 180 for the client frame.
    const double margin = configuration().metrics().unitMargin;
    return m_layer->bounds().insetBy(margin, margin);
}

Rect BRCalendarUnitController::unitClientFrame() const
{
    const double border = configuration().metrics().unitBorder;
    return unitVisibleFrame().insetBy(border, border);
}

Size BRCalendarUnitController::headingSize() const
{
    // The long heading is measured even when the short one will be drawn, so the header's height
    // does not depend on which form fits.
    return measure(heading(false), attributes(BRCalendarTextKeys::unitHeadingMeasuring));
}

double BRCalendarUnitController::dayLabelsHeight() const
{
    const auto weekdayAttributes = attributes(BRCalendarTextKeys::weekdays);
    double height = 0.0;
    // The tallest name sets the height. The short names are measured whatever form is drawn later,
    // so the header's height does not vary with the column width.
    for (const QString& name : m_formatters.dateFormatter->shortStandaloneWeekdaySymbols())
        height = std::max(height, measure(name, weekdayAttributes).height);
    return height;
}

namespace {

double headerHeight(const BRCalendarUnitMetrics& m, double headingHeight, double labelsHeight)
{
    return m.unitHeadingSpacingTop + headingHeight + m.unitHeadingSpacingBottom + labelsHeight;
}

} // namespace

Rect BRCalendarUnitController::headerFrame() const
{
    const Rect client = unitClientFrame();
    const double height = headerHeight(configuration().metrics(), headingSize().height, dayLabelsHeight());
    // The header hangs from the top of the client frame, which is why its height is subtracted
    // from maxY.
    return Rect(client.minX(), client.maxY() - height, client.size.width, height);
}

Rect BRCalendarUnitController::separatorFrame() const
{
    const BRCalendarUnitMetrics& m = configuration().metrics();
    const Rect client = unitClientFrame();
    // The separator fills the gap between the heading and the weekday names, so its height is
    // exactly the spacing below the heading.
    const double top = client.maxY() - m.unitHeadingSpacingTop - headingSize().height;
    return Rect(client.minX(), top - m.unitHeadingSpacingBottom, client.size.width, m.unitHeadingSpacingBottom);
}

Rect BRCalendarUnitController::daysFrame() const
{
    const BRCalendarUnitMetrics& m = configuration().metrics();
    const Rect client = unitClientFrame();
    // The header is rounded up so that the days never reach into it: a height of 41.3 counts as
    // 42, and with a spacing of 5 a client frame 200 high leaves 153 for the days.
    const double header = std::ceil(headerHeight(m, headingSize().height, dayLabelsHeight())) + m.unitHeaderContentSpacing;
    return Rect(client.minX(), client.minY(), client.size.width, client.size.height - header);
}

QString BRCalendarUnitController::heading(bool shortForm) const
{
    // Each form is built once and kept until setReferenceDate or setDisplayMode clears both. A
    // week is named by its first and last day, so with seven columns the last is six days after
    // the first.
    std::optional<QString>& kept = m_headings[shortForm ? 1 : 0];
    if (kept) return *kept;
    if (isWeek()) {
        const Calendar& calendar = *m_formatters.calendar;
        const Date first = calendar.startOfWeek(m_referenceDate);
        const Date last = calendar.dateByAddingUnit(Calendar::Day, columnsInUnit() - 1, first);
        kept = m_formatters.rangeFormatter->rangeStringFromDate(first, last, calendar, shortForm);
    } else {
        // The template only says which fields are wanted; the locale decides their order and
        // separators.
        const QString pattern = platform::DateFormatter::dateFormatFromTemplate(
            shortForm ? QStringLiteral("MMMyy") : QStringLiteral("MMMMyyyy"), m_formatters.dateFormatter->locale());
        kept = formatDate(m_referenceDate, pattern);
    }
    return *kept;
}

QString BRCalendarUnitController::headingForWidth(double width) const
{
    const QString longHeading = heading(false);
    if (measure(longHeading, attributes(BRCalendarTextKeys::unitHeadingMeasuring)).width <= width) return longHeading;
    // The short form is the last resort and is returned unmeasured, so the caller has to cope with
    // one that is too wide.
    return heading(true);
}

QStringList BRCalendarUnitController::dayNamesForWidth(double width) const
{
    const platform::DateFormatter& formatter = *m_formatters.dateFormatter;
    const auto weekdayAttributes = attributes(BRCalendarTextKeys::weekdays);
    const bool uppercase = configuration().metrics().usesUppercaseDayNames;
    // A form is used only if all its names fit, so the columns never mix long and short names.
    // Capitals are applied before measuring because they change the width. If neither form fits,
    // the shortest names are returned without a check.
    for (QStringList names : {formatter.standaloneWeekdaySymbols(), formatter.shortWeekdaySymbols()}) {
        if (uppercase)
            for (QString& name : names) name = name.toUpper();
        const bool fits = std::all_of(names.begin(), names.end(), [&](const QString& name) {
            return measure(name, weekdayAttributes).width <= width;
        });
        if (fits && !names.isEmpty()) return names;
    }
    return formatter.veryShortWeekdaySymbols();
}

QStringList BRCalendarUnitController::dayNamesInColumnOrder(double columnWidth) const
{
    const int n = columnsInUnit();
    const QStringList names = dayNamesForWidth(columnWidth - 2 * configuration().metrics().unitDayLabelSpacing);
    // An incomplete set of names gives an empty list, which tells drawHeader to leave the row out
    // rather than index past the end.
    if (names.size() < n) return {};
    QStringList columns;
    // The symbols start with Sunday and weekdays count from 1. With weeks from Monday (2), column
    // 0 takes index 1 and column 6 takes 7 % 7 = 0, which is Sunday.
    for (int i = 0; i < n; ++i) columns.append(names[(i + m_firstWeekday - 1) % n]);
    return columns;
}

Rect BRCalendarUnitController::frameRectForItem(int index, int count, const Rect& area) const
{
    // Drawing and hit testing both get their frames here, so an item is found where it was
    // painted.
    return BRCalendarItemFrame(index, count, area, configuration().metrics());
}

// ---- hit testing --------------------------------------------------------------------------------

std::optional<BRCalendarUnitController::DayHit> BRCalendarUnitController::dayLayerAtPoint(Point point) const
{
    for (const auto& day : m_dayLayers) {
        // The point is in the unit layer's coordinates and the hit carries it converted to the
        // day's own. A point in the gap between two cells hits no day.
        if (day->frame().contains(point)) return DayHit{day, day->convertPointFromLayer(point, m_layer.get())};
    }
    return std::nullopt;
}

std::optional<BRCalendarUnitController::ItemHit> BRCalendarUnitController::itemForPoint(
    Point point, const BRCalendarDayLayer& dayLayer) const
{
    const std::optional<Rect> area = dayLayer.dayContentsRect();
    if (dayLayer.dateOutsideUnitRange() || !area) return std::nullopt;
    const std::vector<platform::ObjectPtr> items = m_host->itemsForDay(dayLayer.date(), true);
    const int count = int(items.size());
    // The search runs backwards because later items are drawn over earlier ones, so where frames
    // overlap the topmost item is found.
    for (int k = count - 1; k >= 0; --k) {
        const Rect rect = frameRectForItem(k, count, *area);
        if (rect.contains(point)) return ItemHit{items[size_t(k)], rect};
    }
    return std::nullopt;
}

BRCalendarUnitController::Location BRCalendarUnitController::locateItem(Point point) const
{
    Location location;
    location.day = dayLayerAtPoint(point);
    // An item is looked for only once a day has been hit, so a location may have a day without an
    // item but never an item without a day.
    if (location.day) location.item = itemForPoint(location.day->convertedPoint, *location.day->layer);
    return location;
}

std::optional<platform::BasicAnimationPtr> BRCalendarUnitController::actionForLayer(Layer& layer, const QString& key)
{
    // Contents never fade: a change of a day's highlight shows at once.
    if (key == platform::LayerKeys::contents) return platform::BasicAnimationPtr();
    return std::nullopt;
}

// ---- helpers ------------------------------------------------------------------------------------

std::optional<platform::TextAttributes> BRCalendarUnitController::attributes(const QString& key) const
{
    const auto& sets = configuration().textAttributes();
    // A missing set and a missing key both give no value: measuring and drawing then fall back to
    // default attributes, and a text without shadow attributes is drawn without a shadow.
    if (!sets) return std::nullopt;
    const auto it = sets->find(key);
    if (it == sets->end()) return std::nullopt;
    return it->second;
}

Size BRCalendarUnitController::measure(const QString& text, const std::optional<platform::TextAttributes>& attributes) const
{
    return m_measure(text, attributes.value_or(platform::TextAttributes()));
}

QString BRCalendarUnitController::formatDate(Date date, const QString& pattern) const
{
    platform::DateFormatter& formatter = *m_formatters.dateFormatter;
    // The formatter is shared and its pattern is not restored afterwards, so each use has to set
    // the pattern it needs, as this one does.
    if (formatter.dateFormat() != pattern) formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

bool BRCalendarUnitController::unitInItemRange() const
{
    const std::optional<BRCalendarDateRange> range = m_host->itemDateRange();
    // Without any item range the unit counts as out of range.
    return range && range->intersectsRange(m_unitRange);
}
