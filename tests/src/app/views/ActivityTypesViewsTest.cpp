/*
 * Exercises the picker that gives a type to activities or an equipment item, and the sheet that
 * edits the types themselves. TypesDocument builds a document with an activity for each given type
 * id and matching usage counters, and EditorShown opens the sheet over such a document. Tests act
 * on the scope bar, grid, search field, table model and colour panel, then read the outcome from
 * the type, activity and equipment objects. The remembered scope button lives in shared
 * preferences and outlasts a test, so the tests that depend on it set it before they build a
 * picker.
 */
#include "src/app/views/ActivityTypesEditorWindowController.h"
#include "src/app/views/ActivityTypesViewController.h"
#include "src/app/views/ActivityTypesWindowController.h"

#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/widgets/BRScopeBarView.h"
#include "BRFramework/widgets/BRTableView.h"
#include "platform/appkit/ColorPanel.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/Equipment.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/SteppedClock.h"
#include "support/TestSupport.h"

namespace {

using namespace ActivityTypesPickerRules;

// The data keeps a pointer to the undo manager beside it. The manager is declared first so that it
// dies last, and the struct has to stay where it was built.
struct TypesDocument {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::vector<ActivityPtr> activities;

    explicit TypesDocument(const QStringList& typeIds)
    {
        data->setUndoManager(&undo);
        // With automatic grouping off, a test must open and close the undo group around the change
        // it wants to undo.
        undo.setGroupsByEvent(false);
        for (int i = 0; i < typeIds.size(); ++i) {
            auto activity = Activity::activity();
            activity->setActivityTypeId(typeIds[i]);
            // Each activity lies one day after the previous one: the third is 2 x 86400 = 172800
            // seconds later than the first.
            activity->setDate(platform::Date(7.4e8 + 86400.0 * i));
            activities.push_back(activity);
        }
        if (!activities.empty()) data->addActivitiesNotUndoable(activities);
        // Raised once for each activity, so an id given twice counts 2. The editor's remove button
        // depends on this use. The looked-up type is used at once, so each id must name a type the
        // document has.
        for (const ActivityPtr& a : activities) types().activityTypeForId(a->activityTypeId())->increaseActivityUsageCounterBy(1);
        // Forgets whatever the set-up recorded, so the first undo in a test reverts the test's own
        // action.
        undo.removeAllActions();
    }
    KesaActivityTypes& types() const { return *data->activityTypes(); }
    // Reads the types from the activities at the time of the call, in the order they were created,
    // so the same call serves before a pick, after it and after undo.
    QStringList ids() const
    {
        QStringList out;
        for (const ActivityPtr& a : activities) out << a->activityTypeId();
        return out;
    }
};

// Gives the place in the controller's current arrangement, or -1 when the filter hides the type.
// An index is out of date as soon as the scope, search or sort changes. Each arranged object must
// be an activity type, because the conversion is not checked.
int arrangedIndexOf(const platform::ArrayController& controller, const QString& typeId)
{
    const platform::ValueArray& arranged = controller.arrangedObjects();
    for (size_t i = 0; i < arranged.size(); ++i)
        if (arranged[i].toObject<KesaActivityType>()->uniqueId() == typeId) return int(i);
    return -1;
}

// Chooses a scope-bar button by its title as a click would.
void chooseScopeButton(ActivityTypesViewController& picker, const QString& title)
{
    BRScopeBar& bar = picker.scopeBarView()->bar();
    for (const BRScopeBarButtonPtr& button : bar.items())
        if (button->title() == title) {
            bar.selectButton(button.get());
            return;
        }
    // Reported without stopping the test, so the steps after it still run, with the old scope.
    ADD_FAILURE() << "no button " << title.toStdString();
}

TEST(ActivityTypePickerView, OnlyTheUsersPickAssignsATypeAndEachPickUndoes)
{
    // Starts from the category button whatever an earlier test left stored, because the picker
    // chooses its opening scope from this setting.
    AppPreferences::sharedPreferences().setActivityTypesWindowSelectedScopeBarButtonContext(kCategoryButtonContext);
    TypesDocument doc({"Running", "Biking"});
    ActivityTypesViewController picker(doc.data->activityTypes());
    picker.editActivities(doc.activities);
    EXPECT_EQ(doc.ids(), (QStringList{"Running", "Biking"})) << "opening selects, never assigns";
    const auto scope = picker.selectedScopeObject();
    EXPECT_EQ(scope.value(kContextKey).toString(), kCategoryButtonContext);
    EXPECT_EQ(picker.scopeBarView()->bar().findSelectedButton()->title(),
              doc.types().activityTypeForId("Running")->localizedCategory())
        << "the first selected type's category";

    // Refiltering (All, then a category without the edited types) changes nothing either.
    chooseScopeButton(picker, platform::localized("AC:All"));
    chooseScopeButton(picker, doc.types().activityTypeForId("Swimming")->localizedCategory());
    EXPECT_EQ(doc.ids(), (QStringList{"Running", "Biking"}));
    EXPECT_EQ(AppPreferences::sharedPreferences().activityTypesWindowSelectedScopeBarButtonContext(), kCategoryButtonContext);

    // A tile chosen in the grid is the user's pick: every edited activity takes it, in one group.
    chooseScopeButton(picker, platform::localized("AC:All"));
    EXPECT_EQ(AppPreferences::sharedPreferences().activityTypesWindowSelectedScopeBarButtonContext(), kAllButtonContext);
    // Looked up after All was chosen: under another category the tile could be hidden, and the
    // result would be -1.
    const int swimming = arrangedIndexOf(picker.arrayController(), "Swimming");
    ASSERT_GE(swimming, 0);
    // Puts the changes of both activities into one group, so the single undo below gives each its
    // own former type back, Running and Biking.
    doc.undo.beginUndoGrouping();
    // Made on the grid's own controller. The scope changes above altered what the grid shows
    // without assigning anything, while a selection made here writes the type to each edited
    // activity.
    picker.collectionView()->controller().setSelectionIndex(swimming, false, BRCollectionViewController::NotFound);
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.ids(), (QStringList{"Swimming", "Swimming"}));
    doc.undo.undo();
    EXPECT_EQ(doc.ids(), (QStringList{"Running", "Biking"}));
}

