/*
 * Builds a window's toolbar from an ordered list of identifiers and rebuilds it whenever that list
 * changes. The constructor makes the bar, the two menus and the long-lived actions, and install()
 * then fills the bar. Later changes, whether from the context menu or a caller, go through
 * setArrangement, which applies the list and then saves it. applyArrangement is the one place
 * where item actions enter or leave m_itemActions, and the view accessors read that array. Clicks
 * travel the other way, from a control through sendCommand to the responder chain.
 */
#include "src/app/window/KesaToolbarController.h"

#include "platform/appkit/CommandActions.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/Color.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

using namespace KesaToolbarItems;

namespace {

// In logical units, not pixels: athleteButtonImage multiplies it by the device pixel ratio.
constexpr int kAthleteImageSide = 24;
constexpr int kSpaceWidth = 8;

QString toolbarText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// A template picture tinted with the toolbar's text colour, at 2x. A disabled control shows it in the
// palette's disabled text colour: the style's own greying barely changes a dark template.
QIcon toolbarTemplateIcon(const char* name, const QPalette& palette)
{
    // One missing picture gives up the whole icon, so a caller gets either both modes or a null
    // icon.
    QIcon icon;
    for (const auto mode : {QIcon::Normal, QIcon::Disabled}) {
        const QColor color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        const auto image = KesaResources::sharedResources().tintedImageNamed(QString::fromLatin1(name), platform::Color::fromQColor(color), QSize());
        if (!image) return QIcon();
        QPixmap pixmap = QPixmap::fromImage(*image);
        // The ratio halves the size on screen: a 40-pixel picture covers 20 logical units.
        pixmap.setDevicePixelRatio(2.0);
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

// The menus' items: text key and the command each sends untargeted along the window's chain.
struct MenuRow {
    const char* key;
    const char* command;
};
constexpr MenuRow kSyncMenuRows[] = {
    {"OSX:UI:Main:Toolbar:Menu:Sync All", "syncAll"},
    {"OSX:UI:Main:Toolbar:Menu:Sync with Device", "syncWithDevice"},
    {"OSX:UI:Main:Toolbar:Menu:Sync Manager", "syncUsingManager"},
};
constexpr MenuRow kActionMenuRows[] = {
    {"OSX:UI:Main:Toolbar:Menu:Import", "importDataFromFile"},
    {"OSX:UI:Main:Toolbar:Menu:Edit Track", "showActivityTrackData"},
    {"OSX:UI:Main:Toolbar:Menu:Add Custom Group", "addCustomActivityGroup"},
    {"OSX:UI:Main:Toolbar:Menu:Edit Custom Group", "editCustomActivityGroup"},
    {"OSX:UI:Main:Toolbar:Menu:Delete Custom Group", "deleteCustomActivityGroup"},
};

void fillMenu(QMenu* menu, const MenuRow* rows, size_t count, QWidget* window)
{
    for (size_t i = 0; i < count; ++i) platform::CommandActions::bind(menu->addAction(toolbarText(rows[i].key)), QString::fromLatin1(rows[i].command), {}, window);
    platform::CommandActions::validateBeforeShowing(menu, window);
}

} // namespace

KesaToolbarController::KesaToolbarController(QMainWindow& window, AppPreferences& preferences, QWidget* searchField,
                                             KesaToolbarControllerDelegate* delegate)
    : m_window(window), m_preferences(preferences), m_delegate(delegate)
{
    m_toolbar = new QToolBar(&window);
    // QMainWindow's saveState and restoreState identify toolbars by object name, so it has to stay
    // unique in the window and stable.
    m_toolbar->setObjectName(kConfigurationKey);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // QMainWindow's own popup menu lists this action for each toolbar; disabled, it can't be used
    // to hide the bar.
    m_toolbar->toggleViewAction()->setEnabled(false);
    // Makes the bar emit the signal connected below instead of passing the request on to the main
    // window's default menu.
    m_toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_toolbar, &QToolBar::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu* menu = makeContextMenu(m_toolbar, position);
        // popup() returns at once, so the menu has to delete itself; as a child of the toolbar it
        // would otherwise stay until the toolbar goes, one more for each right-click.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_toolbar->mapToGlobal(position));
    });
    // The menus come first: makeActionPopUp hands m_actionMenu to its button, and the sync control
    // later takes m_syncMenu.
    makeMenus();
    makeActionPopUp();
    if (searchField) {
        auto* action = new QWidgetAction(m_toolbar);
        // QWidgetAction takes ownership of its default widget, so the field now lives no longer
        // than this action, which the toolbar owns.
        action->setDefaultWidget(searchField);
        searchField->setMinimumWidth(160);
        searchField->setMaximumWidth(240);
        searchField->setToolTip(toolbarText(itemRow(Item::Search).labelKey));
        m_searchAction = action;
    }
    window.addToolBar(Qt::TopToolBarArea, m_toolbar);
}

