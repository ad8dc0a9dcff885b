// Filtering 10,000 activity-like objects with the predicates the search field and the
// user-defined groups build (a free-text OR of case-insensitive CONTAINS over seven key paths, and
// a numeric AND), read through the objects' key-value tables; and filling number-with-unit format
// strings in both flavours.
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/PropertyTable.h"

#include <benchmark/benchmark.h>

using namespace platform;
using Op = ComparisonPredicate::Operator;

namespace {

// A small stand-alone model object: the fixture writes the public fields directly, while
// predicates reach them by key through the getters bound in propertyTable().
class Activity : public Object {
public:
    QString location, route, country, division, city, notes, tagList;
    double distance = 0, duration = 0;
    const char* className() const override { return "Activity"; }
    QString getLocation() const { return location; }
    QString getRoute() const { return route; }
    QString getCountry() const { return country; }
    QString getDivision() const { return division; }
    QString getCity() const { return city; }
    QString getNotes() const { return notes; }
    QString getTagList() const { return tagList; }
    double getDistance() const { return distance; }
    double getDuration() const { return duration; }
    const PropertyTable& propertyTable() const override
    {
        // Built once and shared by all instances. Predicates must use the keys given here, which
        // are not always the field names: country answers to "regionInfoCountryCode", city to
        // "regionInfoCity".
        static const PropertyTable table = PropertyTable(Object::staticPropertyTable())
                                               .property("location", &Activity::getLocation)
                                               .property("route", &Activity::getRoute)
                                               .property("regionInfoCountryCode", &Activity::getCountry)
                                               .property("regionInfoDivision", &Activity::getDivision)
                                               .property("regionInfoCity", &Activity::getCity)
                                               .property("notes", &Activity::getNotes)
                                               .property("tagList", &Activity::getTagList)
                                               .property("distance", &Activity::getDistance)
                                               .property("duration", &Activity::getDuration);
        return table;
    }
};

const std::vector<Value>& activities()
{
    // Filled on the first call and kept, so the benchmarks filter the same 10,000 objects. All
    // values derive from i, which makes the match counts repeatable.
    static const std::vector<Value> list = [] {
        std::vector<Value> out;
        const char* places[] = {"Zürich", "Bern", "Luzern", "Genève", "Basel", "Thun"};
        for (int i = 0; i < 10000; ++i) {
            auto a = std::make_shared<Activity>();
            // The two cycles of 6 and 97 share no factor, so a location recurs only after 582
            // objects.
            a->location = QString::fromUtf8(places[i % 6]) + QStringLiteral(" park %1").arg(i % 97);
            a->route = QStringLiteral("Route %1").arg(i % 31);
            a->country = QStringLiteral("CH");
            a->division = QStringLiteral("Division %1").arg(i % 26);
            // Moves on once every six objects, so city and location vary independently: object 0
            // has Zürich in both, object 6 has a Zürich location but the city Bern.
            a->city = QString::fromUtf8(places[(i / 6) % 6]);
            a->notes = QStringLiteral("Easy run number %1 with friends").arg(i);
            // Every fifth object, starting with 0, is tagged as a race.
            a->tagList = i % 5 ? QStringLiteral("easy, long") : QStringLiteral("race");
            // Distances fall between 1000 and 40999.
            a->distance = 1000.0 + (i * 37) % 40000;
            // 13 and 10000 share no factor, so each duration from 600 to 10599 occurs exactly
            // once.
            a->duration = 600.0 + (i * 13) % 10000;
            out.push_back(Value(std::move(a)));
        }
        return out;
    }();
    return list;
}

void filter(benchmark::State& state, const PredicatePtr& predicate)
{
    // Fetched before the loop, so building the list on first use is not timed.
    const auto& list = activities();
    for (auto _ : state) {
        int matches = 0;
        // Each match adds 1; the sum gives the results a use, so the evaluations cannot be
        // dropped.
        for (const Value& a : list) matches += predicate->evaluateWithObject(a);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.size()));
}

void BM_FreeTextSearch(benchmark::State& state)
{
    std::vector<PredicatePtr> parts;
    // An object fails the OR only after all seven comparisons have failed, which makes
    // non-matching objects the costly ones. Object 1 matches through its city, Zürich; object 7
    // has Bern as both place and city and matches nowhere.
    for (const char* key : {"regionInfoCountryCode", "regionInfoDivision", "regionInfoCity", "location", "route",
                            "notes", "tagList"})
        parts.push_back(ComparisonPredicate::keyPathComparison(key, Op::Contains, "zurich",
                                                               ComparisonPredicate::CaseInsensitive
                                                                   | ComparisonPredicate::DiacriticInsensitive));
    filter(state, CompoundPredicate::orPredicate(parts));
}
BENCHMARK(BM_FreeTextSearch)->Unit(benchmark::kMillisecond);

void BM_NumericGroup(benchmark::State& state)
{
    // Object 109 passes both tests with distance 5033 and duration 2017; object 108, at 4996,
    // fails the first. The duration test alone lets through 3,000 of the 10,000 objects.
    filter(state, CompoundPredicate::andPredicate({ComparisonPredicate::keyPathComparison("distance", Op::GreaterThan, 5000),
                                                   ComparisonPredicate::keyPathComparison("duration", Op::LessThan, 3600)}));
}
BENCHMARK(BM_NumericGroup)->Unit(benchmark::kMillisecond);

void BM_Format(benchmark::State& state)
{
    // The benchmark argument picks the flavour: 0 runs formatC, 1 runs format.
    const bool localized = state.range(0) != 0;
    const QString fmt = QStringLiteral("%.2f\u200A%@");
    double v = 0.0;
    for (auto _ : state) {
        // Changes the number on every pass, so no two successive calls format the same input; the
        // first pass formats 0.37.
        v += 0.37;
        QString text = localized ? format(fmt, v, "km") : formatC(fmt, v, "km");
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Format)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
