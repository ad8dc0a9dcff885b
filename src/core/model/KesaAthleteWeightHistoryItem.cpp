#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <cmath>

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
