#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include "BRFramework/NSImage+BRUtilities.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/PropertyTable.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/model/PlainNotes.h"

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

// ---------------------------------------------------------------------------------------------
// Dates, flags and picture

namespace {

// The date of `base` with the calendar fields `fromUnits` taken from `source`; seconds 0.
platform::Date logEntryDateMixing(platform::Date base, platform::Date source, bool takeDay)
{
    const platform::Calendar calendar = platform::Calendar::current();
    const platform::Calendar::Units dayUnits = platform::Calendar::Era | platform::Calendar::Year |
                                               platform::Calendar::Month | platform::Calendar::Day;
    const platform::Calendar::Units clockUnits = platform::Calendar::Hour | platform::Calendar::Minute;
    const platform::DateComponents day = calendar.components(dayUnits, takeDay ? source : base);
    const platform::DateComponents clock = calendar.components(clockUnits, takeDay ? base : source);
    platform::DateComponents mixed = day;
    mixed.hour = clock.hour;
    mixed.minute = clock.minute;
    mixed.second = 0;
    return calendar.dateFromComponents(mixed).value_or(base);
}

} // namespace

void KesaAthleteWeightHistoryItem::setDateOnly(std::optional<platform::Date> day)
{
    if (!day) return;
    setDate(logEntryDateMixing(m_date.value_or(*day), *day, true));
}

void KesaAthleteWeightHistoryItem::setTime(std::optional<platform::Date> time)
{
    if (!time) return;
    setDate(logEntryDateMixing(m_date.value_or(*time), *time, false));
}

void KesaAthleteWeightHistoryItem::setFlag(const QString& key, uint64_t bit, bool on)
{
    willChange(key);
    setFlags(on ? (m_flags | bit) : (m_flags & ~bit));
    didChange(key);
}

QString KesaAthleteWeightHistoryItem::plainNotes() const
{
    return plainTextOfNotes(m_notes);
}

void KesaAthleteWeightHistoryItem::setPicture(const QImage& image)
{
    setPicturePng(image.isNull() ? QByteArray() : PNGDataRepresentation(imageReducedToFit(image, 1024)));
}

// ---------------------------------------------------------------------------------------------
// Dependent values, cloning and comparison

void KesaAthleteWeightHistoryItem::adjustDependendKeys()
{
    const double w = weight().value_or(0);
    if (w <= 0) return;
    const double fm = value(KeyBodyFatMass).value_or(0), fp = value(KeyBodyFatPercent).value_or(0);
    if (fm > 0 && fp == 0) setValue(KeyBodyFatPercent, fm / w * 100);
    else if (fp > 0 && fm == 0) setValue(KeyBodyFatMass, fp / 100 * w);
    const double vm = value(KeyVisceralFatMass).value_or(0), vr = value(KeyVisceralFatRating).value_or(0);
    if (vm > 0 && vr == 0) setValue(KeyVisceralFatRating, vm / w * 100);
    else if (vr > 0 && vm == 0) setValue(KeyVisceralFatMass, w * (vr / 100));
}

void KesaAthleteWeightHistoryItem::adjustDependendKeysForKey(QStringView key)
{
    const double w = weight().value_or(0);
    if (w <= 0) return;
    const bool isWeight = key == QLatin1String("weight");
    if (value(KeyBodyFatMass).value_or(0) > 0 && key == QLatin1String("bodyFatMass"))
        setValue(KeyBodyFatPercent, *value(KeyBodyFatMass) / w * 100);
    if (value(KeyBodyFatPercent).value_or(0) > 0 && (key == QLatin1String("bodyFatPercent") || isWeight))
        setValue(KeyBodyFatMass, *value(KeyBodyFatPercent) / 100 * w);
    if (value(KeyVisceralFatMass).value_or(0) > 0 && key == QLatin1String("visceralFatMass"))
        setValue(KeyVisceralFatRating, *value(KeyVisceralFatMass) / w * 100);
    if (value(KeyVisceralFatRating).value_or(0) > 0 && (key == QLatin1String("visceralFatRating") || isWeight))
        setValue(KeyVisceralFatMass, w * *value(KeyVisceralFatRating) / 100);
}

