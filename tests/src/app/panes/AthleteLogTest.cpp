/*
 * Drives the athlete log through its real widgets: the history table, the entry editor, the
 * popover that hosts the editor and the sheet for a new entry. The tests run on one fixture that
 * owns a document, its settings, an undo manager and application preferences kept in a temporary
 * folder. logWeights fills the log and openTable builds a table over the fixture's settings
 * object, so a table opened later sees what an earlier one stored. Input goes in as Qt events,
 * header changes or triggered actions, and results are read back from the entries, the settings
 * and the widgets. The fixture turns off undo grouping by event, so a test that commits or adds an
 * entry opens a group around that step.
 */
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/AthleteHistoryTableViewController.h"
#include "src/app/panes/AthleteItemDetailsViewController.h"
#include "src/app/panes/AthleteItemDetailsWindowController.h"
#include "src/app/panes/NewAthleteItemSheetController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentAthletePreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "support/ClickAt.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

using Item = std::shared_ptr<KesaAthleteWeightHistoryItem>;

// Keeps the table's reports in order of arrival, so a test can check how many came as well as what
// they said. The tests declare it after the table, which means it is destroyed first; they
// therefore set the table's delegate back to null before they end.
class HistoryDelegate : public AthleteHistoryTableViewControllerDelegate {
public:
    void athleteHistoryTableViewControllerDidSelectItemAtIndex(AthleteHistoryTableViewController&, int row) override
    {
        selected.push_back(row);
    }
    void athleteHistoryTableViewControllerDidDoubleClickItemAtIndex(AthleteHistoryTableViewController&, int row,
                                                                    const QRectF& anchor) override
    {
        // The row is stored as sent, so the -1 of a double click outside the rows is recorded
        // together with its null rectangle.
        doubleClicked.push_back({row, anchor});
    }
    std::vector<int> selected;
    std::vector<std::pair<int, QRectF>> doubleClicked;
};

// The editor and the sheets share this object with the fixture, so a picture assigned after an
// editor is built is the one its next action gets. Until a test assigns one, the picture is a null
// QImage, which means there is none.
class FakePictures : public AthleteUserPictureSource {
public:
    QImage picture;
    QImage userPicture() const override { return picture; }
};

// A double click of the left button at a point of the widget.
void doubleClick(QWidget* widget, QPoint at)
{
    // The event carries the position twice, relative to the widget and to the screen. sendEvent
    // delivers it before returning and does not take ownership, so an event on the stack is enough
    // and the delegate's record can be read on the next line.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &click);
}

