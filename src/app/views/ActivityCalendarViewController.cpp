/*
 * Shows activities and events together in one calendar. One controller arranges the activities,
 * one the events, and a combined controller feeds both to the view through bindings for content
 * and selection. Observed changes drive the rest: a new arrangement rebuilds the combined list, a
 * changed item is redrawn, and the view's display settings are written to the document
 * preferences. Two shared renderers draw the items and take their mouse events; each is lent to
 * one item at a time, between setupItemController and resetItemController.
 */
#include "src/app/views/ActivityCalendarViewController.h"

#include "BRFramework/calendar/BRCalendarDayLayer.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/views/ContextMenuRequests.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/presentation/browsing/BrowsingCommands.h"

#include <QWidget>

namespace {

// These arrays serve as observation contexts by their address: observeValueForKeyPath compares
// pointers, not text. Registration, removal and comparison must therefore use the same array, not
// an equal string.
const char kCalendarSelectedObjectsContext[] = "kActivityCalendarViewControllerCalendarSelectedObjectsChangeContext";
const char kCalendarActivitiesContext[] = "kActivityCalendarViewControllerActivitiesArrangedObjectsChangeContext";
const char kCalendarEventsContext[] = "kActivityCalendarViewControllerEventsArrangedObjectsChangeContext";
const char kCalendarItemContext[] = "kActivityCalendarViewCalendarItemChangeContext";
const char kCalendarWeatherContext[] = "kActivityCalendarViewActivityWeatherChangeContext";
const char kCalendarDisplayModeContext[] = "kActivityCalendarViewControllerDisplayModeChangeContext";
const char kCalendarSortOrderContext[] = "kActivityCalendarViewControllerSortOrderChangeContext";
const char kCalendarDocumentEventsContext[] = "kActivityCalendarViewControllerDocumentEventsChangeContext";

// A change of one of these activity keys redraws the activity's item. Weather is absent here
// because it is watched on its own object. A property that the drawing comes to depend on needs
// its key added, or the item stays stale until something else redraws it.
const char* const kCalendarActivityKeys[] = {"date", "timeZoneName", "timeOfDay", "locationAndRoute", "activityTypeId", "duration",
                                     "rawDuration", "distance", "rawDistance", "minSpeed", "maxSpeed", "averageSpeed",
                                     "ascent", "descent", "calories", "averageHeartrate", "rating", "tags", "averagePower",
                                     "totalEnergy", "equipmentIds", "selectionOrderIndex"};
const char* const kCalendarEventKeys[] = {"name", "date", "location", "duration"};

} // namespace

// The data pointer has been moved into the base class by the time the renderers are built, which
// is why they take the activity types from kesaData() and not from the parameter.
ActivityCalendarViewController::ActivityCalendarViewController(std::shared_ptr<KesaData> data,
                                                               std::shared_ptr<KesaDocumentPreferences> preferences)
    : ActivityCollectionBaseViewController(std::move(data)), m_preferences(std::move(preferences)),
      m_activityRenderer(this, kesaData()->activityTypes().get(), true, 0), m_eventRenderer(this, true, 0)
{
    m_activityRenderer.setDelegate(this);
    m_eventRenderer.setDelegate(this);
    // Both commands end in handlers here because the selection may hold activities or events; the
    // handler picks the command that fits the kind.
    addCommand(BrowsingCommands::editCurrentActivity, [this](const platform::Command&) { editCurrentActivity(); },
               [this](platform::CommandValidation& v) { return validateMenuCommand(v, {}); });
    addCommand(BrowsingCommands::deleteSelection, [this](const platform::Command&) { deleteSelection(); },
               [this](platform::CommandValidation& v) { return validateMenuCommand(v, {}); });
    // The controllers are watched before the events are set as content below, so the change this
    // makes to the arranged events can already reach rearrangeCombinedContent.
    observations().add(*m_activityController, QStringLiteral("arrangedObjects"), kCalendarActivitiesContext);
    observations().add(*m_eventController, QStringLiteral("arrangedObjects"), kCalendarEventsContext);
    observations().add(*m_combinedController, QStringLiteral("selectedObjects"), kCalendarSelectedObjectsContext);
    if (const auto& events = kesaData()->events()) {
        // The event controller is not bound to the document's list. It gets the items once here
        // and again on each change reported under this context.
        observations().add(*events, QStringLiteral("items"), kCalendarDocumentEventsContext, 0);
        m_eventController->setContent(events->valueForKey(QStringLiteral("items")).toArray());
    }
}

