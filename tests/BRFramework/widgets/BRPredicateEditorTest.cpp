/*
 * Checks the predicate editor as a translation in both directions: a predicate tree goes in,
 * becomes rows, and is rebuilt from what the rows hold. The tests change rows through the editor's
 * setters or through its buttons, popups and fields, then compare the rebuilt predicate, often by
 * its format string. Row 0 is the root compound, and the rows below follow the tree depth first.
 * Work started by buttons and popups is queued, so events are processed before the result is read.
 */
#include "BRFramework/widgets/BRPredicateEditor.h"

#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::PredicatePtr;
using platform::Value;
using Op = ComparisonPredicate::Operator;

namespace {

// The order counts: the first template fills an empty editor, and the key popup's index is the
// position here, so 0 is location and 2 is calories. Location leaves out "<" on purpose for the
// test that changes keys, and its first operator is the one fallen back to.
std::vector<BRPredicateEditor::RowTemplate> templates()
{
    const std::vector<Op> numeric{Op::EqualTo, Op::NotEqualTo, Op::LessThan, Op::GreaterThan};
    return {
        {"location", "Location", BRPredicateEditor::ValueType::String, {Op::EqualTo, Op::Contains}, ComparisonPredicate::CaseInsensitive, {}, false},
        {"distance", "Distance", BRPredicateEditor::ValueType::Double, numeric, 0, "km", false},
        {"calories", "Calories", BRPredicateEditor::ValueType::Integer, numeric, 0, "kcal", false},
        {"date", "Date", BRPredicateEditor::ValueType::Date, numeric, 0, {}, false},
    };
}

PredicatePtr cmp(const char* keyPath, Op op, Value value, unsigned options = 0)
{
    return ComparisonPredicate::keyPathComparison(QString::fromLatin1(keyPath), op, std::move(value), options);
}

struct Editor {
    Editor()
    {
        editor.setRowTemplates(templates());
        editor.resize(600, 300);
    }
    // Null when the row's value widget is not a line edit, so call it for comparison rows and not
    // for compound ones.
    QLineEdit* field(int row) { return qobject_cast<QLineEdit*>(editor.valueField(row)); }
    // Clicks one of a row's buttons: 0 remove, 1 add a condition, 2 add a group.
    void click(int row, int button)
    {
        const auto buttons = editor.rowWidget(row)->findChildren<QToolButton*>();
        buttons.at(button)->click();
        QCoreApplication::processEvents(); // the buttons' work is queued
    }
    BRPredicateEditor editor;
};

} // namespace

TEST(BRPredicateEditor, NestedPredicatesShowAsRowsAndComeBackEqual)
{
    Editor e;
    const PredicatePtr nested = CompoundPredicate::andPredicate({
        cmp("location", Op::Contains, Value(QStringLiteral("park")), ComparisonPredicate::CaseInsensitive),
        CompoundPredicate::orPredicate({cmp("distance", Op::GreaterThan, Value(10.5)), cmp("calories", Op::LessThan, Value(300))}),
        CompoundPredicate::notPredicate(CompoundPredicate::orPredicate({cmp("distance", Op::EqualTo, Value(5.0)),
                                                                         cmp("calories", Op::EqualTo, Value(100))})),
        CompoundPredicate::notPredicate(cmp("calories", Op::NotEqualTo, Value(7))),
        cmp("route", Op::EqualTo, Value(QStringLiteral("kept as it is"))), // no template: kept whole
    });
    e.editor.setPredicate(nested);
    // Seven comparisons plus four compound rows: the root, the OR and the two negations. The OR
    // directly inside a NOT takes no row of its own.
    EXPECT_EQ(e.editor.numberOfRows(), 11);
    EXPECT_EQ(e.editor.height(), 11 * BRPredicateEditor::rowHeight());
    EXPECT_EQ(e.field(1)->text(), "park");
    // Row 2 is the OR itself, so its first comparison is row 3.
    EXPECT_EQ(e.field(3)->text(), "10.5");
    ASSERT_TRUE(e.editor.predicate());
    EXPECT_TRUE(e.editor.predicate()->isEqual(*nested)) << e.editor.predicate()->predicateFormat().toStdString();
    EXPECT_TRUE(e.editor.isValid());

    // Nothing given: an AND of one row of the first template.
    e.editor.setPredicate(nullptr);
    EXPECT_EQ(e.editor.numberOfRows(), 2);
    // An AND of a single comparison prints without any AND, and an empty text still makes a string
    // comparison. The [c] comes from the template's case-insensitive option.
    EXPECT_EQ(e.editor.predicate()->predicateFormat(), QStringLiteral("location ==[c] \"\""))
        << e.editor.predicate()->predicateFormat().toStdString();
}

