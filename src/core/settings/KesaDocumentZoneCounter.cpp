/*
 * Adds up an amount for one zone and copies, prints and archives it through one table of declared
 * rows. After a reset the total is NaN until the next amount arrives, so a total of 0 stays
 * distinct from nothing counted.
 */
#include "src/core/settings/KesaDocumentZoneCounter.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/text/Format.h"

#include <cmath>
#include <limits>

// One row per stored value, in archive order (a plain object: nothing is announced).
struct KesaDocumentZoneCounter::Declared {
    using C = KesaDocumentZoneCounter;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;

    static constexpr Row<int64_t> zoneIndex{"zoneIndex", &C::m_zoneIndex};
    static constexpr Row<double> units{"units", &C::m_units};
    static constexpr Row<bool> negative{"negative", &C::m_negative};

    static constexpr platform::DeclaredProperties all{zoneIndex, units, negative};
};

void KesaDocumentZoneCounter::reset()
{
    // The zone index and the side are kept; only the total is cleared.
    m_units = std::numeric_limits<double>::quiet_NaN();
}

void KesaDocumentZoneCounter::addUnits(double units)
{
    // NaN plus a number stays NaN, hence the test: after a reset, adding 5 and then 2.5 gives 5
    // and then 7.5.
    m_units = std::isnan(m_units) ? units : m_units + units;
}

KesaDocumentZoneCounterPtr KesaDocumentZoneCounter::copy() const
{
    auto counter = std::make_shared<KesaDocumentZoneCounter>();
    Declared::all.copy(*this, *counter);
    return counter;
}

QString KesaDocumentZoneCounter::description() const
{
    // Index 2 with 90.5 units gives "{ Index: 2; Units: 90.50; Negative: NO}".
    return platform::format(QStringLiteral("{ Index: %ld; Units: %.2f; Negative: %@}"), m_zoneIndex, m_units,
                            m_negative ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void KesaDocumentZoneCounter::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool KesaDocumentZoneCounter::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    return !coder.hasFailed();
}
