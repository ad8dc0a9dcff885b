/*
 * Builds predicates from a key path, an operator and a constant, runs them over four sample
 * activities and compares the answers with a hand-worked row of booleans. The samples answer their
 * keys through a property table, so a path such as laps.name goes from an activity through its
 * laps to each lap's own table. The later tests join comparisons into compounds, check the text
 * form and equality, and check that unusable operators and operands give no predicate.
 */
#include "platform/foundation/values/Error.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/PropertyTable.h"

#include <gtest/gtest.h>

using namespace platform;
using Op = ComparisonPredicate::Operator;
using Mod = ComparisonPredicate::Modifier;

namespace {

// Option bits: they are joined with | and show up in the text form as [c] or [cd].
constexpr unsigned kC = ComparisonPredicate::CaseInsensitive;
constexpr unsigned kD = ComparisonPredicate::DiacriticInsensitive;

// Sample model objects: every key is a property of the class's key-value table, read from a
// dictionary of fields (a missing field reads as nil).
class SampleObject : public Object {
public:
    // Takes the dictionary by value and moves it in, so a caller's temporary costs no copy.
    explicit SampleObject(ValueDictionary f) : fields(std::move(f)) {}
    ValueDictionary fields;
    const char* className() const override { return "SampleObject"; }
    const PropertyTable& propertyTable() const override
    {
        // Built on the first call and shared by all samples. It can be static because the getters
        // hold only a key name and receive the object to read as an argument.
        static const PropertyTable table = [] {
            // Starts from the base class's table, so the sample keys are added to the inherited
            // ones instead of replacing them.
            PropertyTable t(Object::staticPropertyTable());
            // One list serves activities, laps and weather objects alike: a lap fills only name
            // and distance, a weather object at most temperature, and the rest read as nil.
            for (const char* key : {"location", "distance", "averageHeartrate", "date", "tags", "laps", "weatherData",
                                    "isFixed", "name", "temperature"}) {
                // The getter below captures this text by value, as it runs long after the loop
                // variable is gone.
                const QString name = QString::fromLatin1(key);
                t.computed<SampleObject>(name, [name](const SampleObject& o) { return o.fields.value(name); });
            }
            return t;
        }();
        return table;
    }
};

Value object(ValueDictionary fields)
{
    return Value(std::make_shared<SampleObject>(std::move(fields)));
}

// A small table of activities: objects whose weather is an object or a plain dictionary, and
// whose laps are a to-many relation of objects.
std::vector<Value> sampleActivities()
{
    // The one place that fixes the stored types: a real distance, an integer heart rate, a Date, a
    // set of tags and an array of laps. The operators are therefore tried on mixed types as well.
    auto activity = [](const char* location, double distance, int64_t heartRate, double date, ValueArray tags,
                       Value weather, bool fixed) {
        ValueArray laps;
        // One lap per tag, each with half the distance. The first activity gets laps race and Road
        // of 5000 each, the second one lap of 2500, and Bern, with no tags, an empty array.
        for (const Value& t : tags) laps.push_back(object({{"name", t}, {"distance", distance / 2}}));
        return object({
            {"location", location},
            {"distance", distance},
            {"averageHeartrate", heartRate},
            {"date", Date(date)},
            {"tags", Value::set(tags)},
            {"laps", Value(laps)},
            {"weatherData", weather},
            {"isFixed", fixed},
        });
    };
    // The order here is the order of every expected row below. The second activity has a weather
    // object without a temperature, the third a plain dictionary with -3.0, and the last has no
    // weather at all, so a path through the weather meets each of these.
    return {
        activity("Zürich See", 10000, 150, 1000, {"race", "Road"}, object({{"temperature", 21.5}}), true),
        activity("zurich park", 5000, 130, 2000, {"easy"}, object({}), false),
        activity("Bern", 42195, 162, 3000, {}, ValueDictionary{{"temperature", -3.0}}, false),
        object({{"location", 5}}), // a location that is not a text must not fail
    };
}

// Gives one answer per sample, in sample order. The samples are made anew on each call, so no
// predicate sees objects used by an earlier one. The predicate must not be null, as it is called
// without a check.
std::vector<bool> evaluateAll(const PredicatePtr& p)
{
    std::vector<bool> results;
    for (const Value& a : sampleActivities()) results.push_back(p->evaluateWithObject(a));
    return results;
}

} // namespace

