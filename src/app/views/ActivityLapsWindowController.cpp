/*
 * Shows an activity's laps in a popover, either as a grid of tiles or as a page of editable values
 * for one lap at a time. In the grid form an array controller holds the laps, the grid is bound to
 * it, and its selection is passed on to the host. In the details form a pager chooses the lap, and
 * the fields are bound anew whenever that choice changes. Both forms share a switch step: store
 * the preference for the other form, mark the window for reopening, then finish editing. The
 * presenter, as the window's delegate, sees the close and opens the other form after a delay.
 */
#include "src/app/views/ActivityLapsWindowController.h"
#include "src/app/views/PadlockIcon.h"

#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/widgets/BRScopeBarView.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

using platform::Binding;
using platform::Value;

// The observer contexts are told apart by address, not by text: observeValueForKeyPath compares
// the pointer it receives with these arrays. Register and compare with the same array, since an
// equal string elsewhere would not match.
const char kLapsSelectedObjectsContext[] = "kActivityLapsCollectionSelectedObjectsChangeContext";
const char kLapsUnitOptionsContext[] = "kActivityLapsCollectionUnitOptionsChangeContext";
const char kLapDetailsUnitOptionsContext[] = "kActivityLapDetailsUnitOptionsChangeContext";

QString lapText(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The laps popovers' layout (y down).
constexpr int kLapMargin = 8;
constexpr int kLapButtonHeight = 28;
constexpr int kDetailsWidth = 340;

// Wraps the activity's own lap objects, sharing ownership rather than copying them, so the grid
// and the activity refer to the same laps. An activity without a lap list gives an empty array.
platform::ValueArray lapValues(const Activity& activity)
{
    platform::ValueArray values;
    if (activity.laps())
        for (const LapMetricsPtr& lap : *activity.laps()) values.push_back(Value(std::static_pointer_cast<platform::Object>(lap)));
    return values;
}

// Puts the mode switch at the left and Done at the right of the button row at y, each as wide as its
// text needs (at least its usual width), and returns the row's width: `width`, or wider when the two
// buttons would otherwise overlap.
int placeButtonRow(QPushButton* left, int leftWidth, QPushButton* right, int y, int width)
{
    const int leftNeeds = std::max(leftWidth, left->sizeHint().width());
    const int rightNeeds = std::max(90, right->sizeHint().width());
    // Three margins are counted: left edge, gap and right edge. With width 200 and buttons of 130
    // and 90 the row becomes 3 * 8 + 220 = 244; the left button then spans 8 to 138 and the right
    // one starts at 244 - 8 - 90 = 146, which leaves the 8-point gap.
    const int rowWidth = std::max(width, 3 * kLapMargin + leftNeeds + rightNeeds);
    left->setGeometry(kLapMargin, y, leftNeeds, kLapButtonHeight);
    right->setGeometry(rowWidth - kLapMargin - rightNeeds, y, rightNeeds, kLapButtonHeight);
    return rowWidth;
}

// Returns a separate vector of shared lap pointers, empty when the activity has no lap list, so
// the pager can be built without testing for that case.
std::vector<LapMetricsPtr> lapsOf(const Activity& activity) { return activity.laps().value_or(std::vector<LapMetricsPtr>()); }

// The paging buttons' triangle (tools/make_icons) in white at 16 points, drawn from its 32-pixel
// picture so that it stays sharp at twice the scale.
QImage triangleImage(bool next)
{
    const auto image = KesaResources::sharedResources().tintedImageNamed(
        next ? QStringLiteral("lap_next") : QStringLiteral("lap_previous"), platform::Color::deviceWhite(1, 1), QSize());
    // Without the picture the caller gets a null image, and the paging button is added with its
    // title alone.
    if (!image) return QImage();
    // The ratio is set on a copy, so the image handed out by the shared resources keeps its own
    // ratio.
    QImage scaled = *image;
    scaled.setDevicePixelRatio(2);
    return scaled;
}

} // namespace

// ---- base ---------------------------------------------------------------------------------------

ActivityLapDetailsBaseWindowController::ActivityLapDetailsBaseWindowController(ActivityPtr activity, QWidget* parentWindow,
                                                                               const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame), m_activity(std::move(activity))
{
}

// ---- the laps grid ------------------------------------------------------------------------------

