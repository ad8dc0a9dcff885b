/*
 * Shows one activity's track points as an editable table under a band in the colour of the
 * activity's type, and offers trimming, splitting and restoring. Setting an activity loads its
 * track, starts observing it and hands it to the table model; changes then reach the rows through
 * a key observation and a notification. Cell edits go the other way, from the model's edit handler
 * through the echo guards to the track editor. Row selection is exchanged with the map, with a
 * flag that stops it from bouncing back. The view has to be loaded before an activity is set, or
 * the table is not filled.
 */
#include "src/app/panes/TrackEditorViewController.h"
#include "src/core/model/Activity.h"

#include "BRFramework/BRColorAdjustments.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/KesaActivityTrackEditor.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataDerivedActivities.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The localised text of a key.
QString trackEditorText(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The two contexts are told apart in observeValueForKeyPath by their address, not their text, so
// registration and comparison have to use these same arrays.
const char kEditorUnitOptionsContext[] = "kTrackEditorViewControllerUnitOptionsChangeContext";
const char kEditorTrackContext[] = "kTrackEditorViewControllerActivityTrackChangeContext";

// The sizes fit together: an image of 24 centred in a band of 40 has 8 above and below, the same
// as the margin beside it.
constexpr int kBandHeight = 40;
constexpr int kHeaderMargin = 8;
constexpr int kImageSize = 24;

// Reads the key as Latin-1 where trackEditorText reads UTF-8. For the plain ASCII keys used here
// both look up the same text.
QString editorText(const char* key) { return platform::localized(QLatin1String(key)); }

} // namespace

// ---- the colour band ----------------------------------------------------------------------------

TrackEditorActivityColorBackgroundView::TrackEditorActivityColorBackgroundView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("trackEditorColorBackground"));
}

// Setting the same activity again returns early, so it causes no repaint.
void TrackEditorActivityColorBackgroundView::setActivity(ActivityPtr activity)
{
    if (activity == m_activity) return;
    m_activity = std::move(activity);
    update();
}

void TrackEditorActivityColorBackgroundView::setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout)
{
    m_windowContentLayout = std::move(layout);
    contentLayoutRectChanged();
}

// An empty result covers three cases: no activity, no type collection, or a type without a colour.
// paintEvent then paints nothing, and updateActivityType falls back to the default text colour.
std::optional<platform::Color> TrackEditorActivityColorBackgroundView::bandColor() const
{
    if (!m_activity || !m_activityTypes) return std::nullopt;
    return m_activityTypes->optionalColorForId(m_activity->activityTypeId());
}

// Gives how far the band must move down inside its parent to clear the title bar. With the layout
// rectangle starting at y 28 and the parent at y 0 of the window, the inset is 28. A parent
// starting at y 100 is already below the bar: 28 - 100 is negative and becomes 0.
double TrackEditorActivityColorBackgroundView::titleBarInset() const
{
    if (!m_windowContentLayout || !parentWidget() || !window()) return 0.0;
    const QRectF layoutRect = m_windowContentLayout->contentLayoutRect();
    const QRectF contentRect = m_windowContentLayout->contentRect();
    // Equal rectangles mean that nothing covers the content, so the parent's position need not be
    // looked at.
    if (layoutRect == contentRect) return 0.0;
    // y down: what of the parent lies above the layout rectangle's top is under the title bar.
    const double parentTop = parentWidget()->mapTo(window(), QPoint(0, 0)).y();
    return std::max(0.0, layoutRect.top() - parentTop);
}

// Places both the band and the client by hand, as no Qt layout manages them. In a parent 300 wide
// and 500 high with an inset of 28, the band takes y 28 to 68 and the client starts at 68 with a
// height of 432. It must run again whenever the parent's size or the window's layout rectangle
// changes.
void TrackEditorActivityColorBackgroundView::contentLayoutRectChanged()
{
    QWidget* parent = parentWidget();
    if (!parent) return;
    const int inset = int(std::lround(titleBarInset()));
    setGeometry(0, inset, parent->width(), kBandHeight);
    if (m_clientView) {
        const int top = inset + kBandHeight;
        // A parent lower than the band's bottom edge would give a negative height, so the client
        // is cut to 0 instead.
        m_clientView->setGeometry(0, top, parent->width(), std::max(0, parent->height() - top));
    }
}

