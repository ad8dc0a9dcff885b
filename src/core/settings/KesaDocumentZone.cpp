#include "src/core/settings/KesaDocumentZone.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/foundation/TextTable.h"
#include "platform/graphics/ColorObject.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/units/Units.h"

KesaDocumentZone::KesaDocumentZone(const QString& name, double maxValue, const platform::Color& color)
    : m_name(name), m_maxValue(maxValue), m_color(color)
{
}

KesaDocumentZonePtr KesaDocumentZone::zoneWithName(const QString& name, double maxValue, const platform::Color& color,
                                                   bool, bool, const std::shared_ptr<KesaDocumentZones>& owner)
{
    auto zone = std::make_shared<KesaDocumentZone>(name, maxValue, color);
    zone->m_owner = owner;
    return zone;
}

const platform::PropertyTable& KesaDocumentZone::staticPropertyTable()
{
    using C = KesaDocumentZone;
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .property("name", &C::name, &C::setName)
            .property("maxValue", &C::maxValue, &C::setMaxValue)
            .computed<C>(
                "color", [](const C& c) { return platform::Value(std::make_shared<platform::ColorObject>(c.m_color)); },
                [](C& c, const platform::Value& v) {
                    if (auto color = v.toObject<platform::ColorObject>()) c.setColor(color->color());
                })
            .property("index", &C::index, &C::setIndex)
            .property("visible", &C::visible)
            .property("topZone", &C::topZone)
            .property("valueUnit", &C::valueUnit)
            .property("operatorName", &C::operatorName)
            .property("valueDescription", &C::valueDescription)
            .dependsOn("visible", {"index"})
            .dependsOn("topZone", {"index"})
            .dependsOn("operatorName", {"index"})
            .dependsOn("valueDescription", {"maxValue", "index"});
    return table;
}

void KesaDocumentZone::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(platform::Value(m_name), "name");
    coder.encodeDouble(m_maxValue, "maxValue");
    platform::encodeColor(coder, m_color, "color");
}

bool KesaDocumentZone::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_name = coder.decodeObjectOfClass("NSString", "name").toString();
    m_maxValue = coder.decodeDoubleForKey("maxValue");
    m_color = platform::decodeColor(coder, "color").value_or(platform::Color());
    return !coder.hasFailed();
}

KesaDocumentZonePtr KesaDocumentZone::copy() const
{
    auto zone = std::make_shared<KesaDocumentZone>(m_name, m_maxValue, m_color);
    zone->m_owner = m_owner;
    zone->m_index = m_index;
    return zone;
}

void KesaDocumentZone::setName(const QString& value) { changeValue("name", m_name, value); }
void KesaDocumentZone::setMaxValue(double value) { changeValue("maxValue", m_maxValue, value); }
void KesaDocumentZone::setColor(const platform::Color& value) { changeValue("color", m_color, value); }
void KesaDocumentZone::setIndex(int64_t value) { changeValue("index", m_index, value); }

bool KesaDocumentZone::visible() const
{
    const auto owner = m_owner.lock();
    return owner && owner->topZoneIndex() >= m_index;
}

bool KesaDocumentZone::topZone() const
{
    const auto owner = m_owner.lock();
    return owner && owner->topZoneIndex() == m_index;
}

QString KesaDocumentZone::valueUnit() const
{
    const auto owner = m_owner.lock();
    return owner ? owner->valueUnit() : QString();
}

QString KesaDocumentZone::operatorName() const
{
    return platform::localized(topZone() ? QStringLiteral("OPERATOR:>") : QStringLiteral("OPERATOR:<="));
}

QString KesaDocumentZone::valueDescription() const
{
    const auto owner = m_owner.lock();
    return owner ? owner->valueDescriptionOfZoneAtIndex(m_index, 0, units::currentUnitOptions()) : QString();
}

QString KesaDocumentZone::valueBoundsDescriptionWithOptions(int64_t options, int64_t unitOptions) const
{
    const auto owner = m_owner.lock();
    return owner ? owner->valueBoundsDescriptionOfZoneAtIndex(m_index, options, unitOptions) : QString();
}

QString KesaDocumentZone::descriptionOfValue(double value, int64_t options, int64_t unitOptions) const
{
    const auto owner = m_owner.lock();
    return owner ? owner->descriptionOfValue(value, options, unitOptions) : QString();
}