ActivityLapsViewController::ActivityLapsViewController(std::shared_ptr<KesaDocumentPreferences> preferences,
                                                       ActivityPtr activity,
                                                       std::shared_ptr<const KesaActivityTypes> activityTypes,
                                                       ActivityLapsHost* host)
    : BRShapeWindowViewController(new QWidget()), m_preferences(std::move(preferences)), m_activity(std::move(activity)),
      m_tileActivity(m_activity), m_activityTypes(std::move(activityTypes)), m_host(host),
      m_itemController(this, m_activityTypes.get(), false, 1)
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("ActivityLaps"));
    m_collectionView = new BRCollectionView(root);
    m_collectionView->setIgnoreWindowContentLayoutRect(true);
    m_collectionView->setGeometry(0, 0, int(kInitialCollectionSize.width), int(kInitialCollectionSize.height));
    m_switch = new QPushButton(lapText("UI:Laps:Button:Show Details"), root);
    m_done = new QPushButton(lapText("UI:Button:Done"), root);
    m_done->setDefault(true);
    // Needed here although adjustViewSize also lays out the buttons: that method returns early
    // when the grid needs no resize, and the buttons would then have no position.
    layoutUnderGrid();
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    QObject::connect(m_switch, &QPushButton::clicked, root, [this] { switchDisplayMode(); });

    // The content has to be set before adjustViewSize, which works out the grid's size from the
    // number of arranged laps.
    m_arrayController->setContent(lapValues(*m_activity));
    BRCollectionViewController& grid = m_collectionView->controller();
    grid.setItemSize(CollectionActivityController::kStandardLapItemSize);
    adjustViewSize();
    // Observation starts before the first lap is selected at the end of this constructor, so that
    // this initial selection can reach the host as well.
    m_observations.add(*m_arrayController, QStringLiteral("selectedObjects"), kLapsSelectedObjectsContext);
    m_observations.add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kLapsUnitOptionsContext);
    grid.setDelegate(this);
    grid.setDrawsBackground(false);
    grid.setItemSpacing({LapViewRules::kItemSpacing, LapViewRules::kItemSpacing});
    m_collectionView->setContentSpacing({LapViewRules::kContentSpacingHorizontal, LapViewRules::kContentSpacingHorizontal,
                                         LapViewRules::kContentSpacingVertical, LapViewRules::kContentSpacingVertical});
    grid.setShowsFadeLayers(true);
    grid.bind(QStringLiteral("content"), m_arrayController, QStringLiteral("arrangedObjects"));
    grid.bind(QStringLiteral("selectionIndexes"), m_arrayController, QStringLiteral("selectionIndexes"));
    // Index 0 exists only when there is at least one lap; an activity without laps opens with
    // nothing selected.
    if (!m_arrayController->arrangedObjects().empty()) m_arrayController->setSelectionIndexes({0});
}

ActivityLapsViewController::~ActivityLapsViewController()
{
    // Observations stop first, then the grid loses its delegate and its bindings, so that nothing
    // calls into this object or its array controller while they are being destroyed.
    m_observations.removeAll();
    if (m_collectionView) {
        BRCollectionViewController& grid = m_collectionView->controller();
        grid.setDelegate(nullptr);
        grid.unbind(QStringLiteral("content"));
        grid.unbind(QStringLiteral("selectionIndexes"));
    }
    // A view never shown in a popover is the controller's own.
    if (view() && !view()->parent()) delete view();
}

// Asks the layout rules how far the grid should grow or shrink for the present number of laps. The
// answer is a difference from the current size, not a new size, and no answer means the grid
// already fits.
void ActivityLapsViewController::adjustViewSize()
{
    const QSize current = m_collectionView->size();
    const auto resize = LapViewRules::gridResize(m_arrayController->arrangedObjects().size(),
                                                 CollectionActivityController::kStandardLapItemSize,
                                                 BRCollectionViewController::scrollBarWidth(),
                                                 {double(current.width()), double(current.height())});
    if (!resize) return;
    // Rounds to the nearest whole point; a plain cast would cut a change of 14.6 down to 14
    // instead of giving 15.
    const int dw = int(std::lround(resize->widthChange));
    const int dh = int(std::lround(resize->heightChange));
    m_collectionView->resize(current.width() + dw, current.height() + dh);
    layoutUnderGrid();
}