// Sends the press without a release. The text is what a line edit inserts, while the key code is
// what Escape is recognised by, so Escape is sent with the empty default text.
void typeKey(QWidget* widget, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// Replaces the field's text as typing does (the edit stays pending until it ends).
void typeText(QLineEdit* field, const QString& text)
{
    // With everything selected, the first character typed replaces the old content. An empty text
    // sends no key at all and leaves the old content in place.
    field->setFocus();
    field->selectAll();
    // For digits the Qt key code equals the character's code ('8' is 0x38, as is Qt::Key_8), so
    // the cast gives the right key for the numbers typed here.
    for (QChar c : text) typeKey(field, Qt::Key(c.unicode()), QString(c));
}

// One colour over the whole picture leaves a single possible answer for a colour derived from it,
// so the tests can compare exact rgb values.
QImage filled(QColor color)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A document with its athlete log, the document settings and test application settings.
struct AthleteLogTest : ::testing::Test {
    // Member order matters from here on: the defaults are built from the folder and the
    // preferences from the defaults, and members are initialised in the order they are declared.
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
    // Declared before the document, which is given its address, so it is destroyed after the
    // document.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::shared_ptr<KesaDocumentPreferences> settings = std::make_shared<KesaDocumentPreferences>();
    std::shared_ptr<FakePictures> pictures = std::make_shared<FakePictures>();
    int beeps = 0;
    // The handler is process-wide and captures this fixture, so the one it replaces is kept here
    // and put back in the destructor. Otherwise a beep in a later test would count into a
    // destroyed object.
    platform::SystemBeepHandler previousBeep = platform::setSystemBeepHandler([this] { ++beeps; });

    AthleteLogTest()
    {
        // Fixes the units, so that expected texts such as "Weight (kg)" do not depend on other
        // defaults.
        app.setUnitOptions(kUnitOptionsAllMetric);
        // Without grouping by event, the tests decide where an undo step begins and ends instead
        // of leaving it to the event loop.
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
    }
    ~AthleteLogTest() override { platform::setSystemBeepHandler(previousBeep); }
    KesaAthlete& athlete() { return *data->athlete(); }
    // Entries a day apart ending yesterday, with the given weights (the last is the current entry).
    std::vector<Item> logWeights(const std::vector<double>& weights)
    {
        // Seconds since the reference date, the unit in which the day offsets below are
        // subtracted; 86400 of them make a day. With three weights the entries lie 3, 2 and 1 days
        // back, so the last one is the newest.
        const double now = testsupport::WallClock::now().timeIntervalSinceReferenceDate;
        std::vector<Item> items;
        undo.beginUndoGrouping();
        for (size_t i = 0; i < weights.size(); ++i)
            items.push_back(athlete().addItemToHistoryForDate(platform::Date(now - double(weights.size() - i) * 86400.0), weights[i], 50.0,
                                                              185.0, 52.0, false));
        // The group is closed before the history is emptied. After that, canUndo() in a test
        // speaks only of changes the test itself made.
        undo.endUndoGrouping();
        undo.removeAllActions();
        return items;
    }
    std::unique_ptr<AthleteHistoryTableViewController> openTable(const std::vector<Item>& items)
    {
        // Each call builds a fresh controller over the same settings object. Destroying one table
        // and opening another is how the tests play closing and reopening a document.
        auto table = std::make_unique<AthleteHistoryTableViewController>(data, settings, &app);
        table->setItems(items);
        table->historyTable();
        return table;
    }
    // Lists the entries in the order the table shows them, after sorting. The vectors hold shared
    // pointers, so comparing two of them checks that they are the same entry objects, not merely
    // entries of equal values.
    static std::vector<Item> arranged(const AthleteHistoryTableViewController& table)
    {
        std::vector<Item> items;
        for (const platform::Value& value : table.historyController().arrangedObjects())
            items.push_back(value.toObject<KesaAthleteWeightHistoryItem>());
        return items;
    }
    // Walks the header from left to right and translates each visual position to its logical
    // section, because the model keeps its columns in logical order. A column the user has moved
    // is thus listed where it appears on screen; hidden ones are left out.
    static QStringList shownColumns(BRTableView& table)
    {
        QStringList shown;
        QHeaderView* header = table.horizontalHeader();
        auto* model = static_cast<platform::ArrayControllerItemModel*>(table.model());
        for (int visual = 0; visual < header->count(); ++visual) {
            const int section = header->logicalIndex(visual);
            if (!header->isSectionHidden(section)) shown << model->columns()[size_t(section)].identifier;
        }
        return shown;
    }
    // The model's column number is also the header's logical section. Looking it up by identifier
    // keeps the tests independent of where a column stands in the model.
    static int section(AthleteHistoryTableViewController& table, const char* identifier)
    {
        return table.historyModel()->columnWithIdentifier(QString::fromLatin1(identifier));
    }
};

} // namespace

// ---- the log table ------------------------------------------------------------------------------

