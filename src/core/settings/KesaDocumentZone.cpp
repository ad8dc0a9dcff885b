/*
 * Keeps a training zone's name, bound, colour and index in one table of declared rows, which
 * drives archiving, copying, the setters and the property table alike. Whatever depends on the
 * other zones is not stored but asked from the owner at each call, mostly by this zone's index.
 * The owner is held weakly, so each such answer has a fallback for a zone whose owner is unset or
 * gone. The owner and index have to be set before those answers mean anything.
 */
#include "src/core/settings/KesaDocumentZone.h"

#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/DeclaredColorForm.h"
#include "src/core/units/Units.h"

namespace {

// A zone's name is always stored as a text: a null name as an empty one.
struct NameForm : platform::DeclaredArchiveForm<QString> {
    // The mutability argument is there to match the form's signature and is ignored.
    static void encode(platform::KeyedArchiver& coder, const QString& name, const char* key,
                       platform::KeyedArchiver::Mutability = platform::KeyedArchiver::Mutability::Immutable)
    {
        coder.encodeObject(platform::Value(name), QLatin1StringView(key));
    }
};

} // namespace

// One row per property, in archive order. The index is numbered by the owner and not stored.
struct KesaDocumentZone::Declared {
    using C = KesaDocumentZone;
    // Form decides how a row's value is archived; name replaces the default with NameForm.
    template <class T, class Form = platform::DeclaredArchiveForm<T>>
    using Row = platform::DeclaredProperty<C, T, C, Form>;

    static constexpr Row<QString, NameForm> name{"name", &C::m_name};
    static constexpr Row<double> maxValue{"maxValue", &C::m_maxValue};
    static constexpr Row<platform::Color> color{"color", &C::m_color};
    static constexpr Row<int64_t> index{"index", &C::m_index, platform::Archived::No};

    static constexpr platform::DeclaredProperties all{name, maxValue, color, index};
};

KesaDocumentZone::KesaDocumentZone(const QString& name, double maxValue, const platform::Color& color)
    : m_name(name), m_maxValue(maxValue), m_color(color)
{
}

KesaDocumentZonePtr KesaDocumentZone::zoneWithName(const QString& name, double maxValue, const platform::Color& color,
                                                   bool, bool, const std::shared_ptr<KesaDocumentZoneOwner>& owner)
{
    // The index is still -1 here, until setIndex gives the zone its place in the set.
    auto zone = std::make_shared<KesaDocumentZone>(name, maxValue, color);
    zone->m_owner = owner;
    return zone;
}

const platform::PropertyTable& KesaDocumentZone::staticPropertyTable()
{
    using C = KesaDocumentZone;
    static const platform::PropertyTable table = [] {
        const QStringList index{QString::fromLatin1(Declared::index.key)};
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        // Dependent keys follow the fields they are computed from: a new index affects all four, a
        // new maxValue only valueDescription.
        Declared::all.addTo(t)
            .property("visible", &C::visible)
            .property("topZone", &C::topZone)
            .property("valueUnit", &C::valueUnit)
            .property("operatorName", &C::operatorName)
            .property("valueDescription", &C::valueDescription)
            .dependsOn("visible", index)
            .dependsOn("topZone", index)
            .dependsOn("operatorName", index)
            .dependsOn("valueDescription", index + QStringList{QString::fromLatin1(Declared::maxValue.key)});
        return t;
    }();
    return table;
}

void KesaDocumentZone::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool KesaDocumentZone::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The index is not in the archive, so a freshly made zone still has -1 after decoding and must
    // be numbered again.
    Declared::all.decode(*this, coder);
    return !coder.hasFailed();
}

KesaDocumentZonePtr KesaDocumentZone::copy() const
{
    auto zone = std::make_shared<KesaDocumentZone>();
    Declared::all.copy(*this, *zone);
    // The owner is no declared row, so the table's copy leaves it out. The copy is not added to
    // the owner here.
    zone->m_owner = m_owner;
    return zone;
}

// The setters write through the declared rows, not straight to the members, so that a change
// passes through the observable property.
void KesaDocumentZone::setName(QString value) { Declared::name.set(*this, std::move(value)); }
void KesaDocumentZone::setMaxValue(double value) { Declared::maxValue.set(*this, value); }
void KesaDocumentZone::setColor(platform::Color value) { Declared::color.set(*this, value); }
void KesaDocumentZone::setIndex(int64_t value) { Declared::index.set(*this, value); }

bool KesaDocumentZone::visible() const
{
    // The locked pointer keeps the owner alive until the answer is returned. With a top index of
    // 3, zones 0 to 3 are visible and zone 4 is not.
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
    // Without an owner topZone() is false, so the text is that of "OPERATOR:<=".
    return platform::localized(topZone() ? QStringLiteral("OPERATOR:>") : QStringLiteral("OPERATOR:<="));
}

QString KesaDocumentZone::valueDescription() const
{
    const auto owner = m_owner.lock();
    // Only the index is passed, not this zone's own bound, so the index must match the zone's
    // place in the owner.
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
    // Neither index nor bound is used, so the value need not lie inside this zone.
    return owner ? owner->descriptionOfValue(value, options, unitOptions) : QString();
}
