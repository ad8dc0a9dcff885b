/*
 * Shows a grid of draggable status tiles and keeps their order and chosen entries in the dashboard
 * preferences. Data flows down: new properties or a new frame make the controller compute the
 * slots and hand each tile its menu choices, then its entry. Mouse input flows up: a tile tracks
 * hover and drag itself but reports movement and menu choices through its delegate, and the
 * controller moves the tile, reorders the keys and stores them. Slots and drags are reckoned with
 * y up, so two helpers convert to and from Qt's y down. Tiles are created at their first layout.
 */
#include "src/app/panes/DashboardStatusViewController.h"

#include "BRFramework/widgets/BRStatusTextView.h"
#include "BRFramework/widgets/BRValueRangesView.h"
#include "platform/foundation/text/StringCompare.h"
#include "src/app/panes/DashboardWidgetAnimation.h"
#include "src/core/model/KesaResources.h"
#include "src/presentation/panes/DashboardGeometry.h"
#include "src/presentation/panes/DashboardRanges.h"

#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace dashboardtiles {

// The bar takes this much at the tile's right edge; the name and value are laid out from what
// remains.
constexpr double kBarWidth = 100;
constexpr double kValueHeight = 28;
constexpr double kNameHeight = 17;
constexpr double kMaximumNameWidth = 180;
constexpr double kMinimumChangeDifference = 1;

QFont systemFont(double size)
{
    QFont font;
    font.setPointSizeF(size);
    return font;
}

} // namespace dashboardtiles

// Flips the vertical axis: in a parent 300 high, a frame with y 0 and height 28 has its top at 28
// and becomes a widget at y 272. Position and size are rounded separately, so neighbouring frames
// with fractional edges may differ by a pixel where they meet.
QRect dashboardWidgetRect(const platform::Rect& frame, double parentHeight)
{
    return QRect(int(std::lround(frame.minX())), int(std::lround(parentHeight - frame.maxY())), int(std::lround(frame.width())),
                 int(std::lround(frame.height())));
}

// Inverse of dashboardWidgetRect for whole-number frames: y 272 with height 28 in a parent 300
// high gives y 0 again.
platform::Rect dashboardFrameOfWidget(const QRect& g, double parentHeight)
{
    return platform::Rect(g.x(), parentHeight - g.y() - g.height(), g.width(), g.height());
}

// --- the tile ---

DashboardStatusInfoView::DashboardStatusInfoView(const QString& key, QWidget* parent)
    : QWidget(parent), m_key(key), m_nameField(new BRStatusTextView(this)), m_valueField(new BRStatusTextView(this)),
      m_menuButton(new QToolButton(this)), m_menu(new QMenu(this)), m_gainView(new BRValueRangesView(this))
{
    using namespace dashboardtiles;
    // Qt sends move events without a pressed button only when tracking is on; without it hovering
    // over the name could not make the tile active.
    setMouseTracking(true);
    m_valueField->setTextFont(systemFont(22));
    m_valueField->setTextColor(platform::Color::calibratedWhite(0.1));
    m_valueField->setTextAlignment(platform::TextAlignment::Right);
    m_valueField->setIgnoreMouseEvents(true);
    // Both text fields let the mouse through, so moves and presses over them reach the tile, which
    // does its own hit test in overName.
    m_valueField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameField->setTextFont(systemFont(13));
    m_nameField->setTextKern(0.35);
    m_nameField->setTextAlignment(platform::TextAlignment::Left);
    m_nameField->setIgnoreMouseEvents(true);
    m_nameField->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateNameColor();

    QImage arrow = KesaResources::imageNamed(QStringLiteral("tbs_dropdown-arrow"));
    // At a ratio of 2, two image pixels make one point, so a 32-pixel image fills the 16-point
    // icon. It has to be set before the pixmap is made from the image.
    arrow.setDevicePixelRatio(2);
    m_menuButton->setIcon(QIcon(QPixmap::fromImage(arrow)));
    m_menuButton->setIconSize(QSize(16, 16));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFont(systemFont(9));
    connect(m_menuButton, &QToolButton::clicked, this, [this] {
        // The checked item comes to lie over the button.
        QAction* checked = nullptr;
        // No action is checked when the tile's key is not among the available entries; the menu
        // then opens from the button's corner.
        for (QAction* action : m_menu->actions())
            if (action->isChecked()) checked = action;
        QPoint at = m_menuButton->mapToGlobal(QPoint(0, 0));
        if (checked) at -= m_menu->actionGeometry(checked).topLeft();
        m_menu->popup(at, checked);
    });

    auto prefs = m_gainView->preferences();
    prefs->setSmallSize(true);
    prefs->setIsInteractive(false);
    prefs->setFillUsingColorGradient(true);
    prefs->setTransparentBackground(true);
    prefs->setMarkerAttachment(2);
    m_gainView->setIgnoreMouseEvents(true);
    m_gainView->setDelegate(this);
}