TEST_F(AthleteLogTest, ANewDocumentShowsTenColumnsNewestFirstAndAStoredSortSurvivesReopening)
{
    // The weights are chosen so that the two orders differ: newest first gives 72, 73, 71, while
    // ascending weight gives 71, 72, 73.
    const auto items = logWeights({71.0, 73.0, 72.0});
    {
        // Handed over in neither date nor weight order, so the order checked below has to come
        // from the table's own sorting.
        const auto table = openTable({items[1], items[0], items[2]});
        EXPECT_EQ(shownColumns(*table->historyTable()), athletelog::defaultVisibleColumns());
        EXPECT_EQ(arranged(*table), (std::vector<Item>{items[2], items[1], items[0]}));
        EXPECT_EQ(table->historyTable()->horizontalHeader()->sortIndicatorSection(), section(*table, "date"));
        EXPECT_TRUE(settings->athletePreferences()->tableSortDescriptorKey().isEmpty()) << "opening stores no order";

        // The user sorts by weight, ascending.
        table->historyTable()->horizontalHeader()->setSortIndicator(section(*table, "weight"), Qt::AscendingOrder);
        EXPECT_EQ(arranged(*table), (std::vector<Item>{items[0], items[2], items[1]}));
    }
    // Read once the first table is gone, so the order the next table opens with can come only from
    // the settings.
    EXPECT_EQ(settings->athletePreferences()->tableSortDescriptorKey(), QStringLiteral("weight"));
    EXPECT_TRUE(settings->athletePreferences()->tableSortDescriptorAscending());
    const auto reopened = openTable(items);
    EXPECT_EQ(arranged(*reopened), (std::vector<Item>{items[0], items[2], items[1]}));
    EXPECT_EQ(reopened->historyTable()->horizontalHeader()->sortIndicatorSection(), section(*reopened, "weight"));
    EXPECT_EQ(reopened->historyTable()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
}

// The medium date of every row, the current entry's in bold too, fits the date column as it opens.
TEST_F(AthleteLogTest, TheDateColumnFitsItsLongestDate)
{
    const auto items = logWeights({71.0, 73.0, 72.0});
    const auto table = openTable(items);
    BRTableView& view = *table->historyTable();
    const int date = section(*table, "date");
    // Every row is measured in bold at the current entry's point size, the wide case, because any
    // entry can become the current one. The 8 added below is room the column must have beyond the
    // text itself.
    QFont bold = view.font();
    bold.setPointSizeF(athletelog::cellStyle(true, false).pointSize);
    bold.setBold(true);
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QString text = view.model()->index(row, date).data().toString();
        ASSERT_FALSE(text.isEmpty());
        EXPECT_LE(QFontMetrics(bold).horizontalAdvance(text) + 8, view.columnWidth(date)) << qPrintable(text);
    }
}

TEST_F(AthleteLogTest, HiddenMovedAndWidenedColumnsSurviveAndARestoreStoresNothing)
{
    // Three tables follow one another over the same settings: the first changes the columns, the
    // second must show those changes without writing, and the third starts from a setup the test
    // writes by hand.
    const auto items = logWeights({71.0, 72.0});
    {
        const auto table = openTable(items);
        BRTableView& view = *table->historyTable();
        // "date" cannot be hidden; "time" can.
        for (const BRMenuColumn& column : view.menuColumns()) {
            if (column.identifier == QLatin1String("date")) { EXPECT_FALSE(column.menuItem->isEnabled()); }
            // The column is shown in a new document, so a single click on its menu item hides it.
            if (column.identifier == QLatin1String("time")) view.columnsHeaderMenuItemClicked(column.menuItem);
        }
        QHeaderView* header = view.horizontalHeader();
        // moveSection works on visual positions, so the logical section is translated first;
        // resizeSection takes the logical section directly.
        header->moveSection(header->visualIndex(section(*table, "weight")), 0);
        header->resizeSection(section(*table, "restingHeartrate"), 140);
    }
    const platform::Value stored = settings->athletePreferences()->tableColumnSetup();
    // Fatal on failure, since with nothing stored the comparisons below would have nothing to
    // restore from.
    ASSERT_FALSE(stored.isNull());
    {
        const auto table = openTable(items);
        BRTableView& view = *table->historyTable();
        QHeaderView* header = view.horizontalHeader();
        EXPECT_TRUE(header->isSectionHidden(section(*table, "time")));
        EXPECT_EQ(header->logicalIndex(0), section(*table, "weight"));
        EXPECT_EQ(header->sectionSize(section(*table, "restingHeartrate")), 140);
        // Applying a setup moves and resizes header sections just as a user does. If that were
        // taken for a user's change, opening a document would rewrite its settings, so the stored
        // value must still be equal afterwards.
        EXPECT_EQ(settings->athletePreferences()->tableColumnSetup(), stored);
    }
    // A setup naming one column is applied as it is and not written back in full.
    platform::ValueDictionary only;
    // A setup is an array with one dictionary per column. The width is stored as a floating-point
    // number, although the header reports whole pixels: 150.0 comes back as 150.
    only.insert(QStringLiteral("identifier"), platform::Value(QStringLiteral("weight")));
    only.insert(QStringLiteral("width"), platform::Value(150.0));
    only.insert(QStringLiteral("hidden"), platform::Value(false));
    const platform::Value partial(platform::ValueArray{platform::Value(only)});
    settings->athletePreferences()->setTableColumnSetup(partial);
    const auto table = openTable(items);
    EXPECT_EQ(table->historyTable()->horizontalHeader()->sectionSize(section(*table, "weight")), 150);
    EXPECT_EQ(settings->athletePreferences()->tableColumnSetup(), partial);
    // The reset returns to the ten columns and is stored.
    table->historyTable()->resetColumns();
    EXPECT_EQ(shownColumns(*table->historyTable()), athletelog::defaultVisibleColumns());
    EXPECT_NE(settings->athletePreferences()->tableColumnSetup(), partial);
}