void TrackEditorActivityColorBackgroundView::paintEvent(QPaintEvent* event)
{
    const std::optional<platform::Color> color = bandColor();
    if (!color) return;
    QPainter painter(this);
    // Fills just the exposed rectangle; the labels and the button are child widgets and draw
    // themselves on top.
    painter.fillRect(event->rect(), color->toQColor());
}

// ---- the root view ------------------------------------------------------------------------------

void TrackEditorRootView::viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area)
{
    // The appearance interface is a separate base from QObject, so each child is asked with
    // dynamic_cast whether it has it. Grandchildren are not reached.
    for (QObject* child : children())
        if (auto* appearing = dynamic_cast<BRSplitAreaAppearing*>(child)) appearing->viewWillAppearInSplitArea(area);
}

void TrackEditorRootView::resizeEvent(QResizeEvent* event)
{
    // The root has no layout of its own, so without this pass the band and the client would keep
    // their old geometry after a resize.
    QWidget::resizeEvent(event);
    for (QObject* child : children())
        if (auto* band = qobject_cast<TrackEditorActivityColorBackgroundView*>(child)) band->contentLayoutRectChanged();
}

// ---- the editor ---------------------------------------------------------------------------------

TrackEditorViewController::TrackEditorViewController(std::shared_ptr<KesaData> data,
                                                     std::shared_ptr<KesaDocumentPreferences> preferences,
                                                     platform::UndoManager* undoManager)
    : ActivityCollectionBaseViewController(std::move(data)), m_preferences(std::move(preferences)), m_undoManager(undoManager)
{
    // A change of units alters how the values read, not the track, so the handler just has the
    // model refresh its units.
    observations().add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kEditorUnitOptionsContext);
    // Registers a command name with two closures: one runs the member function, the other answers
    // validation through isCommandEnabled. The names must match those given to the menus in
    // buildTools, which perform and validate commands by name.
    const auto command = [this](const char* name, TrackEditorCommand which, void (TrackEditorViewController::*run)()) {
        addCommand(QLatin1String(name), [this, run](const platform::Command&) { (this->*run)(); },
                   [this, which](platform::CommandValidation&) { return isCommandEnabled(which); });
    };
    command("trimBefore", TrackEditorCommand::TrimBefore, &TrackEditorViewController::trimBefore);
    command("trimAfter", TrackEditorCommand::TrimAfter, &TrackEditorViewController::trimAfter);
    command("restoreFromBackup", TrackEditorCommand::RestoreFromBackup, &TrackEditorViewController::restoreFromBackup);
    command("splitAt", TrackEditorCommand::SplitAt, &TrackEditorViewController::splitAt);
}

TrackEditorViewController::~TrackEditorViewController()
{
    // The track manager may meanwhile have been given another delegate, so it is cleared only
    // while it still points here.
    if (m_trackManager && m_trackManager->editorDelegate() == this) m_trackManager->setEditorDelegate(nullptr);
    if (m_splitAlert) {
        // The finished handler captures this. Cutting the connections first keeps an alert that
        // closes later from calling into a destroyed controller.
        QObject::disconnect(m_splitAlert, nullptr, nullptr, nullptr);
        m_splitAlert->deleteLater();
    }
    if (m_outlineView) {
        m_outlineView->setDelegate(nullptr);
        // The selection handler captures this as well. It is cut before the activity is cleared
        // below, so a selection change caused by emptying the table posts nothing.
        QObject::disconnect(m_outlineView->selectionModel(), nullptr, nullptr, nullptr);
    }
    // Clearing the activity has to come before deleteView: it empties the model, ends the
    // observations of the track and gives up the hold on it.
    setActivity(nullptr);
    deleteView();
    observations().removeAll();
}

