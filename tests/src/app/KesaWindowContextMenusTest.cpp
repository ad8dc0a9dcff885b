// A context menu acts on the item under the pointer: a right click on an item that is not selected
// selects it first, one inside a multi-selection keeps that selection. Checked in the window's tiles,
// list and calendar and in the equipment window's tiles and list, by what a menu item then deletes
// or what the window then holds as current.
#include "ShownDocumentFixture.h"

#include "BRFramework/calendar/BRCalendarDayLayer.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "BRFramework/widgets/BRCalendarView.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "platform/layers/Transaction.h"
#include "src/app/views/ActivityCalendarViewController.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/EquipmentCollectionViewController.h"
#include "src/app/views/EquipmentOutlineViewController.h"
#include "src/app/views/KesaEquipmentWindowController.h"
#include "src/presentation/browsing/EquipmentWindowRules.h"
#include "tests/scenes/CalendarUnitScene.h"

#include <QContextMenuEvent>

namespace contextmenus {

// Where a view shows an item, in the coordinates of the widget that takes its mouse events.
struct Spot {
    QWidget* widget = nullptr;
    QPoint at;
    explicit operator bool() const { return widget != nullptr; }
};

Spot tileSpot(BRCollectionView& view, const platform::Value& item)
{
    platform::Transaction::flush();
    BRCollectionViewController& grid = view.controller();
    const auto layer = grid.layerRepresentingItem(item);
    if (!layer) return {};
    const platform::Rect frame = layer->convertRectToLayer(layer->bounds(), grid.containerLayer().get());
    return {&view, QPoint(int(frame.midX()), int(view.height() - frame.midY()))}; // the layers' y points up
}

Spot rowSpot(QAbstractItemView& view, const platform::ValueArray& rows, const platform::Value& item)
{
    const auto at = std::find(rows.begin(), rows.end(), item);
    if (at == rows.end()) return {};
    const QModelIndex index = view.model()->index(int(at - rows.begin()), 0);
    view.scrollTo(index);
    return {view.viewport(), view.visualRect(index).center()};
}

Spot calendarSpot(BRCalendarView& view, const ActivityPtr& item)
{
    platform::Transaction::flush();
    BRCalendarController& calendar = view.controller();
    const BRCalendarDayLayerPtr day = calendar.layerRepresentingItem(item);
    const auto unit = item->date() ? calendar.unitForDate(*item->date()) : nullptr;
    if (!day || !unit) return {};
    calendarscene::drawLayer(*unit, *day); // a drawing places the day's items
    const auto items = calendar.itemsForDay(day->date(), true);
    const auto found = std::find(items.begin(), items.end(), item);
    if (!day->dayContentsRect() || found == items.end()) return {};
    const platform::Rect rect =
        unit->frameRectForItem(int(found - items.begin()), int(items.size()), *day->dayContentsRect());
    const platform::Point root = day->convertPointToLayer({rect.midX(), rect.midY()}, calendar.rootLayer().get());
    return {&view, QPoint(int(root.x), int(view.height() - root.y))};
}

// A right click as the window system delivers it: the press, the menu request, the release. The
// menu that opens runs its own loop: the item titled choose is clicked in it, or, with no title,
// the menu is closed. Answers whether a menu opened.
bool rightClick(const Spot& spot, const QString& choose)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        opened = true;
        for (QAction* action : menu->actions())
            if (!choose.isEmpty() && action->text() == choose && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QTest::mousePress(spot.widget, Qt::RightButton, {}, spot.at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, spot.at, spot.widget->mapToGlobal(spot.at));
    QApplication::sendEvent(spot.widget, &request);
    QTest::mouseRelease(spot.widget, Qt::RightButton, {}, spot.at);
    QApplication::processEvents(); // a request that opened no menu leaves the timer to run here
    return opened;
}

struct ContextMenusTest : shownwindow::ShownDocumentFixture {
    void deleteFromTheMenuIn(int mode);
    // Where the shown display of the window shows the activity.
    Spot spotInDisplay(int mode, const ActivityPtr& activity)
    {
        ActivityCollectionBaseViewController* display = window->displayController(mode);
        switch (mode) {
        case KesaWindowController::Tiles:
            return tileSpot(*static_cast<ActivityCollectionViewController*>(display)->collectionView(),
                            platform::Value(activity));
        case KesaWindowController::List: {
            auto* list = static_cast<ActivityOutlineViewController*>(display);
            return rowSpot(*list->outlineView(), list->contentController().arrangedObjects(),
                           platform::Value(activity));
        }
        case KesaWindowController::Calendar:
            return calendarSpot(*static_cast<ActivityCalendarViewController*>(display)->calendarView(), activity);
        default: return {};
        }
    }
};

// In each of the window's activity views: Delete in the menu of an item deletes that item when it
// was not selected, and the whole selection when it was part of it.
void ContextMenusTest::deleteFromTheMenuIn(int mode)
{
    shownwindow::CapturedMessages messages;
    const QString deleteTitle = platform::localized(QStringLiteral("UI:OSX:Activity:Menu:Context:Delete"));
    openDocument(mode);
    const std::vector<ActivityPtr> all = data()->activities();
    const ActivityPtr selected = all[4], pointed = all[5], alsoSelected = all[6];
    ActivityCollectionBaseViewController* display = window->displayController(mode);

    // One item selected, the menu opened on another: that other one goes.
    display->setCurrentSelection({platform::Value(selected)}); // brings their days on screen
    clock.advance(1.0);
    const Spot spot = spotInDisplay(mode, pointed);
    ASSERT_TRUE(spot);
    ASSERT_TRUE(rightClick(spot, deleteTitle)) << "a menu opens";
    clock.advance(1.0);
    EXPECT_FALSE(shownwindow::contains(data()->activities(), pointed)) << "the activity under the pointer goes";
    EXPECT_TRUE(shownwindow::contains(data()->activities(), selected)) << "the one selected before stays";

    // Two selected, the menu opened on one of them: both go.
    display->setCurrentSelection({platform::Value(selected), platform::Value(alsoSelected)});
    clock.advance(1.0);
    const Spot inside = spotInDisplay(mode, alsoSelected);
    ASSERT_TRUE(inside);
    ASSERT_TRUE(rightClick(inside, deleteTitle));
    clock.advance(1.0);
    EXPECT_FALSE(shownwindow::contains(data()->activities(), selected));
    EXPECT_FALSE(shownwindow::contains(data()->activities(), alsoSelected));
    EXPECT_EQ(data()->activities().size(), all.size() - 3);
    expectShowsTheDocument("after the deletes");
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}

TEST_F(ContextMenusTest, DeleteInATileMenuDeletesWhatThePointerIsOn)
{
    deleteFromTheMenuIn(KesaWindowController::Tiles);
}
TEST_F(ContextMenusTest, DeleteInAListMenuDeletesWhatThePointerIsOn)
{
    deleteFromTheMenuIn(KesaWindowController::List);
}
TEST_F(ContextMenusTest, DeleteInACalendarMenuDeletesWhatThePointerIsOn)
{
    deleteFromTheMenuIn(KesaWindowController::Calendar);
}

// The equipment window's views: a right click on an item that is not selected makes it the current
// item (what Delete and the editors act on), one inside a multi-selection keeps that selection.
TEST_F(ContextMenusTest, ARightClickInTheEquipmentViewsSelectsTheItemUnderThePointer)
{
    shownwindow::CapturedMessages messages;
    const char* const names[] = {"Bike", "Shoes", "Skis"};
    openDocument(KesaWindowController::List, [&](KesaData& data) {
        for (const char* name : names)
            data.equipment()->addEquipment(Equipment::equipmentNamed(QString::fromLatin1(name)));
    });
    std::vector<EquipmentPtr> items; // as the opened document holds them
    for (const char* name : names) items.push_back(data()->equipment()->findEquipmentNamed(QString::fromLatin1(name)));
    ASSERT_TRUE(items[0] && items[1] && items[2]);
    KesaEquipmentWindowController* equipment = document->showKesaEquipment(false, {});
    ASSERT_TRUE(equipment);
    equipment->window()->resize(900, 700);
    clock.advance(1.0);
    for (const QString& display :
         {EquipmentWindowRules::switchToCollectionDisplay, EquipmentWindowRules::switchToListDisplay}) {
        SCOPED_TRACE(qPrintable(display));
        ASSERT_TRUE(equipment->performCommand({display, {}}));
        clock.advance(1.0);
        ActivityCollectionBaseViewController* current = equipment->currentEquipmentDisplayController();
        ASSERT_TRUE(current);
        const auto spotOf = [&](const EquipmentPtr& item) {
            if (auto* tiles = dynamic_cast<EquipmentCollectionViewController*>(current))
                return tileSpot(*tiles->collectionView(), platform::Value(item));
            auto* list = static_cast<EquipmentOutlineViewController*>(current);
            return rowSpot(*list->outlineView(), list->contentObjectsController()->arrangedObjects(),
                           platform::Value(item));
        };

        const auto click = [&](const EquipmentPtr& item, Qt::KeyboardModifiers modifiers) {
            const Spot spot = spotOf(item);
            ASSERT_TRUE(spot);
            QTest::mouseClick(spot.widget, Qt::LeftButton, modifiers, spot.at);
            clock.advance(1.0);
        };

        click(items[0], Qt::NoModifier);
        ASSERT_EQ(equipment->currentEquipment(), items[0]);
        const Spot other = spotOf(items[2]);
        ASSERT_TRUE(other);
        rightClick(other, QString());
        clock.advance(1.0);
        EXPECT_EQ(equipment->currentEquipment(), items[2]) << "the item under the pointer";

        click(items[0], Qt::NoModifier);
        click(items[1], Qt::ControlModifier);
        ASSERT_EQ(current->currentSelection().size(), 2u);
        const Spot inside = spotOf(items[1]);
        ASSERT_TRUE(inside);
        rightClick(inside, QString());
        clock.advance(1.0);
        EXPECT_EQ(current->currentSelection().size(), 2u) << "the multi-selection stays";
    }
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}

} // namespace contextmenus
