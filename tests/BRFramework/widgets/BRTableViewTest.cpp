#include "BRFramework/widgets/BRFixedBindingComboBox.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "BRFramework/widgets/BRSourceListAccessoryBackgroundView.h"
#include "BRFramework/widgets/BRTableView.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/foundation/text/BindingMarkers.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <cmath>
#include <gtest/gtest.h>

using namespace platform;

namespace {

std::shared_ptr<ArrayController> emptyController() { return std::make_shared<ArrayController>(); }

std::vector<ArrayControllerItemModel::Column> columns()
{
    return {{"hr", "HR/Heart Rate", "hr"}, {"name", "Name", "name"}, {"date", "Date", "date"}, {"kind", "Kind", "kind"}};
}

struct DelegateLog : BRTableViewDelegate, BROutlineViewDelegate {
    void BRTableViewDidChangeColumnVisibity(BRTableView&, int section) override { entries << QString("toggled %1").arg(section); }
    void BRTableViewDidRestoreColumns(BRTableView&) override { entries << "restored"; }
    void BROutlineViewDidChangeColumnVisibity(BROutlineView&, int section) override { entries << QString("toggled %1").arg(section); }
    void BROutlineViewDidRestoreColumns(BROutlineView&) override { entries << "restored"; }
    QStringList entries;
};

// A table of four columns, 60, 120, 80 and 70 wide.
struct TableFixture {
    TableFixture() : model(emptyController())
    {
        model.setColumns(columns());
        table.setModel(&model);
        const int widths[] = {60, 120, 80, 70};
        for (int section = 0; section < 4; ++section) table.horizontalHeader()->resizeSection(section, widths[section]);
        table.setDelegate(&log);
    }
    QHeaderView& header() { return *table.horizontalHeader(); }
    QStringList order()
    {
        QStringList ids;
        for (int i = 0; i < header().count(); ++i) ids << model.columns()[size_t(header().logicalIndex(i))].identifier;
        return ids;
    }
    QStringList itemTitles()
    {
        QStringList titles;
        for (QAction* action : menu.actions()) titles << (action->isSeparator() ? "-" : action->text());
        return titles;
    }

    ArrayControllerItemModel model;
    BRTableView table;
    QMenu menu;
    DelegateLog log;
};

Value entry(const QString& identifier, Value width, Value hidden)
{
    ValueDictionary d;
    d.insert("identifier", identifier);
    d.insert("width", width);
    d.insert("hidden", hidden);
    return Value(std::move(d));
}

} // namespace

TEST(BRTableView, HeaderMenuSplitsTitlesHidesDefaultsAndKeepsTheForbiddenColumn)
{
    TableFixture f;
    f.table.prepareColumnsHeaderMenu(&f.menu, "Reset", QStringList{"hr", "name", "kind"}, "name");
    EXPECT_EQ(f.model.headerData(0, Qt::Horizontal).toString(), "HR");
    EXPECT_EQ(f.itemTitles(), (QStringList{"Heart Rate", "Name", "Date", "Kind", "-", "Reset"}));
    const QList<QAction*> items = f.menu.actions();
    EXPECT_TRUE(f.header().isSectionHidden(2));
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_TRUE(items[0]->isChecked());
    // The forbidden column's item is there, checked, and cannot be chosen.
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_EQ(f.table.menuColumns().size(), 4u);
    EXPECT_FLOAT_EQ(f.table.menuColumns()[1].width, 120.0f);

    // Choosing an item toggles its column and tells the delegate.
    items[2]->trigger();
    EXPECT_FALSE(f.header().isSectionHidden(2));
    EXPECT_TRUE(items[2]->isChecked());
    items[0]->trigger();
    EXPECT_TRUE(f.header().isSectionHidden(0));
    EXPECT_EQ(f.log.entries, (QStringList{"toggled 2", "toggled 0"}));
}

TEST(BRTableView, ASavedSetupRestoresOrderWidthsHiddenColumnsAndCheckMarks)
{
    TableFixture f;
    const Value reversed(ValueArray{entry("kind", 55.0, true), entry("date", 90.0, false),
                                    entry("name", 100.0, false), entry("hr", 40.0, true)});
    // Before the menu exists nothing is applied.
    f.table.restoreColumnSetup(reversed);
    EXPECT_EQ(f.order(), (QStringList{"hr", "name", "date", "kind"}));
    EXPECT_FALSE(f.header().isSectionHidden(3));

    f.table.prepareColumnsHeaderMenu(&f.menu, "Reset", std::nullopt);
    f.table.restoreColumnSetup(reversed);
    EXPECT_EQ(f.order(), (QStringList{"kind", "date", "name", "hr"}));
    EXPECT_TRUE(f.header().isSectionHidden(3));
    EXPECT_TRUE(f.header().isSectionHidden(0));
    EXPECT_EQ(f.header().sectionSize(1), 100);
    const QList<QAction*> items = f.menu.actions(); // in the order the menu was built
    EXPECT_EQ((std::vector<bool>{items[0]->isChecked(), items[1]->isChecked(), items[2]->isChecked(), items[3]->isChecked()}),
              (std::vector<bool>{false, true, true, false}));
    // The saved form is the current arrangement, hidden columns keeping their widths.
    const Value saved = f.table.columnSetup();
    EXPECT_EQ(saved.toArray()[0], entry("kind", 55.0, true));
    EXPECT_EQ(saved.toArray()[3], entry("hr", 40.0, true));

    // Reset: the first arrangement again, and the delegate is told.
    f.table.resetColumns();
    EXPECT_EQ(f.order(), (QStringList{"hr", "name", "date", "kind"}));
    EXPECT_FALSE(f.header().isSectionHidden(0));
    EXPECT_EQ(f.header().sectionSize(0), 60);
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(f.log.entries, QStringList{"restored"});
}

