/*
 * Builds the equipment window and keeps its two item views, its sidebar filter, its status count
 * and its popovers in step. The toolbar and the display commands only write the setting
 * equipmentDisplay; the observer registered in the constructor then has updateDisplayMode swap the
 * views. m_current is the view being shown and m_animatingTarget the one sliding in, which becomes
 * current in multiSplitViewDidOrderInView. m_filter holds the last predicate, so a newly shown
 * view, the count and a document change work from the same one. Popovers go through showPopover,
 * which works out the anchor from the current view and remembers a details popover in
 * m_stickyDetails.
 */
#include "src/app/views/KesaEquipmentWindowController.h"

#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/views/ActivityTypesWindowController.h"
#include "src/app/views/EquipmentCollectionViewController.h"
#include "src/app/views/EquipmentDetailsViewController.h"
#include "src/app/views/EquipmentMaintenanceChecksViewController.h"
#include "src/app/views/EquipmentOutlineViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <QAction>
#include <QActionGroup>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace W = EquipmentWindowRules;

namespace {
// Used by its address: observeValueForKeyPath compares the context pointer, not the text, to
// recognise this registration.
const char kDisplayModeContext[] = "kKesaEquipmentWindowControllerDisplayModeChangeContext";
} // namespace

// The settings key under which the layout is both read in setupLayout and written on a resize; a
// changed string would no longer find layouts stored earlier.
const QString KesaEquipmentWindowController::kSplitLayoutKey = QStringLiteral("kKesaEquipmentWindowControllerSplitLayoutKey");
const QString KesaEquipmentWindowController::kGroupsAreaName = QStringLiteral("kKesaEquipmentWindowControllerGroupsSplitAreaName");
// Also the lookup name in updateDisplayMode, which gives up without switching when no area carries
// it.
const QString KesaEquipmentWindowController::kCollectionAreaName =
    QStringLiteral("kKesaEquipmentWindowControllerCollectionSplitAreaName");
const QString KesaEquipmentWindowController::kOuterAreaName = QStringLiteral("kKesaEquipmentWindowControllerOuterSplitAreaName");
const QString KesaEquipmentWindowController::kStatusAreaName = QStringLiteral("kKesaEquipmentWindowControllerStatusSplitAreaName");

KesaEquipmentWindowController::KesaEquipmentWindowController(std::shared_ptr<KesaData> data,
                                                             std::shared_ptr<KesaDocumentPreferences> preferences,
                                                             QStringList initiallySelectedEquipment)
    : m_data(std::move(data)), m_preferences(std::move(preferences)), m_initiallySelected(std::move(initiallySelectedEquipment))
{
    setShouldCloseDocument(false);
    // Observed before the window is loaded, so a change may arrive with no toolbar or split view
    // yet; updateDisplaySwitch and updateDisplayMode both return early in that case.
    m_observations.add(*m_preferences, QStringLiteral("equipmentDisplay"), kDisplayModeContext);
    namespace C = W;
    addCommand(C::editCurrentEquipment, [this](const platform::Command&) { editCurrentEquipment(); });
    addCommand(C::editEquipmentChecks, [this](const platform::Command&) { editEquipmentChecks(); });
    addCommand(C::clearFiredFlagAndEditEquipmentChecks, [this](const platform::Command&) { clearFiredFlagAndEditEquipmentChecks(); });
    addCommand(C::editCurrentActivityType, [this](const platform::Command&) { editCurrentActivityType(); });
    addCommand(C::deleteEquipment, [this](const platform::Command&) { deleteCurrent(); });
    addCommand(C::switchToCollectionDisplay, [this](const platform::Command&) { switchToCollectionDisplay(); });
    // The display commands take the same path as the toolbar: they write the setting, and the
    // observer does the switching.
    addCommand(C::switchToListDisplay, [this](const platform::Command&) { switchToListDisplay(); });
    addCommand(C::addNewEquipment, [this](const platform::Command&) { addNewEquipment(); });
    // Any step of the document, its undo and its redo may add, remove or change items (from this
    // window or another): the view filters them again and the status strip counts them.
    if (const void* undo = m_data->undoManager())
        for (const QString& name :
             {platform::kUndoManagerDidCloseUndoGroupNotification, platform::kUndoManagerDidUndoChangeNotification,
              platform::kUndoManagerDidRedoChangeNotification})
            m_notificationTokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, undo, [this](const platform::Notification&) { applyFilter(m_filter); }));
}

