/*
 * Keeps two end-point handles and an optional bubble in step with one range selection, driven by
 * key-value observation. The constructor creates the handles without a series or point and
 * registers the observers; the handles get their anchors when updateMarkers runs, called directly
 * or after a point change. updateMarkers compares the index stored in each handle with the
 * selection's, has the owner anchor the handle and then moves it. The bubble is built from the two
 * handles, so it is refreshed after them. Layer and visibility calls are passed on to both handles
 * and, if it exists, to the bubble.
 */
#include "BRFramework/chart/BRChartSelectionMarkerController.h"

#include "BRFramework/chart/BRChartMultiLineMetricMarker.h"
#include "BRFramework/chart/BRChartPointSelectionMarker.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"

using namespace platform;

namespace {

const QString kStartPoint = QStringLiteral("startPoint");
const QString kEndPoint = QStringLiteral("endPoint");
const QString kStartHighlit = QStringLiteral("startHighlit");
const QString kEndHighlit = QStringLiteral("endHighlit");
const QString kShowSelectionMetrics = QStringLiteral("showSelectionMetrics");
// The addresses of these constants identify the observations, not their values:
// observeValueForKeyPath compares context pointers, so each must remain a separate object.
const char kPointChangeContext = 'p';
const char kHighlightChangeContext = 'h';
const char kShowSelectionMetricsChangeContext = 'm';

} // namespace

BRChartSelectionMarkerController::BRChartSelectionMarkerController(BRChartSelectionMarkerOwner& owner,
                                                                   std::shared_ptr<BRChartSeriesSelection> selection,
                                                                   std::shared_ptr<BRChartPreferences> preferences,
                                                                   const LayerPtr& parentLayer, bool highlightingEndpoint,
                                                                   bool showMetrics)
    : BRChartObject(std::move(preferences)), m_owner(owner), m_selection(std::move(selection))
{
    m_startMarker = std::make_shared<BRChartPointSelectionMarker>(nullptr, BRChartNotFound, this->preferences(),
                                                                  parentLayer.get(), false);
    m_endMarker = std::make_shared<BRChartPointSelectionMarker>(nullptr, BRChartNotFound, this->preferences(),
                                                                parentLayer.get(), highlightingEndpoint);
    m_selection->addObserver(this, kStartPoint, ObservingOptionNew, &kPointChangeContext);
    m_selection->addObserver(this, kEndPoint, ObservingOptionNew, &kPointChangeContext);
    m_selection->addObserver(this, kStartHighlit, ObservingOptionNew, &kHighlightChangeContext);
    m_selection->addObserver(this, kEndHighlit, ObservingOptionNew, &kHighlightChangeContext);
    // Decided once, here. The destructor reads the same flag to know whether the preferences
    // observer was registered, so changing it later would unbalance the two.
    m_showsMetrics = showMetrics && m_selection->series() && m_selection->series()->supportsMetrics();
    if (m_showsMetrics) {
        this->preferences()->addObserver(this, kShowSelectionMetrics, ObservingOptionNew,
                                         &kShowSelectionMetricsChangeContext);
        if (this->preferences()->showSelectionMetrics()) setupMetrics();
    }
}

BRChartSelectionMarkerController::~BRChartSelectionMarkerController()
{
    m_selection->removeObserver(this);
    if (m_showsMetrics) preferences()->removeObserver(this, kShowSelectionMetrics, &kShowSelectionMetricsChangeContext);
    // The bubble is shared through metricMarker() and may live on in another holder, so its raw
    // delegate pointer is cut here.
    if (m_metricMarker) m_metricMarker->setDelegate(nullptr);
}