TEST(ActivityTypePickerView, ManageClosesForTheEditorAndDoubleClicksEnd)
{
    testsupport::SteppedClock clock;
    TypesDocument doc({"Running"});
    platform::Window window;
    window.resize(700, 500);
    window.show();
    bool editorAsked = false;
    // Plays the window's controller and notes when the command to open the types editor arrives.
    platform::Responder windowController;
    windowController.addCommand(ActivityTypesWindowController::kEditActivityTypesCommand,
                                [&](const platform::Command&) { editorAsked = true; });
    platform::ResponderChain::attachController(&window, &windowController);
    auto popover = std::make_shared<ActivityTypesWindowController>(doc.data->activityTypes(), doc.activities, &window,
                                                                   QRectF(100, 100, 20, 20));
    ActivityTypesViewController& picker = popover->typesViewController();
    EXPECT_EQ(picker.activities().size(), 1u);
    EXPECT_FALSE(picker.manageButton()->isHidden());
    ASSERT_TRUE(popover->orderFrontWindow());
    // Gives the opening animation time to finish before the picker is told to close.
    clock.advance(1.0);
    picker.manageActivityTypes();
    EXPECT_TRUE(picker.closedForManagingActivityTypes());
    EXPECT_FALSE(editorAsked) << "only after the close animation";
    // The editor's command is sent when closing has finished, so nothing arrives until the clock
    // moves on.
    clock.advance(1.0);
    EXPECT_TRUE(editorAsked);
    EXPECT_TRUE(picker.activities().empty()) << "closing lets the edited objects go";
    // The responder is declared after the window and dies before it, so it has to be detached
    // while both still exist.
    platform::ResponderChain::detachController(&window, &windowController);

    // A double click on a tile ends the picker like Done.
    auto second = std::make_shared<ActivityTypesWindowController>(doc.data->activityTypes(), doc.activities, &window,
                                                                  QRectF(100, 100, 20, 20));
    ASSERT_TRUE(second->orderFrontWindow());
    clock.advance(1.0);
    ActivityTypesViewController& again = second->typesViewController();
    // Opening selected the type of the edited activity, so the first selected object is Running,
    // and the double click lands on a tile already chosen.
    const platform::Value running = again.arrayController().selectedObjects().front();
    BRCollectionItemLayer layer;
    platform::InputEvent doubleClick;
    // A double click is recognised on the release: a mouse-up event that carries a click count of
    // 2.
    doubleClick.type = platform::InputEventType::MouseUp;
    doubleClick.clickCount = 2;
    again.collectionViewMouseUp(again.collectionView()->controller(), doubleClick, {10, 10}, running, 0, layer, true);
    EXPECT_TRUE(second->controllerIsClosing());
    // Tells the two endings apart. Both close the popover, but only closing through the manage
    // button leads on to the types editor.
    EXPECT_FALSE(again.closedForManagingActivityTypes());
    // Lets the close animation run out before the popover and the window are destroyed.
    clock.advance(1.0);

    // With doneButtonHidden the button row goes and the grid takes its space.
    ActivityTypesViewController embedded(doc.data->activityTypes(), true);
    // This picker is never shown, so isVisible would be false in any case. isVisibleTo asks
    // whether the button would appear if its view did.
    EXPECT_FALSE(embedded.doneButton()->isVisibleTo(embedded.view()));
}