// Cuts every route by which another object could call back into this one before the members go:
// notification closures that captured this, the popover's and split view's delegate pointers, and
// the settings observation.
KesaEquipmentWindowController::~KesaEquipmentWindowController()
{
    for (uint64_t token : m_notificationTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_stickyDetails) {
        // The delegate goes first, so that closing cannot call the shapeWindowController methods
        // of an object already being destroyed.
        m_stickyDetails->setDelegate(nullptr);
        m_stickyDetails->closeImmediatelyAndDoNotNotify();
        m_stickyDetails.reset();
    }
    // The split view is a child of the window and not owned by a member here, so it must not keep
    // a pointer to this controller.
    if (m_multiSplitView) m_multiSplitView->setDelegate(nullptr);
    m_observations.removeAll();
    if (m_collection) m_collection->setDelegate(nullptr);
    if (m_outline) m_outline->setDelegate(nullptr);
}

QString KesaEquipmentWindowController::windowTitleForDocumentDisplayName(const QString& displayName)
{
    return platform::format(platform::localized(QStringLiteral("UI:OSX:Window:Title:Equipment")), displayName);
}

// ---- the window ---------------------------------------------------------------------------------

void KesaEquipmentWindowController::loadWindow()
{
    auto* window = new platform::Window;
    window->setObjectName(QStringLiteral("KesaEquipment"));
    window->resize(980, 640);
    m_multiSplitView = new BRMultiSplitView(window);
    window->setCentralWidget(m_multiSplitView);
    // The window is handed over only once its central widget is in place; the toolbar and the
    // areas follow in windowDidLoad.
    setWindow(window);
}

// The order matters: the sidebar must exist before its predicate is read, the filter must be set
// before the first view is activated with it, and a view must be current before items can be
// selected in it.
void KesaEquipmentWindowController::windowDidLoad()
{
    setupToolbar();
    setupLayout();
    m_filter = sidebarPredicate();
    // Not animated, as there is no earlier view to slide away from.
    updateDisplayMode(false);
    updateStatus();
    updateDisplaySwitch();
    // The exchange empties the member while the loop runs over the old list, so the ids are
    // presented once. An id that is not in the document is logged and the loop goes on.
    for (const QString& id : std::exchange(m_initiallySelected, {})) presentEquipmentWithId(id);
}

void KesaEquipmentWindowController::setupLayout()
{
    using Area = BRMultiSplitLayoutArea;
    const auto groupsArea = Area::areaWithName(kGroupsAreaName, 0.01, 188, 300, 188, true, std::vector<QObject*>{}, false);
    const auto collectionArea = Area::areaWithName(kCollectionAreaName, 0.8, 0, 0, 0, true, std::vector<QObject*>{}, false);
    // The outer area nests the sidebar and the item area, so that they form one unit next to the
    // status strip.
    const auto outerArea =
        Area::areaWithName(kOuterAreaName, 0.9, 0, 0, 0, false, std::vector<BRMultiSplitLayoutAreaPtr>{groupsArea, collectionArea}, false);
    const auto statusArea = Area::areaWithName(kStatusAreaName, 0.01, 24, 24, 0, false, std::vector<QObject*>{}, false);

    m_groups = std::make_unique<ActivityGroupsViewController>(m_data, m_preferences, true, false);
    m_groups->setUsesVisualEffectsBackground(false);
    m_groups->setEquipmentMode(true);
    // The sidebar reports a selection change here, which reads its predicate again and passes it
    // to the view and the count.
    m_groups->setupViewInMultiSplitArea(*groupsArea, window(), [this](QObject*) { equipmentGroupSelectionChanged(); });
    if (m_groups->outline()) m_groups->outline()->setContextMenuPolicy(Qt::NoContextMenu);

    m_collection = std::make_unique<EquipmentCollectionViewController>(m_data, m_preferences);
    m_outline = std::make_unique<EquipmentOutlineViewController>(m_data, m_preferences);
    std::vector<QObject*> views;
    for (ActivityCollectionBaseViewController* controller :
         std::initializer_list<ActivityCollectionBaseViewController*>{m_collection.get(), m_outline.get()}) {
        // A first change action for a view before it is shown; the test on m_current keeps it
        // quiet until some view is current. updateDisplayMode sets a further action on the view it
        // brings in.
        controller->setupViewInMultiSplitArea(*collectionArea, window(), [this](QObject*) {
            if (m_current) closeStickyDetails();
        });
        // Neither view has a delegate until updateDisplayMode shows it, and it loses the delegate
        // again when it is replaced.
        controller->setDelegate(nullptr);
        views.push_back(controller->view());
    }
    // Both views belong to the same area, where orderInView brings one of them to the front.
    collectionArea->setViews(views);

    m_status = std::make_unique<BRStatusViewController>(false);
    m_status->setUsesVisualEffectsBackground(true);
    m_status->setEffectiveBlendingMode(0);
    m_status->setupViewInMultiSplitArea(*statusArea, nullptr, {});

    const platform::Value saved = m_preferences->splitLayoutForKey(kSplitLayoutKey);
    // Stays empty when nothing usable is stored, for example when the value is not a dictionary;
    // the areas are then added without a saved layout.
    std::optional<platform::ValueDictionary> layout;
    if (saved.isDictionary()) layout = saved.toDictionary();
    m_multiSplitView->addAreas({statusArea, outerArea}, true, layout);
    // Set last, so that resizes caused by adding the areas and restoring the layout are not
    // reported here and written back to the settings.
    m_multiSplitView->setDelegate(this);
}

