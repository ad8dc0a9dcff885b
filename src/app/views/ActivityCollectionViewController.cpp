/*
 * Shows the activities of an array controller as a grid of tiles and keeps tiles, sort order and
 * selection in step with the model. The grid gets its items and selection through bindings, while
 * settings, unit options, the selection and the activities on show are watched by observations
 * that arrive in observeValueForKeyPath, which picks the response by context. An activity is
 * watched from tileWillAppear to tileWillDisappear, and the map of observed activities records
 * which ones are. The view is built on first use, so code that can run earlier checks the grid
 * pointer for null.
 */
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/ContextMenuRequests.h"

#include "src/core/settings/AppPreferences.h"
#include "src/presentation/browsing/BrowsingCommands.h"
#include "src/presentation/browsing/BrowsingSelection.h"

#include <QWidget>

namespace {

// observeValueForKeyPath matches a context by its address, not by its text, so each constant has
// to stay one object of its own and be passed as it is.
const char kTilesSelectedObjectsContext[] = "kActivityCollectionSelectedObjectsChangeContext";
const char kTilesSortKeyContext[] = "kActivityCollectionSortKeyChangeContext";
const char kTilesActivityContext[] = "kActivityCollectionActivityChangeContext";
const char kTilesSelectionOrderContext[] = "kActivityCollectionActivitySelectionOrderIndexChangeContext";
const char kTilesWeatherContext[] = "kActivityCollectionActivityWeatherChangeContext";
const char kTilesUnitOptionsContext[] = "kActivityCollectionUnitOptionsChangeContext";

// startUsingActivity observes each of these on a shown activity, and a change to any one redraws
// the tile. A value newly drawn on the tile needs its key here, or a change to it alone asks for
// no redraw.
const char* const kTilesActivityKeys[] = {"track", "date", "timeZoneName", "timeOfDay", "locationAndRoute", "activityTypeId",
                                     "duration", "rawDuration", "distance", "rawDistance", "minSpeed", "maxSpeed",
                                     "averageSpeed", "ascent", "descent", "calories", "averageHeartrate", "rating", "tags",
                                     "averagePower", "totalEnergy", "trackChangeCounter", "equipmentIds",
                                     "regionInfoCountryCode", "regionInfoDivision", "regionInfoCity"};
const char* const kTilesWeatherKeys[] = {"temperature", "condition", "displayWindDirection", "windSpeed"};


} // namespace

// data is moved into the base before the members are built, so the renderer's activity types are
// read through kesaData(), which must not be null. The renderer gets them as a plain pointer.
ActivityCollectionViewController::ActivityCollectionViewController(std::shared_ptr<KesaData> data,
                                                                   std::shared_ptr<KesaDocumentPreferences> preferences)
    : ActivityCollectionBaseViewController(std::move(data)), m_preferences(std::move(preferences)),
      m_renderer(this, kesaData()->activityTypes().get(), false, 0)
{
    m_renderer.setDelegate(this);
    observations().add(*m_preferences, QStringLiteral("collectionSortKey"), kTilesSortKeyContext);
    observations().add(*m_preferences, QStringLiteral("collectionSortAscending"), kTilesSortKeyContext);
    updateCurrentSortDescriptor();
    observations().add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kTilesUnitOptionsContext);
    observations().add(*m_arrayController, QStringLiteral("selectedObjects"), kTilesSelectedObjectsContext);
}

// The delegate and both bindings are taken off the grid before its view is deleted, so that
// tearing down the tiles does not call the hooks here. The loop over the observed activities ends
// because stopUsingActivity erases the entry it is given; it starts again from begin() each time,
// as the erase invalidates that iterator.
ActivityCollectionViewController::~ActivityCollectionViewController()
{
    if (m_collectionView) {
        BRCollectionViewController& grid = m_collectionView->controller();
        grid.setDelegate(nullptr);
        grid.unbind(QStringLiteral("content"));
        grid.unbind(QStringLiteral("selectionIndexes"));
        if (m_menuFilter) m_collectionView->removeEventFilter(m_menuFilter.get());
        deleteView();
        m_collectionView = nullptr;
    }
    while (!m_observedActivities.empty()) stopUsingActivity(m_observedActivities.begin()->first);
    observations().removeAll();
}

BRCollectionView* ActivityCollectionViewController::collectionView()
{
    view();
    return m_collectionView;
}

