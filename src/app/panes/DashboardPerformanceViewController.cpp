/*
 * Places three labelled bars side by side and fills them with ranges computed from a period's
 * status properties and from the bounds. The bars call back through the delegate for the text of
 * their markers. Setting the bounds only stores them; the bars pick them up at the next change of
 * the properties, so new bounds have to be set before the properties that go with them.
 */
#include "src/app/panes/DashboardPerformanceViewController.h"

#include "BRFramework/widgets/BRStatusTextView.h"
#include "BRFramework/widgets/BRValueRangesView.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/panes/DashboardStatusViewController.h"
#include "src/presentation/panes/DashboardRanges.h"

#include <cmath>

namespace dashboardperformance {
constexpr double kNameHeight = 20;
// Width shares in the order of m_views; they add up to 1, so the bars fill the row.
constexpr std::array<double, 3> kShares{0.2, 0.4, 0.4};
} // namespace dashboardperformance

DashboardPerformanceView::DashboardPerformanceView(const QString& name, int32_t markerAttachment,
                                                   BRValueRangesViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_nameField(new BRStatusTextView(this)), m_rangesView(new BRValueRangesView(this))
{
    QFont font;
    font.setPointSizeF(12);
    m_nameField->setTextFont(font);
    m_nameField->setTextAlignment(platform::TextAlignment::Left);
    m_nameField->setTextKern(0.8);
    m_nameField->setTextColor(platform::Color::calibratedWhite(0.3));
    m_nameField->setIgnoreMouseEvents(true);
    m_nameField->setText(name);
    auto prefs = m_rangesView->preferences();
    prefs->setMarkerAttachment(markerAttachment);
    prefs->setTransparentBackground(true);
    prefs->setSmallSize(true);
    prefs->setIsInteractive(false);
    prefs->setFillUsingColorGradient(true);
    m_rangesView->setIgnoreMouseEvents(true);
    m_rangesView->setDelegate(delegate);
}

void DashboardPerformanceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double h = height(), w = width();
    using dashboardperformance::kNameHeight;
    // The name takes a fixed 20 of the height and the bar the rest: at height 100 the bar gets 80.
    // The name is also inset by 10 at both sides.
    m_rangesView->setGeometry(dashboardWidgetRect(platform::Rect(0, 0, w, h - kNameHeight), h));
    m_nameField->setGeometry(dashboardWidgetRect(platform::Rect(10, h - kNameHeight, w - 20, kNameHeight), h));
}

DashboardPerformanceViewController::DashboardPerformanceViewController() : m_view(new QWidget)
{
    // The accessors for the activity level, pace and power bars rely on this order. As children of
    // m_view the bars are deleted with it.
    m_views[0] = new DashboardPerformanceView(platform::localized(QStringLiteral("STATUS:Activity Level")), 1, this, m_view);
    m_views[1] = new DashboardPerformanceView(platform::localized(QStringLiteral("DB:Performance-Pace")), 0, this, m_view);
    m_views[2] = new DashboardPerformanceView(platform::localized(QStringLiteral("DB:Performance-Power")), 0, this, m_view);
}

DashboardPerformanceViewController::~DashboardPerformanceViewController()
{
    if (!m_view) return; // deleted with a parent: the bars went with it
    // A view that has a parent outlives this controller, so the bars must let go of their delegate
    // first.
    for (DashboardPerformanceView* view : m_views) view->rangesView()->setDelegate(nullptr);
    if (!m_view->parentWidget()) delete m_view.data();
}

void DashboardPerformanceViewController::setFrame(const QRect& frame)
{
    if (!m_view) return;
    m_view->setGeometry(frame);
    // No layout manages the bars, so they are placed again whenever the frame is set.
    updateRangesViewsFrames();
}

void DashboardPerformanceViewController::updateRangesViewsFrames()
{
    const double w = m_view->width(), h = m_view->height();
    if (w <= 0 || h <= 0) return;
    double x = 0;
    for (size_t i = 0; i < m_views.size(); ++i) {
        // Widths are cut to whole units and x adds up the cut widths, so neighbours touch. For a
        // width of 333 they are 66, 133 and 133, which leaves 1 unit free at the right.
        const double width = std::trunc(dashboardperformance::kShares[i] * w);
        m_views[i]->setGeometry(dashboardWidgetRect(platform::Rect(x, 0, width, kBarHeight), h));
        m_views[i]->show();
        x += width;
    }
}

void DashboardPerformanceViewController::setProperties(KesaDataStatusPropertiesPtr properties)
{
    // Pointers are compared, not contents: an object altered in place and passed again does not
    // refresh the bars.
    if (properties == m_properties) return;
    m_properties = std::move(properties);
    updateRanges();
}

void DashboardPerformanceViewController::updateRanges()
{
    if (!m_view) return;
    // Stands in for missing properties, so a null period or null bounds still gives the range
    // functions an object to read.
    static const KesaDataStatusProperties kNone;
    const KesaDataStatusProperties& period = m_properties ? *m_properties : kNone;
    const KesaDataStatusProperties& bounds = m_boundsProperties ? *m_boundsProperties : kNone;
    dashboardranges::applyRanges(activityLevelView()->rangesView()->controller(), dashboardranges::activityLevelRanges(period));
    dashboardranges::applyRanges(paceView()->rangesView()->controller(), dashboardranges::paceRanges(period, bounds));
    dashboardranges::applyRanges(powerView()->rangesView()->controller(), dashboardranges::powerRanges(period, bounds));
}

QString DashboardPerformanceViewController::valueRangesNeedsTextForRange(BRValueRangesViewController&,
                                                                         const BRValueRange& range)
{
    return dashboardranges::markerText(range);
}