// The bar is a child widget and is deleted by the QWidget base destructor, after this class's own
// part is gone, so it must not be left with a delegate to call.
DashboardStatusInfoView::~DashboardStatusInfoView() { m_gainView->setDelegate(nullptr); }

void DashboardStatusInfoView::setProperty(std::optional<KesaDataStatusEntry> entry)
{
    // Has to be worked out before entry is moved from. Two empty entries count as the same, and
    // the change is compared only when both sides have one.
    const bool same = entry.has_value() == m_property.has_value() &&
                      (!entry || (entry->key == m_property->key && entry->value == m_property->value &&
                                  entry->formattedValue == m_property->formattedValue &&
                                  entry->name == m_property->name &&
                                  entry->relativeChange.has_value() == m_property->relativeChange.has_value() &&
                                  (!entry->relativeChange || *entry->relativeChange == *m_property->relativeChange)));
    // Stored even when the compared fields are equal, so the copy held is the latest one; only the
    // redrawing is skipped.
    m_property = std::move(entry);
    if (same) return;
    updateValues();
    // The check mark is placed by comparing with m_key, so a caller that changes the key must call
    // setKey before setProperty.
    rebuildMenu();
    update();
}

void DashboardStatusInfoView::setAvailableProperties(std::vector<KesaDataStatusEntry> entries)
{
    // The menu's actions hold indexes into this list, so the menu is rebuilt as soon as the list
    // is replaced.
    m_available = std::move(entries);
    rebuildMenu();
}

void DashboardStatusInfoView::rebuildMenu()
{
    m_menu->clear();
    for (int i = 0; i < int(m_available.size()); ++i) {
        QAction* action = m_menu->addAction(m_available[size_t(i)].name);
        action->setCheckable(true);
        action->setChecked(statusKeyText(m_available[size_t(i)].key) == m_key);
        // Captures the position rather than the entry; changeInfoViewKey looks it up in
        // m_available and checks its range.
        connect(action, &QAction::triggered, this, [this, i] { changeInfoViewKey(i); });
    }
}

// Asks the delegate for the change and alters nothing here. The grid answers through setKey and
// setProperty, which keeps its own key list and the tile in step. Without a delegate the choice is
// dropped.
void DashboardStatusInfoView::changeInfoViewKey(int index)
{
    if (index < 0 || index >= int(m_available.size()) || !m_delegate) return;
    m_delegate->dashboardStatusInfoViewWantsToChangePropertyTo(*this, statusKeyText(m_available[size_t(index)].key));
}

void DashboardStatusInfoView::updateValues()
{
    m_nameField->setText(m_property ? m_property->name : QString());
    m_valueField->setText(m_property && m_property->formattedValue ? *m_property->formattedValue : QString());
    // A missing change reads as 0 (the oldest date shows a marker at 0 %).
    const double change = m_property ? m_property->relativeChange.value_or(0.0) : std::nan("");
    // A change of NaN is treated like a missing entry and clears the bar. Otherwise the fraction
    // becomes a percentage: 0.25 gives 25.
    if (m_property && !std::isnan(change)) {
        const double percent = change * 100;
        // An existing marker is moved by changing its value; the ranges are built only when there
        // is no marker yet.
        if (m_valueRange) m_valueRange->setMaxValue(percent, true);
        else {
            const dashboardranges::Ranges ranges = dashboardranges::changeBarRanges(percent);
            // The second range is the marker; it is kept so that later changes can move it.
            m_valueRange = ranges[1];
            m_gainView->setRanges(ranges, false, dashboardtiles::kMinimumChangeDifference, false, false);
        }
        return;
    }
    m_gainView->setRanges({}, false, dashboardtiles::kMinimumChangeDifference, false, true);
    // Dropped together with the ranges, so that the next entry builds a new bar instead of moving
    // a marker the bar no longer has.
    m_valueRange = nullptr;
}

