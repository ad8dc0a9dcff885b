#include "src/core/store/equipment/MaintenanceCheck.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

namespace {

constexpr double kDefaultDurationThreshold = 5 * 3600.0;
constexpr int64_t kDefaultUsagesThreshold = 10;

platform::DateFormatter maintenanceCheckDateFormatter()
{
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::Short);
    formatter.setTimeStyle(platform::DateFormatter::Style::None);
    return formatter;
}

} // namespace

QString KesaMakeMaintenanceCheckTypeTitle(int32_t type)
{
    switch (type) {
    case MaintenanceCheckMileage: return platform::localized(QStringLiteral("UI-EQ-CK:Mileage"));
    case MaintenanceCheckDuration: return platform::localized(QStringLiteral("UI-EQ-CK:Duration"));
    case MaintenanceCheckUsages: return platform::localized(QStringLiteral("UI-EQ-CK:Usages"));
    case MaintenanceCheckExpiration: return platform::localized(QStringLiteral("UI-EQ-CK:Expiration"));
    default: return QString();
    }
}

struct MaintenanceCheck::Declared {
    using C = MaintenanceCheck;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    // The type's setter also puts in the type's default value and clears fired.
    static constexpr Row<int32_t> type{.key = "type", .member = &C::m_type, .setter = &C::setType};
    static constexpr Row<bool> fired{"fired", &C::m_fired};
    static constexpr Row<QString> message{"message", &C::m_message};
    static constexpr Row<QString> sound{"sound", &C::m_sound};
};

std::shared_ptr<MaintenanceCheck> MaintenanceCheck::maintenanceCheckWithType(int32_t type)
{
    auto check = std::make_shared<MaintenanceCheck>();
    check->setType(type);
    return check;
}

const platform::PropertyTable& MaintenanceCheck::propertyTable() const
{
    using C = MaintenanceCheck;
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::type.addTo(t);
        Declared::fired.addTo(t);
        Declared::message.addTo(t);
        Declared::sound.addTo(t);
        const QString typeKey = QString::fromLatin1(Declared::type.key);
        t.property("value", &C::value, &C::setValue)
            .property("valueStr", &C::valueStr, &C::setValueStr)
            .property("valueUnit", &C::valueUnit)
            .dependsOn("valueStr", {typeKey, QStringLiteral("value")})
            .dependsOn("valueUnit", {typeKey});
        return t;
    }();
    return table;
}

void MaintenanceCheck::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::type.encode(*this, coder);
    Declared::fired.encode(*this, coder);
    coder.encodeObject(m_value, u"value");
    Declared::message.encode(*this, coder);
    Declared::sound.encode(*this, coder);
}

bool MaintenanceCheck::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::type.decode(*this, coder);
    Declared::fired.decode(*this, coder);
    const platform::Value value = coder.decodeObjectOfClasses({"NSNumber", "NSDate"}, u"value");
    m_value = value.isNumber() || value.isDate() ? value : platform::Value();
    Declared::message.decode(*this, coder);
    Declared::sound.decode(*this, coder);
    return !coder.hasFailed();
}

void MaintenanceCheck::setType(int32_t type)
{
    setValue(platform::Value());
    Declared::type.set(*this, type);
    switch (type) {
    case MaintenanceCheckMileage: setValue(platform::Value(0.0)); break;
    case MaintenanceCheckDuration: setValue(platform::Value(kDefaultDurationThreshold)); break;
    case MaintenanceCheckUsages: setValue(platform::Value(kDefaultUsagesThreshold)); break;
    case MaintenanceCheckExpiration: setValue(platform::Value(platform::Date::now())); break;
    default: break;
    }
    setFired(false);
}

void MaintenanceCheck::setFired(bool fired) { Declared::fired.set(*this, fired); }
void MaintenanceCheck::setMessage(const QString& message) { Declared::message.set(*this, message); }
void MaintenanceCheck::setSound(const QString& sound) { Declared::sound.set(*this, sound); }

void MaintenanceCheck::setValue(const platform::Value& value)
{
    willChange(QStringLiteral("value"));
    m_value = value;
    didChange(QStringLiteral("value"));
}

QString MaintenanceCheck::valueStr() const
{
    if (m_value.isNull()) return QString();
    switch (m_type) {
    case MaintenanceCheckMileage: {
        const platform::Value shown = DistanceValueTransformer().transformedValue(m_value);
        return shown.isNumber() ? platform::format(QStringLiteral("%.1f"), shown.toDouble()) : QString();
    }
    case MaintenanceCheckDuration: return TimeIntervalValueTransformer().transformedValue(m_value).toString();
    case MaintenanceCheckUsages: return QString::number(m_value.toInt());
    case MaintenanceCheckExpiration: return m_value.isDate() ? maintenanceCheckDateFormatter().stringFromDate(m_value.toDate()) : QString();
    default: return QString();
    }
}

void MaintenanceCheck::setValueStr(const QString& text)
{
    switch (m_type) {
    case MaintenanceCheckMileage: {
        bool ok = false;
        QString number = text.trimmed();
        number.replace(platform::Locale::current().decimalSeparator(), QStringLiteral("."));
        const double shown = number.toDouble(&ok);
        setValue(ok ? DistanceValueTransformer().reverseTransformedValue(platform::Value(shown)) : platform::Value());
        break;
    }
    case MaintenanceCheckDuration: setValue(TimeIntervalValueTransformer().reverseTransformedValue(platform::Value(text))); break;
    case MaintenanceCheckUsages: setValue(platform::Value(int64_t(text.trimmed().toLongLong()))); break;
    case MaintenanceCheckExpiration: {
        const auto date = maintenanceCheckDateFormatter().dateFromString(text);
        setValue(date ? platform::Value(*date) : platform::Value());
        break;
    }
    default: setValue(platform::Value()); break;
    }
    setFired(false);
}

QString MaintenanceCheck::valueUnit() const
{
    switch (m_type) {
    case MaintenanceCheckMileage: return AppPreferences::sharedPreferences().distanceUnitName();
    case MaintenanceCheckDuration: return platform::localized(QStringLiteral("UNIT:d:h:m:s"));
    case MaintenanceCheckUsages: return platform::localized(QStringLiteral("UI-EQ:times"));
    default: return QString();
    }
}
