#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <cmath>
#include <mutex>

namespace {

constexpr const char* kAthleteItemKeyNames[KesaAthleteWeightHistoryItem::NumberKeyCount] = {
    "weight",
    "restingHeartrate",
    "maximumHeartrate",
    "VO2max",
    "bodyFatMass",
    "bodyFatPercent",
    "totalBodyWater",
    "basalMetabolicRate",
    "activeMetabolicRate",
    "metabolicAge",
    "boneMass",
    "muscleMass",
    "visceralFatMass",
    "physiqueRating",
    "visceralFatRating",
    "skinfold",
    "bloodPressureSystolic",
    "bloodPressureDiastolic",
    "sleepHours",
    "sleepQuality",
    "mood",
    "calorieIntake",
    "recoveryHeartrate",
    "lactateThresholdPace",
    "lactateThresholdPower",
    "lactateThresholdTrimp",
    "lactateThresholdSwimPace",
    "cholesterolLowDensity",
    "cholesterolHighDensity",
    "cholesterolTriglyceride",
    "bloodSugarFastening",
    "bloodSugarTolerance",
    "boneDensity",
};

} // namespace

KesaAthleteWeightHistoryItem::KesaAthleteWeightHistoryItem() : m_date(platform::Date::now()) {}

KesaAthleteWeightHistoryItem::KesaAthleteWeightHistoryItem(std::optional<platform::Date> date) : m_date(date) {}

KesaAthleteWeightHistoryItem::KesaAthleteWeightHistoryItem(std::optional<platform::Date> date,
                                                           std::optional<double> weight,
                                                           std::optional<double> restingHR,
                                                           std::optional<double> maxHR,
                                                           std::optional<double> vo2max)
    : m_date(date)
{
    setWeight(weight);
    setRestingHeartrate(restingHR);
    setMaximumHeartrate(maxHR);
    setVO2max(vo2max);
}

std::shared_ptr<KesaAthleteWeightHistoryItem> KesaAthleteWeightHistoryItem::copy() const
{
    auto item = std::make_shared<KesaAthleteWeightHistoryItem>(*this);
    item->m_isPreExisting = false;
    return item;
}

std::optional<KesaAthleteWeightHistoryItem::NumberKey> KesaAthleteWeightHistoryItem::numberKeyForName(QStringView name)
{
    for (int i = 0; i < NumberKeyCount; ++i) {
        if (name == QLatin1String(kAthleteItemKeyNames[i]))
            return static_cast<NumberKey>(i);
    }
    return std::nullopt;
}

QString KesaAthleteWeightHistoryItem::nameOfNumberKey(NumberKey key)
{
    if (key < 0 || key >= NumberKeyCount)
        return {};
    return QString::fromLatin1(kAthleteItemKeyNames[key]);
}

std::optional<double> KesaAthleteWeightHistoryItem::valueForKey(QStringView name) const
{
    const auto key = numberKeyForName(name);
    return key ? value(*key) : std::nullopt;
}

bool KesaAthleteWeightHistoryItem::setValueForKey(QStringView name, std::optional<double> v)
{
    const auto key = numberKeyForName(name);
    if (!key)
        return false;
    setValue(*key, v);
    return true;
}

std::optional<double> KesaAthleteWeightHistoryItem::interpolateDoubleBetween(std::optional<double> a,
                                                                             std::optional<double> b, double r)
{
    if (a && b)
        return *a + (*b - *a) * r;
    return a ? a : b;
}

std::optional<double> KesaAthleteWeightHistoryItem::interpolateIntegerBetween(std::optional<double> a,
                                                                              std::optional<double> b, double r)
{
    if (a && b)
        return std::trunc(*a + (*b - *a) * r);
    if (a)
        return std::trunc(*a);
    if (b)
        return std::trunc(*b);
    return std::nullopt;
}

