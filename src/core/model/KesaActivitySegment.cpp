/*
 * Creates, describes and archives a best-effort segment, a plain record of a type, two numbers, a
 * range of track indexes and a name. The property table exposes the fields by name, and the
 * archive methods use the same names as keys. After construction only initWithCoder writes the
 * fields.
 */
#include "src/core/model/KesaActivitySegment.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

KesaActivitySegmentPtr KesaActivitySegment::activitySegmentWithOfType(int32_t type, double units, double value,
                                                                      int64_t trackStartIndex, int64_t trackEndIndex,
                                                                      const QString& name)
{
    return std::make_shared<KesaActivitySegment>(type, units, value, trackStartIndex, trackEndIndex, name);
}

const platform::PropertyTable& KesaActivitySegment::staticPropertyTable()
{
    using S = KesaActivitySegment;
    // Built on the first call and shared by all instances; it starts from the base class's table,
    // so inherited properties stay reachable.
    static const platform::PropertyTable table = platform::PropertyTable(Object::staticPropertyTable())
        .property("type", &S::type)
        .property("units", &S::units)
        .property("value", &S::value)
        .property("trackStartIndex", &S::trackStartIndex)
        .property("trackEndIndex", &S::trackEndIndex)
        .property("name", &S::name);
    return table;
}

void KesaActivitySegment::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // These keys are the stored form: initWithCoder must read the same ones, or existing archives
    // lose the value.
    coder.encodeInteger(m_type, u"type");
    coder.encodeDouble(m_units, u"units");
    coder.encodeDouble(m_value, u"value");
    coder.encodeInteger(m_trackStartIndex, u"trackStartIndex");
    coder.encodeInteger(m_trackEndIndex, u"trackEndIndex");
    // A null name is stored as an empty value, so it reads back as null, not as an empty string.
    coder.encodeObject(m_name.isNull() ? platform::Value() : platform::Value(m_name), u"name");
}

bool KesaActivitySegment::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_type = coder.decodeInt32ForKey(u"type");
    m_units = coder.decodeDoubleForKey(u"units");
    m_value = coder.decodeDoubleForKey(u"value");
    m_trackStartIndex = coder.decodeIntegerForKey(u"trackStartIndex");
    m_trackEndIndex = coder.decodeIntegerForKey(u"trackEndIndex");
    const platform::Value name = coder.decodeObjectOfClass("NSString", u"name");
    m_name = name.isString() ? name.toString() : QString();
    // The fields have been overwritten by now even if decoding failed, so an object that returned
    // false should not be used.
    return !coder.hasFailed();
}
