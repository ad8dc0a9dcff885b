/*
 * Checks how a typed search text becomes a predicate over activities. The text is split into
 * components, a component into key, operator and value, and a known key gives a comparison in
 * stored units, while other text gives a free text search over several fields. Some tests look
 * into the predicate's structure, others evaluate it on activities. The later ones cover the field
 * table, which depends on the unit choice, and the builder that writes a term back into the search
 * text. Helpers that look into a predicate return references into it, so the predicate must be
 * kept alive meanwhile.
 */
#include "src/presentation/browsing/KesaSearchFilterPredicateProducer.h"

#include "src/core/model/Activity.h"
#include "src/core/units/Units.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Predicate;
using platform::PredicatePtr;
using Op = platform::ComparisonPredicate::Operator;

namespace {

constexpr int64_t kMetric = kUnitOptionsAllMetric;
// Miles, mph and pace per mile, the rest metric.
constexpr int64_t kMiles = kUnitOptionsAllMetric & ~(kUnitOptionMetricDistance | kUnitOptionMetricSpeed);

// The locale and the time zone are fixed, so typed numbers and dates mean the same on every
// machine.
KesaSearchFilterPredicateProducer producer(int64_t options)
{
    return KesaSearchFilterPredicateProducer(options, platform::Locale(QStringLiteral("en_US")),
                                             platform::TimeZone::utc());
}

// Records a failure for a null pointer or another kind of predicate, and then returns an empty
// comparison, so that the test goes on instead of following a null pointer. The reference
// otherwise points into p: keep the PredicatePtr in a local variable if the result is used beyond
// one expression.
const ComparisonPredicate& comparison(const PredicatePtr& p)
{
    static const ComparisonPredicate none;
    const auto* c = dynamic_cast<const ComparisonPredicate*>(p.get());
    EXPECT_NE(c, nullptr) << (p ? p->predicateFormat().toStdString() : "nil");
    return c ? *c : none;
}

// Follows the same contract as comparison(): a wrong kind fails the test and gives an empty
// predicate, and the reference lives no longer than p's predicate.
const CompoundPredicate& compound(const PredicatePtr& p)
{
    static const CompoundPredicate none;
    const auto* c = dynamic_cast<const CompoundPredicate*>(p.get());
    EXPECT_NE(c, nullptr) << (p ? p->predicateFormat().toStdString() : "nil");
    return c ? *c : none;
}

// Recognises a free text search by its shape: seven parts joined by Or, the first a
// case-insensitive Contains on the country code and the last on the tag list. The parts between
// are not looked at. A null predicate answers false, since the cast of a null pointer is null. A
// new free text field changes the count here.
bool isFreeText(const PredicatePtr& p, const QString& text)
{
    const auto* c = dynamic_cast<const CompoundPredicate*>(p.get());
    if (!c || c->compoundPredicateType() != CompoundPredicate::Type::Or || c->subpredicates().size() != 7) return false;
    const auto& first = comparison(c->subpredicates().front());
    return first.leftExpression()->keyPath() == QLatin1String("regionInfoCountryCode") &&
           first.predicateOperatorType() == Op::Contains && first.rightExpression()->constantValue().toString() == text &&
           first.options() == ComparisonPredicate::CaseInsensitive &&
           comparison(c->subpredicates().back()).leftExpression()->keyPath() == QLatin1String("tagList");
}

} // namespace