TEST_F(AthleteLogTest, TheCurrentEntryIsBoldWhateverTheOrderAndTheSelectionIsTold)
{
    // The last weight, 72, is the current entry and the middle one by weight, so it sits in row 1
    // in either weight order, while the date order the table opens with would put it in row 0.
    const auto items = logWeights({73.0, 71.0, 72.0});
    const auto table = openTable(items);
    HistoryDelegate delegate;
    table->setHistoryDelegate(&delegate);
    QHeaderView* header = table->historyTable()->horizontalHeader();
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        header->setSortIndicator(section(*table, "weight"), order);
        for (int row = 0; row < 3; ++row) {
            const athletelog::CellStyle style = table->cellStyleForRow(row);
            // The style is asked for by row but judged by the entry in that row, so the check
            // holds for any order. Nothing is selected yet, which is why white and bold go
            // together here.
            EXPECT_EQ(style.bold, table->itemAtRow(row) == items[2]) << row;
            EXPECT_EQ(style.white, style.bold) << row;
        }
    }
    // A row the user selects is white and reported; an empty selection is not.
    table->historyTable()->selectRow(2);
    // The loop ended with descending weight, so row 2 holds 71, which is not the current entry.
    // Its white text can therefore come only from the selection.
    EXPECT_EQ(delegate.selected, std::vector<int>{2});
    EXPECT_EQ(table->selectedHistoryItem(), table->itemAtRow(2));
    EXPECT_TRUE(table->cellStyleForRow(2).white);
    table->historyTable()->clearSelection();
    // Still the one report from before: clearing the selection adds none, not even one with a row
    // of -1.
    EXPECT_EQ(delegate.selected, std::vector<int>{2});
    EXPECT_FALSE(table->selectedHistoryItem());
    table->setHistoryDelegate(nullptr);
}