void KesaEquipmentWindowController::setupToolbar()
{
    m_toolbar = new QToolBar(window());
    m_toolbar->setObjectName(QStringLiteral("EquipmentToolbar"));
    m_toolbar->setMovable(false);
    m_displayActions = new QActionGroup(m_toolbar);
    m_displayActions->setExclusive(true);
    QAction* tiles = m_toolbar->addAction(platform::localized(QStringLiteral("UI-EQ-MENU:Tiles")));
    QAction* list = m_toolbar->addAction(platform::localized(QStringLiteral("UI-EQ-MENU:List")));
    for (int i = 0; QAction* action : {tiles, list}) {
        action->setCheckable(true);
        // The number stored with each action is the value of equipmentDisplay it stands for: tiles
        // get 0, the list gets 1. updateDisplaySwitch compares against the same numbers.
        action->setData(i++);
        m_displayActions->addAction(action);
    }
    // Fires only when the user picks an action. The checks set in updateDisplaySwitch do not emit
    // triggered, so writing the setting and updating the buttons cannot loop.
    QObject::connect(m_displayActions, &QActionGroup::triggered, m_toolbar, [this](QAction* action) {
        m_preferences->setValueForKey(platform::Value(action->data().toInt() == 1 ? 1 : 0), QStringLiteral("equipmentDisplay"));
    });
    m_toolbar->addSeparator();
    QAction* add = m_toolbar->addAction(platform::localized(QStringLiteral("UI-EQ-MENU:New")));
    QObject::connect(add, &QAction::triggered, m_toolbar, [this] { addNewEquipment(); });
    window()->addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void KesaEquipmentWindowController::updateDisplaySwitch()
{
    if (!m_displayActions) return;
    const int mode = m_preferences->equipmentDisplay();
    // In the exclusive group the matching action ends up checked. With the setting at 1, tiles
    // compare 0 == 1 and the list compares 1 == 1, so the list is checked.
    for (QAction* action : m_displayActions->actions()) action->setChecked(action->data().toInt() == mode);
}

// ---- display ------------------------------------------------------------------------------------

void KesaEquipmentWindowController::switchToCollectionDisplay()
{
    m_preferences->setValueForKey(platform::Value(0), QStringLiteral("equipmentDisplay"));
}

void KesaEquipmentWindowController::switchToListDisplay()
{
    m_preferences->setValueForKey(platform::Value(1), QStringLiteral("equipmentDisplay"));
}

// The view the setting asks for, which may differ from m_current while a switch is running. It is
// null before setupLayout and for a value other than 0 or 1; updateDisplayMode then leaves the
// present view alone.
ActivityCollectionBaseViewController* KesaEquipmentWindowController::displayTarget() const
{
    switch (m_preferences->equipmentDisplay()) {
    case 0: return m_collection.get();
    case 1: return m_outline.get();
    default: return nullptr;
    }
}

// Null stands for no filtering, which is also the answer while the sidebar does not exist yet.
platform::PredicatePtr KesaEquipmentWindowController::sidebarPredicate() const
{
    return m_groups ? m_groups->currentCompoundPredicate() : nullptr;
}

// Brings in the view the setting asks for. The animated path only starts the slide and leaves
// m_current on the old view until multiSplitViewDidOrderInView; the direct path finishes the whole
// change here.
void KesaEquipmentWindowController::updateDisplayMode(bool animated)
{
    // A switch asked for during a slide is not started on top of it. Nothing is lost, as
    // multiSplitViewDidOrderInView compares the setting with the shown view once the slide ends.
    if (!m_multiSplitView || m_animatingTarget) return;
    ActivityCollectionBaseViewController* target = displayTarget();
    if (!target || target == m_current) return;
    BRMultiSplitLayoutArea* area = m_multiSplitView->areaWithName(kCollectionAreaName);
    if (!area) return;
    // A change reported by the shown view closes the details popover, which was opened for the
    // earlier state of that view.
    const auto report = [this](QObject*) { closeStickyDetails(); };
    if (animated && m_current) {
        target->setDelegate(window());
        target->setChangeAction(report);
        // Remembered now, while the old view still has the focus; it is used when the slide has
        // ended.
        m_focusAfterAnimation = m_current->containsFirstResponder();
        m_multiSplitView->prepareAnimatedOrderInView(target->view(), *area);
        // The new view gets the filter before it slides in, so that it does not first show the
        // items unfiltered.
        target->activateView(true, m_filter, std::nullopt);
        // Set before the animated call, because the delegate method clears it; set afterwards, it
        // could stay behind and block later switches if the slide ended within the call.
        m_animatingTarget = target;
        m_multiSplitView->orderInView(target->view(), *area, true);
        target->patchResponderChain();
        return;
    }
    // The direct path also serves an animated request when no view is current yet. The old view is
    // switched off before the new one is ordered in, and the focus moves over only if the old view
    // had it.
    bool hadFocus = false;
    if (ActivityCollectionBaseViewController* old = m_current) {
        hadFocus = old->containsFirstResponder();
        old->setDelegate(nullptr);
        old->activateView(false, nullptr, std::nullopt);
    }
    target->setDelegate(window());
    target->setChangeAction(report);
    m_multiSplitView->orderInView(target->view(), *area, false);
    target->activateView(true, m_filter, std::nullopt);
    target->patchResponderChain();
    if (hadFocus) target->makeFirstResponder();
    m_current = target;
}

// Ends an animated switch. The view is recognised by its widget; for a widget that belongs to
// neither view the running slide is still marked as over, but m_current stays.
void KesaEquipmentWindowController::multiSplitViewDidOrderInView(BRMultiSplitView&, QWidget* orderedIn, QWidget*)
{
    ActivityCollectionBaseViewController* ordered = nullptr;
    if (m_collection && m_collection->view() == orderedIn) ordered = m_collection.get();
    if (m_outline && m_outline->view() == orderedIn) ordered = m_outline.get();
    m_animatingTarget = nullptr;
    if (!ordered) return;
    // The old view was kept active during the slide, so it is detached and switched off only now.
    if (ActivityCollectionBaseViewController* old = m_current; old && old != ordered) {
        old->setDelegate(nullptr);
        old->activateView(false, nullptr, std::nullopt);
    }
    if (m_focusAfterAnimation) ordered->makeFirstResponder();
    // Must be set before the check below, since updateDisplayMode compares its target with
    // m_current. Example: the setting goes 0, 1, 0 during one slide; the list becomes current
    // here, the target is the tiles, and a second slide leads back.
    m_current = ordered;
    // A switch asked for while this one slid in.
    if (displayTarget() != m_current) updateDisplayMode(true);
}

void KesaEquipmentWindowController::multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea&)
{
    m_preferences->saveSplitLayout(platform::Value(view.currentLayout()), kSplitLayoutKey);
}