// Goes straight to applyArrangement, so opening a window writes nothing to the preferences. Being
// apart from the constructor, it also lets the owner store the controller before the delegate's
// first call arrives.
void KesaToolbarController::install() { applyArrangement(arrangementFromSaved(m_preferences.documentToolbarArrangement())); }

KesaToolbarController::~KesaToolbarController() = default;

QToolBar* KesaToolbarController::toolbar() const { return m_toolbar; }
QMenu* KesaToolbarController::syncMenu() const { return m_syncMenu; }
QMenu* KesaToolbarController::actionMenu() const { return m_actionMenu; }

void KesaToolbarController::makeMenus()
{
    m_syncMenu = new QMenu(m_toolbar);
    fillMenu(m_syncMenu, kSyncMenuRows, std::size(kSyncMenuRows), &m_window);
    m_actionMenu = new QMenu(m_toolbar);
    fillMenu(m_actionMenu, kActionMenuRows, std::size(kActionMenuRows), &m_window);
}

void KesaToolbarController::makeActionPopUp()
{
    // Made without a parent because the widget action below takes ownership of it.
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("toolbarActionPopupButton"));
    button->setIcon(toolbarTemplateIcon("tb_ActionTemplate", m_toolbar->palette()));
    button->setIconSize(QSize(20, 20));
    // A press opens the menu at once; the button has no command of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(m_actionMenu);
    button->setToolTip(toolbarText(itemRow(Item::Action).labelKey));
    auto* action = new QWidgetAction(m_toolbar);
    action->setDefaultWidget(button);
    m_actionPopUpAction = action;
}

// Answers from the arrangement, not from the views: a listed search item counts as shown even when
// no search field was given and itemView returns null.
bool KesaToolbarController::isShown(Item item) const { return KesaToolbarItems::isShown(m_arrangement, item); }

void KesaToolbarController::setItemShown(Item item, bool shown)
{
    // Without a change there is no refill of the toolbar and no write to the preferences.
    if (shown == isShown(item)) return;
    setArrangement(shown ? showing(m_arrangement, item) : hiding(m_arrangement, item));
}

void KesaToolbarController::moveItem(Item item, int direction) { setArrangement(moving(m_arrangement, item, direction)); }

void KesaToolbarController::setArrangement(const QStringList& arrangement)
{
    // Applying comes first because save() writes m_arrangement, which applyArrangement sets; the
    // other way round the previous arrangement would be saved.
    applyArrangement(arrangementFromSaved(arrangement));
    save();
}

void KesaToolbarController::save() { m_preferences.setDocumentToolbarArrangement(m_arrangement); }