// Takes the view down while the renderers and controllers still exist. With the delegate cleared
// and the bindings cut first, deleting the view cannot call back into this half-destroyed object
// or touch the combined selection. The item loop ends because stopObservingCalendarItem erases the
// entry it is given.
ActivityCalendarViewController::~ActivityCalendarViewController()
{
    if (m_calendarView) {
        m_calendarView->setDelegate(nullptr);
        m_calendarView->unbind(QStringLiteral("content"));
        m_calendarView->unbind(QStringLiteral("selectedObjects"));
        deleteView();
        m_calendarView = nullptr;
    }
    while (!m_observedItems.empty()) stopObservingCalendarItem(m_observedItems.begin()->first);
    // Drops the watches that the item loop does not cover, such as those on the controllers and on
    // the document's event list.
    observations().removeAll();
}

BRCalendarView* ActivityCalendarViewController::calendarView()
{
    // Called for its effect: m_calendarView is null until loadView has run.
    view();
    return m_calendarView;
}

void ActivityCalendarViewController::loadView()
{
    m_calendarView = new BRCalendarView;
    m_calendarView->setFocusPolicy(Qt::StrongFocus);
    const auto& calendar = m_calendarView->preferences();
    // The view starts from the document's stored settings. After this the flow turns round: a
    // change in the view's preferences is written back to the document's.
    calendar->setDisplayMode(m_preferences->calendarDisplayMode());
    calendar->setOrderedDescending(m_preferences->calendarOrderedDescending());
    calendar->setTransparentBackground(true);
    m_calendarView->setDelegate(this);
    m_calendarView->setReferenceDate(platform::Date::now());
    // Content is bound before the selection, so that the view already has the items when it is
    // told which of them are selected.
    m_calendarView->bind(QStringLiteral("content"), m_combinedController, QStringLiteral("arrangedObjects"));
    m_calendarView->bind(QStringLiteral("selectedObjects"), m_combinedController, QStringLiteral("selectedObjects"));
    // Watched only after the stored values were set above, so that setting them does not come back
    // as a change to be saved.
    observations().add(*calendar, QStringLiteral("displayMode"), kCalendarDisplayModeContext);
    observations().add(*calendar, QStringLiteral("orderedDescending"), kCalendarSortOrderContext);
    // The filter gets two callbacks: the first shows the activity menu at a point, the second
    // selects the item there. Both convert the widget's point with hostPoint, since the calendar's
    // controller works in its host's coordinates.
    m_menuFilter = std::make_unique<ContextMenuRequests>(
        [this](QPoint at) {
            const platform::PopupMenuPtr menu = activityMenu();
            m_calendarView->controller().host().popUpMenu(*menu, ContextMenuRequests::hostPoint(*m_calendarView, at),
                                                          std::nullopt);
        },
        [this](QPoint at) {
            m_calendarView->controller().selectItemAtPoint(ContextMenuRequests::hostPoint(*m_calendarView, at));
        });
    // The filter is held by m_menuFilter, not by the view, so it must live as long as it is to
    // handle the view's events.
    m_calendarView->installEventFilter(m_menuFilter.get());
    setView(m_calendarView);
    // Runs after setView, so the base class finds the view in place.
    BRVisualEffectViewController::loadView();
}

// ---- content and selection ----------------------------------------------------------------------

void ActivityCalendarViewController::rearrangeCombinedContent()
{
    // Works on a copy of the activities, so appending the events leaves the activity controller's
    // own array unchanged. Activities come first: 3 activities and 2 events give 5 entries, with
    // the events at indexes 3 and 4. Setting the content then updates the view through its
    // binding.
    platform::ValueArray combined = m_activityController->arrangedObjects();
    const platform::ValueArray& events = m_eventController->arrangedObjects();
    combined.insert(combined.end(), events.begin(), events.end());
    m_combinedController->setContent(std::move(combined));
}