TEST_F(AthleteLogTest, AUnitSwitchRetitlesTheMassColumnsAndReformatsKeepingTheSelection)
{
    const auto items = logWeights({70.0, 72.5});
    items[1]->setValue(KesaAthleteWeightHistoryItem::KeyMuscleMass, 35.0);
    const auto table = openTable(items);
    auto* model = table->historyModel();
    // Newest first, row 1 is the older entry of 70 kg, whose weight is read before and after the
    // switch.
    table->historyTable()->selectRow(1);
    const Item selected = table->selectedHistoryItem();
    const int row = 1;
    // Both lambdas look up the column and ask the model again at each call, so after the switch
    // they return the new texts and not saved ones.
    const auto cell = [&](const char* identifier) { return model->data(model->index(row, section(*table, identifier))).toString(); };
    const auto title = [&](const char* identifier) {
        return model->headerData(section(*table, identifier), Qt::Horizontal).toString();
    };
    EXPECT_EQ(title("weight"), QStringLiteral("Weight (kg)"));
    EXPECT_EQ(cell("weight"), QStringLiteral("70.0"));

    // Clears the weight bit alone and leaves the other units metric. The cast comes before the
    // complement so that the upper bits of the 64-bit mask stay set.
    app.setUnitOptions(kUnitOptionsAllMetric & ~int64_t(kUnitOptionMetricWeight));
    const char* masses[] = {"weight", "muscleMass", "boneMass", "visceralFatMass", "bodyFatMass"};
    for (const char* mass : masses) EXPECT_TRUE(title(mass).endsWith(QStringLiteral("(lbs)"))) << mass << " " << title(mass).toStdString();
    EXPECT_EQ(table->weightColumnTitle(), QStringLiteral("Weight (lbs)"));
    // 70 kg divided by 0.45359237 is 154.32 pounds, shown with one decimal.
    EXPECT_EQ(cell("weight"), QStringLiteral("154.3"));
    // Qt drops the selection when a model is reset, so new titles and texts must reach the view in
    // a way that keeps or restores the selected entry and its row.
    EXPECT_EQ(table->selectedHistoryItem(), selected);
    EXPECT_EQ(table->historyTable()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->historyTable()->selectionModel()->selectedRows().front().row(), row);
}

TEST_F(AthleteLogTest, ADoubleClickAnchorsInTheVisiblePartOfItsRowOrSendsMinusOne)
{
    // Thirty rows are more than the 280 pixels of the view can hold, so one of them is cut off by
    // the lower edge. The weights themselves play no part.
    std::vector<double> weights(30, 70.0);
    const auto items = logWeights(weights);
    const auto table = openTable(items);
    HistoryDelegate delegate;
    table->setHistoryDelegate(&delegate);
    QWidget window;
    window.resize(600, 300);
    BRTableView* view = table->historyTable();
    table->view()->setParent(&window);
    // The view is placed away from the window's corner, so an anchor given in the view's
    // coordinates instead of the window's would fail the checks below.
    table->view()->setGeometry(20, 10, 560, 280);
    window.show();
    testsupport::runUntil([&] { return view->isVisible(); });
    QWidget* viewport = view->viewport();

    // The last row that is only partly visible.
    int partial = -1;
    // Stops at the first row whose lower edge passes the viewport's bottom. Rows are laid out
    // downwards, so the ones before it are wholly visible; a row that ends exactly on the edge is
    // not taken.
    for (int row = 0; row < 30 && partial < 0; ++row)
        if (view->rowViewportPosition(row) + view->rowHeight(row) > viewport->height()) partial = row;
    ASSERT_GE(partial, 0);
    const int top = view->rowViewportPosition(partial);
    const int visibleHeight = viewport->height() - top;
    ASSERT_LT(visibleHeight, view->rowHeight(partial));
    // One pixel below the row's top edge, which keeps the click inside the strip that can be seen.
    doubleClick(viewport, QPoint(30, top + 1));
    ASSERT_EQ(delegate.doubleClicked.size(), 1u);
    EXPECT_EQ(delegate.doubleClicked[0].first, partial);
    const QRectF anchor = delegate.doubleClicked[0].second;
    const QPoint origin = viewport->mapTo(&window, QPoint(0, 0));
    // When the columns together are narrower than the viewport, the row ends with the last column,
    // so the smaller of the two widths counts.
    const double visibleWidth = std::min(viewport->width(), view->horizontalHeader()->length());
    EXPECT_EQ(anchor.height(), visibleHeight);
    // The anchor is a square as high as the visible strip, one pixel wider when the space left
    // over is odd, so that both margins are whole. With 500 visible and a height of 13, 487 is
    // odd: the width becomes 14 and each margin 243.
    EXPECT_EQ(anchor.width(), visibleHeight + (int(visibleWidth - visibleHeight) % 2));
    EXPECT_EQ(anchor.top(), origin.y() + top);
    EXPECT_NEAR(anchor.center().x(), origin.x() + visibleWidth / 2.0, 1.0);

    // The header: no row, no anchor.
    doubleClick(view->horizontalHeader(), QPoint(30, 5));
    ASSERT_EQ(delegate.doubleClicked.size(), 2u);
    EXPECT_EQ(delegate.doubleClicked[1].first, -1);
    EXPECT_TRUE(delegate.doubleClicked[1].second.isNull());

    // Empty space below a short log.
    table->setItems({items[0]});
    // With one entry left, a point 5 pixels above the viewport's bottom lies well below the only
    // row.
    doubleClick(viewport, QPoint(30, viewport->height() - 5));
    ASSERT_EQ(delegate.doubleClicked.size(), 3u);
    EXPECT_EQ(delegate.doubleClicked[2].first, -1);
    EXPECT_TRUE(delegate.doubleClicked[2].second.isNull());
    table->setHistoryDelegate(nullptr);
}