QString DashboardStatusInfoView::valueRangesNeedsTextForRange(BRValueRangesViewController&, const BRValueRange& range)
{
    // The range's maximum is already in percent, as updateValues set it.
    return dashboardgrid::changeMarkerText(range.maxValue());
}

void DashboardStatusInfoView::setActive(bool active)
{
    if (m_isActive == active) return;
    m_isActive = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateNameColor();
}

void DashboardStatusInfoView::setIsDragging(bool dragging)
{
    if (m_isDragging == dragging) return;
    m_isDragging = dragging;
    // A drag that ends while the tile is still active goes back to the pointing hand, otherwise to
    // the arrow.
    setCursor(dragging ? Qt::ClosedHandCursor : (m_isActive ? Qt::PointingHandCursor : Qt::ArrowCursor));
    updateNameColor();
    // Repaints because the tint drawn by paintEvent depends on this flag.
    update();
}

void DashboardStatusInfoView::updateNameColor()
{
    m_nameField->setTextColor(platform::Color::calibratedWhite(m_isActive || m_isDragging ? 0.3 : 0.1));
}

void DashboardStatusInfoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateViewLayout();
}

// Works with y up: the value line takes the bottom 28 points and the button and name sit above it.
// For a tile 400 wide, r is 300 and c is 180, so the button starts at x 120 and the name at 140,
// leaving 20 for the button. From 280 wide downwards c equals r and the button stands at the left
// edge.
void DashboardStatusInfoView::updateViewLayout()
{
    using namespace dashboardtiles;
    const double h = height();
    const double r = width() - kBarWidth;
    const double c = std::min(kMaximumNameWidth, r);
    m_gainView->setGeometry(dashboardWidgetRect(platform::Rect(r, 0, kBarWidth, h), h));
    m_valueField->setGeometry(dashboardWidgetRect(platform::Rect(0, 0, r, kValueHeight), h));
    m_menuButton->setGeometry(dashboardWidgetRect(platform::Rect(r - c, kValueHeight, 16, 16), h));
    m_nameField->setGeometry(dashboardWidgetRect(platform::Rect(r - c + 20, kValueHeight, c, kNameHeight), h));
}

// The point must be in the tile's own coordinates, as the name field's geometry is.
bool DashboardStatusInfoView::overName(QPoint point) const { return m_nameField->geometry().contains(point); }

void DashboardStatusInfoView::paintEvent(QPaintEvent*)
{
    if (!m_isDragging) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.06));
}

void DashboardStatusInfoView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_isDragging) {
        // Global positions are needed because the tile moves under the pointer during a drag,
        // which would shift local ones. Measuring from the start of the drag, not from the last
        // event, keeps rounding from adding up.
        const QPointF delta = event->globalPosition() - m_dragStartPoint;
        // Qt's y grows downwards and the grid's upwards, hence the minus sign.
        if (m_delegate) m_delegate->dashboardStatusInfoViewDragged(*this, m_dragStartFrame, delta.x(), -delta.y());
        return;
    }
    setActive(overName(event->position().toPoint()));
}

void DashboardStatusInfoView::mousePressEvent(QMouseEvent* event)
{
    // A drag starts only with the left button on an active tile, that is, with the pointer over
    // its name. Other presses are ignored so that Qt passes them on to the parent.
    if (!m_isActive || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragStartFrame = parentWidget() ? dashboardFrameOfWidget(geometry(), parentWidget()->height()) : platform::Rect();
    m_dragStartPoint = event->globalPosition();
    // Keeps the dragged tile in front of the siblings it passes over.
    raise();
    setIsDragging(true);
}

void DashboardStatusInfoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_isDragging) return;
    // Ends the drag before the grid is told, so the tile is back in its normal state when the grid
    // lays it out.
    setIsDragging(false);
    setActive(overName(event->position().toPoint()));
    if (m_delegate) m_delegate->dashboardStatusInfoViewDidEndDrag(*this);
}