void ActivityLapsViewController::layoutUnderGrid()
{
    // The buttons stay under the grid, Done at the right edge; a grid of one narrow column is
    // centred over a row that is wider than it, so that neither button covers the other's text.
    const int buttonsTop = m_collectionView->height() + kLapMargin;
    const int width = placeButtonRow(m_switch, 130, m_done, buttonsTop, m_collectionView->width());
    // The move comes after placeButtonRow because only then is the final width known. A grid 200
    // wide over a row of 244 starts at (244 - 200) / 2 = 22; when the row is no wider than the
    // grid, it starts at 0.
    m_collectionView->move((width - m_collectionView->width()) / 2, 0);
    view()->resize(width, buttonsTop + kLapButtonHeight + kLapMargin);
}

// Gives the first of the selected laps, or null when nothing is selected. Further selected laps
// are ignored.
LapMetricsPtr ActivityLapsViewController::currentSelection() const
{
    const platform::ValueArray selected = m_arrayController->selectedObjects();
    return selected.empty() ? nullptr : selected.front().toObject<LapMetrics>();
}

// Runs on each observed change of the selection. Clearing the selection sends nothing, so the host
// is left with the lap it was last told about.
void ActivityLapsViewController::broadcastLapChange()
{
    const LapMetricsPtr lap = currentSelection();
    if (lap && m_host) m_host->lapSelectionChanged(lap);
}

// The preference and the reopen mark are both set before finishEditing, because the presenter
// reads the mark when the window has closed and the preference when it opens the next one. Under a
// window controller of another type only the preference changes.
void ActivityLapsViewController::switchDisplayMode()
{
    AppPreferences::sharedPreferences().setShowActivityLapDetailsWindow(true);
    if (auto* window = dynamic_cast<ActivityLapDetailsBaseWindowController*>(windowController()))
        window->setReopenWithAlternateWindowController(true);
    finishEditing();
}

// Stops observing and drops m_activity; a second call returns at once. m_tileActivity is kept on
// purpose separate, so pointRendererAt can still supply an activity for tiles drawn after this.
void ActivityLapsViewController::disconnectObject()
{
    if (!m_activity) return;
    m_observations.removeAll();
    m_activity = nullptr;
}

void ActivityLapsViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                        const void* context)
{
    // A changed selection is reported to the host, while changed units only ask the tiles to draw
    // again; the laps themselves and their arrangement stay as they are.
    if (context == kLapsSelectedObjectsContext) broadcastLapChange();
    else if (context == kLapsUnitOptionsContext && m_collectionView) m_collectionView->controller().setNeedsDisplayItemLayers();
}

// One item controller serves the tiles in turn, so it has to be pointed at a lap before it is used
// for that lap. A null lap clears the activity too, which leaves nothing from the previous tile
// behind.
void ActivityLapsViewController::pointRendererAt(const LapMetricsPtr& lap)
{
    m_itemController.setActivity(lap ? m_tileActivity : nullptr, false);
    m_itemController.setLap(lap);
}

// Goes by the active state of the window that contains the grid, and answers false while the grid
// is in no window.
bool ActivityLapsViewController::isMainWindow() const
{
    return m_collectionView && m_collectionView->window() && m_collectionView->window()->isActiveWindow();
}

ActivityLapsWindowController::ActivityLapsWindowController(std::shared_ptr<KesaDocumentPreferences> preferences,
                                                           ActivityPtr activity,
                                                           std::shared_ptr<const KesaActivityTypes> activityTypes,
                                                           ActivityLapsHost* host, QWidget* parentWindow,
                                                           const QRectF& anchorFrame)
    : ActivityLapDetailsBaseWindowController(activity, parentWindow, anchorFrame)
{
    // The base class was given a copy of the activity in the initialiser list; only here, at its
    // last use, may the parameter be moved from. The host is passed as a plain pointer and is not
    // owned.
    setViewController(std::make_shared<ActivityLapsViewController>(std::move(preferences), std::move(activity),
                                                                   std::move(activityTypes), host));
}

ActivityLapsViewController& ActivityLapsWindowController::content() const
{
    // The unchecked cast relies on the constructor having installed exactly this view controller
    // type. Installing another one would make the cast invalid.
    return static_cast<ActivityLapsViewController&>(*viewController());
}

// ---- the lap details ----------------------------------------------------------------------------