// ---- the entry editor ---------------------------------------------------------------------------

TEST_F(AthleteLogTest, TheBodyMassIndexFollowsTheWeightAndNeedsASize)
{
    const auto items = logWeights({70.0});
    athlete().setSize(1.75);
    AthleteItemDetailsViewController editor(data, items[0], nullptr, &app, pictures);
    // 70 / (1.75 * 1.75) = 70 / 3.0625 = 22.857, which the field shows rounded to 22.9. At 80 kg
    // the same division gives 26.12, shown as 26.1.
    EXPECT_NEAR(*editor.bodyMassIndex(), 22.857142857, 1e-9);
    EXPECT_EQ(editor.bodyMassIndexField()->text(), QStringLiteral("22.9"));
    typeText(editor.fieldForKey(QStringLiteral("weight")), QStringLiteral("80"));
    EXPECT_EQ(items[0]->weight(), 70.0) << "pending while typed";
    // The commit is what moves the typed text into the entry, and it registers the undo step, so
    // the group has to be open around it.
    undo.beginUndoGrouping();
    editor.commitEditing();
    undo.endUndoGrouping();
    EXPECT_EQ(items[0]->weight(), 80.0);
    EXPECT_EQ(editor.bodyMassIndexField()->text(), QStringLiteral("26.1"));
    EXPECT_TRUE(undo.canUndo()) << "an entry of the log is changed undoably";

    athlete().setSize(std::nullopt);
    // Built after the size is removed, so this checks how an editor opens without one. The index
    // is then absent, not zero, and its field is empty.
    AthleteItemDetailsViewController withoutSize(data, items[0], nullptr, &app, pictures);
    EXPECT_FALSE(withoutSize.bodyMassIndex());
    EXPECT_TRUE(withoutSize.bodyMassIndexField()->text().isEmpty());
}