BrowsingSelection ActivityCalendarViewController::currentSelectionByKind() const
{
    return BrowsingSelection::split(m_combinedController->selectedObjects());
}

// Only activities count here: a selection of events alone gives a null value, and a mixed one
// gives its first activity. currentEvent does the same for events, so with a mixed selection both
// return something.
platform::Value ActivityCalendarViewController::currentObject() const
{
    const BrowsingSelection selection = currentSelectionByKind();
    return selection.activities.empty() ? platform::Value() : platform::Value(selection.activities.front());
}

KesaEventPtr ActivityCalendarViewController::currentEvent() const
{
    const BrowsingSelection selection = currentSelectionByKind();
    return selection.events.empty() ? nullptr : selection.events.front();
}

std::vector<KesaEventPtr> ActivityCalendarViewController::currentEvents() const { return currentSelectionByKind().events; }

// Goes to the combined controller, so the array may hold activities and events together; the view
// follows through its selectedObjects binding.
void ActivityCalendarViewController::setCurrentSelection(const platform::ValueArray& selection)
{
    m_combinedController->setSelectedObjects(selection);
}

// ---- commands -----------------------------------------------------------------------------------

void ActivityCalendarViewController::editCurrentActivity()
{
    // An empty or mixed selection does nothing: with one activity and one event selected, no
    // single editor would fit.
    const BrowsingSelection selection = currentSelectionByKind();
    if (selection.isMixed() || (selection.activities.empty() && selection.events.empty())) return;
    // The event command is a different one and can be sent normally. For activities the same
    // command goes on, and as this controller is registered for it, a plain send could come
    // straight back here; hence the send past self.
    if (!selection.events.empty()) sendCommand(BrowsingCommands::editCurrentEvent);
    else sendCommandPastSelf(BrowsingCommands::editCurrentActivity);
}

// Follows the same pattern as editCurrentActivity: events get their own delete command, while for
// activities the received command is passed on beyond this controller so that it does not return
// here.
void ActivityCalendarViewController::deleteSelection()
{
    const BrowsingSelection selection = currentSelectionByKind();
    if (selection.isMixed() || (selection.activities.empty() && selection.events.empty())) return;
    if (!selection.events.empty()) sendCommand(BrowsingCommands::deleteCurrentEvents);
    else sendCommandPastSelf(BrowsingCommands::deleteSelection);
}

bool ActivityCalendarViewController::validateMenuCommand(platform::CommandValidation& validation, const QVariant& argument)
{
    const bool enabled = ActivityCollectionBaseViewController::validateMenuCommand(validation, argument);
    // These two commands are enabled only when their handlers would act, so the condition must
    // stay in step with the early returns in editCurrentActivity and deleteSelection. The base
    // class can still disable them.
    if (validation.command == BrowsingCommands::editCurrentActivity || validation.command == BrowsingCommands::deleteSelection) {
        const BrowsingSelection selection = currentSelectionByKind();
        return enabled && !selection.isMixed() && !(selection.activities.empty() && selection.events.empty());
    }
    return enabled;
}

bool ActivityCalendarViewController::currentSortOrderAscending() const
{
    // The stored flag means descending, so it is negated: orderedDescending false gives ascending
    // true. Before the view is loaded the document's preference answers, as loadView will copy it
    // into the view.
    return m_calendarView ? !m_calendarView->preferences()->orderedDescending() : !m_preferences->calendarOrderedDescending();
}

void ActivityCalendarViewController::setCurrentSortOrderAscending(bool ascending)
{
    // With a view, setting its preference is enough: the observation under
    // kCalendarSortOrderContext saves the value to the document. Without one the document's
    // preference is written directly, and loadView picks it up later.
    if (m_calendarView) m_calendarView->preferences()->setOrderedDescending(!ascending);
    else m_preferences->setValueForKey(platform::Value(!ascending), QStringLiteral("calendarOrderedDescending"));
}