void BRChartSelectionMarkerController::updateMarkers(bool forced)
{
    bool changed = false;
    for (const auto& [marker, point] :
         {std::pair{m_startMarker.get(), m_selection->startPoint()}, std::pair{m_endMarker.get(), m_selection->endPoint()}}) {
        if (!forced && marker->pointIndex() == point) continue;
        // The index is stored before anchoring and stays stored when there is no series or
        // setupMarker answers false. An unforced call with the same point then skips this handle;
        // only forced tries it again.
        marker->setPointIndex(point);
        if (m_selection->series() && m_owner.setupMarker(*marker, *m_selection->series(), point, 0, false, 0.0))
            marker->moveIntoPlaceWithAnimation(false);
        changed = true;
    }
    if (changed && m_metricMarker) {
        m_metricMarker->setNeedsUpdate();
        m_metricMarker->moveIntoPlaceWithAnimation(false);
    }
}

void BRChartSelectionMarkerController::updateHighlights()
{
    m_startMarker->setHighlit(m_selection->startHighlit());
    m_endMarker->setHighlit(m_selection->endHighlit());
}

void BRChartSelectionMarkerController::updateMarkerLocation()
{
    // A handle still at BRChartNotFound has never been anchored to a point, so it has no place to
    // move to.
    for (const auto& marker : {m_startMarker, m_endMarker})
        if (marker->pointIndex() != BRChartNotFound) marker->moveIntoPlaceWithAnimation(false);
    if (m_metricMarker) m_metricMarker->moveIntoPlaceWithAnimation(false);
}

void BRChartSelectionMarkerController::setupMetrics()
{
    // A second call keeps the existing bubble. The new one takes its parent layer from the end
    // handle, so it lands in the right layer even when setParentLayer ran before it was made.
    if (m_metricMarker) return;
    m_metricMarker = std::make_shared<BRChartMultiLineMetricMarker>(nullptr, m_startMarker, m_endMarker, preferences(),
                                                                    m_endMarker->parentLayer());
    m_metricMarker->setRepresentedObject(Value(m_selection));
    m_metricMarker->setDelegate(&m_owner);
}

void BRChartSelectionMarkerController::removeMetrics() { m_metricMarker.reset(); }

int64_t BRChartSelectionMarkerController::pointInMarker(Point point) const
{
    for (const auto& marker : {m_startMarker, m_endMarker})
        if (marker->isPointInTransformedFrame(point)) return marker->pointIndex();
    return BRChartNotFound;
}

void BRChartSelectionMarkerController::hide()
{
    m_startMarker->hide();
    m_endMarker->hide();
    if (m_metricMarker) m_metricMarker->hide();
}

void BRChartSelectionMarkerController::setParentLayer(Layer* layer)
{
    m_startMarker->setParentLayer(layer);
    m_endMarker->setParentLayer(layer);
    if (m_metricMarker) m_metricMarker->setParentLayer(layer);
}

void BRChartSelectionMarkerController::setLayerHidden(bool hidden)
{
    m_startMarker->setLayerHidden(hidden);
    m_endMarker->setLayerHidden(hidden);
    if (m_metricMarker) m_metricMarker->setLayerHidden(hidden);
}

void BRChartSelectionMarkerController::observeValueForKeyPath(const QString& keyPath, Object* object,
                                                              const ValueDictionary& change, const void* context)
{
    (void)keyPath, (void)object, (void)change;
    if (context == &kPointChangeContext) {
        // A change that arrives in the background is not stored anywhere here. The handles keep
        // their old indexes, which is how a later updateMarkers(false) can tell that they must
        // move.
        if (m_owner.isInForeground()) updateMarkers(false);
    } else if (context == &kHighlightChangeContext) {
        updateHighlights();
    } else if (context == &kShowSelectionMetricsChangeContext) {
        if (preferences()->showSelectionMetrics()) {
            setupMetrics();
            // setupMetrics creates the bubble without placing it. It leaves m_metricMarker set on
            // both of its paths, so the pointer can be used here without a check.
            m_metricMarker->moveIntoPlaceWithAnimation(false);
        } else {
            removeMetrics();
        }
    }
}
