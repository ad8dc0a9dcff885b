/*
 * Checks `convert()`, which rewrites the constants of a predicate between stored units and the
 * units shown to the user, and the row templates that describe the editable key paths. Most tests
 * build a predicate, convert it with `Direction::ToDisplay` or `Direction::ToStored`, and read the
 * constant back. The round trip feeds the shown predicate straight into the reverse conversion, so
 * both directions must agree on the same unit options. Unreadable values are reported as a count
 * in the result beside the predicate.
 */
#include "src/presentation/browsing/CustomGroupPredicateConversion.h"

#include "src/core/units/Units.h"

#include <gtest/gtest.h>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::PredicatePtr;
using platform::Value;
using Op = platform::ComparisonPredicate::Operator;
using namespace CustomGroupPredicate;

namespace {

constexpr int64_t kMetricUnits = kUnitOptionsAllMetric;
// Clears just the distance and speed bits, so every other quantity stays metric in the mile cases.
constexpr int64_t kMileUnits = kUnitOptionsAllMetric & ~(kUnitOptionMetricDistance | kUnitOptionMetricSpeed);

PredicatePtr storedComparison(const char* keyPath, Value value, Op op = Op::GreaterThan)
{
    return ComparisonPredicate::keyPathComparison(QString::fromLatin1(keyPath), op, std::move(value));
}

// The failed cast is recorded by a non-fatal expectation and an empty value is returned, so a
// missing or compound predicate fails the test without a null dereference.
Value constantOf(const PredicatePtr& predicate)
{
    const auto* c = dynamic_cast<const ComparisonPredicate*>(predicate.get());
    EXPECT_NE(c, nullptr);
    return c ? c->rightExpression()->constantValue() : Value();
}

platform::Calendar utcCalendar() { return platform::Calendar(platform::TimeZone::utc()); }

} // namespace

TEST(CustomGroupPredicate, ValuesRoundTripThroughTheDisplayUnits)
{
    struct Case {
        const char* keyPath;
        int64_t units;
        double stored;
        double shownNear; // what the display side holds (numbers), or a time text's seconds
        double tolerance;
    };
    // Worked values: 16093.44 m / 1609.344 = 10 miles, 5 m/s * 3.6 = 18 km/h, and 300 s per km *
    // 1.609344 = 482.8 s per mile. Time rows allow half a second because a clock text holds whole
    // seconds: 483 s per mile goes back as about 300.1 s per km.
    const Case cases[] = {
        {"distance", kMetricUnits, 10000, 10, 1e-9},
        {"rawDistance", kMileUnits, 16093.44, 10, 1e-9},
        {"averageSpeed", kMetricUnits, 5, 18, 1e-9},            // m/s to km/h
        {"weatherData.windSpeed", kMileUnits, 4.4704, 10, 1e-6}, // m/s to mph
        {"ascent", kMetricUnits, 250, 250, 1e-9},
        {"weatherData.temperature", kMetricUnits, 20, 20, 1e-9},
        {"averagePace", kMileUnits, 300, 482.8, 0.5},           // per km shown per mile
        {"maxPace", kMetricUnits, 300, 300, 0.5},
        {"duration", kMetricUnits, 3725, 3725, 0.5},
    };
    for (const Case& c : cases) {
        const PredicatePtr stored = storedComparison(c.keyPath, Value(c.stored));
        const Result shown = convert(stored, Direction::ToDisplay, c.units);
        const Value display = constantOf(shown.predicate);
        // The type of the shown constant decides how it is compared. A clock text is turned back
        // into seconds through the "duration" key path, even for a pace, because that path applies
        // no distance factor.
        if (display.isString()) {
            // Times are shown as clock texts: their seconds, read as a plain duration.
            const double shownSeconds =
                constantOf(convert(storedComparison("duration", display), Direction::ToStored, kMetricUnits).predicate).toDouble();
            EXPECT_NEAR(shownSeconds, c.shownNear, c.tolerance) << c.keyPath;
        } else {
            EXPECT_NEAR(display.toDouble(), c.shownNear, c.tolerance) << c.keyPath;
        }
        const Result back = convert(shown.predicate, Direction::ToStored, c.units);
        EXPECT_EQ(back.unreadableValues, 0) << c.keyPath;
        EXPECT_NEAR(constantOf(back.predicate).toDouble(), c.stored, c.tolerance) << c.keyPath;
        // Operator, key path and options survive.
        const auto& converted = static_cast<const ComparisonPredicate&>(*back.predicate);
        EXPECT_EQ(converted.predicateOperatorType(), Op::GreaterThan);
        EXPECT_EQ(converted.leftExpression()->keyPath(), c.keyPath);
    }
}