TEST(SearchFilter, NumericFieldsConvertTheTypedDisplayValueWithTheUnitChoice)
{
    struct Case {
        const char* text;
        int64_t options;
        const char* keyPath;
        Op op;
        double value;
    };
    // Typed values are in display units and the predicate holds metres, seconds and metres per
    // second. With miles, "d>10" becomes 10 * 1609.344 = 16093.44. A speed of 36 km/h becomes 36 /
    // 3.6 = 10, and wind of 18 becomes 5. A pace of 8:00 is 480 seconds; per mile it is multiplied
    // by the miles in a kilometre, because the stored pace is per kilometre. Keys work in either
    // case, and a unit typed after the number is accepted.
    const Case cases[] = {
        {"d>10", kMetric, "distance", Op::GreaterThan, 10000.0},
        {"d>10", kMiles, "distance", Op::GreaterThan, 16093.44},
        {"D >= 5", kMetric, "distance", Op::GreaterThanOrEqualTo, 5000.0},
        {"t>=1:00:00", kMetric, "duration", Op::GreaterThanOrEqualTo, 3600.0},
        {"pc<8:00", kMetric, "averagePace", Op::LessThan, 480.0},
        {"pc<8:00", kMiles, "averagePace", Op::LessThan, 480.0 * units::kMilesPerKilometre}, // 298.3 s per km
        {"sp>36", kMetric, "averageSpeed", Op::GreaterThan, 10.0},
        {"asc<=100", kMetric, "ascent", Op::LessThanOrEqualTo, 100.0},
        {"hr>150", kMetric, "averageHeartrate", Op::GreaterThan, 150.0},
        {"cal=500kcal", kMetric, "calories", Op::EqualTo, 500.0},
        {"temp<>20", kMetric, "weatherData.temperature", Op::NotEqualTo, 20.0},
        {"wind<18", kMetric, "weatherData.windSpeed", Op::LessThan, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // made keeps the predicate alive, because p below is a reference into it.
        const PredicatePtr made = producer(c.options).predicateForSearchFilter(QString::fromUtf8(c.text));
        const ComparisonPredicate& p = comparison(made);
        EXPECT_EQ(p.leftExpression()->keyPath(), QString::fromUtf8(c.keyPath));
        EXPECT_EQ(p.predicateOperatorType(), c.op);
        EXPECT_NEAR(p.rightExpression()->constantValue().toDouble(), c.value, 1e-6);
        EXPECT_EQ(p.options(), 0u);
    }
    EXPECT_NEAR(480.0 * units::kMilesPerKilometre, 298.3, 0.05);
}

TEST(SearchFilter, TextFieldsContainOrDifferWithoutRegardToCase)
{
    const auto search = producer(kMetric);
    // "=" searches for a part of the text while "<>" compares the whole text, so the two are not
    // opposites. For "de", the country code "DE" matches only "=" and "DK" only "<>", but "xDEx"
    // contains it and also differs from it, so it matches both.
    ActivityPtr germany = Activity::activity(), denmark = Activity::activity(), oddCase = Activity::activity();
    germany->setRegionInfoCountryCode(QStringLiteral("DE"));
    denmark->setRegionInfoCountryCode(QStringLiteral("DK"));
    oddCase->setRegionInfoCountryCode(QStringLiteral("xDEx"));
    const PredicatePtr contains = search.predicateForSearchFilter(QStringLiteral("cc=de"));
    const PredicatePtr differs = search.predicateForSearchFilter(QStringLiteral("CC<>de"));
    EXPECT_EQ(comparison(contains).predicateOperatorType(), Op::Contains);
    EXPECT_EQ(comparison(differs).predicateOperatorType(), Op::NotEqualTo);
    for (const auto& [activity, inContains, inDiffers] :
         {std::tuple{germany, true, false}, std::tuple{denmark, false, true}, std::tuple{oddCase, true, true}}) {
        const platform::Value object(std::static_pointer_cast<platform::Object>(activity));
        EXPECT_EQ(contains->evaluateWithObject(object), inContains) << activity->regionInfoCountryCode().toStdString();
        EXPECT_EQ(differs->evaluateWithObject(object), inDiffers) << activity->regionInfoCountryCode().toStdString();
    }
    // Any operator other than "=" on a text field means "not equal".
    EXPECT_EQ(comparison(search.predicateForSearchFilter(QStringLiteral("loc>park"))).predicateOperatorType(),
              Op::NotEqualTo);
}

// Free text finds words in the notes (a text with attribute runs), quietly: the search runs at
// every key typed over every activity.
TEST(SearchFilter, FreeTextFindsTheNotesWithoutALogLine)
{
    const auto search = producer(kMetric);
    ActivityPtr noted = Activity::activity(), plain = Activity::activity();
    noted->setNotes(platform::Value(std::static_pointer_cast<platform::Object>(
        std::make_shared<platform::AttributedString>(QStringLiteral("Ran to the Lake and back")))));
    const PredicatePtr lake = search.predicateForSearchFilter(QStringLiteral("lake"));
    // The capture starts after the predicate is made, so it watches just the evaluation. That
    // includes the activity without notes, which must be passed over without a log line too.
    testsupport::LogCapture log;
    EXPECT_TRUE(lake->evaluateWithObject(platform::Value(std::static_pointer_cast<platform::Object>(noted))));
    EXPECT_FALSE(lake->evaluateWithObject(platform::Value(std::static_pointer_cast<platform::Object>(plain))));
    EXPECT_TRUE(log.lines.isEmpty()) << qPrintable(log.lines.join(QLatin1Char('\n')));
}

TEST(SearchFilter, ComponentsSplitAtTheFirstSeparatorOnly)
{
    using P = KesaSearchFilterPredicateProducer;
    // Comma and semicolon count alike, and the first one of either kind makes the only cut. What
    // follows stays one component, so "a,b;c" gives "a" and "b;c". Spaces are kept at this stage,
    // but a text of nothing except separators and blanks gives no component at all.
    EXPECT_EQ(P::makeSearchFilterStringComponents(QStringLiteral("a,b;c")), (QStringList{"a", "b;c"}));
    EXPECT_EQ(P::makeSearchFilterStringComponents(QStringLiteral("a;b,c")), (QStringList{"a", "b,c"}));
    EXPECT_EQ(P::makeSearchFilterStringComponents(QStringLiteral("run, bike")), (QStringList{"run", " bike"}));
    EXPECT_EQ(P::makeSearchFilterStringComponents(QStringLiteral(" ,\t, ,")), QStringList{});

    const auto search = producer(kMetric);
    // The two components are joined with And, in the order typed, and each is read by itself: the
    // first has no operator and is free text, the second is a field comparison.
    const PredicatePtr runHrMade = search.predicateForSearchFilter(QStringLiteral("run, hr>150"));
    const CompoundPredicate& runHr = compound(runHrMade);
    ASSERT_EQ(runHr.subpredicates().size(), 2u);
    EXPECT_EQ(runHr.compoundPredicateType(), CompoundPredicate::Type::And);
    EXPECT_TRUE(isFreeText(runHr.subpredicates()[0], "run"));
    EXPECT_EQ(comparison(runHr.subpredicates()[1]).leftExpression()->keyPath(), "averageHeartrate");

    const PredicatePtr abcMade = search.predicateForSearchFilter(QStringLiteral("a,b;c"));
    const CompoundPredicate& abc = compound(abcMade);
    ASSERT_EQ(abc.subpredicates().size(), 2u);
    EXPECT_TRUE(isFreeText(abc.subpredicates()[1], "b;c"));

    // Free text is trimmed, so " bike" also finds "bike" at a field's start.
    const PredicatePtr runBikeMade = search.predicateForSearchFilter(QStringLiteral("run, bike"));
    const CompoundPredicate& runBike = compound(runBikeMade);
    ASSERT_EQ(runBike.subpredicates().size(), 2u);
    EXPECT_TRUE(isFreeText(runBike.subpredicates()[1], "bike"));
}

TEST(SearchFilter, TextsThatAreNotFieldComparisonsAreFreeText)
{
    const auto search = producer(kMetric);
    // Each text misses something a comparison needs: "=5" has no key, "t<" no value, "t< " only a
    // blank one, "speed" is not a known key, and "park" has no operator. The whole trimmed text is
    // then searched for, operator included.
    for (const char* text : {"=5", "t<", "t< ", "speed>5", "park"}) {
        SCOPED_TRACE(text);
        const QString typed = QString::fromUtf8(text);
        EXPECT_TRUE(isFreeText(search.predicateForSearchFilter(typed), typed.trimmed()));
    }
    // Nothing but blanks and separators gives a null predicate, not one that matches nothing.
    // Callers have to expect it.
    for (const char* text : {"", " ", "\n\t", ",,", " , "}) {
        EXPECT_EQ(search.predicateForSearchFilter(QString::fromUtf8(text)), nullptr) << text;
    }
}

TEST(SearchFilter, OperatorsAreTriedTwoCharactersFirst)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        Op op;
    };
    // If ">" were tried before ">=", "t>=1:00:00" would leave "=1:00:00" as its value. Among the
    // single characters "=" comes before ">", wherever they stand: "a>b=c" is cut at "=" and gives
    // the key "a>b". Blanks around key and value are removed, as in "d <= 5".
    for (const Case& c : {Case{"t>=1:00:00", "t", "1:00:00", Op::GreaterThanOrEqualTo},
                          Case{"d <= 5", "d", "5", Op::LessThanOrEqualTo}, Case{"cc<>de", "cc", "de", Op::NotEqualTo},
                          Case{"a=b>c", "a", "b>c", Op::EqualTo}, Case{"a>b=c", "a>b", "c", Op::EqualTo}}) {
        const auto split = KesaSearchFilterPredicateProducer::splitSearchFilterComponent(QString::fromUtf8(c.text));
        ASSERT_TRUE(split) << c.text;
        EXPECT_EQ(split->key, QString::fromUtf8(c.key)) << c.text;
        EXPECT_EQ(split->value, QString::fromUtf8(c.value)) << c.text;
        EXPECT_EQ(split->op, c.op) << c.text;
    }
}

