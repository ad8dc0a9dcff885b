#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class KesaDocumentZone;
using KesaDocumentZonePtr = std::shared_ptr<KesaDocumentZone>;

// What a zone asks of the set it belongs to (KesaDocumentZones): which zones are in use, the
// unit of the bounds and the texts of a bound or a value. A zone holds its owner weakly.
class KesaDocumentZoneOwner {
public:
    virtual int64_t topZoneIndex() const = 0;
    virtual QString valueUnit() const = 0;
    virtual QString descriptionOfValue(double value, int64_t options, int64_t unitOptions) const = 0;
    virtual QString valueDescriptionOfZoneAtIndex(int64_t index, int64_t options, int64_t unitOptions) const = 0;
    virtual QString valueBoundsDescriptionOfZoneAtIndex(int64_t index, int64_t options,
                                                        int64_t unitOptions) const = 0;

protected:
    ~KesaDocumentZoneOwner() = default;
};

// One training zone: its name, its upper bound in stored units and its colour. The zone set it
// belongs to (its owner) numbers it and answers what depends on the set: visibility, top zone,
// unit and texts.
class KesaDocumentZone : public platform::Observable {
public:
    KesaDocumentZone() = default;
    KesaDocumentZone(const QString& name, double maxValue, const platform::Color& color);

    // visible and topZone are accepted for symmetry with the stored interface; both are derived
    // from the owner.
    static KesaDocumentZonePtr zoneWithName(const QString& name, double maxValue, const platform::Color& color,
                                            bool visible, bool topZone,
                                            const std::shared_ptr<KesaDocumentZoneOwner>& owner);

    const char* className() const override { return "KesaDocumentZone"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // Same name, bound, colour, owner and index.
    KesaDocumentZonePtr copy() const;

    QString name() const { return m_name; }
    void setName(QString value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    platform::Color color() const { return m_color; }
    void setColor(platform::Color value);
    std::shared_ptr<KesaDocumentZoneOwner> owner() const { return m_owner.lock(); }
    void setOwner(const std::shared_ptr<KesaDocumentZoneOwner>& owner) { m_owner = owner; }
    int64_t index() const { return m_index; }
    void setIndex(int64_t value);

    // Derived from the owner.
    bool visible() const;
    bool topZone() const;
    QString valueUnit() const;
    // "OPERATOR:>" for the top zone, "OPERATOR:<=" for every other, localised.
    QString operatorName() const;
    // The bound in the current unit choices (for bindings, on the main thread).
    QString valueDescription() const;
    // The owner's texts for this zone's bounds or for a value, in the units of unitOptions (see
    // KesaDocumentZones::descriptionOfValue).
    QString valueBoundsDescriptionWithOptions(int64_t options, int64_t unitOptions) const;
    QString descriptionOfValue(double value, int64_t options, int64_t unitOptions) const;

private:
    struct Declared;

    QString m_name;
    double m_maxValue = 0.0;
    platform::Color m_color;
    std::weak_ptr<KesaDocumentZoneOwner> m_owner;
    int64_t m_index = -1;
};