// Prepares an event that is not yet part of the calendar and asks for its editor. The event takes
// its day from the layer and its time of day from the present moment. The day layer's frame is
// kept beside it, because anchorFrameForEvent may find no layer for the new event.
void ActivityCalendarViewController::editNewEventAtDayLayer(BRCalendarDayLayer& layer)
{
    m_contextEvent = std::make_shared<KesaEvent>(layer.date());
    m_contextEvent->setName(platform::localized(QStringLiteral("UI-EVENTS:New Event")));
    m_contextEvent->setTimeOfDay(platform::Date::now());
    // Cleared first, so that without a view no frame of an earlier new event remains.
    m_contextEventFrame = {};
    if (m_calendarView) {
        const platform::Rect inRoot = layer.convertRectToLayer(layer.bounds(), m_calendarView->controller().rootLayer().get());
        const double height = m_calendarView->height();
        // Turns a rectangle measured from the bottom of the root layer into one measured from the
        // top of the widget. In a view 600 high, a layer reaching from y 450 to 500 gets its top
        // at 600 - 500 = 100 and keeps its height of 50.
        const platform::Rect inView(inRoot.minX(), height - inRoot.maxY(), inRoot.width(), inRoot.height());
        const QPoint origin = m_calendarView->mapTo(m_calendarView->window(), QPoint(0, 0));
        // Adding the view's place in its window makes the frame relative to the window, the same
        // as what anchorFrameInController returns.
        m_contextEventFrame = inView.offsetBy(origin.x(), origin.y());
    }
    // Sent last, since whoever handles the command may ask at once for the event and its frame.
    sendCommand(BrowsingCommands::editNewEvent);
}

// ---- observation --------------------------------------------------------------------------------

void ActivityCalendarViewController::startObservingCalendarItem(const platform::ObjectPtr& item)
{
    if (auto activity = std::dynamic_pointer_cast<Activity>(item)) {
        for (const char* key : kCalendarActivityKeys) observations().add(*activity, QString::fromLatin1(key), kCalendarItemContext);
        // The weather is an object of its own, and its changes name it rather than the activity. A
        // separate context marks them, so that activityForWeatherData can find the activity to
        // redraw.
        if (const auto& weather = activity->weatherData()) {
            observations().add(*weather, QStringLiteral("temperature"), kCalendarWeatherContext);
            observations().add(*weather, QStringLiteral("condition"), kCalendarWeatherContext);
        }
    } else if (auto event = std::dynamic_pointer_cast<KesaEvent>(item)) {
        for (const char* key : kCalendarEventKeys) observations().add(*event, QString::fromLatin1(key), kCalendarItemContext);
    } else {
        // Objects of another kind are neither watched nor recorded, so there is nothing to undo
        // for them later.
        return;
    }
    // The key is the bare pointer for lookup, and the value is a shared reference that keeps the
    // item alive while it is watched.
    m_observedItems.emplace(item.get(), item);
}

void ActivityCalendarViewController::stopObservingCalendarItem(const platform::Object* item)
{
    const auto found = m_observedItems.find(item);
    if (found == m_observedItems.end()) return;
    // Keeps the item alive until the method returns, even if the map entry erased below held the
    // last other reference.
    const platform::ObjectPtr held = found->second;
    if (auto activity = std::dynamic_pointer_cast<Activity>(held)) {
        observations().removeAllOf(*activity, kCalendarItemContext);
        if (const auto& weather = activity->weatherData()) observations().removeAllOf(*weather, kCalendarWeatherContext);
    } else if (auto event = std::dynamic_pointer_cast<KesaEvent>(held)) {
        observations().removeAllOf(*event, kCalendarItemContext);
    }
    m_observedItems.erase(found);
}

// Searches the displayed items, as the change carries only the weather object. The cost grows with
// the number of observed items; null means that no observed activity has this weather object now.
ActivityPtr ActivityCalendarViewController::activityForWeatherData(const platform::Object* weather) const
{
    for (const auto& [key, item] : m_observedItems)
        if (auto activity = std::dynamic_pointer_cast<Activity>(item))
            if (activity->weatherData().get() == weather) return activity;
    return nullptr;
}