// Owners save on the header's moved and resized signals unless restoringSetup() is true: it holds
// inside those signals during a restore (and a reset), and only then.
TEST(BRTableView, RestoringSetupHoldsInsideMovedAndResizedSignals)
{
    TableFixture f;
    f.table.prepareColumnsHeaderMenu(&f.menu, "Reset", std::nullopt);
    QStringList seen;
    QObject::connect(&f.header(), &QHeaderView::sectionMoved,
                     [&] { seen << (f.table.restoringSetup() ? "moved restoring" : "moved"); });
    QObject::connect(&f.header(), &QHeaderView::sectionResized,
                     [&] { seen << (f.table.restoringSetup() ? "resized restoring" : "resized"); });
    f.table.restoreSetup(Value(ValueArray{entry("date", 33.0, false)}));
    EXPECT_EQ(seen, (QStringList{"moved restoring", "resized restoring"}));
    seen.clear();
    f.header().moveSection(0, 3);
    f.header().resizeSection(1, 44);
    EXPECT_EQ(seen, (QStringList{"moved", "resized"}));
    EXPECT_FALSE(f.table.restoringSetup());
}

// A setup read from a document is outside input: entries of the wrong kind, unknown columns and
// widths that are not finite and positive change nothing (each entry still uses up its position).
TEST(BRTableView, MalformedSetupEntriesAreSkipped)
{
    TableFixture f;
    f.table.prepareColumnsHeaderMenu(&f.menu, QString(), std::nullopt);
    EXPECT_EQ(f.itemTitles().size(), 4); // no reset item without a title
    const Value setup(ValueArray{
        Value("kind"),                                   // not a dictionary
        entry("gone", 10.0, true),                       // no such column
        entry("kind", std::nan(""), true),               // width not a number: order and hidden apply
        entry("date", -5.0, false),
    });
    f.table.restoreSetup(setup);
    EXPECT_EQ(f.order(), (QStringList{"hr", "name", "kind", "date"}));
    EXPECT_EQ(f.header().sectionSize(2), 80);
    EXPECT_TRUE(f.header().isSectionHidden(3));
    // Widths beyond what a header holds are cut to a million points.
    for (const double width : {0.0, -1.0, double(INFINITY), 1e300, 1e30}) {
        SCOPED_TRACE(width);
        f.table.restoreSetup(Value(ValueArray{entry("hr", width, false)}));
        EXPECT_EQ(f.header().sectionSize(0), width == 1e30 ? 1000000 : 60);
        f.header().resizeSection(0, 60);
    }
    f.table.restoreSetup(Value(ValueArray{entry("hr", Value("wide"), Value("yes"))}));
    EXPECT_EQ(f.header().sectionSize(0), 60);
    EXPECT_FALSE(f.header().isSectionHidden(0));
}

TEST(BROutlineView, TheTreeColumnCannotBeHiddenAndTheDelegateIsTold)
{
    ArrayControllerItemModel model(emptyController(), "children");
    model.setColumns(columns());
    BROutlineView outline;
    outline.setModel(&model);
    DelegateLog log;
    outline.setDelegate(&log);
    QMenu menu;
    outline.prepareColumnsHeaderMenu(&menu, "Reset", QStringList{"hr", "name"});
    const QList<QAction*> items = menu.actions();
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(outline.header()->isSectionHidden(3));
    items[3]->trigger();
    EXPECT_FALSE(outline.header()->isSectionHidden(3));
    outline.resetColumns();
    EXPECT_TRUE(outline.header()->isSectionHidden(3));
    EXPECT_EQ(log.entries, (QStringList{"toggled 3", "restored"}));
}

TEST(BRFixedBindingComboBox, AnEmptyFieldGivesTheMarkerOnlyWithItsFlag)
{
    BRFixedBindingComboBox box;
    struct Case {
        bool flag;
        QString text;
        bool marker;
    };
    const Case cases[] = {{true, "", true}, {true, "Road", false}, {false, "", false}, {false, "Road", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.flag ? " flag" : ""));
        box.setReturnMultiValuesMarkerWithEmptyObjectValue(c.flag);
        box.setEditText(c.text);
        const Value value = box.objectValue();
        EXPECT_EQ(isMultipleValuesMarker(value), c.marker);
        if (!c.marker) { EXPECT_EQ(value, Value(c.text)); }
    }
}

// The strip beside a sidebar takes the sidebar's own background, else the grey of an inactive
// window (the blue-grey only while its window is active).
TEST(BRSourceListAccessoryBackgroundView, TakesTheSourceListsBackgroundElseTheWindowsState)
{
    BRSourceListAccessoryBackgroundView strip;
    EXPECT_EQ(strip.backgroundColor(), BRSourceListAccessoryBackgroundView::backgroundInactiveColor());
    EXPECT_EQ(BRSourceListAccessoryBackgroundView::backgroundInactiveColor().toQColor(), QColor(232, 232, 232));
    EXPECT_EQ(BRSourceListAccessoryBackgroundView::backgroundActiveColor().toQColor(), QColor(213, 221, 229));
    {
        QTreeView sidebar;
        QPalette palette = sidebar.palette();
        palette.setColor(QPalette::Base, QColor(10, 20, 30));
        sidebar.setPalette(palette);
        strip.setSourceList(&sidebar);
        EXPECT_EQ(strip.backgroundColor().toQColor(), QColor(10, 20, 30));
    }
    // A source list that goes is forgotten.
    EXPECT_EQ(strip.backgroundColor(), BRSourceListAccessoryBackgroundView::backgroundInactiveColor());
}