int KesaAthleteWeightHistoryItem::numberOfClonableNonNilValues() const
{
    int count = (m_date ? 1 : 0) + (m_thresholdSourceActivityTypeId.isNull() ? 0 : 1);
    for (const auto& v : m_values) count += v ? 1 : 0;
    return count;
}

void KesaAthleteWeightHistoryItem::cloneNonNilValuesFromItem(const KesaAthleteWeightHistoryItem& other)
{
    if (!m_date && other.m_date) setDate(other.m_date);
    for (int k = 0; k < NumberKeyCount; ++k) {
        if (!m_values[size_t(k)] && other.m_values[size_t(k)]) setValue(NumberKey(k), other.m_values[size_t(k)]);
        if (k == KeyLactateThresholdSwimPace && m_thresholdSourceActivityTypeId.isNull() &&
            !other.m_thresholdSourceActivityTypeId.isNull())
            setThresholdSourceActivityTypeId(other.m_thresholdSourceActivityTypeId);
    }
}

namespace {

// One key of the chained comparison: a present value sorts before an absent one (unless absent
// counts as equal); an absent value here against a present one is always 1.
template <class T>
int compareLogValue(const std::optional<T>& mine, const std::optional<T>& theirs, bool treatNilAsEqual)
{
    if (mine && theirs) return *mine < *theirs ? -1 : (*theirs < *mine ? 1 : 0);
    if (mine) return treatNilAsEqual ? 0 : -1;
    if (theirs) return 1;
    return 0;
}

std::optional<QString> optionalText(const QString& text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

int KesaAthleteWeightHistoryItem::cleanupCompare(const KesaAthleteWeightHistoryItem& other, bool treatNilAsEqual) const
{
    int result = compareLogValue(m_date, other.m_date, treatNilAsEqual);
    for (int k = 0; k < NumberKeyCount && result == 0; ++k) {
        result = compareLogValue(m_values[size_t(k)], other.m_values[size_t(k)], treatNilAsEqual);
        if (result == 0 && k == KeyLactateThresholdSwimPace)
            result = compareLogValue(optionalText(m_thresholdSourceActivityTypeId),
                                     optionalText(other.m_thresholdSourceActivityTypeId), treatNilAsEqual);
    }
    return result;
}

const platform::PropertyTable& KesaAthleteWeightHistoryItem::staticPropertyTable()
{
    using I = KesaAthleteWeightHistoryItem;
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        t.property("date", &I::date, &I::setDate)
            .property("dateOnly", &I::date, &I::setDateOnly)
            .property("time", &I::date, &I::setTime)
            .property("flags", &I::flags, &I::setFlags)
            .property("injured", &I::injured, &I::setInjured)
            .property("sick", &I::sick, &I::setSick)
            .property("pain", &I::pain, &I::setPain)
            .property("flagNotes", &I::flagNotes, &I::setFlagNotes)
            .property("notes", &I::notes, &I::setNotes)
            .property("picture", &I::picturePng, &I::setPicturePng)
            .property("thresholdSourceActivityTypeId", &I::thresholdSourceActivityTypeId,
                      &I::setThresholdSourceActivityTypeId)
            .dependsOn("dateOnly", {QStringLiteral("date")})
            .dependsOn("time", {QStringLiteral("date")});
        for (int k = 0; k < NumberKeyCount; ++k) {
            const NumberKey key = NumberKey(k);
            t.computed<I>(
                nameOfNumberKey(key),
                [key](const I& item) { return item.value(key) ? platform::Value(*item.value(key)) : platform::Value(); },
                [key](I& item, const platform::Value& v) {
                    item.setValue(key, v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()));
                });
        }
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------------------------------------
// Archive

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
    m_picturePng = png.isData() ? png.toData() : decodeLegacyPicture(coder, u"picture", "athlete log entry");
    const platform::Value typeId = coder.decodeObjectOfClasses({"NSString", "NSMutableString"}, u"thresholdSourceActivityTypeId");
    m_thresholdSourceActivityTypeId = typeId.isString() ? typeId.toString() : QString();
    return !coder.hasFailed();
}
