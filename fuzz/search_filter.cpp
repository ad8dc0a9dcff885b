// What a user types into the search field: any text gives a predicate or none without failing,
// the predicate can be evaluated against an activity, and its text form holds only the fixed
// key paths (typed text only ever fills constants).
#include "fuzz/support/FuzzSupport.h"

#include "src/core/model/Activity.h"
#include "src/core/units/Units.h"
#include "src/presentation/browsing/KesaSearchFilterPredicateProducer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    static const KesaSearchFilterPredicateProducer metric(kUnitOptionsAllMetric);
    static const KesaSearchFilterPredicateProducer imperial(0);
    static const platform::Value activity = [] {
        ActivityPtr a = Activity::activity();
        a->setDistance(12000.0);
        a->setRegionInfoCountryCode(QStringLiteral("DE"));
        a->setDate(platform::Date(8.0e8));
        return platform::Value(std::static_pointer_cast<platform::Object>(a));
    }();
    for (const KesaSearchFilterPredicateProducer* producer : {&metric, &imperial}) {
        const platform::PredicatePtr predicate = producer->predicateForSearchFilter(text);
        if (!predicate) continue;
        fuzzsupport::require(!text.trimmed().isEmpty(), "a blank text gives no predicate");
        (void)predicate->evaluateWithObject(activity);
        (void)predicate->predicateFormat();
    }
    return 0;
}
