/*
 * Checks that predicates survive being archived and read back, and that archives with unsupported
 * content are refused. Predicates are built in code or loaded from fixture files, passed through
 * the archiver and unarchiver, and then run against a fixed set of sample objects. Comparing the
 * lists of results shows whether a predicate still behaves the same, beyond merely looking the
 * same.
 */
#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/PropertyTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace platform;
using Op = ComparisonPredicate::Operator;
using Mod = ComparisonPredicate::Modifier;

namespace {

// A stand-alone object for predicates to query: its properties are looked up by name in a
// dictionary, so each sample can leave out fields or give them unusual types.
class Run : public Object {
public:
    explicit Run(ValueDictionary f) : fields(std::move(f)) {}
    ValueDictionary fields;
    const char* className() const override { return "Run"; }
    const PropertyTable& propertyTable() const override
    {
        // Built once, at the first call, and shared by all runs, so it must hold nothing that
        // belongs to a single object. The getters receive the run as an argument instead.
        static const PropertyTable table = [] {
            PropertyTable t(Object::staticPropertyTable());
            for (const char* key : {"location", "distance", "date", "tags", "weatherData", "isFixed", "rating", "note"}) {
                const QString name = QString::fromLatin1(key);
                // The name is captured by value because the getter outlives the loop variable. A
                // new field in the samples also needs its key in the list above to be reachable as
                // a property.
                t.computed<Run>(name, [name](const Run& o) { return o.fields.value(name); });
            }
            return t;
        }();
        return table;
    }
};

// The samples differ where comparisons are delicate: an umlaut against plain letters, mixed case,
// a distance of exactly 5000, an empty tag set and missing weather data. The last run has a number
// as its location and nothing else. The order matters, since expected results are listed by
// position.
std::vector<Value> sampleRuns()
{
    auto run = [](ValueDictionary fields) { return Value(std::make_shared<Run>(std::move(fields))); };
    return {
        run({{"location", "Zürich See"}, {"distance", 10000.0}, {"date", Date(1000)}, {"tags", Value::set({"race", "Road"})},
             {"weatherData", ValueDictionary{{"temperature", 21.5}}}, {"isFixed", true}, {"rating", 5}}),
        run({{"location", "zurich park"}, {"distance", 5000.0}, {"date", Date(2000)}, {"tags", Value::set({"easy"})},
             {"rating", 2}, {"note", QByteArray("\x01\x02", 2)}}),
        run({{"location", "Bern"}, {"distance", 42195.0}, {"date", Date(3000)}, {"tags", Value::set({})},
             {"weatherData", ValueDictionary{{"temperature", -3.0}}}, {"rating", 4}}),
        run({{"location", 5}}),
    };
}

// Gives one result for each sample run, in the order of sampleRuns.
std::vector<bool> evaluateArchived(const Predicate& p)
{
    std::vector<bool> results;
    for (const Value& r : sampleRuns()) results.push_back(p.evaluateWithObject(r));
    return results;
}

// Returns null both when the archive is refused and when its root object is not a predicate; the
// error is filled in by the unarchiver.
PredicatePtr readPredicate(const QByteArray& data, Error* error)
{
    const auto value = KeyedUnarchiver::unarchivedObjectOfClasses({"NSPredicate"}, data, u"root", error);
    return value ? value->toObject<Predicate>() : nullptr;
}

// A file that cannot be opened gives an empty array.
QByteArray fixture(const char* name)
{
    QFile file(testsupport::fixturePath(QStringLiteral("predicates/") + QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PredicateArchive, WrittenAndReadBackEvaluatesIdentically)
{
    // Together these cover the operand kinds an archive has to keep apart, such as numbers,
    // booleans, dates, bytes, sets, arrays and null, along with the text options and the Any and
    // All modifiers. Some are picked by index below, so add new ones at the end.
    std::vector<PredicatePtr> parts = {
        ComparisonPredicate::keyPathComparison("distance", Op::GreaterThan, 5000),
        ComparisonPredicate::keyPathComparison("distance", Op::LessThanOrEqualTo, 42195.5),
        ComparisonPredicate::keyPathComparison("isFixed", Op::EqualTo, true),
        ComparisonPredicate::keyPathComparison("location", Op::Contains, "ZURICH", ComparisonPredicate::CaseInsensitive | ComparisonPredicate::DiacriticInsensitive),
        ComparisonPredicate::keyPathComparison("location", Op::BeginsWith, "Zü"),
        ComparisonPredicate::keyPathComparison("location", Op::EndsWith, "park", ComparisonPredicate::CaseInsensitive),
        ComparisonPredicate::keyPathComparison("location", Op::Like, "?ern"),
        ComparisonPredicate::keyPathComparison("location", Op::NotEqualTo, "bern", ComparisonPredicate::CaseInsensitive),
        ComparisonPredicate::keyPathComparison("rating", Op::In, Value::set({2, 4})),
        ComparisonPredicate::keyPathComparison("rating", Op::Between, ValueArray{3, 5}),
        ComparisonPredicate::keyPathComparison("date", Op::LessThan, Date(2500)),
        ComparisonPredicate::keyPathComparison("weatherData.temperature", Op::EqualTo, Value()),
        ComparisonPredicate::keyPathComparison("note", Op::EqualTo, QByteArray("\x01\x02", 2)),
        ComparisonPredicate::keyPathComparison("tags", Op::EqualTo, "road", ComparisonPredicate::CaseInsensitive, Mod::Any),
        ComparisonPredicate::keyPathComparison("tags", Op::GreaterThan, "a", 0, Mod::All),
        ComparisonPredicate::create(Expression::evaluatedObject(), Expression::constantValue(Value()), Mod::Direct,
                                    Op::NotEqualTo, 0),
    };
    // Stops at a comparison that could not be created, before the compounds are built from these
    // pointers.
    for (const auto& p : parts) ASSERT_TRUE(p);
    std::vector<PredicatePtr> all = parts;
    // Nests an OR inside an AND: distance above 5000, and either the location match (3) or the
    // date limit (10).
    all.push_back(CompoundPredicate::andPredicate({parts[0], CompoundPredicate::orPredicate({parts[3], parts[10]})}));
    all.push_back(CompoundPredicate::notPredicate(CompoundPredicate::orPredicate(parts)));
    // A compound without operands must survive as well.
    all.push_back(CompoundPredicate::andPredicate({}));
    all.push_back(Predicate::truePredicate());
    all.push_back(Predicate::falsePredicate());

    for (const auto& p : all) {
        Error error;
        const PredicatePtr back = readPredicate(KeyedArchiver::archivedData(Value(p)), &error);
        ASSERT_TRUE(back) << p->predicateFormat().toStdString() << ": " << error.text.toStdString();
        EXPECT_TRUE(back->isEqual(*p)) << back->predicateFormat().toStdString();
        EXPECT_EQ(back->predicateFormat(), p->predicateFormat());
        // Compares with the original predicate rather than with fixed answers, so this test shows
        // that archiving changes nothing, not that each operator is right.
        EXPECT_EQ(evaluateArchived(*back), evaluateArchived(*p)) << p->predicateFormat().toStdString();
    }
}

TEST(PredicateArchive, ReadsThePlatformLayout)
{
    Error error;
    const PredicatePtr p = readPredicate(fixture("platform-compound.plist"), &error);
    ASSERT_TRUE(p) << error.text.toStdString();
    // The text keeps the structure visible: the OR within the AND stands in parentheses, and the
    // options appear as [cd] and [c].
    EXPECT_EQ(p->predicateFormat(), QStringLiteral("distance > 5000 AND (location CONTAINS[cd] \"zurich\" OR NOT "
                                                   "weatherData.temperature < 0) AND ANY tags ==[c] \"road\""));
    // Only the first run passes: 10000 is above 5000, "Zürich See" matches without case and
    // diacritics, and "Road" equals "road". The second fails because 5000 is not greater than
    // 5000, the third because Bern does not match and -3 is below 0, and the last has no distance.
    EXPECT_EQ(evaluateArchived(*p), (std::vector<bool>{true, false, false, false}));
    // Written back and read again, it is the same predicate.
    const PredicatePtr again = readPredicate(KeyedArchiver::archivedData(Value(p)), &error);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isEqual(*p));
}

TEST(PredicateArchive, RefusesWhatItDoesNotRun)
{
    for (const char* name : {"function-expression.plist", "matches.plist", "variable-expression.plist"}) {
        // Fresh for each file, so that an error left by an earlier one cannot satisfy the check
        // below.
        Error error;
        EXPECT_FALSE(readPredicate(fixture(name), &error)) << name;
        EXPECT_TRUE(error.isSet()) << name;
    }
}