void KesaEquipmentWindowController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                           const void* context)
{
    if (context != kDisplayModeContext) return;
    updateDisplaySwitch();
    updateDisplayMode(true);
}

// ---- items and status ---------------------------------------------------------------------------

EquipmentPtr KesaEquipmentWindowController::currentEquipment() const
{
    // Null when no view is shown or it has no current item, so callers test the result before they
    // act.
    return m_current ? m_current->currentObject().toObject<Equipment>() : nullptr;
}

void KesaEquipmentWindowController::equipmentGroupSelectionChanged() { applyFilter(sidebarPredicate()); }

// Stores the predicate first, as updateStatus counts with m_filter and the next view shown
// receives it too. The undo notifications pass m_filter itself, which changes no filter but has
// the items tested again.
void KesaEquipmentWindowController::applyFilter(const platform::PredicatePtr& predicate)
{
    m_filter = predicate;
    if (m_current) m_current->setFilterPredicate(m_filter);
    updateStatus();
}

void KesaEquipmentWindowController::updateStatus()
{
    const auto& equipment = m_data->equipment();
    // Counted from the document's items and not from the view, so the number does not depend on
    // which view is showing. A document without equipment data counts as 0.
    const int64_t count = equipment ? W::countMatching(equipment->items(), m_filter) : 0;
    m_statusText = W::statusText(count);
    // The text is kept in m_statusText even while there is no strip to show it.
    if (m_status) m_status->setStatus(m_statusText, false);
}