ActivityLapDetailsViewController::ActivityLapDetailsViewController(KesaData& data, ActivityPtr activity)
    : BRShapeWindowViewController(new QWidget()), m_data(data), m_activity(std::move(activity)),
      m_model(std::make_unique<ActivityDetailsModel>(data, std::vector<ActivityPtr>{m_activity})),
      m_pager(lapsOf(*m_activity), [&] {
          const KesaActivityTypePtr type = data.activityTypes() ? data.activityTypes()->activityTypeForId(m_activity->activityTypeId())
                                                                : nullptr;
          return type ? type->localizedActivityPartName() : QString();
      }())
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("ActivityLapDetailsView"));
    m_scopeBarView = new BRScopeBarView(root);
    m_scopeBarView->setGeometry(0, kLapMargin, kDetailsWidth, 26);
    m_tabs = new QTabWidget(root);
    m_tabs->setGeometry(kLapMargin, 40, kDetailsWidth - 2 * kLapMargin, 190);
    m_tabs->addTab(buildValues(), lapText("UI:Laps:Tab:Values"));
    m_tabs->addTab(buildPartDetails(), QString());
    // The tabs start at 40 and are 190 high, so the buttons start at 40 + 190 + 8 = 238 and the
    // root ends at 238 + 28 + 8 = 274.
    const int buttonsTop = 40 + 190 + kLapMargin;
    m_switch = new QPushButton(lapText("UI:Laps:Button:Show Tiles"), root);
    m_done = new QPushButton(lapText("UI:Button:Done"), root);
    m_done->setDefault(true);
    root->resize(placeButtonRow(m_switch, 110, m_done, buttonsTop, kDetailsWidth),
                 buttonsTop + kLapButtonHeight + kLapMargin);
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    QObject::connect(m_switch, &QPushButton::clicked, root, [this] { switchDisplayMode(); });

    // The order matters: the part rows must already be built, m_units must be set before a lap is
    // bound because bindLap takes its transformers from it, and the scope bar buttons must exist
    // before selectLapAtIndex sets their titles and states.
    setupPartDetailsTab();
    m_units = m_model->unitChoice();
    setupScopeBar();
    selectLapAtIndex(0);
    updateVelocityDisplay();
    updateLock();
    const KesaActivityTypePtr type = m_data.activityTypes() ? m_data.activityTypes()->activityTypeForId(m_activity->activityTypeId())
                                                            : nullptr;
    // The second tab is there only if setupPartDetailsTab kept it; without this test the title
    // would be set for a tab that has been removed.
    if (m_tabs->count() > 1 && type) m_tabs->setTabText(1, type->localizedActivityPartName());
    m_observations.add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kLapDetailsUnitOptionsContext);
}

void ActivityLapDetailsViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                              const void* context)
{
    // Binding the same lap again fetches the transformers and unit names afresh, so numbers and
    // labels change units together. With no current lap there is nothing to convert.
    if (context == kLapDetailsUnitOptionsContext && m_pager.lap()) bindLap();
}

ActivityLapDetailsViewController::~ActivityLapDetailsViewController()
{
    m_observations.removeAll();
    for (Binding* binding : m_bindings.bindings()) Binding::unbind(binding->widget());
    if (m_scopeBarView) m_scopeBarView->bar().setDelegate(nullptr);
    if (view() && !view()->parent()) delete view();
}