TEST_F(AthleteLogTest, TheEntrysPictureOrTheAthletesGivesTheTopColour)
{
    const auto items = logWeights({70.0});
    AthleteItemDetailsViewController editor(data, items[0], nullptr, &app, pictures);
    // No picture anywhere: the placeholder (a mask without colour of its own) and a green top.
    EXPECT_EQ(editor.topContainerViewColor(), BRColors::greenColor());
    EXPECT_FALSE(editor.canClearPicture());
    EXPECT_FALSE(editor.clearPictureAction()->isEnabled());

    // Set while the editor is open: the top colour follows the athlete without the editor being
    // rebuilt, as long as the entry has no picture of its own.
    athlete().setPicture(filled(Qt::red));
    EXPECT_EQ(editor.topContainerViewColor().toQColor().rgb(), QColor(Qt::red).rgb());
    EXPECT_FALSE(editor.clearPictureAction()->isEnabled()) << "the athlete's picture is not the entry's own";

    pictures->picture = filled(Qt::blue);
    // Stores the picture in the entry itself, which from then on takes precedence over the
    // athlete's red one.
    editor.userPictureAction()->trigger();
    EXPECT_FALSE(items[0]->picturePng().isEmpty());
    EXPECT_EQ(editor.topContainerViewColor().toQColor().rgb(), QColor(Qt::blue).rgb());
    // Yellow (255, 255, 0) is the inverse of the blue picture (0, 0, 255), so the border stands
    // out against it.
    EXPECT_EQ(editor.itemImageView()->borderColor->toQColor().rgb(), QColor(Qt::yellow).rgb());
    EXPECT_TRUE(editor.clearPictureAction()->isEnabled());

    // A disabled QAction ignores trigger(), so this step depends on the action having been
    // enabled, as checked just above. With the entry's picture gone, the athlete's colour returns.
    editor.clearPictureAction()->trigger();
    EXPECT_TRUE(items[0]->picturePng().isEmpty());
    EXPECT_EQ(editor.topContainerViewColor().toQColor().rgb(), QColor(Qt::red).rgb());

    // Nothing to set: a beep, nothing changed.
    pictures->picture = QImage();
    // The action and the drop each receive an empty picture, and each accounts for one of the two
    // beeps.
    editor.setAthletePictureToUserPicture();
    editor.BRBorderedImageViewDidReceiveDroppedImage(*editor.itemImageView(), QImage());
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(items[0]->picturePng().isEmpty());
}

TEST_F(AthleteLogTest, EscapeBeforeTheFieldEndsEditingLeavesTheEntryAndDoneCommits)
{
    const auto items = logWeights({70.0});
    QWidget window;
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    // Keyboard focus in the popover depends on an active window, so the test stops here if
    // activation fails.
    ASSERT_TRUE(testsupport::runUntil([&] { return window.isActiveWindow(); }));
    testsupport::SteppedClock clock;
    // Both passes edit the same entry, and the order matters: Escape must leave the 50 in place
    // for Done to start from.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Done");
        auto popover = std::make_shared<AthleteItemDetailsWindowController>(data, items[0], &window, QRectF(300, 200, 20, 20), &app, pictures);
        ASSERT_TRUE(popover->orderFrontWindow());
        // Time is stepped by hand, 0.3 after opening and 0.5 after the request to close. That the
        // popover is closing is checked before the second step, the entry's value after it.
        clock.advance(0.3);
        QLineEdit* resting = popover->container().detailsController().fieldForKey(QStringLiteral("restingHeartrate"));
        resting->setFocus();
        // Puts the cursor behind the text with nothing selected, so the typed 4 is appended and
        // "50" becomes "504". A selected text would have been replaced by "4".
        resting->end(false);
        typeKey(resting, Qt::Key_4, QStringLiteral("4"));
        if (escape) {
            typeKey(resting, Qt::Key_Escape);
        } else {
            testsupport::clickAt(popover->container().doneButton());
        }
        EXPECT_TRUE(popover->controllerIsClosing());
        clock.advance(0.5);
        EXPECT_EQ(items[0]->restingHeartrate(), escape ? 50.0 : 504.0);
    }
}

// ---- the new-entry sheet ------------------------------------------------------------------------