void ActivityCalendarViewController::redrawItem(const platform::Object* item)
{
    // The change reports a bare pointer but the view wants a shared one, so it is taken from the
    // object itself. This needs an item already owned by a shared pointer, which holds for those
    // in m_observedItems.
    if (m_calendarView && item) m_calendarView->setNeedsDisplayItem(std::const_pointer_cast<platform::Object>(item->shared_from_this()));
}

// Sorts every observed change by its context. Contexts not listed here belong to the base class
// and must be passed on, or its own observations would go unanswered.
void ActivityCalendarViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                            const platform::ValueDictionary& change, const void* context)
{
    if (context == kCalendarSelectedObjectsContext) {
        if (!willResetSelection()) selectionChanged(nullptr);
    } else if (context == kCalendarActivitiesContext || context == kCalendarEventsContext) {
        // Either list changing rebuilds the whole combined array, since the controller holds one
        // plain sequence of both kinds.
        rearrangeCombinedContent();
    } else if (context == kCalendarDocumentEventsContext) {
        // This only refills the event controller. The combined list follows in a second step, when
        // the change of its arranged objects arrives under kCalendarEventsContext.
        m_eventController->setContent(kesaData()->events()->valueForKey(QStringLiteral("items")).toArray());
    } else if (context == kCalendarItemContext) {
        redrawItem(object);
    } else if (context == kCalendarWeatherContext) {
        if (const ActivityPtr activity = activityForWeatherData(object)) redrawItem(activity.get());
    } else if (context == kCalendarDisplayModeContext) {
        // Saves the mode the view now has, stored as an integer; the change dictionary is not
        // read.
        m_preferences->setValueForKey(platform::Value(int64_t(m_calendarView->preferences()->displayMode())),
                                      QStringLiteral("calendarDisplayMode"));
    } else if (context == kCalendarSortOrderContext) {
        m_preferences->setValueForKey(platform::Value(m_calendarView->preferences()->orderedDescending()),
                                      QStringLiteral("calendarOrderedDescending"));
    } else {
        ActivityCollectionBaseViewController::observeValueForKeyPath(keyPath, object, change, context);
    }
}

// ---- items --------------------------------------------------------------------------------------

void ActivityCalendarViewController::calendarViewWillDisplayItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, int)
{
    // An item already being observed is skipped, so a repeated display call adds no second set of
    // observers and does not prepare its state storage again.
    if (!item || isObservingItem(item.get())) return;
    startObservingCalendarItem(item);
    if (std::dynamic_pointer_cast<Activity>(item)) m_activityRenderer.prepareStateStorageForObject(item.get());
    else if (std::dynamic_pointer_cast<KesaEvent>(item)) m_eventRenderer.prepareStateStorageForObject(item.get());
}

void ActivityCalendarViewController::calendarViewWillRemoveItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, int)
{
    // The counterpart of calendarViewWillDisplayItem: it acts only on items that were taken up
    // there, and removes both the observers and the renderer's state storage for the item.
    if (!item || !isObservingItem(item.get())) return;
    stopObservingCalendarItem(item.get());
    if (std::dynamic_pointer_cast<Activity>(item)) m_activityRenderer.removeStateStorageForObject(item.get());
    else if (std::dynamic_pointer_cast<KesaEvent>(item)) m_eventRenderer.removeStateStorageForObject(item.get());
}

// Points the shared renderer of the item's kind at this item and layer, then activates the state
// kept for the item. Only one item can be set up at a time, because m_currentRenderer is a single
// slot; each successful call needs a resetItemController after use. An item of another kind gives
// null and leaves the slot as it was.
CollectionItemController* ActivityCalendarViewController::setupItemController(const platform::ObjectPtr& item,
                                                                              platform::Layer* layer, bool selected)
{
    if (auto activity = std::dynamic_pointer_cast<Activity>(item)) {
        m_activityRenderer.setActivity(activity);
        m_currentRenderer = &m_activityRenderer;
    } else if (auto event = std::dynamic_pointer_cast<KesaEvent>(item)) {
        m_eventRenderer.setEvent(event);
        m_currentRenderer = &m_eventRenderer;
    } else {
        return nullptr;
    }
    m_currentRenderer->setLayer(layer);
    m_currentRenderer->setSelected(selected);
    m_currentRenderer->activateStateStorageForObject(item.get());
    return m_currentRenderer;
}