QStringList TrackEditorViewController::defaultVisibleColumns()
{
    // These are column keys, not titles. loadView hands them to the header menu together with its
    // Reset item.
    return {QStringLiteral("index"),       QStringLiteral("timeStamp"), QStringLiteral("latitude"),
            QStringLiteral("longitude"),   QStringLiteral("altitudeRaw"), QStringLiteral("altitude"),
            QStringLiteral("heartrate"),   QStringLiteral("cadence"),   QStringLiteral("power"),
            QStringLiteral("temperature"), QStringLiteral("isIgnored"), QStringLiteral("isSplitPoint"),
            QStringLiteral("isForcedStop")};
}

BROutlineView* TrackEditorViewController::outlineView()
{
    // Asking for the view first loads it if needed. collectionContainerView does not do this and
    // returns null before loading.
    view();
    return m_outlineView;
}

QWidget* TrackEditorViewController::collectionContainerView() const { return m_outlineView; }

// Builds the widget tree from the root down, then connects it. Several steps depend on their
// order: the client's layout exists before buildTools adds to it, the model is set before the
// selection model is connected, and a stored column setup is restored before the header signals
// are connected.
void TrackEditorViewController::loadView()
{
    auto* root = new TrackEditorRootView;
    root->setObjectName(QStringLiteral("trackEditor"));
    m_band = new TrackEditorActivityColorBackgroundView(root);
    m_band->setActivityTypes(kesaData()->activityTypes());
    auto* client = new QWidget(root);
    m_band->setClientView(client);
    buildHeader(m_band);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTools(client);

    m_outlineView = new BROutlineView(client);
    m_outlineView->setRootIsDecorated(false);
    // Lets the tree view take one row's height for all rows instead of measuring each, which
    // matters for tracks with many points.
    m_outlineView->setUniformRowHeights(true);
    m_outlineView->setAllColumnsShowFocus(true);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The outline view is the model's parent and deletes it, so m_model is a QPointer that turns
    // null along with the view.
    m_model = new TrackPointTableModel(m_outlineView);
    m_model->setEditHandler([this](int64_t index, const QString& key, const platform::Value& value) {
        trackPointProxyDidChangeValue(index, key, value);
    });
    m_outlineView->setModel(m_model);
    m_outlineView->setDelegate(this);
    layout->addWidget(m_outlineView, 1);

    // The label is a child of the viewport and so lies over the rows. Its text is centred in the
    // rectangle given below, not in the whole viewport.
    m_noDataLabel = new QLabel(editorText("UI:OSX:TrackDataEditor:No Track Data"), m_outlineView->viewport());
    m_noDataLabel->setAlignment(Qt::AlignCenter);
    m_noDataLabel->setGeometry(0, 40, 400, 30);

    m_headerMenu = std::make_unique<QMenu>();
    m_outlineView->prepareColumnsHeaderMenu(m_headerMenu.get(), editorText("Reset"), defaultVisibleColumns());
    // A null value means that no setup has been stored yet, and the columns stay as they were
    // prepared. Restoring here, ahead of the connections below, keeps the resulting moves and
    // resizes from being handled as the user's.
    if (!m_preferences->trackPointEditorColumnSetup().isNull())
        m_outlineView->restoreColumnSetup(m_preferences->trackPointEditorColumnSetup());
    QHeaderView* header = m_outlineView->header();
    QObject::connect(header, &QHeaderView::sectionMoved, m_outlineView, [this] { columnsDidChange(); });
    QObject::connect(header, &QHeaderView::sectionResized, m_outlineView, [this] { columnsDidChange(); });
    // Has to follow setModel, which gives the view a new selection model. The split button is
    // updated for every selection change, but the notification is held back while the selection is
    // being set from the map.
    QObject::connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, m_outlineView, [this] {
        updateSplitButton();
        if (!m_settingSelectionIndexPaths) sendSelectionNotification();
    });

    setView(root);
    // Needs the band's parent and client view, both set above; it gives them their first geometry.
    m_band->contentLayoutRectChanged();
    updateActivityType();
    updateUserInterfaceState();
    BRVisualEffectViewController::loadView();
}

