#include "src/core/settings/KesaDocumentZoneCounter.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <cmath>
#include <limits>

void KesaDocumentZoneCounter::reset()
{
    m_units = std::numeric_limits<double>::quiet_NaN();
}

void KesaDocumentZoneCounter::addUnits(double units)
{
    m_units = std::isnan(m_units) ? units : m_units + units;
}

KesaDocumentZoneCounterPtr KesaDocumentZoneCounter::copy() const
{
    auto counter = initWithZoneIndex(m_zoneIndex, m_negative);
    counter->m_units = m_units;
    return counter;
}

QString KesaDocumentZoneCounter::description() const
{
    return platform::format(QStringLiteral("{ Index: %ld; Units: %.2f; Negative: %@}"), m_zoneIndex, m_units,
                            m_negative ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void KesaDocumentZoneCounter::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInt64(m_zoneIndex, "zoneIndex");
    coder.encodeDouble(m_units, "units");
    coder.encodeBool(m_negative, "negative");
}

bool KesaDocumentZoneCounter::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_zoneIndex = coder.decodeInt64ForKey("zoneIndex");
    m_units = coder.decodeDoubleForKey("units");
    m_negative = coder.decodeBoolForKey("negative");
    return !coder.hasFailed();
}