// Items that leave are taken out (their fields cleared before the delegate hears of it) and their
// views deleted; then the toolbar is filled again in the new order, the staying items keeping
// their views; the items that join are announced last, once they are in the window.
void KesaToolbarController::applyArrangement(const QStringList& arrangement)
{
    // actions() returns a copy of the list, so removing inside the loop doesn't disturb it.
    // Removing only detaches an action; the staying ones are added again below.
    for (QAction* action : m_toolbar->actions()) m_toolbar->removeAction(action);
    // Spaces have no slot in m_itemActions to be found by, so they are made anew on each pass. A
    // QPointer whose action is already gone yields null, and deleting null does nothing.
    for (const QPointer<QAction>& space : m_spaceActions) delete space.data();
    m_spaceActions.clear();
    std::vector<Item> joining;
    for (int i = 0; i < kItemCount; ++i) {
        const Item item = Item(i);
        // "was" comes from the slots rather than the old arrangement. On the first pass the slots
        // are all empty, so every item listed counts as joining.
        const bool was = bool(m_itemActions[size_t(i)]), will = KesaToolbarItems::isShown(arrangement, item);
        if (was && !will) {
            QAction* action = m_itemActions[size_t(i)];
            m_itemActions[size_t(i)] = nullptr;
            // The view still exists during this call, as the action is deleted only afterwards,
            // but the accessors already answer null. arrangement() and isShown() still give the
            // old state, since m_arrangement changes after the loop.
            if (m_delegate) m_delegate->toolbarDidRemoveItem(item);
            // Deleting a widget action deletes its default widget too. The search and pop-up
            // actions are spared because makeItemAction hands out the same two again when their
            // items return.
            if (action != m_searchAction && action != m_actionPopUpAction) delete action;
        } else if (!was && will) {
            joining.push_back(item);
        }
    }
    m_arrangement = arrangement;
    for (const QString& id : arrangement) {
        // An identifier without a row is taken as a space or separator.
        const ItemRow* row = rowForIdentifier(id);
        if (!row) {
            m_toolbar->addAction(makeSpaceAction(id));
            continue;
        }
        // A reference into the array, so the assignment below fills the item's slot. A staying
        // item's slot is already set and its view is reused.
        QPointer<QAction>& action = m_itemActions[size_t(row->item)];
        if (!action) action = makeItemAction(row->item);
        // Null for the search item when no field was given. Its slot then stays empty, so it
        // counts as joining on each pass, and the itemView test below keeps it from being
        // announced.
        if (action) m_toolbar->addAction(action);
    }
    // A separate loop, so that a delegate asking for another item's view finds all the slots
    // filled.
    for (Item item : joining)
        if (m_delegate && itemView(item)) m_delegate->toolbarWillAddItem(item);
}

QAction* KesaToolbarController::makeSpaceAction(const QString& identifier)
{
    QAction* action = nullptr;
    if (identifier == kSeparator) {
        action = new QAction(m_toolbar);
        action->setSeparator(true);
    } else {
        auto* space = new QWidget;
        // The expanding policy takes up the width the other items leave; any identifier other than
        // the separator and the flexible space gets the fixed width.
        if (identifier == kFlexibleSpace) space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else space->setFixedWidth(kSpaceWidth);
        auto* widgetAction = new QWidgetAction(m_toolbar);
        widgetAction->setDefaultWidget(space);
        action = widgetAction;
    }
    // Remembered so that the next applyArrangement can delete it.
    m_spaceActions.push_back(action);
    return action;
}

QAction* KesaToolbarController::makeItemAction(Item item)
{
    const ItemRow& row = itemRow(item);
    QWidget* view = nullptr;
    switch (row.view) {
    // These two return the actions made in the constructor; the other kinds get a new view and
    // action each time they join.
    case ViewKind::SearchField: return m_searchAction;
    case ViewKind::ActionPopUp: return m_actionPopUpAction;
    case ViewKind::SegmentedControl: view = makeSegmentedControl(row); break;
    case ViewKind::AthleteButton: view = makeAthleteButton(); break;
    }
    auto* action = new QWidgetAction(m_toolbar);
    action->setText(toolbarText(row.labelKey));
    action->setDefaultWidget(view);
    return action;
}