void TrackEditorViewController::buildHeader(QWidget* band)
{
    // The close button keeps from the right edge the margin the image keeps from the left; the
    // date runs from one margin after the image to one margin before the button.
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(kHeaderMargin, 0, kHeaderMargin, 0);
    row->setSpacing(kHeaderMargin);
    m_activityImageView = new QLabel(band);
    m_activityImageView->setObjectName(QStringLiteral("activityImageView"));
    m_activityImageView->setFixedSize(kImageSize, kImageSize);
    row->addWidget(m_activityImageView);
    m_dateField = new QLabel(band);
    m_dateField->setObjectName(QStringLiteral("dateField"));
    row->addWidget(m_dateField, 1);
    m_closeButton = new QPushButton(editorText("UI:OSX:Trackeditor:Close"), band);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFlat(true);
    // The editor does not close itself. It sends a command that is not among those its constructor
    // registers.
    QObject::connect(m_closeButton, &QPushButton::clicked, m_closeButton, [this] { sendCommand(QStringLiteral("closeTrackEditor")); });
    row->addWidget(m_closeButton);
}

// Adds the row of tools to the client's existing layout, so the caller must have created that
// layout first.
void TrackEditorViewController::buildTools(QWidget* client)
{
    auto* bar = new QWidget(client);
    bar->setObjectName(QStringLiteral("trackEditorTools"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kHeaderMargin, 4, kHeaderMargin, 4);
    // The menu argument has to be a member such as m_toolsMenu or m_trimMenu, because the
    // aboutToShow handler still reads it after buildTools has returned.
    const auto menuButton = [&](const char* titleKey, std::unique_ptr<QMenu>& menu,
                                std::initializer_list<std::pair<const char*, const char*>> items) {
        auto* button = new QToolButton(bar);
        button->setText(trackEditorText(titleKey));
        button->setPopupMode(QToolButton::InstantPopup);
        menu = std::make_unique<QMenu>();
        for (const auto& [command, title] : items) {
            QAction* action = menu->addAction(trackEditorText(title));
            const QString name = QLatin1String(command);
            QObject::connect(action, &QAction::triggered, button, [this, name] { performCommand({name, {}}); });
        }
        // Items are validated each time the menu opens, so they follow the current selection
        // without being updated on each selection change.
        QObject::connect(menu.get(), &QMenu::aboutToShow, button, [this, &menu] {
            for (QAction* action : menu->actions()) {
                const QString name = action->property("command").toString();
                    platform::CommandValidation validation{name, std::nullopt};
                action->setEnabled(validateCommand(validation));
            }
        });
        // Stores the command name on each action for the validation above. The actions were added
        // in the order of the items, so the i-th action belongs to the i-th item.
        for (size_t i = 0; const auto& item : items) menu->actions()[int(i++)]->setProperty("command", QLatin1String(item.first));
        // The tool button does not take ownership of its menu, which is why the controller keeps
        // it in a unique_ptr.
        button->setMenu(menu.get());
        row->addWidget(button);
        return button;
    };
    m_toolsButton = menuButton("UI:OSX:Trackeditor:Tools", m_toolsMenu,
                               {{"restoreFromBackup", "UI:OSX:Trackeditor:Restore from Backup"},
                                {"splitAt", "UI:OSX:Trackeditor:Split Activity Here"}});
    m_trimButton = menuButton("UI:OSX:Trackeditor:Trim", m_trimMenu,
                              {{"trimBefore", "UI:OSX:Trackeditor:Trim Before"}, {"trimAfter", "UI:OSX:Trackeditor:Trim After"}});
    m_splitButton = new QPushButton(editorText("UI:OSX:Trackeditor:Split"), bar);
    m_splitButton->setObjectName(QStringLiteral("splitButton"));
    // Calls splitAt directly rather than by command name, so no validation runs first; splitAt
    // checks for itself.
    QObject::connect(m_splitButton, &QPushButton::clicked, m_splitButton, [this] { splitAt(); });
    row->addWidget(m_splitButton);
    row->addStretch(1);
    client->layout()->addWidget(bar);
}

// ---- the activity -------------------------------------------------------------------------------

void TrackEditorViewController::setActivity(const ActivityPtr& activity)
{
    if (activity == m_activity) return;
    if (m_activity) {
        observeActivity(false);
        if (m_model) m_model->setActivity(nullptr);
        m_activity->relinquishTrack();
    }
    m_activity = activity;
    if (m_activity) {
        // The track is loaded before the model receives the activity, so the row count read
        // further down is that of the loaded track.
        m_activity->makeTrackAvailableImmediately();
        observeActivity(true);
    }
    // Without a view there is nothing to fill, but the track is already held and observed at this
    // point.
    if (!m_model) return;
    m_model->setActivity(m_activity.get());
    if (m_band) m_band->setActivity(m_activity);
    // Must come after the band has its new activity, because the colours are taken from the band.
    updateActivityType();
    const std::optional<platform::Date> date = m_activity ? m_activity->date() : std::nullopt;
    if (date) {
        platform::DateFormatter formatter;
        formatter.setDateStyle(platform::DateFormatter::Style::Full);
        formatter.setTimeStyle(platform::DateFormatter::Style::Medium);
        m_dateField->setText(formatter.stringFromDate(*date));
    } else {
        m_dateField->setText(QString());
    }
    m_noDataLabel->setHidden(m_model->rowCount() > 0);
    updateSplitButton();
}

// Starts or ends both observations of the current activity. m_activity must not be null, and
// ending must happen while it is still the old activity, since the key observation is removed by
// object.
void TrackEditorViewController::observeActivity(bool observe)
{
    if (!observe) {
        observations().removeAllOf(*m_activity, kEditorTrackContext);
        if (m_trackNotification) platform::NotificationCenter::defaultCenter().removeObserver(m_trackNotification);
        // A token of 0 stands for no registration, so ending twice does not remove an observer
        // twice.
        m_trackNotification = 0;
        return;
    }
    observations().add(*m_activity, QStringLiteral("track"), kEditorTrackContext, 0);
    m_trackNotification = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataActivityTrackChangeNotificationName, m_activity.get(), [this](const platform::Notification& notification) {
            if (!m_model) return;
            const platform::Value points = notification.userInfo.value(kKesaDataActivityTrackNotificationPointsKey);
            // With a list of points, only those rows are refreshed; without one the whole track
            // counts as changed. A list of 4, 2, 4 becomes the set 2, 4, so a repeated index is
            // passed on once.
            if (!points.isArray()) {
                m_model->trackChanged();
            } else {
                std::set<int64_t> indexes;
                for (const platform::Value& index : points.toArray()) indexes.insert(index.toInt());
                m_model->pointsChanged(indexes);
            }
            m_noDataLabel->setHidden(m_model->rowCount() > 0);
            updateSplitButton();
        });
}