TEST(SearchFilter, ADateMeansTheWholeDay)
{
    const auto search = producer(kMetric);
    // 7000 whole days after the reference date, so the time of day is exactly 0:00 in UTC, the
    // zone that the producer uses.
    const platform::Date day(7.0 * 86400.0 * 1000.0); // a midnight in UTC
    platform::DateFormatter shortStyle(platform::Locale(QStringLiteral("en_US")), platform::TimeZone::utc());
    shortStyle.setDateStyle(platform::DateFormatter::Style::Short);
    // Written with the producer's locale and zone in the short style, so that the typed text reads
    // back as this same day.
    const QString dayText = shortStyle.stringFromDate(day);
    auto activityAt = [](double seconds) {
        ActivityPtr a = Activity::activity();
        a->setDate(platform::Date(seconds));
        return platform::Value(std::static_pointer_cast<platform::Object>(a));
    };
    const double d = day.timeIntervalSinceReferenceDate;
    // The moments lie on both sides of the day's two limits. 86399 is its last full second, and
    // 86400 is already the next midnight, which belongs to the following day.
    const auto before = activityAt(d - 1), morning = activityAt(d), evening = activityAt(d + 86399), after = activityAt(d + 86400);
    struct Case {
        const char* op;
        bool before, morning, evening, after;
    };
    // The operators compare with the start of the day or with the next midnight, depending on
    // their meaning. "<" means before the start and "<=" before the next midnight, so the evening
    // still counts. ">" begins at the next midnight, so an activity later on the same day does not
    // match it.
    for (const Case& c : {Case{"=", false, true, true, false}, Case{"<>", true, false, false, true},
                          Case{"<", true, false, false, false}, Case{"<=", true, true, true, false},
                          Case{">", false, false, false, true}, Case{">=", false, true, true, true}}) {
        const PredicatePtr p = search.predicateForSearchFilter(QStringLiteral("dt%1%2").arg(QString::fromUtf8(c.op), dayText));
        ASSERT_TRUE(p) << c.op;
        EXPECT_EQ(p->evaluateWithObject(before), c.before) << c.op;
        EXPECT_EQ(p->evaluateWithObject(morning), c.morning) << c.op;
        EXPECT_EQ(p->evaluateWithObject(evening), c.evening) << c.op;
        EXPECT_EQ(p->evaluateWithObject(after), c.after) << c.op;
    }
    // A text that is no date compares with nil and matches no dated activity.
    const PredicatePtr bad = search.predicateForSearchFilter(QStringLiteral("dt=yesterday"));
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->evaluateWithObject(morning));
}