QWidget* ActivityLapDetailsViewController::buildValues()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto field = [page] {
        auto* f = new QLineEdit(page);
        f->setAlignment(Qt::AlignRight);
        f->setMaximumWidth(80);
        return f;
    };
    m_distance = field();
    m_totalDistance = field();
    m_distanceUnit = new QLabel(page);
    m_totalDistanceUnit = new QLabel(page);
    grid->addWidget(new QLabel(lapText("UI:ActivityDetails:Distance"), page), 0, 0);
    grid->addWidget(m_distance, 0, 1);
    grid->addWidget(m_distanceUnit, 0, 4);
    grid->addWidget(new QLabel(lapText("UI:ActivityDetails:Total"), page), 1, 0);
    grid->addWidget(m_totalDistance, 1, 1);
    grid->addWidget(m_totalDistanceUnit, 1, 4);
    grid->addWidget(new QLabel(lapText("UI:ActivityDetails:Avg / Min / Max"), page), 2, 0, 1, 5);
    m_avgSpeed = field();
    m_minSpeed = field();
    m_maxSpeed = field();
    m_avgPace = field();
    m_minPace = field();
    m_maxPace = field();
    m_speedUnit = new QLabel(page);
    m_paceUnit = new QLabel(page);
    QLineEdit* speeds[] = {m_avgSpeed, m_minSpeed, m_maxSpeed};
    QLineEdit* paces[] = {m_avgPace, m_minPace, m_maxPace};
    // Speed and pace fields are put in the same grid cells, row 3 and columns 1 to 3, as are their
    // unit labels in column 4. That works only because updateVelocityDisplay shows one set and
    // hides the other.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(speeds[i], 3, 1 + i);
        grid->addWidget(paces[i], 3, 1 + i);
    }
    grid->addWidget(m_speedUnit, 3, 4);
    grid->addWidget(m_paceUnit, 3, 4);
    auto* row = new QHBoxLayout;
    m_velocityButton = new QPushButton(page);
    QObject::connect(m_velocityButton, &QPushButton::clicked, page, [this] { toggleVelocityDisplay(); });
    m_lock = new QToolButton(page);
    m_lock->setObjectName(QStringLiteral("lockButton"));
    QObject::connect(m_lock, &QToolButton::clicked, page, [this] { toggleLock(); });
    row->addWidget(m_velocityButton);
    row->addStretch(1);
    row->addWidget(m_lock);
    grid->addLayout(row, 4, 0, 1, 5);
    return page;
}

QWidget* ActivityLapDetailsViewController::buildPartDetails()
{
    // Four rows at fixed places (y down), 30 points apart: exercise, counted units, group, active.
    auto* page = new QWidget;
    const char* labels[] = {"UI:Laps:Label:Exercise", "UI:Laps:Label:Counted Units", "UI:Laps:Label:Group", "UI:Laps:Label:Active"};
    const KesaActivityTypePtr type = m_data.activityTypes() ? m_data.activityTypes()->activityTypeForId(m_activity->activityTypeId())
                                                            : nullptr;
    const QString words[] = {type ? type->localizedExerciseName() : QString(),
                             type ? type->localizedExerciseCountedUnitsName() : QString(),
                             type ? type->localizedExerciseGroupName() : QString(),
                             type ? type->localizedExerciseIsActiveName() : QString()};
    for (int row = 0; row < 4; ++row) {
        const int y = 10 + 30 * row;
        // The activity type's own word is preferred; an empty word, or no type at all, falls back
        // to the general label for that row.
        m_partLabels[row] = new QLabel(words[row].isEmpty() ? lapText(labels[row]) : words[row], page);
        m_partLabels[row]->setGeometry(10, y, 100, 24);
        // Label and input of a row go into the same list, so setupPartDetailsTab can hide or move
        // them as one. A control added to a row later has to be put in its list as well.
        m_partControls[row].push_back(m_partLabels[row]);
    }
    m_exercise = new QComboBox(page);
    m_exercise->setEditable(true);
    m_exercise->setGeometry(115, 10, 180, 24);
    m_partControls[LapViewRules::ExerciseRow].push_back(m_exercise);
    m_countedUnits = new QLineEdit(page);
    m_countedUnits->setGeometry(115, 40, 80, 24);
    m_partControls[LapViewRules::CountedUnitsRow].push_back(m_countedUnits);
    m_group = new QLineEdit(page);
    m_group->setGeometry(115, 70, 80, 24);
    m_partControls[LapViewRules::GroupRow].push_back(m_group);
    m_active = new QCheckBox(page);
    m_active->setGeometry(115, 100, 24, 24);
    m_partControls[LapViewRules::ActiveFlagRow].push_back(m_active);
    return page;
}

void ActivityLapDetailsViewController::setupPartDetailsTab()
{
    const KesaActivityTypePtr type = m_data.activityTypes() ? m_data.activityTypes()->activityTypeForId(m_activity->activityTypeId())
                                                            : nullptr;
    // The part tab was added last, so the last index is the one to remove. Removing a tab does not
    // delete its page, so the part controls still exist and bindLap can go on binding them.
    if (!type || !type->hasPartDetails()) m_tabs->removeTab(m_tabs->count() - 1);
    const std::vector<bool> shown = LapViewRules::partRowsShown(type.get());
    std::vector<LapViewRules::PartRow> rows;
    // The row positions are collected before anything moves: 10, 40, 70 and 100. The shifts are
    // therefore worked out from the original layout, not from one already partly changed.
    for (int row = 0; row < 4; ++row) rows.push_back({shown[row], double(m_partLabels[row]->y())});
    const std::vector<double> shifts = LapViewRules::partRowShifts(rows);
    for (int row = 0; row < 4; ++row)
        for (QWidget* control : m_partControls[row]) {
            // Hidden rows stay where they are; only visible rows are moved, by the same amount for
            // label and input, so the two remain level.
            if (!shown[row]) control->hide();
            else if (shifts[row] != 0) control->move(control->x(), control->y() + int(shifts[row]));
        }
}