void DashboardStatusInfoView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A pointer that gets ahead of the tile must not end its active state in mid-drag; the release
    // decides again by position.
    if (!m_isDragging) setActive(false);
}

// --- the grid ---

DashboardStatusViewController::DashboardStatusViewController(KesaDocumentDashboardPreferencesPtr preferences,
                                                             int numberOfColumns, const QStringList& defaultKeys)
    : m_preferences(std::move(preferences)), m_numberOfColumns(std::max(1, numberOfColumns)), m_view(new QWidget)
{
    // Only the keys are set up here; tileOf creates the widgets later. The number of tiles stays
    // fixed from now on, since a move takes out one item and puts it back.
    for (const QString& key : dashboardgrid::tileKeys(m_preferences->infoKeys(), defaultKeys)) m_items.push_back({key, nullptr});
}

DashboardStatusViewController::~DashboardStatusViewController()
{
    // The glide holds plain pointers to the tiles, so it is stopped before they can go.
    if (m_glide) m_glide->stopAnimation();
    // Tiles outlive the controller when the view has a parent, and must not call back into it.
    // Tiles already deleted read as null here.
    for (Item& item : m_items)
        if (item.view) item.view->setDelegate(nullptr);
    if (m_view && !m_view->parentWidget()) delete m_view.data();
}

platform::Rect DashboardStatusViewController::bounds() const
{
    return m_view ? platform::Rect(0, 0, m_view->width(), m_view->height()) : platform::Rect();
}

void DashboardStatusViewController::setProperties(KesaDataStatusPropertiesPtr properties)
{
    // Compares the pointers, not the contents: an object changed in place and passed again has no
    // effect.
    if (properties == m_allProperties) return;
    m_allProperties = std::move(properties);
    m_sortedProperties = m_allProperties ? m_allProperties->entries() : std::vector<KesaDataStatusEntry>();
    // Entries with equal names keep the order in which the properties list them.
    std::stable_sort(m_sortedProperties.begin(), m_sortedProperties.end(),
                     [](const KesaDataStatusEntry& a, const KesaDataStatusEntry& b) {
                         return platform::localizedCompare(a.name, b.name) < 0;
                     });
    updateInfoViewsExcludingIndex(-1, false);
}

void DashboardStatusViewController::setFrame(const QRect& frame)
{
    if (!m_view) return;
    // The frame is used as Qt geometry as it stands; the dashboard's arrangeLayout has already
    // converted it.
    m_view->setGeometry(frame);
    updateInfoViewsExcludingIndex(-1, false);
}

// Returns a copy, so a tile's entry does not depend on how long the properties live. An unknown
// key or missing properties give an empty result.
std::optional<KesaDataStatusEntry> DashboardStatusViewController::entryFor(const QString& key) const
{
    const KesaDataStatusEntry* entry = m_allProperties ? m_allProperties->entry(key) : nullptr;
    if (!entry) return std::nullopt;
    return *entry;
}