// True means that the document has the item, not that a row was selected: there may be no current
// view, or the filter may hide the item.
bool KesaEquipmentWindowController::presentEquipmentWithId(const QString& uniqueId)
{
    const EquipmentPtr item = m_data->equipment() ? m_data->equipment()->findEquipmentWithId(uniqueId) : nullptr;
    if (!item) {
        platform::logText(platform::format(QStringLiteral("Equipment ID \"%@\" not found in this document"), uniqueId));
        return false;
    }
    if (m_current) m_current->setCurrentSelection({platform::Value(item)});
    return true;
}

// ---- popovers -----------------------------------------------------------------------------------

void KesaEquipmentWindowController::closeStickyDetails()
{
    if (!m_stickyDetails) return;
    // Moved into a local first, so the member is already empty when closing calls the delegate
    // methods, and the popover stays alive until its close call has returned.
    const std::shared_ptr<BRShapeWindowController> details = std::move(m_stickyDetails);
    // A popover that is already closing is only let go, not closed a second time.
    if (!details->controllerIsClosing()) details->closeWindowAndMakeParentKey(false);
}

// Takes the first item that has a visible place and ignores the rest. With three items of which
// only the second is on screen, its frame is returned and the third is not asked. The output
// pointers may be null.
platform::Rect KesaEquipmentWindowController::anchorFrameForEquipment(const std::vector<EquipmentPtr>& items, const QString& opener,
                                                                      bool* primaryNotAvailable, QImage* image,
                                                                      platform::Point* imageOffset) const
{
    for (const EquipmentPtr& item : items) {
        // Fresh for each item, so nothing from a skipped item leaks into the result. The list
        // fills in only the frame, so its anchors come with the default image and offset.
        BrowsingAnchorInfo info;
        platform::Rect frame;
        if (m_current == m_collection.get()) frame = m_collection->anchorFrameForEquipment(item, opener, &info);
        else if (m_current == m_outline.get()) frame = m_outline->anchorFrameForEquipment(item);
        if (frame.isEmpty()) continue;
        if (primaryNotAvailable) *primaryNotAvailable = info.primaryAnchorNotAvailable;
        if (image) *image = info.image;
        if (imageOffset) *imageOffset = info.imageOffset;
        return frame;
    }
    // No item is visible: the anchor is derived from the whole view's rectangle in window
    // coordinates. The caller's image and offset are left as they were, and without a view in a
    // window the result is empty.
    if (primaryNotAvailable) *primaryNotAvailable = false;
    QWidget* view = m_current ? m_current->collectionContainerView() : nullptr;
    if (!view || !view->window()) return {};
    const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
    return W::fallbackAnchor(platform::Rect(origin.x(), origin.y(), view->width(), view->height()));
}

// The common end of every popover opened here. It sets everything up before ordering the window
// front, because position, edge and closing behaviour must be known when it appears.
void KesaEquipmentWindowController::showPopover(const std::shared_ptr<BRShapeWindowController>& controller, W::EquipmentPopover kind,
                                                const std::vector<EquipmentPtr>& items, const QString& opener)
{
    if (!controller) return;
    bool notAvailable = false;
    QImage image;
    platform::Point offset;
    const platform::Rect anchor = anchorFrameForEquipment(items, opener, &notAvailable, &image, &offset);
    // The opener is compared with the details command, so details opened by editEquipmentItems,
    // which passes an empty opener, can get another mode than those opened by the command.
    const BRShapeAnchorMode mode = W::anchorMode(m_current == m_outline.get(), opener == W::editCurrentEquipment, notAvailable);
    controller->setParentWindow(window());
    controller->setPreferredAnchorEdge(W::preferredEdge(mode, kind));
    controller->setAnchorFrame(QRectF(anchor.minX(), anchor.minY(), anchor.width(), anchor.height()));
    controller->setAnchorImage(image);
    controller->setAnchorImageOffset({offset.x, offset.y});
    controller->setAutoreleasesWhenClosed(true);
    controller->setClosesWhenLoosingKey(W::closesWhenResigningKey(kind));
    controller->setAnchorMode(mode);
    // Only a details popover reports back to this window and is held by it; the delegate methods
    // empty m_stickyDetails when it closes.
    if (kind == W::EquipmentPopover::Details) {
        controller->setDelegate(this);
        m_stickyDetails = controller;
    }
    // A weak reference, so it does not keep a closed popover alive and reads as null once the
    // popover is gone.
    m_lastPopover = controller;
    controller->orderFrontWindow();
}