void ActivityLapDetailsViewController::setupScopeBar()
{
    BRScopeBar& bar = m_scopeBarView->bar();
    bar.setTransparentBackground(true);
    bar.setCenterItems(true);
    bar.setDelegate(this);
    m_previous = bar.addButtonWithTitle(lapText("UI-PART-BTN:Previous"), std::nullopt, triangleImage(false));
    // The title is empty for now; selectLapAtIndex fills it in once a lap has been chosen.
    m_current = bar.addButtonWithTitle(QString(), std::nullopt, QImage());
    m_next = bar.addButtonWithTitle(lapText("UI-PART-BTN:Next"), std::nullopt, triangleImage(true));
    m_next->setImageAlignment(BRScopeBarImageAlignmentRight);
    setupScopeBarMenu();
    for (const BRScopeBarButtonPtr& button : {m_previous, m_current, m_next}) button->setSelectable(false);
    m_current->setSplitPopupButton(false);
}

void ActivityLapDetailsViewController::setupScopeBarMenu()
{
    // The menu object is created once and afterwards only refilled, so the button can keep the
    // menu it was given.
    if (!m_lapsMenu) {
        m_lapsMenu = std::make_shared<platform::PopupMenu>();
        m_current->setMenu(m_lapsMenu);
    }
    m_lapsMenu->items.clear();
    const QStringList titles = m_pager.menuTitles();
    for (int i = 0; i < titles.size(); ++i) {
        platform::PopupMenuItem item;
        item.title = titles[i];
        item.representedValue = i;
        // The index is captured by value, so each item keeps its own lap number after the loop has
        // moved on.
        item.action = [this, i] { selectLapAtIndex(size_t(i)); };
        m_lapsMenu->items.push_back(std::move(item));
    }
}

// The single way to change laps, used by the constructor, the paging buttons and the menu. If the
// pager refuses the index, the fields stay bound as they were, but the title and the paging
// buttons are still refreshed from the pager's state.
void ActivityLapDetailsViewController::selectLapAtIndex(size_t index)
{
    const bool selected = m_pager.selectLapAtIndex(index);
    if (selected) bindLap();
    m_current->setTitle(m_pager.currentTitle());
    m_previous->setEnabled(m_pager.previousEnabled());
    m_next->setEnabled(m_pager.nextEnabled());
    m_scopeBarView->updateLayout();
}

void ActivityLapDetailsViewController::bindLap()
{
    const auto source = std::make_shared<platform::ObservableKeyValueSource>(m_pager.lap());
    auto options = [](std::shared_ptr<platform::ValueTransformer> transformer) {
        platform::BindingOptions o;
        o.transformer = std::move(transformer);
        return o;
    };
    // The pager has already moved on, but the old bindings still lead to the previous lap.
    // Committing now stores half-typed text there; after the set is replaced, that link would be
    // gone.
    m_bindings.commitEditing();
    m_bindings = platform::BindingSet();
    m_bindings.add(Binding::bind(m_distance, source, QStringLiteral("distance"), options(m_units.distanceTransformer())));
    m_bindings.add(Binding::bind(m_totalDistance, source, QStringLiteral("rawDistance"), options(m_units.distanceTransformer())));
    const char* keys[] = {"averageSpeed", "minSpeed", "maxSpeed"};
    QLineEdit* speeds[] = {m_avgSpeed, m_minSpeed, m_maxSpeed};
    QLineEdit* paces[] = {m_avgPace, m_minPace, m_maxPace};
    // Speed and pace are two views of the same stored value and differ only in the transformer:
    // m_avgSpeed and m_avgPace both use averageSpeed. The minimum pace field therefore shows the
    // lap's minSpeed as a pace, not a separately computed minimum.
    for (int i = 0; i < 3; ++i) {
        m_bindings.add(Binding::bind(speeds[i], source, QString::fromLatin1(keys[i]), options(m_units.speedTransformer())));
        m_bindings.add(Binding::bind(paces[i], source, QString::fromLatin1(keys[i]), options(m_units.paceTransformer())));
    }
    m_bindings.add(Binding::bind(m_group, source, QStringLiteral("exerciseGroup")));
    m_bindings.add(Binding::bind(m_countedUnits, source, QStringLiteral("numberOfExerciseUnits")));
    m_bindings.add(Binding::bind(m_active, source, QStringLiteral("isActiveExercise")));
    m_bindings.add(Binding::bindComboBox(m_exercise, source, QStringLiteral("exerciseDescription")));
    const AppPreferences& preferences = AppPreferences::sharedPreferences();
    m_distanceUnit->setText(m_units.distanceUnitName(preferences));
    m_totalDistanceUnit->setText(m_units.distanceUnitName(preferences));
    m_speedUnit->setText(m_units.speedUnitName(preferences));
    m_paceUnit->setText(m_units.paceUnitName(preferences));
    updateLock();
}