void TrackEditorViewController::updateActivityType()
{
    if (!m_band) return;
    const std::optional<platform::Color> color = m_band->bandColor();
    // On a coloured band the text takes a contrasting colour. Without one nothing is painted
    // behind it, so the normal text colour is used.
    const platform::Color textColor = color ? whiteContrastColor(*color) : platform::Color::textColor();
    QPalette palette = m_dateField->palette();
    // Labels draw with the WindowText role and buttons with ButtonText, so one palette with both
    // roles serves the date and the close button.
    palette.setColor(QPalette::WindowText, textColor.toQColor());
    palette.setColor(QPalette::ButtonText, textColor.toQColor());
    m_dateField->setPalette(palette);
    m_closeButton->setPalette(palette);
    // Stays empty without an activity, a colour or a drawn image, and setting it then clears the
    // image of the previous activity.
    QPixmap image;
    if (m_activity && color && kesaData()->activityTypes())
        if (auto drawn = kesaData()->activityTypes()->imageForId(m_activity->activityTypeId(), textColor, QSize(kImageSize, kImageSize)))
            image = QPixmap::fromImage(*drawn);
    m_activityImageView->setPixmap(image);
}

void TrackEditorViewController::updateUserInterfaceState()
{
    // The two menu buttons stay enabled whatever is selected, as their items are validated when
    // the menu opens. The split button has no such moment and is updated here.
    if (m_toolsButton) m_toolsButton->setEnabled(true);
    if (m_trimButton) m_trimButton->setEnabled(true);
    updateSplitButton();
}