void ActivityCollectionViewController::loadView()
{
    m_collectionView = new BRCollectionView;
    m_collectionView->setFocusPolicy(Qt::StrongFocus);
    BRCollectionViewController& grid = m_collectionView->controller();
    grid.setDelegate(this);
    grid.setItemSize(CollectionActivityController::kStandardActivityItemSize);
    grid.setItemSpacing({1.0, 1.0});
    m_collectionView->setContentSpacing({5, 0, 5, 5});
    grid.setDrawsBackground(false);
    // Content is bound before the selection, because the indexes count positions in the content.
    grid.bind(QStringLiteral("content"), m_arrayController, QStringLiteral("arrangedObjects"));
    grid.bind(QStringLiteral("selectionIndexes"), m_arrayController, QStringLiteral("selectionIndexes"));
    m_menuFilter = ContextMenuRequests::installOn(*m_collectionView, [this] { return activityMenu(); });
    setView(m_collectionView);
    BRVisualEffectViewController::loadView();
}

// ---- sorting ------------------------------------------------------------------------------------

QString ActivityCollectionViewController::currentSortDescriptorKey() const { return m_preferences->collectionSortKey(); }

void ActivityCollectionViewController::setCurrentSortDescriptorKey(const QString& key)
{
    // Only the setting is written. Its observation then comes back through observeValueForKeyPath
    // to updateCurrentSortDescriptor, so a change made elsewhere in the settings takes the same
    // path.
    m_preferences->setValueForKey(platform::Value(key), QStringLiteral("collectionSortKey"));
}

bool ActivityCollectionViewController::currentSortOrderAscending() const { return m_preferences->collectionSortAscending(); }

void ActivityCollectionViewController::setCurrentSortOrderAscending(bool ascending)
{
    m_preferences->setValueForKey(platform::Value(ascending), QStringLiteral("collectionSortAscending"));
}

// Compares before replacing, so a notice that leaves key and direction as they are causes no new
// sort. Turning "distance" from ascending to descending, for instance, fails the startsWith test,
// builds a new key list and hands it to the array controller.
void ActivityCollectionViewController::updateCurrentSortDescriptor()
{
    const QString key = currentSortDescriptorKey();
    const bool ascending = currentSortOrderAscending();
    if (ActivitySortOrder::startsWith(m_sortDescriptors, key, ascending)) return;
    m_sortDescriptors = ActivitySortOrder::tileSortKeys(key, ascending);
    m_arrayController->setSortKeys(m_sortDescriptors);
}

// ---- selection ----------------------------------------------------------------------------------

platform::Value ActivityCollectionViewController::currentObject() const
{
    const platform::ValueArray selected = m_arrayController->selectedObjects();
    return selected.empty() ? platform::Value() : selected.front();
}

// The objects are turned into positions in the arranged order, so the result holds for the filter
// and sort in force at the time of the call.
void ActivityCollectionViewController::setCurrentSelection(const platform::ValueArray& selection)
{
    platform::IndexSet indexes;
    for (int index : indexesOfObjects(m_arrayController->arrangedObjects(), selection)) indexes.insert(index);
    m_arrayController->setSelectionIndexes(indexes);
}

// ---- observation --------------------------------------------------------------------------------

void ActivityCollectionViewController::startUsingActivity(const ActivityPtr& activity)
{
    // A change only redraws the tile: no new value is asked for (a track's would be every point of
    // it made a value of its own, on each change of the track).
    const auto add = [this](platform::Observable& object, const char* key, const char* context) {
        observations().add(object, QString::fromLatin1(key), context, 0);
    };
    for (const char* key : kTilesActivityKeys) add(*activity, key, kTilesActivityContext);
    add(*activity, "selectionOrderIndex", kTilesSelectionOrderContext);
    if (const KesaWeatherDataPtr& weather = activity->weatherData())
        for (const char* key : kTilesWeatherKeys) add(*weather, key, kTilesWeatherContext);
    m_observedActivities.emplace(activity.get(), activity);
}

// Does nothing for an activity that is not observed. The local shared pointer keeps the activity
// alive past the erase, which may drop the last other reference.
void ActivityCollectionViewController::stopUsingActivity(const Activity* activity)
{
    const auto found = m_observedActivities.find(activity);
    if (found == m_observedActivities.end()) return;
    const ActivityPtr held = found->second;
    // The activity loses its observations whatever their context; the weather loses only those
    // made with the weather context.
    observations().removeAllOf(*held);
    if (const KesaWeatherDataPtr& weather = held->weatherData()) observations().removeAllOf(*weather, kTilesWeatherContext);
    m_observedActivities.erase(found);
}

ActivityPtr ActivityCollectionViewController::activityForWeatherData(const platform::Object* weather) const
{
    for (const auto& [key, activity] : m_observedActivities)
        if (activity->weatherData().get() == weather) return activity;
    return nullptr;
}