TEST(Predicate, ComparisonsOverSampleActivities)
{
    using R = std::vector<bool>;
    // Each row is worked out by hand over the four samples. For distance > 5000 the values 10000,
    // 5000, 42195 and nil give true, false, true, false. The negated operators turn nil the other
    // way: nil differs from 5000, so NotEqualTo holds for the last sample.
    struct Case {
        // The option bits decide the text rows. "zur" misses "Zürich See" even with case ignored,
        // since ü is not u; only with kC and kD together do both Zurich places match "ZUR".
        PredicatePtr predicate;
        // Empty relations matter here. ALL laps.name BEGINSWITH[c] "r" holds for Bern, whose lap
        // array is empty, but not for the last sample, whose laps are nil. ANY needs at least one
        // matching member, so it is false for both.
        R expected;
    } cases[] = {
        {ComparisonPredicate::keyPathComparison("distance", Op::GreaterThan, 5000), R{true, false, true, false}},
        {ComparisonPredicate::keyPathComparison("distance", Op::GreaterThanOrEqualTo, 5000), R{true, true, true, false}},
        {ComparisonPredicate::keyPathComparison("averageHeartrate", Op::LessThan, 150.5), R{true, true, false, false}},
        {ComparisonPredicate::keyPathComparison("averageHeartrate", Op::LessThanOrEqualTo, 150), R{true, true, false, false}},
        {ComparisonPredicate::keyPathComparison("distance", Op::EqualTo, 5000), R{false, true, false, false}},
        {ComparisonPredicate::keyPathComparison("distance", Op::NotEqualTo, 5000), R{true, false, true, true}},
        {ComparisonPredicate::keyPathComparison("date", Op::GreaterThanOrEqualTo, Date(2000)), R{false, true, true, false}},
        {ComparisonPredicate::keyPathComparison("isFixed", Op::EqualTo, true), R{true, false, false, false}},
        // nil: equal only to nil; ordering never holds.
        {ComparisonPredicate::keyPathComparison("weatherData.temperature", Op::EqualTo, Value()), R{false, true, false, true}},
        {ComparisonPredicate::keyPathComparison("weatherData.temperature", Op::NotEqualTo, Value()), R{true, false, true, false}},
        {ComparisonPredicate::keyPathComparison("weatherData.temperature", Op::LessThan, 25), R{true, false, true, false}},
        // Text operators with and without options; a number on the left never matches a text.
        {ComparisonPredicate::keyPathComparison("location", Op::Contains, "zur"), R{false, true, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::Contains, "zur", kC), R{false, true, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::Contains, "ZUR", kC | kD), R{true, true, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::BeginsWith, "zür", kC), R{true, false, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::EndsWith, "SEE", kC), R{true, false, false, false}},
        // Plain ASCII texts take a shorter road: the same answers, with case and without.
        {ComparisonPredicate::keyPathComparison("location", Op::Contains, "PARK", kC), R{false, true, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::Contains, "PARK"), R{false, false, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::BeginsWith, "bE", kC), R{false, false, true, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::EndsWith, "see"), R{false, false, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::EndsWith, "see", kC), R{true, false, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::Contains, ""), R{true, true, true, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::EqualTo, "bern"), R{false, false, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::EqualTo, "bern", kC), R{false, false, true, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::NotEqualTo, "BERN", kC), R{true, true, false, true}},
        {ComparisonPredicate::keyPathComparison("location", Op::Like, "z?rich*", kC | kD), R{true, true, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::Like, "*park"), R{false, true, false, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::Like, "B*n*"), R{false, false, true, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::In, ValueArray{"bern", "Bern"}), R{false, false, true, false}},
        {ComparisonPredicate::keyPathComparison("location", Op::In, "Bern, Thun"), R{false, false, true, false}},
        {ComparisonPredicate::keyPathComparison("averageHeartrate", Op::Between, ValueArray{130, 150}), R{true, true, false, false}},
        // To-many: sets and arrays of members, ANY and ALL.
        {ComparisonPredicate::keyPathComparison("tags", Op::Contains, "race"), R{true, false, false, false}},
        {ComparisonPredicate::keyPathComparison("tags", Op::EqualTo, "road", kC, Mod::Any), R{true, false, false, false}},
        {ComparisonPredicate::keyPathComparison("laps.name", Op::BeginsWith, "r", kC, Mod::All), R{true, false, true, false}},
        {ComparisonPredicate::keyPathComparison("laps.distance", Op::GreaterThan, 2000, 0, Mod::Any), R{true, true, false, false}},
        {Predicate::truePredicate(), R{true, true, true, true}},
        {Predicate::falsePredicate(), R{false, false, false, false}},
    };
    // The predicates were already built with the table, so this loop only evaluates them.
    for (const auto& c : cases) {
        // Stops the test here, because the next line dereferences the predicate.
        ASSERT_TRUE(c.predicate);
        // The text form in the message tells which row failed, as the rows carry no names.
        EXPECT_EQ(evaluateAll(c.predicate), c.expected) << c.predicate->predicateFormat().toStdString();
    }
}