// Takes the item, layer and state storage away from the renderer, so that it keeps no reference to
// an item after use. With nothing set up, the call does nothing.
void ActivityCalendarViewController::resetItemController()
{
    if (!m_currentRenderer) return;
    if (m_currentRenderer == &m_activityRenderer) m_activityRenderer.setActivity(nullptr);
    else m_eventRenderer.setEvent(nullptr);
    m_currentRenderer->setLayer(nullptr);
    m_currentRenderer->deactivateStateStorage();
    m_currentRenderer = nullptr;
}

// Wraps setup and reset around one use of a renderer, so the drawing and mouse callbacks cannot
// forget the reset. For an item that is neither an activity nor an event, f is not called.
template <class F>
void ActivityCalendarViewController::withRenderer(const platform::ObjectPtr& item, BRCalendarDayLayer& layer, bool selected, F&& f)
{
    if (CollectionItemController* renderer = setupItemController(item, &layer, selected)) {
        f(*renderer);
        resetItemController();
    }
}

void ActivityCalendarViewController::calendarViewDrawItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, BRCalendarDayLayer& layer,
                                                          platform::GraphicsContext& context, const platform::Rect& rect, bool,
                                                          bool selected, int)
{
    withRenderer(item, layer, selected, [&](CollectionItemController& r) { r.drawRect(context, rect); });
}

void ActivityCalendarViewController::calendarViewMouseDown(BRCalendarUnitHost&, const platform::InputEvent& event,
                                                           platform::Point location, const platform::ObjectPtr& item, int,
                                                           BRCalendarDayLayer& layer, bool isSelected)
{
    withRenderer(item, layer, isSelected, [&](CollectionItemController& r) { r.mouseDown(event.clickCount, location); });
}

void ActivityCalendarViewController::calendarViewMouseUp(BRCalendarUnitHost&, const platform::InputEvent& event,
                                                         platform::Point location, const platform::ObjectPtr& item, int,
                                                         BRCalendarDayLayer& layer, bool isSelected, const platform::Rect&)
{
    // Only a count of exactly 2 opens the editor, and the renderer is not told of that release.
    // Counts of 1 or 3 go to the renderer as usual.
    if (event.clickCount == 2) {
        // The edit is of the item under the pointer, also when the first click of the pair added
        // to or took from a selection of several.
        if (item) m_combinedController->setSelectedObjects({platform::Value(item)});
        // Reads the selection from the combined controller, so it must come after the selection
        // was set to the clicked item.
        editCurrentActivity();
        return;
    }
    withRenderer(item, layer, isSelected, [&](CollectionItemController& r) { r.mouseUp(event.clickCount, location); });
}

void ActivityCalendarViewController::calendarViewMouseMoved(BRCalendarUnitHost&, const platform::InputEvent&,
                                                            platform::Point location, const platform::ObjectPtr& item, int,
                                                            BRCalendarDayLayer& layer, bool isSelected)
{
    withRenderer(item, layer, isSelected, [&](CollectionItemController& r) { r.mouseMoved(location); });
}

void ActivityCalendarViewController::calendarViewMouseDragged(BRCalendarUnitHost&, const platform::InputEvent&,
                                                              platform::Point location, const platform::ObjectPtr& item, int,
                                                              BRCalendarDayLayer& layer, bool isSelected)
{
    withRenderer(item, layer, isSelected, [&](CollectionItemController& r) { r.mouseDragged(location); });
}

void ActivityCalendarViewController::calendarViewMouseMovedAway(BRCalendarUnitHost&, const platform::InputEvent&,
                                                                const platform::ObjectPtr& item, int, BRCalendarDayLayer& layer,
                                                                bool isSelected)
{
    withRenderer(item, layer, isSelected, [&](CollectionItemController& r) { r.mouseExited(); });
}