void KesaEquipmentWindowController::editCurrentEquipment()
{
    if (!m_current) return;
    std::vector<EquipmentPtr> items;
    // Takes the whole selection, unlike the checks and type commands, which work on the current
    // item alone. Values that are not equipment are skipped.
    for (const platform::Value& value : m_current->currentSelection())
        if (const EquipmentPtr item = value.toObject<Equipment>()) items.push_back(item);
    if (items.empty()) return;
    // Closes the earlier details before showPopover stores the new ones, which keeps at most one
    // open.
    closeStickyDetails();
    showPopover(std::make_shared<EquipmentDetailsWindowController>(*m_data, items), W::EquipmentPopover::Details, items,
                W::editCurrentEquipment);
}

void KesaEquipmentWindowController::editEquipmentItems(const std::vector<EquipmentPtr>& items)
{
    if (items.empty()) return;
    closeStickyDetails();
    showPopover(std::make_shared<EquipmentDetailsWindowController>(*m_data, items), W::EquipmentPopover::Details, items, QString());
}

void KesaEquipmentWindowController::editEquipmentChecks()
{
    if (const EquipmentPtr item = currentEquipment()) showEquipmentMaintenanceChecks(item);
}

void KesaEquipmentWindowController::clearFiredFlagAndEditEquipmentChecks()
{
    const EquipmentPtr item = currentEquipment();
    if (!item) return;
    // Reset before the popover is made, so that it opens on the checks as they are after the
    // reset.
    item->resetMaintenanceChecks();
    showEquipmentMaintenanceChecks(item);
}

void KesaEquipmentWindowController::showEquipmentMaintenanceChecks(const EquipmentPtr& item)
{
    if (!item || !m_data->equipment()) return;
    // Opening the checks ends an open details popover, though the checks popover itself is not
    // kept in m_stickyDetails.
    closeStickyDetails();
    showPopover(std::make_shared<EquipmentMaintenanceChecksWindowController>(m_data->equipment(), item),
                W::EquipmentPopover::MaintenanceChecks, {item}, W::editEquipmentChecks);
}

void KesaEquipmentWindowController::editCurrentActivityType()
{
    const EquipmentPtr item = currentEquipment();
    if (!item || !m_data->activityTypes()) return;
    closeStickyDetails();
    // The window sets the picker's parent, anchor, mode and edge before showing it.
    showPopover(std::make_shared<ActivityTypesWindowController>(m_data->activityTypes(), item, nullptr, QRectF()),
                W::EquipmentPopover::ActivityType, {item}, W::editCurrentActivityType);
}

void KesaEquipmentWindowController::shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller)
{
    // The comparison matters: a late notice from an earlier popover must not drop the one opened
    // since.
    if (m_stickyDetails.get() == &controller) m_stickyDetails.reset();
}

void KesaEquipmentWindowController::shapeWindowControllerWindowDidClose(BRShapeWindowController& controller)
{
    controller.setDelegate(nullptr);
    if (m_stickyDetails.get() == &controller) m_stickyDetails.reset();
}

// ---- delete -------------------------------------------------------------------------------------

void KesaEquipmentWindowController::deleteCurrent() { deleteEquipment(currentEquipment()); }