TEST(ActivityTypePickerView, AnEquipmentItemTakesThePick)
{
    // All has to be the opening scope here, because Hiking need not share a category with the
    // item's Biking and could be missing from the grid.
    AppPreferences::sharedPreferences().setActivityTypesWindowSelectedScopeBarButtonContext(kAllButtonContext);
    TypesDocument doc({});
    auto item = std::make_shared<Equipment>();
    item->setActivityTypeId(QStringLiteral("Biking"));
    ActivityTypesViewController picker(doc.data->activityTypes());
    picker.editEquipment(item);
    // As with activities, opening the picker on an item selects its type and leaves the item
    // unchanged.
    EXPECT_EQ(item->activityTypeId(), "Biking");
    EXPECT_FALSE(picker.scopeBarView()->bar().items().empty());
    picker.collectionView()->controller().setSelectionIndex(arrangedIndexOf(picker.arrayController(), "Hiking"), false,
                                                            BRCollectionViewController::NotFound);
    EXPECT_EQ(item->activityTypeId(), "Hiking");
}

// ---- types editor -------------------------------------------------------------------------------

struct EditorShown {
    // The one activity makes Running a used type, which the remove test relies on. The sheet is
    // declared last, so it is destroyed before the document, window and undo manager it was given.
    TypesDocument doc{{"Running"}};
    BaseSheetDocument document;
    platform::Window window;
    std::unique_ptr<ActivityTypesEditorWindowController> sheet;

    EditorShown()
    {
        sheet = std::make_unique<ActivityTypesEditorWindowController>(&document, doc.data->activityTypes(), &doc.undo);
        window.resize(1000, 700);
        window.show();
        // An ASSERT cannot be used in a constructor because it returns a value, so a failure here
        // is recorded and the test goes on.
        EXPECT_TRUE(sheet->displaySheetForWindow(window));
    }
    // Replaces the whole selection, and an empty list clears it. Each id must be visible under the
    // current search, since a hidden one would put -1 into the index set.
    void select(const QStringList& ids)
    {
        platform::IndexSet indexes;
        for (const QString& id : ids) indexes.insert(arrangedIndexOf(sheet->arrayController(), id));
        sheet->arrayController().setSelectionIndexes(indexes);
    }
};

