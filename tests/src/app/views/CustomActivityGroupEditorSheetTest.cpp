/*
 * The tests open the group editor sheet over a real window, change its title or predicate rows,
 * close it, and read the result back from the group itself. GroupSheetShown does the set-up in the
 * order the sheet needs: predicate into the group, sheet over the group, delegate attached, then
 * display. Row numbers in the editor count the outer AND as row 0, while groupComparisonAt counts
 * only the comparisons below it, so row 1 is comparison 0.
 */
#include "src/app/views/CustomActivityGroupEditorSheetController.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/Calendar.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/units/Units.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::PredicatePtr;
using platform::Value;
using Op = ComparisonPredicate::Operator;

namespace {

// Clearing just these two bits gives miles and miles per hour while the other units stay metric.
constexpr int64_t kSheetMileUnits = kUnitOptionsAllMetric & ~(kUnitOptionMetricDistance | kUnitOptionMetricSpeed);

struct GroupSheetDocument : BaseSheetDocument {};

struct GroupSheetDelegate : CustomActivityGroupEditorSheetDelegate {
    // One entry per close, so comparing with a one-element vector also proves that the sheet
    // closed exactly once.
    std::vector<bool> added;
    void customActivityGroupEditorSheetDidClose(CustomActivityGroupEditorSheetController&, bool addedNewGroup) override
    {
        added.push_back(addedNewGroup);
    }
};

PredicatePtr groupComparison(const char* keyPath, Value value, Op op = Op::GreaterThan)
{
    return ComparisonPredicate::keyPathComparison(QString::fromLatin1(keyPath), op, std::move(value));
}

// The reference casts and at() throw on a predicate of another shape, so a wrong structure fails
// the test instead of being read as a comparison.
const ComparisonPredicate& groupComparisonAt(const PredicatePtr& predicate, size_t index)
{
    const auto& compound = dynamic_cast<const CompoundPredicate&>(*predicate);
    return dynamic_cast<const ComparisonPredicate&>(*compound.subpredicates().at(index));
}

// A document window with the sheet for a group.
struct GroupSheetShown {
    explicit GroupSheetShown(PredicatePtr stored, int64_t units = kUnitOptionsAllMetric, bool adding = false)
        : group(ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("Long runs"), QString(), 0))
    {
        group->setPredicate(stored);
        original = stored;
        sheet = std::make_unique<CustomActivityGroupEditorSheetController>(&document, group, units);
        sheet->setAddingNewGroup(adding);
        sheet->setDelegate(&delegate);
        window.resize(800, 600);
        window.show();
        EXPECT_TRUE(sheet->displaySheetForWindow(window));
    }
    BRPredicateEditor& editor() { return *sheet->editor(); }
    // The cast is unchecked: ask only for rows with a text field, not for a date row, whose field
    // is a QDateEdit.
    QString rowText(int row) { return static_cast<QLineEdit*>(editor().valueField(row))->text(); }

    GroupSheetDocument document;
    GroupSheetDelegate delegate;
    std::shared_ptr<ActivityGroupNode> group;
    PredicatePtr original;
    platform::Window window;
    // Declared last and so destroyed first, while the document, delegate and window it was given
    // still exist.
    std::unique_ptr<CustomActivityGroupEditorSheetController> sheet;
};

} // namespace

TEST(CustomGroupEditorSheet, ShowsDisplayUnitsAndStoresStoredUnitsOnOK)
{
    GroupSheetShown s(CompoundPredicate::andPredicate({groupComparison("averagePace", Value(300.0)), groupComparison("averageSpeed", Value(4.4704)),
                                                   groupComparison("weatherData.windSpeed", Value(8.9408)),
                                                   groupComparison("location", Value(QStringLiteral("Park")), Op::Contains)}),
                 kSheetMileUnits);
    // The AND row plus its four comparisons.
    ASSERT_EQ(s.editor().numberOfRows(), 5);
    // Stored as 300 s per km: 300 × 1.609344 = 482.8 s, which rounds to 8 min 3 s.
    EXPECT_EQ(s.rowText(1), "8:03"); // 482.8 s per mile
    EXPECT_EQ(s.rowText(2), "10");      // mph
    EXPECT_EQ(s.rowText(3), "20");
    EXPECT_EQ(s.rowText(4), "Park");

    s.sheet->titleField()->setText("Windy runs");
    QTest::mouseClick(s.sheet->okButton(), Qt::LeftButton);
    EXPECT_TRUE(s.sheet->closedWithOK());
    EXPECT_EQ(s.group->title(), "Windy runs");
    const PredicatePtr stored = s.group->predicate();
    // The wide tolerance allows for whole seconds in the text: 8:03 read back is 483 / 1.609344 =
    // 300.1 s per km. The speeds below convert without such rounding.
    EXPECT_NEAR(groupComparisonAt(stored, 0).rightExpression()->constantValue().toDouble(), 300.0, 0.5);
    EXPECT_NEAR(groupComparisonAt(stored, 1).rightExpression()->constantValue().toDouble(), 4.4704, 1e-9);
    EXPECT_NEAR(groupComparisonAt(stored, 2).rightExpression()->constantValue().toDouble(), 8.9408, 1e-9);
    EXPECT_EQ(groupComparisonAt(stored, 3).predicateOperatorType(), Op::Contains);
    EXPECT_EQ(s.delegate.added, std::vector<bool>{false}); // an edited group, not a new one
}