TEST(BRPredicateEditor, RowButtonsAddNestAndRemoveRows)
{
    Editor e;
    e.editor.setPredicate(CompoundPredicate::andPredicate({cmp("distance", Op::GreaterThan, Value(10.0))}));
    QSignalSpy changed(&e.editor, &BRPredicateEditor::changed);
    e.click(1, 1); // a condition after row 1, with its key
    ASSERT_EQ(e.editor.numberOfRows(), 3);
    e.field(2)->setText("3");
    e.editor.setComparison(2, "distance", Op::LessThan, "3");
    e.click(2, 2); // a group after row 2
    // The group brings two rows, its own at 3 and a first comparison at 4, so three rows become
    // five.
    ASSERT_EQ(e.editor.numberOfRows(), 5);
    e.editor.setCompoundType(3, CompoundPredicate::Type::Or);
    e.editor.setComparison(4, "calories", Op::GreaterThan, "200");
    EXPECT_EQ(e.editor.predicate()->predicateFormat(),
              QStringLiteral("distance > 10 AND distance < 3 AND (calories > 200)"))
        << e.editor.predicate()->predicateFormat().toStdString();
    // The format string prints a group of one the same way whatever its type, so the OR has to be
    // checked on the objects. The local keeps the predicate alive while top refers into it.
    const PredicatePtr built = e.editor.predicate();
    const auto& top = dynamic_cast<const CompoundPredicate&>(*built);
    ASSERT_EQ(top.subpredicates().size(), 3u);
    EXPECT_EQ(dynamic_cast<const CompoundPredicate&>(*top.subpredicates()[2]).compoundPredicateType(), CompoundPredicate::Type::Or);

    e.click(3, 0); // the group and its row
    EXPECT_EQ(e.editor.numberOfRows(), 3);
    EXPECT_FALSE(e.editor.rowWidget(0)->findChildren<QToolButton*>().at(0)->isEnabled()); // the root stays
    // A lower bound: the three clicks count, and the edits between them may signal too.
    EXPECT_GE(changed.count(), 3);
}

TEST(BRPredicateEditor, ValuesThatDoNotReadMarkTheirRowInvalid)
{
    Editor e;
    e.editor.setPredicate(CompoundPredicate::andPredicate(
        {cmp("distance", Op::GreaterThan, Value(10.0)), cmp("calories", Op::LessThan, Value(300))}));
    struct Case {
        int row;
        const char* text;
        bool valid;
    };
    // The two numeric types differ on fractions: distance takes "12.5", while calories, an
    // integer, turns down "2.5". Empty text is no number either.
    for (const Case& c : {Case{1, "12.5", true}, Case{1, "far", false}, Case{1, "", false}, Case{2, "250", true},
                          Case{2, "2.5", false}, Case{2, "lots", false}}) {
        // For the empty case keyClicks sends nothing, so clearing the field must by itself bring
        // the row's validity up to date.
        e.field(c.row)->clear();
        QTest::keyClicks(e.field(c.row), c.text);
        EXPECT_EQ(e.editor.rowIsValid(c.row), c.valid) << c.text;
        EXPECT_EQ(e.editor.isValid(), c.valid) << c.text;
        EXPECT_EQ(e.field(c.row)->property("invalid").toBool(), !c.valid) << c.text;
        // Puts back a readable value, because isValid covers the whole editor: row 1 left empty
        // after the third case would make the "250" case in row 2 fail.
        e.field(c.row)->clear();
        QTest::keyClicks(e.field(c.row), "1");
    }
    // The owner's validator has the last word.
    e.editor.setValueValidator([](const QString& keyPath, const QString& text) { return keyPath != "distance" || text != "13"; });
    e.field(1)->clear();
    QTest::keyClicks(e.field(1), "13");
    // "13" reads well as a double, so only the validator can have turned the row down.
    EXPECT_FALSE(e.editor.isValid());
}

TEST(BRPredicateEditor, ChangingTheKeyKeepsTheOperatorWhenOffered)
{
    Editor e;
    e.editor.setPredicate(CompoundPredicate::andPredicate({cmp("distance", Op::LessThan, Value(10.0))}));
    auto popups = e.editor.rowWidget(1)->findChildren<QComboBox*>();
    // Setting the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the next line emits it by hand.
    popups.at(0)->setCurrentIndex(2);
    emit popups.at(0)->activated(2); // calories: "<" offered too
    QCoreApplication::processEvents();
    EXPECT_EQ(e.editor.predicate()->predicateFormat(), QStringLiteral("calories < 10"))
        << e.editor.predicate()->predicateFormat().toStdString();
    // Looked up again, since the queued change may have replaced the row's widgets.
    popups = e.editor.rowWidget(1)->findChildren<QComboBox*>();
    popups.at(0)->setCurrentIndex(0);
    emit popups.at(0)->activated(0); // location: no "<", the first operator
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.editor.predicate()->predicateFormat().startsWith(QStringLiteral("location ==[c]")))
        << e.editor.predicate()->predicateFormat().toStdString();
    // The unit label follows the row's template.
    e.editor.setComparison(1, "distance", Op::EqualTo, "1");
    const QLabel* unit = e.editor.rowWidget(1)->findChild<QLabel*>(QStringLiteral("unit"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), "km");
}
