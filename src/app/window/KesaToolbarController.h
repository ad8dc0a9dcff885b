#pragma once

#include "src/presentation/panes/KesaToolbarItems.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>

class AppPreferences;
class KesaSegmentedControl;
class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

// Told when an item's view joins the toolbar (after the toolbar's field for it is set and it is in
// the window) and when it has left (after the field was cleared).
class KesaToolbarControllerDelegate {
public:
    virtual void toolbarWillAddItem(KesaToolbarItems::Item item) = 0;
    virtual void toolbarDidRemoveItem(KesaToolbarItems::Item item) = 0;

protected:
    ~KesaToolbarControllerDelegate() = default;
};

// The toolbar of a document window: a fixed, icons-only QToolBar holding the items of
// KesaToolbarItems in the arrangement kept in the application settings (the default one until
// the user changes it). The toolbar's context menu shows or hides each of the nine items and moves
// the item under the pointer left or right; every change is saved at once.
//
// Each item's view is made when the item joins the toolbar and deleted when it leaves, except the
// action pop-up and the search field, which stay (the search field belongs to its own controller
// and is only placed here). While an item is not in the toolbar its accessor answers null; callers
// tolerate that. The segmented controls send their item's command untargeted along the window's
// responder chain with the clicked segment as argument; the display-mode control sends nothing
// (its owner binds it).
//
// Lifetimes: the QToolBar and every view belong to the window; the controller only points at them
// and its connections end with it. The delegate is not owned and is cleared (setDelegate(nullptr))
// before it goes. Main thread only.
class KesaToolbarController : public QObject {
public:
    using Item = KesaToolbarItems::Item;

    // searchField: the view of the search item (may be null: that item then shows nothing).
    KesaToolbarController(QMainWindow& window, AppPreferences& preferences, QWidget* searchField,
                          KesaToolbarControllerDelegate* delegate);
    ~KesaToolbarController() override;
    // Fills the toolbar with the saved arrangement (the default one when none is saved); the
    // delegate hears of every item that joins.
    void install();

    void setDelegate(KesaToolbarControllerDelegate* delegate) { m_delegate = delegate; }
    QToolBar* toolbar() const;

    // The items and spaces shown, as identifiers, in their order.
    const QStringList& arrangement() const { return m_arrangement; }
    bool isShown(Item item) const;
    void setItemShown(Item item, bool shown);
    void moveItem(Item item, int direction);
    // Shows exactly this arrangement (read as a saved one) and saves it.
    void setArrangement(const QStringList& arrangement);

    // The view of an item while it is in the toolbar, else null.
    QWidget* itemView(Item item) const;
    KesaSegmentedControl* segmentedControl(Item item) const;
    KesaSegmentedControl* displayModeSegment() const { return segmentedControl(Item::DisplayMode); }
    KesaSegmentedControl* windowFeaturesSegment() const { return segmentedControl(Item::WindowFeatures); }
    KesaSegmentedControl* documentFeaturesSegment() const { return segmentedControl(Item::DocumentFeatures); }
    KesaSegmentedControl* showPlacesSegment() const { return segmentedControl(Item::Places); }
    KesaSegmentedControl* dashboardSegment() const { return segmentedControl(Item::Dashboard); }
    KesaSegmentedControl* syncSegment() const { return segmentedControl(Item::Sync); }
    QToolButton* athleteToolbarButton() const;
    QToolButton* actionPopupButton() const;
    QWidget* searchField() const;
    // The menus of the sync segment and of the action pop-up (they live as long as the toolbar).
    QMenu* syncMenu() const;
    QMenu* actionMenu() const;

    // The athlete button's title (the name between two blanks; the no-name text for an empty name)
    // and its 24 × 24 picture; the item grows or shrinks with the title at once. Nothing while the
    // athlete item is not in the toolbar.
    void setupAthleteToolbarButton(const QString& name, const QImage& picture);
    // The picture in the oval of the square inset by one point, the oval stroked in dark grey.
    static QImage athleteButtonImage(const QImage& picture, double devicePixelRatio);

    // The context menu: the nine items checked when shown, and, for the item under the pointer (or
    // none), moving it left or right.
    QMenu* makeContextMenu(QWidget* parent, const QPoint& toolbarPosition);

private:
    void applyArrangement(const QStringList& arrangement);
    QAction* makeItemAction(Item item);
    QAction* makeSpaceAction(const QString& identifier);
    QWidget* makeSegmentedControl(const KesaToolbarItems::ItemRow& description);
    QWidget* makeAthleteButton();
    void makeActionPopUp();
    void makeMenus();
    void sendCommand(const QString& command, int segment);
    void save();
    std::optional<Item> itemAt(const QPoint& toolbarPosition) const;

    QMainWindow& m_window;
    AppPreferences& m_preferences;
    KesaToolbarControllerDelegate* m_delegate;
    QPointer<QToolBar> m_toolbar;
    QPointer<QMenu> m_syncMenu;
    QPointer<QMenu> m_actionMenu;
    QStringList m_arrangement;
    // The action of each item while it is in the toolbar (and always for the two that stay).
    std::array<QPointer<QAction>, KesaToolbarItems::kItemCount> m_itemActions;
    QPointer<QAction> m_searchAction;
    QPointer<QAction> m_actionPopUpAction;
    std::vector<QPointer<QAction>> m_spaceActions;
};