void ActivityLapDetailsViewController::BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton* button)
{
    // The enabled tests come before the index is read, which keeps the step within the laps. From
    // index 2, Previous selects 1 and Next selects 3.
    if (button == m_previous.get() && m_pager.previousEnabled()) selectLapAtIndex(*m_pager.index() - 1);
    else if (button == m_next.get() && m_pager.nextEnabled()) selectLapAtIndex(*m_pager.index() + 1);
}

void ActivityLapDetailsViewController::BRScopeBarDidSelectPopupForButton(BRScopeBar&, BRScopeBarButton& button)
{
    // The pager's index is passed along with the request, and an empty menu is not opened at all.
    if (&button == m_current.get() && !m_lapsMenu->items.empty()) m_scopeBarView->popupMenuForButton(button, m_pager.index());
}

void ActivityLapDetailsViewController::toggleVelocityDisplay()
{
    m_model->toggleVelocityDisplay();
    updateVelocityDisplay();
}

// Reads the choice from the model and shows just one of the two overlaid sets, each with its own
// unit label. The fields of the hidden set stay bound, so switching needs no new bindings.
void ActivityLapDetailsViewController::updateVelocityDisplay()
{
    const bool pace = m_model->showsVelocityAsPace();
    for (QWidget* w : std::initializer_list<QWidget*>{m_avgSpeed, m_minSpeed, m_maxSpeed, m_speedUnit}) w->setVisible(!pace);
    for (QWidget* w : std::initializer_list<QWidget*>{m_avgPace, m_minPace, m_maxPace, m_paceUnit}) w->setVisible(pace);
    m_velocityButton->setText(m_model->velocityDisplayButtonTitle());
    m_velocityButton->adjustSize();
}

// The lock state lives in the model, not in the lap, so paging to another lap keeps it; bindLap
// only applies it again.
void ActivityLapDetailsViewController::toggleLock()
{
    m_model->toggleLock();
    updateLock();
}

void ActivityLapDetailsViewController::updateLock()
{
    const bool unlocked = m_model->isUnlocked();
    m_lock->setIcon(padlockIcon(!unlocked, view()->palette().color(QPalette::WindowText), view()->devicePixelRatioF()));
    m_lock->setAutoRaise(true);
    // The icon shows the present state while the tooltip names what a click will do: unlocked
    // fields come with an open padlock and the Lock text.
    m_lock->setToolTip(lapText(unlocked ? "UI:ActivityDetails:Lock" : "UI:ActivityDetails:Unlock"));
    // Read-only text fields can still be selected and copied from. The combo box and the check box
    // have no read-only state of their own, so they are disabled instead.
    for (QLineEdit* field : {m_distance, m_totalDistance, m_avgSpeed, m_minSpeed, m_maxSpeed, m_avgPace, m_minPace, m_maxPace,
                             m_group, m_countedUnits})
        field->setReadOnly(!unlocked);
    m_exercise->setEnabled(unlocked);
    m_active->setEnabled(unlocked);
}