void TrackEditorViewController::updateSplitButton()
{
    if (!m_splitButton) return;
    const int64_t count = m_model ? m_model->rowCount() : 0;
    // The button has its own rule, separate from the one isCommandEnabled applies to the split
    // command, so it can differ from the menu item for the same row.
    m_splitButton->setEnabled(TrackEditorCommandRules::isSplitButtonEnabled(firstSelectedTrackPointIndex(), count));
}

void TrackEditorViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                       const platform::ValueDictionary& change, const void* context)
{
    if (context == kEditorUnitOptionsContext) {
        if (m_model) m_model->unitsChanged();
    } else if (context == kEditorTrackContext) {
        if (m_model) m_model->trackChanged();
        if (m_noDataLabel && m_model) m_noDataLabel->setHidden(m_model->rowCount() > 0);
    } else {
        // Changes with any other context are passed to the base class.
        ActivityCollectionBaseViewController::observeValueForKeyPath(keyPath, object, change, context);
    }
}

// ---- the base's hooks ---------------------------------------------------------------------------

platform::Value TrackEditorViewController::currentObject() const
{
    return m_activity ? platform::Value(m_activity) : platform::Value();
}

platform::ValueArray TrackEditorViewController::currentSelection() const
{
    return m_activity ? platform::ValueArray{platform::Value(m_activity)} : platform::ValueArray();
}

void TrackEditorViewController::setCurrentSelection(const platform::ValueArray& selection)
{
    // An empty selection leaves the current activity in place. From a longer one, just the first
    // object is shown.
    if (selection.empty()) return;
    // Loads the view first, because setActivity stops before filling the table when there is no
    // model, and loadView does not hand over an activity set earlier.
    view();
    setActivity(selection.front().toObject<Activity>());
    updateUserInterfaceState();
}

void TrackEditorViewController::activateView(bool activate, const platform::PredicatePtr& predicate,
                                             const std::optional<platform::ValueArray>& selection)
{
    // Releases the activity and its track as soon as the editor is deactivated. On activation the
    // selection is applied after the base has run.
    if (!activate) setActivity(nullptr);
    ActivityCollectionBaseViewController::activateView(activate, predicate, selection);
    if (activate && selection && !selection->empty()) setCurrentSelection(*selection);
}

// ---- writing edits ------------------------------------------------------------------------------

bool TrackEditorViewController::writesAreEchoes() const
{
    if (m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing())) return true;
    if (m_restoringOriginal || m_externalUpdate) return true;
    return m_trackManager && m_trackManager->isApplyingCoordinateChanges();
}

