/*
 * Adds up units per zone, with separate counters for the negative and the normal side of a zone.
 * Counters are made on the first addition, and each is filed under a key computed from its zone
 * index and sign, which adding, reading, merging and decoding share. A zone without a counter
 * reads as NaN, so it can be told apart from a zone that holds 0. Merging and copying duplicate
 * the counters, so two sets do not change each other's totals.
 */
#include "src/core/settings/KesaDocumentZonesCounter.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/text/Format.h"

#include <cmath>
#include <limits>

// The basis and type as rows, in archive order; the counters follow them, written by hand (a
// dictionary with number keys, which no row form describes).
struct KesaDocumentZonesCounter::Declared {
    using C = KesaDocumentZonesCounter;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;

    static constexpr Row<KesaChartBasis> chartBasis{"chartBasis", &C::m_basis};
    static constexpr Row<KLChartType> chartType{"chartType", &C::m_type};
    static constexpr const char* counters = "counters";

    static constexpr platform::DeclaredProperties all{chartBasis, chartType};
};

// Hands out the stored counter itself, so additions made through the result show up in this set.
// Without shouldCreate a missing counter gives null and the set stays unchanged.
KesaDocumentZoneCounterPtr KesaDocumentZonesCounter::counterForZoneIndex(int64_t zoneIndex, bool negative,
                                                                         bool shouldCreate)
{
    const int64_t key = keyForZoneIndex(zoneIndex, negative);
    const auto found = m_counters.find(key);
    if (found != m_counters.end()) return found->second;
    if (!shouldCreate) return nullptr;
    auto counter = KesaDocumentZoneCounter::initWithZoneIndex(zoneIndex, negative);
    m_counters.emplace(key, counter);
    return counter;
}

void KesaDocumentZonesCounter::addUnits(double units, int64_t zoneIndex, bool negative)
{
    counterForZoneIndex(zoneIndex, negative, true)->addUnits(units);
}

double KesaDocumentZonesCounter::unitsInZoneWithIndex(int64_t zoneIndex, bool negative) const
{
    const auto found = m_counters.find(keyForZoneIndex(zoneIndex, negative));
    return found == m_counters.end() ? std::numeric_limits<double>::quiet_NaN() : found->second->units();
}

// NaN units are left out, because a single one would turn the whole sum into NaN. An empty set
// gives 0 here, unlike the NaN that unitsInZoneWithIndex gives for a missing zone.
double KesaDocumentZonesCounter::sumOfUnits() const
{
    double sum = 0.0;
    for (const auto& [key, counter] : m_counters)
        if (!std::isnan(counter->units())) sum += counter->units();
    return sum;
}

// The list is new but its counters are those of this set, so changing one changes the totals here.
std::vector<KesaDocumentZoneCounterPtr> KesaDocumentZonesCounter::allCounters() const
{
    std::vector<KesaDocumentZoneCounterPtr> counters;
    counters.reserve(m_counters.size());
    for (const auto& [key, counter] : m_counters) counters.push_back(counter);
    return counters;
}

// Basis and type of the two sets are not compared; the caller must pass a set that counts the same
// thing.
void KesaDocumentZonesCounter::addCountersFrom(const KesaDocumentZonesCounter& other)
{
    for (const auto& [otherKey, counter] : other.m_counters) {
        const int64_t key = keyForZoneIndex(counter->zoneIndex(), counter->negative());
        const auto found = m_counters.find(key);
        // When both sets have a counter for zone 3, the other's units go into this one's. A zone
        // found only in the other set gets a copy, since sharing the counter would let later
        // additions here alter the other set.
        if (found != m_counters.end()) found->second->addUnits(counter->units());
        else m_counters.emplace(key, counter->copy());
    }
}

std::shared_ptr<KesaDocumentZonesCounter> KesaDocumentZonesCounter::copy() const
{
    auto result = initWithBasis(m_basis, m_type);
    for (const auto& [key, counter] : m_counters) result->m_counters.emplace(key, counter->copy());
    return result;
}

QString KesaDocumentZonesCounter::description() const
{
    QStringList entries;
    for (const auto& [key, counter] : m_counters)
        entries.append(platform::format(QStringLiteral("%ld = %@"), key, counter->description()));
    return platform::format(QStringLiteral("<KesaDocumentZonesCounter: basis %d, type %d> {%@}"), int(m_basis),
                            int(m_type), entries.join(QStringLiteral("; ")));
}

void KesaDocumentZonesCounter::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Gathers the counters as key and value pairs, the form in which the coder takes a dictionary
    // with integer keys.
    std::vector<std::pair<int64_t, platform::Value>> counters;
    counters.reserve(m_counters.size());
    for (const auto& [key, counter] : m_counters) counters.emplace_back(key, platform::Value(counter));
    Declared::all.encode(*this, coder);
    coder.encodeDictionaryWithIntegerKeys(counters, QLatin1StringView(Declared::counters),
                                          platform::KeyedArchiver::Mutability::Mutable);
}

bool KesaDocumentZonesCounter::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    // Counters from before the call are dropped, so an archive without the dictionary leaves the
    // set empty instead of mixing old and new.
    m_counters.clear();
    const platform::Value counters = coder.decodeObjectOfClasses({"NSDictionary", "KesaDocumentZoneCounter"},
                                                                 QLatin1StringView(Declared::counters));
    if (counters.isDictionary()) {
        for (const auto& [key, value] : counters.toDictionary()) {
            auto counter = value.toObject<KesaDocumentZoneCounter>();
            // An entry that is not a zone counter is skipped and does not make decoding fail.
            if (!counter) continue;
            // The key is computed again from the counter and the archived one is ignored, so
            // lookups agree with what the counter says of itself. If two entries name the same
            // zone and sign, the later one replaces the earlier.
            m_counters.insert_or_assign(keyForZoneIndex(counter->zoneIndex(), counter->negative()), std::move(counter));
        }
    }
    return !coder.hasFailed();
}