TEST_F(AthleteLogTest, ANewEntryCopiesTheLatestDatedNowAndIsAddedBesideTodaysOnlyOnAdd)
{
    const double now = testsupport::WallClock::now().timeIntervalSinceReferenceDate;
    undo.beginUndoGrouping();
    // An entry one minute old. The sheet copies its weight and its 48 for the resting heart rate,
    // but must take a date of its own.
    athlete().addItemToHistoryForDate(platform::Date(now - 60.0), 72.5, 48.0, 185.0, 52.0, false);
    undo.endUndoGrouping();
    undo.removeAllActions();
    platform::Window window;
    window.resize(900, 700);
    window.show();

    {
        NewAthleteItemSheetController sheet(nullptr, data, &app, pictures);
        ASSERT_TRUE(sheet.displaySheetForWindow(window));
        EXPECT_EQ(sheet.item()->weight(), 72.5);
        EXPECT_EQ(sheet.item()->restingHeartrate(), 48.0);
        // The time was read before the sheet was made, so the new date cannot be earlier than
        // that; one second is allowed as slack.
        EXPECT_GE(sheet.item()->date()->timeIntervalSinceReferenceDate, now - 1.0);
        EXPECT_EQ(sheet.headingLabel()->text(), QStringLiteral("New Log Entry"));
        typeText(sheet.detailsController()->fieldForKey(QStringLiteral("weight")), QStringLiteral("73"));
        testsupport::clickAt(sheet.cancelButton());
        // Lets work queued by the click run first, so an entry added late would still be caught by
        // the count below.
        testsupport::SteppedClock::runQueuedWork();
        EXPECT_EQ(athlete().weightHistory().size(), 1u);
        EXPECT_EQ(athlete().currentHistoryItem()->weight(), 72.5);
    }
    NewAthleteItemSheetController sheet(nullptr, data, &app, pictures);
    ASSERT_TRUE(sheet.displaySheetForWindow(window));
    typeText(sheet.detailsController()->fieldForKey(QStringLiteral("weight")), QStringLiteral("73"));
    // Adding the entry registers an undo step and therefore needs an open group. The single undo
    // at the end must take the entry out again.
    undo.beginUndoGrouping();
    testsupport::clickAt(sheet.addButton());
    undo.endUndoGrouping();
    ASSERT_TRUE(testsupport::runUntil([&] { return athlete().weightHistory().size() == 2; }));
    EXPECT_EQ(athlete().currentHistoryItem(), sheet.item());
    // The typed 73 was still pending when Add was clicked, so the sheet has to commit its fields
    // before it hands the entry to the log.
    EXPECT_EQ(sheet.item()->weight(), 73.0);
    EXPECT_EQ(sheet.item()->restingHeartrate(), 48.0);
    // The closed sheet edits the entry no more.
    EXPECT_TRUE(sheet.detailsController()->bindings().bindings().empty());
    undo.undo();
    EXPECT_EQ(athlete().weightHistory().size(), 1u);
}

// Every label, button and page title of the athlete's views has its text in the text table (a
// missing key shows as an empty text).
TEST_F(AthleteLogTest, EveryLabelButtonAndPageOfTheAthleteViewsHasItsText)
{
    const auto items = logWeights({70.0, 71.0});
    // Without a size the body mass index is an empty text, so a size is given before the editor is
    // built.
    athlete().setSize(1.75);
    athlete().setName(QStringLiteral("Ana"));
    AthleteItemDetailsViewController editor(data, items[1], nullptr, &app, pictures);
    AthleteDetailsViewController details(QString::fromLatin1(AthleteDetailsViewController::kDetailsForm), data, &app, pictures);
    for (QWidget* view : {editor.view(), details.view()}) {
        for (const QLabel* label : view->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().isEmpty()) << view->objectName().toStdString() << " " << label->objectName().toStdString();
        // Buttons that sit directly in a tab bar, such as its scroll arrows, carry no text by
        // design and are passed over.
        for (const QAbstractButton* button : view->findChildren<QAbstractButton*>())
            if (!qobject_cast<const QTabBar*>(button->parentWidget())) {
                EXPECT_FALSE(button->text().isEmpty()) << view->objectName().toStdString() << " " << button->objectName().toStdString();
            }
    }
    for (int page = 0; page < editor.tabView()->count(); ++page) EXPECT_FALSE(editor.tabView()->tabText(page).isEmpty());
    // A single '&' in a tab title marks a mnemonic, while "&&" shows one ampersand. An even count
    // therefore means that each ampersand is doubled.
    EXPECT_EQ(editor.tabView()->tabBar()->tabText(1).count(QLatin1Char('&')) % 2, 0) << "no mnemonic";
}