// Writes one cell edit to the track. Edits without an activity, echoes and keys that are not
// editable are dropped silently. Setting isForcedStop to true in row 5 writes true to both the
// forced stop and isStop of point 5, and a single undo takes both back.
void TrackEditorViewController::trackPointProxyDidChangeValue(int64_t index, const QString& key, const platform::Value& value)
{
    if (!m_activity || writesAreEchoes()) return;
    if (!TrackPointProxy::editableKeys().contains(key)) return;
    KesaActivityTrackEditor editor(*m_activity, &KesaDataCalculations::shared());
    const bool group = key == QLatin1String("isForcedStop") && m_undoManager;
    // A forced stop is a stop as well: both flags change in one step, announced once.
    if (group) m_undoManager->beginUndoGrouping();
    {
        // The inner block ends the change group before the undo group is closed.
        Activity::TrackChangeGroup changes(*m_activity);
        editor.modifyTrackPoint(index, TrackPointProxy::trackPointKeyPath(key), value);
        // The same value goes to both flags, so clearing a forced stop also clears the stop.
        if (key == QLatin1String("isForcedStop")) editor.modifyTrackPoint(index, QStringLiteral("isStop"), value);
    }
    if (group) m_undoManager->endUndoGrouping();
}

// ---- the selection ------------------------------------------------------------------------------

std::vector<int64_t> TrackEditorViewController::selectedTrackPointIndexes() const
{
    // Rows are listed range by range as the selection model holds them, not sorted. Ranges 7 to 8
    // and then 2 to 3 give 7, 8, 2, 3, so the first selected index is 7, not 2.
    std::vector<int64_t> indexes;
    if (!m_outlineView || !m_model) return indexes;
    for (const QItemSelectionRange& range : m_outlineView->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row < m_model->rowCount()) indexes.push_back(row);
    return indexes;
}

std::optional<int64_t> TrackEditorViewController::firstSelectedTrackPointIndex() const
{
    const std::vector<int64_t> indexes = selectedTrackPointIndexes();
    return indexes.empty() ? std::nullopt : std::optional<int64_t>(indexes.front());
}

bool TrackEditorViewController::selectionHasBackups() const
{
    const TrackPointVector* track = m_activity ? m_activity->track() : nullptr;
    if (!track) return false;
    // Indexes are table rows, so each is checked against the track's own size before the point is
    // read. One point with a backup is enough.
    for (int64_t index : selectedTrackPointIndexes())
        if (index < int64_t(track->size()) && (*track)[size_t(index)].backupAvailable()) return true;
    return false;
}

void TrackEditorViewController::sendSelectionNotification()
{
    if (!m_activity) return;
    const std::vector<int64_t> indexes = selectedTrackPointIndexes();
    platform::ValueDictionary info;
    // An empty selection is posted too, without the points key, so that receivers learn that
    // nothing is selected any more.
    if (!indexes.empty()) {
        platform::ValueArray points;
        points.reserve(indexes.size());
        for (int64_t index : indexes) points.push_back(platform::Value(index));
        info.insert(kKesaDataActivityTrackNotificationPointsKey, platform::Value(std::move(points)));
    }
    platform::NotificationCenter::defaultCenter().post(kKesaDataActivityTrackPointSelectionNotificationName, m_activity.get(), info);
}

// Takes over the map's point selection. Indexes outside the table are skipped, and an empty set
// clears the selection. With 10 rows, the set 3, 12 selects row 3 and scrolls to it.
void TrackEditorViewController::trackViewManagementControllerDidChangeCoordinateSelection(TrackViewManagementController&,
                                                                                         const std::set<int64_t>& indexes)
{
    if (!m_outlineView || !m_model) return;
    QItemSelection rows;
    for (int64_t index : indexes)
        if (index >= 0 && index < m_model->rowCount()) rows.select(m_model->index(int(index), 0), m_model->index(int(index), 0));
    // The selection signal arrives during the select call, so the flag needs to be set just around
    // it. Without it the rows would be posted back to the map.
    m_settingSelectionIndexPaths = true;
    // The ranges above cover column 0 only; the Rows flag extends them across the whole row.
    m_outlineView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_settingSelectionIndexPaths = false;
    // The set is ordered, so its first element is the lowest index.
    if (!indexes.empty() && *indexes.begin() < m_model->rowCount()) m_outlineView->scrollTo(m_model->index(int(*indexes.begin()), 0));
}