// Asks first only when some activity uses the item. While an alert is up, a further delete is
// ignored, so there is one question at a time.
void KesaEquipmentWindowController::deleteEquipment(const EquipmentPtr& item)
{
    if (!item || m_deleteAlert) return;
    const std::vector<std::shared_ptr<Activity>> users = m_data->activitiesUsingEquipment(item->uniqueId());
    if (users.empty()) {
        deleteEquipmentAndRemoveFromActivities(item, {});
        return;
    }
    auto* alert = new QMessageBox(window());
    // The alert deletes itself on closing; m_deleteAlert is a QPointer, so it cannot dangle even
    // then.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // The message contains the item's name, which is free text; as plain text, markup characters
    // in it are shown as typed.
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(W::deleteConfirmationMessage(item->name(), int64_t(users.size())));
    alert->setInformativeText(platform::localized(QStringLiteral("UI:Equipment:Delete:Text:Confirm")));
    QPushButton* remove = alert->addButton(platform::localized(QStringLiteral("UI:Button:Delete")), QMessageBox::DestructiveRole);
    QPushButton* keep = alert->addButton(platform::localized(QStringLiteral("UI:Button:Don't Delete")), QMessageBox::RejectRole);
    alert->setDefaultButton(remove);
    alert->setEscapeButton(keep);
    // The lambda keeps the item and the list of users alive while the alert is open. If three
    // activities were counted in the message, those same three lose the item on confirmation.
    QObject::connect(alert, &QDialog::finished, alert, [this, alert, remove, item, users] {
        m_deleteAlert = nullptr;
        // Compares the button itself, since the result code of a message box with custom buttons
        // does not identify the choice. Escape counts as the keep button and deletes nothing.
        if (alert->clickedButton() == remove) deleteEquipmentAndRemoveFromActivities(item, users);
    });
    m_deleteAlert = alert;
    alert->open();
}

// Takes the item out of the activities and then out of the document. The list is empty for an
// unused item, and then only the document changes.
void KesaEquipmentWindowController::deleteEquipmentAndRemoveFromActivities(const EquipmentPtr& item,
                                                                           const std::vector<std::shared_ptr<Activity>>& activities)
{
    platform::UndoManager* undo = m_data->undoManager();
    // Both removals must lie inside one group, so that a single undo brings back the item together
    // with its use in the activities.
    if (undo) undo->beginUndoGrouping();
    for (const auto& activity : activities) activity->removeEquipment(item->uniqueId());
    m_data->equipment()->removeEquipment(item);
    if (undo) {
        undo->setActionName(platform::localized(QStringLiteral("UNDO:Delete Equipment")));
        undo->endUndoGrouping();
    }
    // Counts directly, so the strip is right for a document without an undo manager too.
    updateStatus();
}

// ---- new equipment ------------------------------------------------------------------------------

void KesaEquipmentWindowController::addNewEquipment()
{
    if (m_newSheet) return;
    auto* host = static_cast<platform::Window*>(window());
    m_newSheet = std::make_unique<NewEquipmentSheetController>(nullptr, *m_data);
    // The delegate is set before the sheet is shown, so that its closing is reported whenever it
    // happens.
    m_newSheet->setDelegate(this);
    // If the sheet could not be shown, it is dropped at once; otherwise the guard above would
    // block every later request.
    if (!m_newSheet->displaySheetForWindow(*host)) m_newSheet.reset();
}

void KesaEquipmentWindowController::newEquipmentSheetDidClose(NewEquipmentSheetController& sheet)
{
    // Ignores a sheet other than the one held.
    if (m_newSheet.get() != &sheet) return;
    // The sheet's own handler is still running: it goes on the next turn of the main loop.
    std::shared_ptr<NewEquipmentSheetController> done(m_newSheet.release());
    // The empty lambda is there for what it holds: after this method returns it has the last
    // reference, and the sheet is destroyed together with it. m_newSheet is already null, so a new
    // sheet can be opened straight away.
    QTimer::singleShot(0, window(), [done] {});
    updateStatus();
}

// ---- menus --------------------------------------------------------------------------------------

bool KesaEquipmentWindowController::validateCommand(platform::CommandValidation& validation) const
{
    const QString& c = validation.command;
    if (c == W::switchToCollectionDisplay || c == W::switchToListDisplay) {
        // The check mark follows the setting and not the shown view, so during a slide it already
        // marks the mode being switched to.
        validation.checked = m_preferences->equipmentDisplay() == (c == W::switchToListDisplay ? 1 : 0);
        return true;
    }
    // These commands act on an item, so they are enabled only when the shown view has a current
    // object.
    if (c == W::editCurrentEquipment || c == W::editEquipmentChecks || c == W::editCurrentActivityType || c == W::deleteEquipment)
        return m_current && !m_current->currentObject().isNull();
    return true;
}