QWidget* KesaToolbarController::makeSegmentedControl(const ItemRow& row)
{
    // A row without images becomes a single text segment; a row with three images becomes three
    // picture segments.
    const int count = row.segmentImages.empty() ? 1 : int(row.segmentImages.size());
    auto* control = new KesaSegmentedControl(count, row.tracking, kSegmentWidth);
    control->setObjectName(QString::fromLatin1(row.identifier));
    for (int i = 0; i < count; ++i) {
        if (row.segmentImages.empty()) control->setLabel(toolbarText(row.segmentTextKey), i);
        else control->setImage(toolbarTemplateIcon(row.segmentImages[size_t(i)], m_toolbar->palette()), i);
        // The tooltip list may be shorter than the segments; those past its end get none.
        if (size_t(i) < row.segmentToolTipKeys.size()) control->setToolTip(toolbarText(row.segmentToolTipKeys[size_t(i)]), i);
    }
    if (row.item == Item::Sync) {
        // A click syncs; holding the button opens the sync menu.
        control->button(0)->setMenu(m_syncMenu);
        control->button(0)->setPopupMode(QToolButton::DelayedPopup);
    }
    const QString command = QString::fromLatin1(row.command);
    // Rows without a command leave the control's action unset, for an owner to bind.
    if (!command.isEmpty()) control->setAction([this, command](int segment) { sendCommand(command, segment); });
    return control;
}

QWidget* KesaToolbarController::makeAthleteButton()
{
    auto* button = new QToolButton;
    button->setObjectName(identifier(Item::Athlete));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kAthleteImageSide, kAthleteImageSide));
    button->setAutoRaise(true);
    button->setToolTip(toolbarText(itemRow(Item::Athlete).labelKey));
    const QString command = QString::fromLatin1(itemRow(Item::Athlete).command);
    // The button has no segments, so 0 goes along as the argument. With this as context, the
    // connection ends when the controller does.
    connect(button, &QToolButton::clicked, this, [this, command] { sendCommand(command, 0); });
    return button;
}

void KesaToolbarController::sendCommand(const QString& command, int segment)
{
    platform::ResponderChain::sendCommand(platform::Command{command, segment}, &m_window);
}

QWidget* KesaToolbarController::itemView(Item item) const
{
    const QPointer<QAction>& action = m_itemActions[size_t(item)];
    // The cast passes null through, so an empty slot, or an action deleted elsewhere, gives a null
    // view.
    const auto* widgetAction = qobject_cast<const QWidgetAction*>(action.data());
    return widgetAction ? widgetAction->defaultWidget() : nullptr;
}

KesaSegmentedControl* KesaToolbarController::segmentedControl(Item item) const
{
    // The kind is checked before the static_cast, since only makeSegmentedControl makes views for
    // that kind; a null view stays null.
    return itemRow(item).view == ViewKind::SegmentedControl ? static_cast<KesaSegmentedControl*>(itemView(item)) : nullptr;
}

// The cast relies on the athlete's row having the AthleteButton kind; a row of another kind would
// make it wrong.
QToolButton* KesaToolbarController::athleteToolbarButton() const { return static_cast<QToolButton*>(itemView(Item::Athlete)); }
QToolButton* KesaToolbarController::actionPopupButton() const { return static_cast<QToolButton*>(itemView(Item::Action)); }
QWidget* KesaToolbarController::searchField() const { return itemView(Item::Search); }