// ---- commands -----------------------------------------------------------------------------------

bool TrackEditorViewController::isCommandEnabled(TrackEditorCommand command) const
{
    const int64_t count = m_model ? m_model->rowCount() : 0;
    // The backup search walks the selected points, so it runs only for the command that depends on
    // it.
    const bool backups = command == TrackEditorCommand::RestoreFromBackup && selectionHasBackups();
    return TrackEditorCommandRules::isEnabled(command, firstSelectedTrackPointIndex(), count, backups);
}

void TrackEditorViewController::trimBefore()
{
    // Checked again here because the method is public and can be reached without validation. The
    // trim below dereferences both the activity and the first selected index.
    if (!isCommandEnabled(TrackEditorCommand::TrimBefore)) return;
    KesaActivityTrackEditor(*m_activity, &KesaDataCalculations::shared()).trimTrackBefore(*firstSelectedTrackPointIndex());
}

void TrackEditorViewController::trimAfter()
{
    if (!isCommandEnabled(TrackEditorCommand::TrimAfter)) return;
    KesaActivityTrackEditor(*m_activity, &KesaDataCalculations::shared()).trimTrackAfter(*firstSelectedTrackPointIndex());
}

void TrackEditorViewController::restoreFromBackup()
{
    if (!isCommandEnabled(TrackEditorCommand::RestoreFromBackup)) return;
    // While this is set, writesAreEchoes holds back any value change the table reports, so
    // restored values are not written again as edits.
    m_restoringOriginal = true;
    KesaActivityTrackEditor(*m_activity, &KesaDataCalculations::shared()).restoreTrackPoints(selectedTrackPointIndexes());
    m_restoringOriginal = false;
}

// Asks first and returns at once; the answer arrives later through the finished signal. While an
// alert is open, a second call does nothing.
void TrackEditorViewController::splitAt()
{
    if (!isCommandEnabled(TrackEditorCommand::SplitAt) || m_splitAlert) return;
    auto* alert = new QMessageBox(m_outlineView ? m_outlineView->window() : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Information);
    alert->setText(editorText("UI:OSX:Trackeditor:Split:Title"));
    alert->setInformativeText(editorText("UI:OSX:Trackeditor:Split:Message"));
    QPushButton* confirm = alert->addButton(editorText("UI:OSX:Trackeditor:Split:Button:Confirm"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(editorText("UI:Button:Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(confirm);
    alert->setEscapeButton(cancel);
    QObject::connect(alert, &QDialog::finished, alert, [this, alert, confirm] {
        // Cleared before the answer is handled, so a new question can be asked from then on.
        m_splitAlert = nullptr;
        // Only a click on the confirm button counts as yes; cancelling or pressing Escape ends
        // without a split.
        splitAlertDidEnd(alert->clickedButton() == confirm);
    });
    m_splitAlert = alert;
    alert->open();
}

void TrackEditorViewController::splitAlertDidEnd(bool confirmed)
{
    // The selection may have changed while the sheet was open: the row selected now counts.
    const std::optional<int64_t> first = firstSelectedTrackPointIndex();
    // The command is checked again because the track may also have changed since the question was
    // asked, and the row may no longer allow a split.
    if (!confirmed || !first || !m_activity || !isCommandEnabled(TrackEditorCommand::SplitAt)) return;
    KesaDataDerivedActivities(*kesaData()).createActivitiesBySplittingActivity(*m_activity, *first);
}

// ---- columns ------------------------------------------------------------------------------------

void TrackEditorViewController::columnsDidChange()
{
    // Column changes caused by restoring a stored setup are ignored, as storing them midway could
    // replace the stored setup with a half-restored one.
    if (!m_outlineView || m_outlineView->restoringSetup()) return;
    m_preferences->setTrackPointEditorColumnSetup(m_outlineView->columnSetup());
}