TEST(ActivityTypesEditorSheet, SearchRemoveAndAdd)
{
    EditorShown s;
    const int all = int(s.sheet->arrayController().arrangedObjects().size());
    const QString category = s.doc.types().activityTypeForId("Biking")->localizedCategory();
    // The search also matches the localized category, so the list shrinks but still holds Biking.
    // The table model's row count has to follow the array controller.
    s.sheet->searchField()->setText(category);
    const int inCategory = int(s.sheet->arrayController().arrangedObjects().size());
    EXPECT_LT(inCategory, all);
    EXPECT_GE(arrangedIndexOf(s.sheet->arrayController(), "Biking"), 0);
    EXPECT_EQ(s.sheet->tableModel()->rowCount(), inCategory);
    s.sheet->searchField()->clear();
    EXPECT_EQ(int(s.sheet->arrayController().arrangedObjects().size()), all);

    s.select({"Rowing"});
    EXPECT_TRUE(s.sheet->removeButton()->isEnabled());
    // One used type is enough to block removal of the whole selection, although Rowing alone could
    // be removed.
    s.select({"Rowing", "Running"});
    EXPECT_FALSE(s.sheet->removeButton()->isEnabled()) << "one selected type is used";
    s.select({});
    EXPECT_FALSE(s.sheet->resetImageButton()->isEnabled());

    // Add selects the new type when the search shows it.
    const size_t before = s.doc.types().items().size();
    s.sheet->addActivityType();
    EXPECT_EQ(s.doc.types().items().size(), before + 1);
    ASSERT_EQ(s.sheet->selectedTypes().size(), 1u);
    EXPECT_EQ(s.sheet->selectedTypes().front(), s.doc.types().items().back());
    // Acts on the selection, which is the type just added. No activity uses it, so it can go, and
    // the count returns to its starting value.
    s.sheet->removeActivityType();
    EXPECT_EQ(s.doc.types().items().size(), before);
}

TEST(ActivityTypesEditorSheet, TheIntensityPopUpOffersOnlyTheMeasures)
{
    EditorShown s;
    ActivityTypesTableModel& model = *s.sheet->tableModel();
    const QModelIndex cell = model.index(arrangedIndexOf(s.sheet->arrayController(), "Rowing"), ActivityTypesTableModel::kIntensityColumn);
    const KesaActivityTypePtr rowing = s.doc.types().activityTypeForId("Rowing");
    const int before = int(rowing->intensityAssignment());
    const auto measures = s.doc.types().availableIntensityAssignments();
    ASSERT_GE(measures.size(), 2u);
    const auto other = measures[before == measures[1].first ? 2 : 1];
    EXPECT_TRUE(model.flags(cell) & Qt::ItemIsEditable);

    // The cell's pop-up lists every measure with the current one chosen; a choice writes the type.
    QAbstractItemDelegate* delegate = s.sheet->tableView()->itemDelegateForColumn(ActivityTypesTableModel::kIntensityColumn);
    // Creating the editor, loading it and writing it back are called in the order a table view
    // would use. No view manages this editor, so the pointer owns it and deletes it before the
    // viewport goes.
    std::unique_ptr<QWidget> editor(delegate->createEditor(s.sheet->tableView()->viewport(), {}, cell));
    auto* popUp = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->count(), int(measures.size()));
    delegate->setEditorData(popUp, cell);
    EXPECT_EQ(popUp->currentData().toInt(), before);
    // Chosen by the measure's number, which each entry carries as its data, so the test does not
    // depend on the order of the pop-up.
    popUp->setCurrentIndex(popUp->findData(int(other.first)));
    delegate->setModelData(popUp, &model, cell);
    EXPECT_EQ(int(rowing->intensityAssignment()), other.first);
    EXPECT_EQ(model.data(cell, Qt::DisplayRole).toString(), other.second);

    // A value that names no measure is refused.
    EXPECT_FALSE(model.setData(cell, 99, Qt::EditRole));
    // The name of a measure as text is refused just like an unknown number, and the check below
    // shows that neither attempt changed the type.
    EXPECT_FALSE(model.setData(cell, QStringLiteral("Run Pace"), Qt::EditRole));
    EXPECT_EQ(int(rowing->intensityAssignment()), other.first);
}