// The counterpart of the grid's method: it stores false, so that the next opening shows the tiles,
// and it too must set the preference and the mark before finishing the edit.
void ActivityLapDetailsViewController::switchDisplayMode()
{
    AppPreferences::sharedPreferences().setShowActivityLapDetailsWindow(false);
    if (auto* window = dynamic_cast<ActivityLapDetailsBaseWindowController*>(windowController()))
        window->setReopenWithAlternateWindowController(true);
    finishEditing();
}

// Writes text still being typed into the lap before the popover lets go of it. cancelEdits is the
// opposite path and throws that text away.
void ActivityLapDetailsViewController::disconnectObject()
{
    if (m_activity) m_bindings.commitEditing();
}

void ActivityLapDetailsViewController::cancelEdits() { m_bindings.discardEditing(); }

ActivityLapDetailsWindowController::ActivityLapDetailsWindowController(KesaData& data, ActivityPtr activity,
                                                                       QWidget* parentWindow, const QRectF& anchorFrame)
    : ActivityLapDetailsBaseWindowController(activity, parentWindow, anchorFrame)
{
    // The view controller takes the data by reference, so the caller has to keep it alive; the
    // presenter does so through its shared pointer.
    setViewController(std::make_shared<ActivityLapDetailsViewController>(data, std::move(activity)));
}

ActivityLapDetailsViewController& ActivityLapDetailsWindowController::content() const
{
    return static_cast<ActivityLapDetailsViewController&>(*viewController());
}

// ---- opening ------------------------------------------------------------------------------------

ActivityLapsPresenter::ActivityLapsPresenter(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences,
                                             Window* window)
    : m_data(std::move(data)), m_preferences(std::move(preferences)), m_window(window)
{
}

ActivityLapsPresenter::~ActivityLapsPresenter()
{
    // The pending reopen captures this presenter, so it is cancelled first. The delegate is then
    // cleared and the window closed without notice, so no closing call arrives during destruction
    // and lapsDidClose is not sent.
    m_reopen.cancel();
    if (m_current) {
        m_current->setDelegate(nullptr);
        m_current->closeImmediatelyAndDoNotNotify();
    }
}

bool ActivityLapsPresenter::showLapsForActivity(const ActivityPtr& activity, bool alternate)
{
    // Any new request replaces a reopen that is still waiting, even when the activity is null and
    // nothing is shown; otherwise the delayed popover could later push aside the one asked for
    // here.
    m_reopen.cancel();
    if (!activity) return false;
    close();
    QWidget* parent = m_window->lapsParentWindow();
    if (!parent) return false;
    // The inequality turns the preference round when alternate is true: with the details
    // preferred, alternate false opens the details and alternate true opens the grid, without
    // changing the stored preference.
    const bool details = AppPreferences::sharedPreferences().showActivityLapDetailsWindow() != alternate;
    const QRectF anchor = m_window->lapsAnchorFrame(activity);
    if (details)
        m_current = std::make_shared<ActivityLapDetailsWindowController>(*m_data, activity, parent, anchor);
    else
        m_current = std::make_shared<ActivityLapsWindowController>(m_preferences, activity, m_data->activityTypes(), m_window,
                                                                   parent, anchor);
    m_current->setDelegate(this);
    return m_current->orderFrontWindow();
}

void ActivityLapsPresenter::close()
{
    if (m_current) m_current->closeWindowAndMakeParentKey(false);
}

void ActivityLapsPresenter::shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller)
{
    // Only forgets the controller; unlike a normal close, this neither calls lapsDidClose nor
    // schedules the other form.
    if (m_current.get() == &controller) m_current = nullptr;
}

void ActivityLapsPresenter::shapeWindowControllerWindowDidClose(BRShapeWindowController& controller)
{
    // A late close from a popover that has since been replaced is ignored, so it can't clear the
    // newer one.
    if (m_current.get() != &controller) return;
    // m_current is emptied before the window is told, so a popover opened from within lapsDidClose
    // is not overwritten afterwards. The local pointer keeps the closed controller alive until its
    // reopen mark has been read.
    const std::shared_ptr<ActivityLapDetailsBaseWindowController> closed = std::exchange(m_current, nullptr);
    const ActivityPtr activity = closed->activity();
    m_window->lapsDidClose(activity);
    if (!closed->reopenWithAlternateWindowController()) return;
    // The changed setting selects the other form.
    m_reopen = platform::MainQueue::after(kReopenDelay, [this, activity] { showLapsForActivity(activity, false); });
}