void KesaToolbarController::setupAthleteToolbarButton(const QString& name, const QImage& picture)
{
    QToolButton* button = athleteToolbarButton();
    if (!button) return;
    const QString shown = name.isEmpty() ? toolbarText("UI:OSX:Toolbar:Athlete:No Name") : name;
    button->setText(QStringLiteral(" %1 ").arg(shown));
    QIcon icon;
    // Two pictures, 24 and 48 pixels wide, let the icon pick the one that fits the screen.
    for (double scale : {1.0, 2.0}) icon.addPixmap(QPixmap::fromImage(athleteButtonImage(picture, scale)));
    button->setIcon(icon);
    // The item takes the button's size as its least, so a longer name widens it at once.
    button->setMinimumWidth(button->sizeHint().width());
    button->adjustSize();
    // Runs the layout now rather than when the event loop next gets to it.
    if (QLayout* layout = m_toolbar->layout()) layout->activate();
}

QImage KesaToolbarController::athleteButtonImage(const QImage& picture, double devicePixelRatio)
{
    // A ratio of 2 gives 48 pixels, 1.5 gives 36.
    const int side = int(std::lround(kAthleteImageSide * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so that all drawing below is in the 24-unit square whatever
    // the ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, kAthleteImageSide, kAthleteImageSide);
    // The oval runs from 1 to 23. The one-unit pen is centred on its edge and reaches 0.5 to 23.5,
    // so the image border doesn't cut it.
    const QRectF oval = square.adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addEllipse(oval);
    painter.setClipPath(clip);
    // The picture is stretched to the square whatever its proportions; a null one leaves just the
    // outline on a transparent ground.
    if (!picture.isNull()) painter.drawImage(square, picture);
    // With the clip still on, the outer half of the stroke would be lost.
    painter.setClipping(false);
    painter.setPen(QPen(platform::Color::calibratedWhite(0.15).toQColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(oval);
    return image;
}

std::optional<KesaToolbarController::Item> KesaToolbarController::itemAt(const QPoint& toolbarPosition) const
{
    // Null where no action lies. The test for it in the loop matters, because a hidden item's
    // empty slot would otherwise equal null and be reported as hit. Spaces and separators match no
    // slot and give nullopt.
    QAction* action = m_toolbar->actionAt(toolbarPosition);
    for (int i = 0; i < kItemCount; ++i)
        if (action && m_itemActions[size_t(i)] == action) return Item(i);
    return std::nullopt;
}

QMenu* KesaToolbarController::makeContextMenu(QWidget* parent, const QPoint& toolbarPosition)
{
    auto* menu = new QMenu(parent);
    for (const ItemRow& row : items()) {
        QAction* entry = menu->addAction(toolbarText(row.labelKey));
        entry->setCheckable(true);
        // Checked before the connection is made, so that setting the initial state doesn't call
        // setItemShown.
        entry->setChecked(isShown(row.item));
        const Item item = row.item;
        connect(entry, &QAction::toggled, this, [this, item](bool on) { setItemShown(item, on); });
    }
    const std::optional<Item> under = itemAt(toolbarPosition);
    menu->addSeparator();
    QAction* left = menu->addAction(toolbarText("OSX:UI:Main:Toolbar:Menu:Move Left"));
    QAction* right = menu->addAction(toolbarText("OSX:UI:Main:Toolbar:Menu:Move Right"));
    // Tries the move and compares: an entry is enabled only when the result would differ from the
    // current arrangement.
    left->setEnabled(under && moving(m_arrangement, *under, -1) != m_arrangement);
    right->setEnabled(under && moving(m_arrangement, *under, 1) != m_arrangement);
    if (under) {
        // Copied into the handlers, so the item is the one under the pointer when the menu was
        // made, wherever the pointer is when an entry is chosen.
        const Item item = *under;
        connect(left, &QAction::triggered, this, [this, item] { moveItem(item, -1); });
        connect(right, &QAction::triggered, this, [this, item] { moveItem(item, 1); });
    }
    menu->addSeparator();
    QAction* defaults = menu->addAction(toolbarText("OSX:UI:Main:Toolbar:Menu:Default Items"));
    // Goes through setArrangement, so the default list is saved like a choice of the user's.
    connect(defaults, &QAction::triggered, this, [this] { setArrangement(defaultIdentifiers()); });
    return menu;
}