TEST(SearchFilter, FieldTableFollowsTheUnitChoice)
{
    const auto metric = KesaSearchFilterPredicateProducer::availableSearchQueryFields(kMetric);
    const auto miles = KesaSearchFilterPredicateProducer::availableSearchQueryFields(kMiles);
    ASSERT_EQ(metric.size(), 20u);
    // Keys are found without regard to case. The pointer leads into the vector metric, so the
    // table has to outlive d.
    const auto* d = KesaSearchFilterPredicateProducer::fieldForKey(metric, QStringLiteral("D"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->unitName, units::unitName(UnitName::Distance, kMetric));
    EXPECT_NE(KesaSearchFilterPredicateProducer::fieldForKey(miles, "d")->unitName, d->unitName);
    // A numeric field offers all six operators. A text field offers two, because anything except
    // "=" would mean "not equal" there.
    EXPECT_EQ(d->operators, (QStringList{">", ">=", "=", "<=", "<", "<>"}));
    EXPECT_EQ(KesaSearchFilterPredicateProducer::fieldForKey(metric, "tag")->operators, (QStringList{"=", "<>"}));
    EXPECT_EQ(KesaSearchFilterPredicateProducer::fieldForKey(metric, "nope"), nullptr);
}

TEST(SearchFilter, EveryFieldShowsItsNameAndUnitNotATextKey)
{
    // The builder's menus show these texts; a key without a text would come out raw ("ACT:NAME:Date").
    const QRegularExpression keyShape(QStringLiteral("^[A-Z][A-Z0-9_-]*:"));
    // Both unit choices are walked through, because the unit names come from different texts for
    // metric and for miles.
    for (const int64_t options : {kMetric, kMiles}) {
        for (const SearchQueryField& field : KesaSearchFilterPredicateProducer::availableSearchQueryFields(options)) {
            EXPECT_FALSE(field.description().isEmpty()) << field.key.toStdString();
            EXPECT_FALSE(keyShape.match(field.description()).hasMatch()) << field.description().toStdString();
            EXPECT_FALSE(keyShape.match(field.unitName).hasMatch()) << field.unitName.toStdString();
        }
    }
    // The pointer leads into a temporary table that lives until the end of the full expression.
    // description() is called within it; storing the pointer first would leave it dangling.
    EXPECT_EQ(KesaSearchFilterPredicateProducer::fieldForKey(
                  KesaSearchFilterPredicateProducer::availableSearchQueryFields(kMetric), "dt")
                  ->description(),
              QStringLiteral("Date"));
}

TEST(SearchFilter, BuilderTermJoinsTheSearchText)
{
    const auto fields = KesaSearchFilterPredicateProducer::availableSearchQueryFields(kMetric);
    const auto* d = KesaSearchFilterPredicateProducer::fieldForKey(fields, "d");
    // The value is trimmed and the parts are joined with single spaces, so " 10 " becomes "d >
    // 10". The splitter removes those spaces again when the text is read.
    const std::optional<QString> term = SearchQueryBuilder::searchTerm(d, ">", QStringLiteral(" 10 "));
    ASSERT_EQ(term, QStringLiteral("d > 10"));
    // A term is added after "; ". If the text already is that term it is not added twice, and a
    // blank text is replaced by it, so no separator stands at the beginning.
    EXPECT_EQ(SearchQueryBuilder::searchTextAddingTerm(QStringLiteral("run"), term), QStringLiteral("run; d > 10"));
    EXPECT_EQ(SearchQueryBuilder::searchTextAddingTerm(QStringLiteral("d > 10"), term), QStringLiteral("d > 10"));
    EXPECT_EQ(SearchQueryBuilder::searchTextAddingTerm(QStringLiteral("  "), term), QStringLiteral("d > 10"));
    // An empty term changes nothing (the caller beeps).
    EXPECT_EQ(SearchQueryBuilder::searchTerm(d, ">", QStringLiteral("  ")), std::nullopt);
    // No field, or an operator that the field does not offer, gives no term, just like a blank
    // value.
    EXPECT_EQ(SearchQueryBuilder::searchTerm(nullptr, ">", QStringLiteral("5")), std::nullopt);
    EXPECT_EQ(SearchQueryBuilder::searchTerm(d, "~", QStringLiteral("5")), std::nullopt);
    // Without a term the answer is nullopt and not the old text, which lets the caller tell
    // "nothing added" from a new search text.
    EXPECT_EQ(SearchQueryBuilder::searchTextAddingTerm(QStringLiteral("run"), std::nullopt), std::nullopt);
}