DashboardStatusInfoView& DashboardStatusViewController::tileOf(Item& item)
{
    if (!item.view) {
        item.view = new DashboardStatusInfoView(item.key, m_view);
        item.view->setDelegate(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        item.view->show();
    }
    return *item.view;
}

void DashboardStatusViewController::updateInfoViewsExcludingIndex(int excludedIndex, bool animated)
{
    const platform::Rect b = bounds();
    // Without a size there are no slots, so nothing is created or updated; the next setFrame with
    // a real size catches up.
    if (b.isEmpty()) return;
    // Slots are computed for all items, the excluded one included, so its place stays open for it.
    const std::vector<platform::Rect> frames = dashboardgrid::tileFrames(b, int(m_items.size()), m_numberOfColumns);
    std::vector<DashboardWidgetAnimation::Move> moves;
    for (int i = 0; i < int(m_items.size()); ++i) {
        // The excluded tile is the one being dragged: the pointer sets its position, and its entry
        // is left alone too.
        if (i == excludedIndex) continue;
        DashboardStatusInfoView& tile = tileOf(m_items[size_t(i)]);
        tile.setAvailableProperties(m_sortedProperties);
        tile.setProperty(entryFor(m_items[size_t(i)].key));
        const QRect target = dashboardWidgetRect(frames[size_t(i)], b.height());
        if (animated) moves.push_back({&tile, target});
        else tile.setGeometry(target);
    }
    // An earlier glide is stopped first, or two of them would pull the same tile towards different
    // slots.
    if (m_glide) m_glide->stopAnimation();
    m_glide.reset();
    if (!moves.empty()) {
        m_glide = std::make_shared<DashboardWidgetAnimation>(kGlideDuration, platform::FrameAnimation::EaseInOut, std::move(moves));
        m_glide->startAnimation();
    }
}

QStringList DashboardStatusViewController::orderedPropertyKeys() const
{
    QStringList keys;
    for (const Item& item : m_items) keys.append(item.key);
    return keys;
}

void DashboardStatusViewController::storeSettings()
{
    platform::ValueArray keys;
    for (const QString& key : orderedPropertyKeys()) keys.emplace_back(key);
    m_preferences->setInfoKeys(platform::Value(std::move(keys)));
}

int DashboardStatusViewController::indexOfView(const DashboardStatusInfoView& view) const
{
    for (int i = 0; i < int(m_items.size()); ++i)
        if (m_items[size_t(i)].view == &view) return i;
    // Tells callers that the tile is not in this grid; moveView and changePropertyForView then do
    // nothing.
    return -1;
}

int DashboardStatusViewController::snapIndexForFrame(const platform::Rect& frame) const
{
    return dashboardgrid::snapIndexForFrame(frame, bounds(), int(m_items.size()), m_numberOfColumns);
}

// The index is the place the tile has after the move. With A B C D, moving A to 2 first leaves B C
// D and then gives B C A D.
void DashboardStatusViewController::moveView(DashboardStatusInfoView& view, int index)
{
    const int from = indexOfView(view);
    // A drag that stays within its slot ends here, so it neither restarts the glide nor writes the
    // settings.
    if (from < 0 || from == index || index < 0 || index >= int(m_items.size())) return;
    Item item = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + index, item);
    // Leaves out the moved tile, now at index, while the others glide to make room. It gets its
    // own slot when the drag ends.
    updateInfoViewsExcludingIndex(index, true);
    storeSettings();
}

void DashboardStatusViewController::changePropertyForView(DashboardStatusInfoView& view, const QString& newKey)
{
    const int index = indexOfView(view);
    if (index < 0) return;
    m_items[size_t(index)].key = newKey;
    // The key goes in before the entry because setProperty rebuilds the menu and checks the item
    // that matches the key.
    view.setKey(newKey);
    view.setProperty(entryFor(newKey));
    storeSettings();
}

void DashboardStatusViewController::dashboardStatusInfoViewDidEndDrag(DashboardStatusInfoView&)
{
    // Glides the dropped tile into its slot. The order needs no storing here, as moveView did that
    // during the drag.
    updateInfoViewsExcludingIndex(-1, true);
}

void DashboardStatusViewController::dashboardStatusInfoViewDragged(DashboardStatusInfoView& view,
                                                                   const platform::Rect& startFrame, double dx, double dy)
{
    const platform::Rect b = bounds();
    // Computed from the frame at the start of the drag, matching dx and dy, which are totals since
    // then.
    const platform::Rect frame = dashboardgrid::dragFrame(startFrame, dx, dy, b);
    view.setGeometry(dashboardWidgetRect(frame, b.height()));
    // Called on every mouse move; moveView does nothing until the snapped slot differs from the
    // tile's present one.
    moveView(view, snapIndexForFrame(frame));
}

void DashboardStatusViewController::dashboardStatusInfoViewWantsToChangePropertyTo(DashboardStatusInfoView& view,
                                                                                    const QString& key)
{
    changePropertyForView(view, key);
}