TEST(CustomGroupEditorSheet, ADateRowStoresTheStartOfItsDay)
{
    const platform::Date noonish = platform::Date::fromUnixTime(1700049600); // 2023-11-15 12:00 UTC
    GroupSheetShown s(CompoundPredicate::andPredicate({groupComparison("date", Value(noonish), Op::GreaterThanOrEqualTo)}));
    ASSERT_NE(qobject_cast<QDateEdit*>(s.editor().valueField(1)), nullptr);
    s.sheet->doneEditing();
    const double stored = groupComparisonAt(s.group->predicate(), 0).rightExpression()->constantValue().toDate().timeIntervalSince1970();
    EXPECT_EQ(stored, platform::Calendar::current().startOfDay(noonish).timeIntervalSince1970());
    // Guards against an input that already was the start of a day, which would make the check
    // above prove nothing.
    EXPECT_NE(stored, noonish.timeIntervalSince1970());
}

TEST(CustomGroupEditorSheet, RowsGrowAndShrinkTheSheetWithItsTopFixed)
{
    testsupport::SteppedClock clock;
    GroupSheetShown s(CompoundPredicate::andPredicate({groupComparison("distance", Value(10000.0))}));
    platform::Window& sheet = *s.sheet->window();
    const QRect before = sheet.geometry();
    const int row = BRPredicateEditor::rowHeight();

    // Starts from two rows, AND and distance. This adds row 2, the next line adds OR as row 3 and
    // its child as row 4, hence the growth of three row heights below.
    s.editor().addComparisonRowAfter(1);
    s.editor().addCompoundRowAfter(2, CompoundPredicate::Type::Or); // a nested OR with one row: two rows more
    EXPECT_EQ(s.editor().numberOfRows(), 5);
    clock.advance(0.1);
    EXPECT_GT(sheet.height(), before.height());
    EXPECT_LT(sheet.height(), before.height() + 3 * row); // half-way
    clock.advance(0.5);
    EXPECT_EQ(sheet.height(), before.height() + 3 * row);
    EXPECT_EQ(sheet.geometry().top(), before.top());

    // The higher row goes first so that row 2 keeps its number for the next call.
    s.editor().removeRow(3); // the OR row and its child
    s.editor().removeRow(2);
    EXPECT_EQ(s.editor().numberOfRows(), 2);
    clock.advance(0.5);
    EXPECT_EQ(sheet.geometry(), before);
}

TEST(CustomGroupEditorSheet, CancelLeavesTheGroupAndOnlyANewConfirmedGroupIsReportedAdded)
{
    // One predicate serves all four rounds, and the comparison at the end of each relies on the
    // sheet building a new predicate rather than changing this one in place.
    const auto stored = CompoundPredicate::andPredicate({groupComparison("distance", Value(10000.0))});
    struct Case {
        bool adding;
        bool confirm;
        bool reported;
    };
    // All combinations of new or existing group and OK or Cancel; only new with OK reports true. A
    // confirmed edit of an existing group still reports false.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}, Case{false, false, false}}) {
        GroupSheetShown s(stored, kUnitOptionsAllMetric, c.adding);
        s.sheet->titleField()->setText("Changed");
        s.editor().setComparison(1, "distance", Op::LessThan, "5");
        if (c.confirm) s.sheet->doneEditing();
        else s.sheet->cancelEditing();
        EXPECT_EQ(s.delegate.added, std::vector<bool>{c.reported}) << c.adding << c.confirm;
        EXPECT_EQ(s.group->title(), c.confirm ? "Changed" : "Long runs");
        EXPECT_EQ(s.group->predicate()->isEqual(*stored), !c.confirm);
        EXPECT_EQ(s.sheet->closedWithOK(), c.confirm);
    }
}

TEST(CustomGroupEditorSheet, AnUnreadableValueRefusesOK)
{
    int beeps = 0;
    // The handler refers to a local counter, so the previous one must be put back before the test
    // ends. The checks are EXPECT, which carry on after a failure and still reach that line.
    const auto previous = platform::setSystemBeepHandler([&] { ++beeps; });
    GroupSheetShown s(CompoundPredicate::andPredicate({groupComparison("duration", Value(3600.0)), groupComparison("calories", Value(500))}));
    EXPECT_TRUE(s.sheet->okButton()->isEnabled());

    for (const auto& [row, text] : {std::pair{1, "an hour"}, std::pair{2, "many"}}) {
        QLineEdit* field = static_cast<QLineEdit*>(s.editor().valueField(row));
        field->clear();
        QTest::keyClicks(field, text);
        EXPECT_FALSE(s.editor().rowIsValid(row)) << text;
        EXPECT_FALSE(s.sheet->okButton()->isEnabled()) << text;
        s.sheet->doneEditing();
        EXPECT_TRUE(s.sheet->window()->isVisible()) << text; // still open
        EXPECT_FALSE(s.sheet->closedWithOK());
        // The row is repaired before the next one is broken, so the disabled button in each round
        // is down to one bad row.
        field->clear();
        QTest::keyClicks(field, row == 1 ? "1:30:00" : "700");
        EXPECT_TRUE(s.editor().rowIsValid(row));
    }
    // One beep for each refused doneEditing, none for the typing itself.
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(s.sheet->okButton()->isEnabled());
    s.sheet->doneEditing();
    // 1:30:00 is 3600 + 1800 = 5400 seconds.
    EXPECT_EQ(groupComparisonAt(s.group->predicate(), 0).rightExpression()->constantValue().toDouble(), 5400.0);
    EXPECT_EQ(groupComparisonAt(s.group->predicate(), 1).rightExpression()->constantValue().toDouble(), 700.0);
    platform::setSystemBeepHandler(previous);
}