TEST(Predicate, CompoundsAndTextForm)
{
    // Over the samples this gives true, false, true, false.
    auto longRun = ComparisonPredicate::keyPathComparison("distance", Op::GreaterThan, 5000);
    // Gives true, true, false, false: both options are needed for "Zürich See" to match.
    auto zurich = ComparisonPredicate::keyPathComparison("location", Op::Contains, "zurich", kC | kD);
    // Only 21.5 is above 20; the nil temperatures and -3.0 give false.
    auto hot = ComparisonPredicate::keyPathComparison("weatherData.temperature", Op::GreaterThan, 20);
    // The OR yields true, true, false, false, and joining it with longRun leaves just the first
    // sample.
    auto both = CompoundPredicate::andPredicate({longRun, CompoundPredicate::orPredicate({zurich, hot})});
    EXPECT_EQ(evaluateAll(both), (std::vector<bool>{true, false, false, false}));
    // Negation flips the finished answer, so the last sample, false because its values are nil,
    // becomes true.
    EXPECT_EQ(evaluateAll(CompoundPredicate::notPredicate(both)), (std::vector<bool>{false, true, true, true}));
    // An AND of nothing holds and an OR of nothing does not, the neutral value of each operation.
    EXPECT_EQ(evaluateAll(CompoundPredicate::andPredicate({})), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(evaluateAll(CompoundPredicate::orPredicate({})), (std::vector<bool>{false, false, false, false}));

    // The OR gets brackets because it sits inside an AND; the top level has none.
    EXPECT_EQ(both->predicateFormat(),
              QStringLiteral("distance > 5000 AND (location CONTAINS[cd] \"zurich\" OR weatherData.temperature > 20)"));
    EXPECT_EQ(CompoundPredicate::notPredicate(both)->predicateFormat(), QStringLiteral("NOT (") + both->predicateFormat() + ")");
    // The modifier comes before the key path and the options follow the operator. Quotes inside
    // the constant are escaped with a backslash.
    EXPECT_EQ(ComparisonPredicate::keyPathComparison("tags", Op::EqualTo, "a \"b\"", kC, Mod::Any)->predicateFormat(),
              QStringLiteral("ANY tags ==[c] \"a \\\"b\\\"\""));
    // A date is written as a cast of its seconds with six decimals, and a nil bound stays visible
    // as nil.
    EXPECT_EQ(ComparisonPredicate::keyPathComparison("date", Op::Between, ValueArray{Date(0), Value()})->predicateFormat(),
              QStringLiteral("date BETWEEN {CAST(0.000000, \"NSDate\"), nil}"));
    // The empty AND prints as the constant it amounts to.
    EXPECT_EQ(CompoundPredicate::andPredicate({})->predicateFormat(), QStringLiteral("TRUEPREDICATE"));

    // The right side has new compound objects around the same comparisons, so equality must look
    // at the structure and not at the identity of the compounds.
    EXPECT_TRUE(both->isEqual(*CompoundPredicate::andPredicate({longRun, CompoundPredicate::orPredicate({zurich, hot})})));
    EXPECT_FALSE(both->isEqual(*CompoundPredicate::andPredicate({longRun, zurich})));
}

TEST(Predicate, RefusesOperatorsItDoesNotRun)
{
    for (auto type : {Op::Matches, Op::CustomSelector, Op(42)}) {
        // A fresh error for each operator, so one left set by the previous turn cannot satisfy the
        // check.
        Error error;
        // A refusal shows up twice: the result is empty and the error is set.
        EXPECT_FALSE(ComparisonPredicate::create(Expression::keyPath("location"), Expression::constantValue(".*"),
                                                 Mod::Direct, type, 0, &error));
        EXPECT_TRUE(error.isSet());
    }
    // Unlike AND and OR, NOT has no meaning without an operand, so an empty list is refused.
    EXPECT_FALSE(CompoundPredicate::create(CompoundPredicate::Type::Not, {}));
    // One null member makes the whole compound null instead of being skipped.
    EXPECT_FALSE(CompoundPredicate::andPredicate({nullptr}));
}