TEST(CustomGroupPredicate, DatesStoreTheirDayAndUnreadableValuesAreCounted)
{
    // The day boundary depends on the time zone, so a fixed UTC calendar keeps the expected
    // midnight the same on every machine.
    const platform::Calendar calendar = utcCalendar();
    const platform::Date afternoon = platform::Date::fromUnixTime(1700000000); // 2023-11-14 22:13:20 UTC
    const Result stored = convert(storedComparison("date", Value(afternoon), Op::EqualTo), Direction::ToStored, kMetricUnits, calendar);
    // 1700000000 - 1699920000 = 80000 s, which is the 22:13:20 that is cut off on the way to
    // storage.
    EXPECT_EQ(constantOf(stored.predicate).toDate().timeIntervalSince1970(), 1699920000.0); // midnight
    // Shown as it is stored.
    EXPECT_TRUE(constantOf(convert(storedComparison("date", Value(afternoon)), Direction::ToDisplay, kMetricUnits, calendar).predicate)
                    .toDate()
                    .timeIntervalSince1970() == 1700000000.0);

    // A time text that cannot be read stays as typed and is counted, so the editor refuses it.
    const Result bad = convert(CompoundPredicate::andPredicate({storedComparison("duration", Value(QStringLiteral("soon"))),
                                                               storedComparison("distance", Value(QStringLiteral("far")))}),
                               Direction::ToStored, kMetricUnits);
    // The count adds up over the children of a compound: one bad time text and one bad number text
    // give 2.
    EXPECT_EQ(bad.unreadableValues, 2);
}

TEST(CustomGroupPredicate, CompoundsKeepTheirShapeAndOtherKeysStayAsTheyAre)
{
    // Nests a NOT and an AND inside an OR, so the conversion has to recurse through each compound
    // type. Only "distance" has a unit to change here.
    const PredicatePtr stored = CompoundPredicate::orPredicate(
        {storedComparison("distance", Value(5000.0)),
         CompoundPredicate::notPredicate(storedComparison("location", Value(QStringLiteral("Park")), Op::Contains)),
         CompoundPredicate::andPredicate({storedComparison("averageHeartrate", Value(150)), storedComparison("rating", Value(3))})});
    const Result shown = convert(stored, Direction::ToDisplay, kMetricUnits);
    ASSERT_TRUE(shown.predicate);
    // The format string checks structure and values together: 5000 m becomes 5, while 150, 3 and
    // the text stay. A lost level of nesting would show in the parentheses.
    EXPECT_EQ(shown.predicate->predicateFormat(),
              QStringLiteral("distance > 5 OR NOT location CONTAINS \"Park\" OR (averageHeartrate > 150 AND rating > 3)"))
        << shown.predicate->predicateFormat().toStdString();
    EXPECT_TRUE(convert(shown.predicate, Direction::ToStored, kMetricUnits).predicate->isEqual(*stored));
    // A predicate that is always true comes back as null, just as a null input does, so callers
    // must expect null from a successful conversion.
    EXPECT_EQ(convert(platform::Predicate::truePredicate(), Direction::ToDisplay, kMetricUnits).predicate, nullptr);
    EXPECT_EQ(convert(nullptr, Direction::ToStored, kMetricUnits).predicate, nullptr);
}

TEST(CustomGroupPredicate, RowTemplatesCoverTheEditableProperties)
{
    const auto& rows = rowTemplates();
    // The exact count makes an added or dropped template fail here, so this number changes
    // together with the table.
    EXPECT_EQ(rows.size(), 39u);
    // Fatal on null, because the next line dereferences the same lookup; an unknown key path does
    // return null, as the last check shows.
    ASSERT_NE(rowTemplateForKeyPath("averagePace"), nullptr);
    EXPECT_EQ(rowTemplateForKeyPath("averagePace")->kind, RowKind::Duration);
    EXPECT_EQ(rowTemplateForKeyPath("distance")->unit, "distanceUnitName");
    EXPECT_TRUE(rowTemplateForKeyPath("distance")->unitIsSettingKey);
    EXPECT_EQ(operatorsForKind(RowKind::Text).size(), 5u);
    EXPECT_EQ(operatorsForKind(RowKind::Date).size(), 6u);
    EXPECT_EQ(optionsForKind(RowKind::Real), 0u);
    EXPECT_EQ(rowTemplateForKeyPath("nothing"), nullptr);
}