// Does nothing before the view exists. The object must already be owned by a shared pointer for
// shared_from_this to work; the cast only removes the const of the parameter.
void ActivityCollectionViewController::redrawItem(const platform::Object* object)
{
    if (!m_collectionView || !object) return;
    m_collectionView->controller().setNeedsDisplayItemLayer(
        platform::Value(std::const_pointer_cast<platform::Object>(object->shared_from_this())));
}

void ActivityCollectionViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                              const platform::ValueDictionary& change, const void* context)
{
    if (context == kTilesSelectedObjectsContext) {
        // A filter change under way reports its selection once it is done.
        if (m_arrayController->willRearrangeLater() || willResetSelection()) return;
        selectionChanged(nullptr);
    } else if (context == kTilesSortKeyContext) {
        updateCurrentSortDescriptor();
    } else if (context == kTilesUnitOptionsContext) {
        if (m_collectionView) m_collectionView->controller().setNeedsDisplayItemLayers();
    } else if (context == kTilesActivityContext || context == kTilesSelectionOrderContext) {
        redrawItem(object);
    } else if (context == kTilesWeatherContext) {
        // The sender here is the weather object, which has no tile of its own, so the activity
        // that holds it is looked up first.
        if (const ActivityPtr activity = activityForWeatherData(object)) redrawItem(activity.get());
    } else {
        ActivityCollectionBaseViewController::observeValueForKeyPath(keyPath, object, change, context);
    }
}

// ---- tiles --------------------------------------------------------------------------------------

// A tile that appears makes its activity's track available and observes it; one that goes lets
// both go.
bool ActivityCollectionViewController::tileWillAppear(const ActivityPtr& activity)
{
    // An activity already observed has had its track asked for; returning here keeps one
    // makeTrackAvailable for each relinquishTrack.
    if (isObservingActivity(activity.get())) return false;
    activity->makeTrackAvailable();
    startUsingActivity(activity);
    return true;
}

bool ActivityCollectionViewController::tileWillDisappear(const ActivityPtr& activity)
{
    if (!isObservingActivity(activity.get())) return false;
    activity->relinquishTrack();
    stopUsingActivity(activity.get());
    return true;
}

bool ActivityCollectionViewController::tileDoubleClicked()
{
    sendCommand(BrowsingCommands::editCurrentActivity);
    return true;
}

void ActivityCollectionViewController::collectionItemControllerDidPressButton(CollectionItemController&, int button)
{
    const QString command = BrowsingCommands::commandForTileButton(button);
    if (!command.isEmpty()) sendCommand(command);
}

bool ActivityCollectionViewController::isMainWindow() const
{
    return m_collectionView && m_collectionView->window() && m_collectionView->window()->isActiveWindow();
}

// ---- anchors ------------------------------------------------------------------------------------

platform::Rect ActivityCollectionViewController::anchorFrameForActivity(const ActivityPtr& activity, const QString& command,
                                                                        BrowsingAnchorInfo* info)
{
    // An empty rectangle means there is nothing to anchor to: no view, no activity, no layer for
    // its tile, or a button wholly outside the visible part. In the first three cases info is left
    // untouched.
    if (!m_collectionView || !activity) return {};
    BRCollectionViewController& grid = m_collectionView->controller();
    const std::shared_ptr<BRCollectionItemLayer> layer = grid.layerRepresentingItem(platform::Value(activity));
    if (!layer) return {};
    BrowsingAnchorInfo local;
    // info is optional; the local one gives the renderer somewhere to write when the caller passed
    // null.
    BrowsingAnchorInfo& out = info ? *info : local;
    platform::Rect inItem;
    withRenderer(platform::Value(activity), *layer, false, [&] {
        inItem = m_renderer.rectForButton(BrowsingCommands::tileButtonForCommand(command),
                                          &out.primaryAnchorNotAvailable, &out.image, &out.imageOffset);
    });
    // Item layer -> the grid's root layer (y up) -> the widget (y down), clipped to the widget.
    const platform::Rect inRoot = layer->convertRectToLayer(inItem, grid.containerLayer().get());
    const double height = m_collectionView->height();
    // Flips the y axis. With a widget 600 high, a rectangle from y 100 to 120 above the bottom
    // gets its top edge at 600 - 120 = 480 and keeps its height of 20.
    const platform::Rect inView(inRoot.minX(), height - inRoot.maxY(), inRoot.width(), inRoot.height());
    const platform::Rect visible =
        BrowsingAnchors::visiblePart(inView, platform::Rect(0, 0, m_collectionView->width(), height));
    if (visible.isEmpty()) return {};
    // The clipped rectangle is in the grid's own coordinates; adding the grid's origin puts it in
    // those of the window.
    const QPoint origin = m_collectionView->mapTo(m_collectionView->window(), QPoint(0, 0));
    return visible.offsetBy(origin.x(), origin.y());
}