std::shared_ptr<KesaAthleteWeightHistoryItem>
KesaAthleteWeightHistoryItem::interpolatedHistoryItemWithDate(platform::Date date,
                                                              const KesaAthleteWeightHistoryItem& earlier,
                                                              const KesaAthleteWeightHistoryItem& later, double ratio)
{
    auto item = std::make_shared<KesaAthleteWeightHistoryItem>(date);
    item->setWeight(interpolateDoubleBetween(earlier.weight(), later.weight(), ratio));
    for (NumberKey key : {KeyRestingHeartrate, KeyMaximumHeartrate, KeyRecoveryHeartrate, KeyVO2max})
        item->setValue(key, interpolateIntegerBetween(earlier.value(key), later.value(key), ratio));
    for (NumberKey key : {KeyLactateThresholdPace, KeyLactateThresholdPower, KeyLactateThresholdTrimp, KeyLactateThresholdSwimPace})
        item->setValue(key, earlier.value(key));
    return item;
}

// ---------------------------------------------------------------------------------------------
// Archive

void KesaAthleteWeightHistoryItem::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ArchiveClassRegistry::registerClass<KesaAthleteWeightHistoryItem>("KesaAthleteWeightHistoryItem");
    });
}

namespace {

// The archive key of a value: the weight moved to "nweight" when older archives kept a plain
// double under "weight".
QString archiveKeyOfNumber(KesaAthleteWeightHistoryItem::NumberKey key)
{
    return key == KesaAthleteWeightHistoryItem::KeyWeight ? QStringLiteral("nweight")
                                                          : KesaAthleteWeightHistoryItem::nameOfNumberKey(key);
}

} // namespace

void KesaAthleteWeightHistoryItem::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(m_date ? platform::Value(*m_date) : platform::Value(), u"date");
    const auto encodeNumbers = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            if (const auto& v = m_values[size_t(k)]) coder.encodeObject(platform::Value(*v), archiveKeyOfNumber(NumberKey(k)));
    };
    encodeNumbers(KeyWeight, KeyRecoveryHeartrate);
    coder.encodeInt64(int64_t(m_flags), u"flags");
    if (!m_flagNotes.isNull()) coder.encodeObject(platform::Value(m_flagNotes), u"flagNotes");
    if (!m_notes.isNull()) coder.encodeObject(m_notes, u"notes");
    if (!m_picturePng.isEmpty()) coder.encodeObject(platform::Value(m_picturePng), u"picture_png");
    encodeNumbers(KeyLactateThresholdPace, KeyLactateThresholdSwimPace);
    if (!m_thresholdSourceActivityTypeId.isNull())
        coder.encodeObject(platform::Value(m_thresholdSourceActivityTypeId), u"thresholdSourceActivityTypeId");
    encodeNumbers(KeyCholesterolLowDensity, KeyBoneDensity);
}

bool KesaAthleteWeightHistoryItem::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value date = coder.decodeObjectOfClass("NSDate", u"date");
    m_date = date.isDate() ? std::optional<platform::Date>(date.toDate()) : std::nullopt;
    for (int k = 0; k < NumberKeyCount; ++k) {
        const platform::Value v = coder.decodeObjectOfClass("NSNumber", archiveKeyOfNumber(NumberKey(k)));
        m_values[size_t(k)] = v.isNumber() ? std::optional<double>(v.toDouble()) : std::nullopt;
    }
    if (!m_values[KeyWeight] && coder.containsValueForKey(u"weight")) {
        const double weight = coder.decodeDoubleForKey(u"weight");
        if (weight > 0) m_values[KeyWeight] = weight;
    }
    m_flags = uint64_t(coder.decodeInt64ForKey(u"flags"));
    const platform::Value flagNotes = coder.decodeObjectOfClasses({"NSString", "NSMutableString"}, u"flagNotes");
    m_flagNotes = flagNotes.isString() ? flagNotes.toString() : QString();
    m_notes = coder.decodeObjectOfClasses({"NSAttributedString", "NSMutableAttributedString", "NSString", "NSMutableString"},
                                          u"notes");
    const platform::Value png = coder.decodeObjectOfClasses({"NSData", "NSMutableData"}, u"picture_png");
    m_picturePng = png.isData() ? png.toData() : QByteArray();
    const platform::Value typeId = coder.decodeObjectOfClasses({"NSString", "NSMutableString"}, u"thresholdSourceActivityTypeId");
    m_thresholdSourceActivityTypeId = typeId.isString() ? typeId.toString() : QString();
    return !coder.hasFailed();
}