TEST(ActivityTypesEditorSheet, TheColourPanelsColourReachesEverySelectedType)
{
    EditorShown s;
    s.select({"Rowing", "Hiking"});
    s.sheet->colorClick(arrangedIndexOf(s.sheet->arrayController(), "Rowing"));
    EXPECT_EQ(platform::ColorPanel::shared().target(), s.sheet.get());
    // Changing the dialog's current colour emits the signal a user's choice would, and the panel
    // passes it on to its target, the sheet.
    platform::ColorPanel::shared().dialog().setCurrentColor(QColor(10, 200, 30));
    for (const char* id : {"Rowing", "Hiking"}) {
        const auto color = s.doc.types().activityTypeForId(id)->color();
        ASSERT_TRUE(color) << id;
        // Green 200 of 255 is about 0.784. The tolerance of 0.01 is roughly two and a half steps
        // of 255, enough for rounding in a colour conversion.
        EXPECT_NEAR(color->greenComponent(), 200.0 / 255.0, 0.01) << id;
    }
    EXPECT_NE(s.doc.types().activityTypeForId("Running")->color(), s.doc.types().activityTypeForId("Rowing")->color());
    // The panel is shared and outlives the sheet, so a target left behind would point to a
    // destroyed object.
    s.sheet.reset();
    EXPECT_EQ(platform::ColorPanel::shared().target(), nullptr) << "the sheet gives the panel back";
}

TEST(ActivityTypesEditorSheet, ImagesDropOnRowsOnly)
{
    EditorShown s;
    const QDir dir(testsupport::temporaryFolder());
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QString imagePath = dir.filePath("pic.png");
    ASSERT_TRUE(picture.save(imagePath));
    const QString textPath = dir.filePath("readme.txt");
    {
        // The inner block closes the file, so its text is on disk before the drop looks at it.
        QFile f(textPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    ActivityTypesTableModel& model = *s.sheet->tableModel();
    const int row = arrangedIndexOf(s.sheet->arrayController(), "Rowing");
    const auto rowing = s.doc.types().activityTypeForId("Rowing");
    // Carries nothing but a file URL, so the model has to open the file itself to find out whether
    // it is an image.
    auto drag = [](const QString& path) {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        return std::unique_ptr<QMimeData>(data);
    };
    // In Qt's drop convention, a row number with an invalid parent means between rows, while -1,
    // -1 with a valid parent means on that item. The same image is refused here and accepted in
    // the last drop.
    EXPECT_FALSE(model.dropMimeData(drag(imagePath).get(), Qt::CopyAction, row, 0, {})) << "between rows";
    EXPECT_FALSE(model.dropMimeData(drag(textPath).get(), Qt::CopyAction, -1, -1, model.index(row, 0))) << "no image";
    auto remote = std::make_unique<QMimeData>();
    remote->setUrls({QUrl(QStringLiteral("http://127.0.0.1:9/pic.png"))});
    EXPECT_FALSE(model.dropMimeData(remote.get(), Qt::CopyAction, -1, -1, model.index(row, 0))) << "never fetched";
    // Checked after all three refused drops, so none of them left a partial image on the type.
    EXPECT_TRUE(rowing->imagePng().isEmpty());
    EXPECT_TRUE(model.dropMimeData(drag(imagePath).get(), Qt::CopyAction, -1, -1, model.index(row, 0)));
    EXPECT_FALSE(rowing->imagePng().isEmpty());
}

} // namespace