void ActivityCalendarViewController::calendarViewMouseUpAtDayActionLocation(BRCalendarUnitHost&, const platform::InputEvent&,
                                                                            BRCalendarDayLayer& layer)
{
    editNewEventAtDayLayer(layer);
}

void ActivityCalendarViewController::collectionItemControllerDidPressButton(CollectionItemController&, int button)
{
    // A button without a command gives an empty string and is ignored. The others go out as
    // ordinary commands, so the handlers registered in the constructor can take them too.
    const QString command = BrowsingCommands::commandForTileButton(button);
    if (!command.isEmpty()) sendCommand(command);
}

bool ActivityCalendarViewController::isMainWindow() const
{
    return m_calendarView && m_calendarView->window() && m_calendarView->window()->isActiveWindow();
}

// ---- anchors ------------------------------------------------------------------------------------

platform::Rect ActivityCalendarViewController::anchorFrameInController(CollectionItemController& renderer, platform::Layer& layer,
                                                                       int button, BrowsingAnchorInfo* info)
{
    BrowsingAnchorInfo local;
    // Results always go into a structure, the caller's or a local one, so the code below needs no
    // null checks.
    BrowsingAnchorInfo& out = info ? *info : local;
    // The renderer must already be set up for the item, as the rectangle it returns is in the
    // coordinates of that item's layer.
    const platform::Rect inItem = renderer.rectForButton(button, &out.primaryAnchorNotAvailable, &out.image, &out.imageOffset);
    const platform::Rect inRoot = layer.convertRectToLayer(inItem, m_calendarView->controller().rootLayer().get());
    const double height = m_calendarView->height();
    // The same flip from bottom-based to top-based y as in editNewEventAtDayLayer.
    const platform::Rect inView(inRoot.minX(), height - inRoot.maxY(), inRoot.width(), inRoot.height());
    // Only the part inside the view can serve as an anchor. An item scrolled fully out gives an
    // empty rectangle, although info has been filled by then.
    const platform::Rect visible = BrowsingAnchors::visiblePart(inView, platform::Rect(0, 0, m_calendarView->width(), height));
    if (visible.isEmpty()) return {};
    const QPoint origin = m_calendarView->mapTo(m_calendarView->window(), QPoint(0, 0));
    return visible.offsetBy(origin.x(), origin.y());
}

platform::Rect ActivityCalendarViewController::anchorFrameForActivity(const ActivityPtr& activity, const QString& command,
                                                                      BrowsingAnchorInfo* info)
{
    // Without a view or a layer for the activity, the result is empty and info is left untouched.
    // Past these checks setupItemController cannot return null, because the item is an activity,
    // so the renderer is used without a test.
    if (!m_calendarView || !activity) return {};
    const BRCalendarDayLayerPtr layer = m_calendarView->layerRepresentingItem(activity);
    if (!layer) return {};
    CollectionItemController* renderer = setupItemController(activity, layer.get(), false);
    const platform::Rect rect = anchorFrameInController(*renderer, *layer, BrowsingCommands::tileButtonForCommand(command), info);
    resetItemController();
    return rect;
}

platform::Rect ActivityCalendarViewController::anchorFrameForEvent(const KesaEventPtr& event)
{
    if (!m_calendarView || !event) return {};
    // An event shown in the calendar is anchored at its own item, also when it is the one created
    // last by editNewEventAtDayLayer.
    if (const BRCalendarDayLayerPtr layer = m_calendarView->layerRepresentingItem(event)) {
        CollectionItemController* renderer = setupItemController(event, layer.get(), false);
        const platform::Rect rect = anchorFrameInController(*renderer, *layer, 0, nullptr);
        resetItemController();
        return rect;
    }
    // A new event with no layer yet is anchored at the day where it was requested; any other event
    // without a layer gets an empty rectangle.
    return event == m_contextEvent ? m_contextEventFrame : platform::Rect();
}
