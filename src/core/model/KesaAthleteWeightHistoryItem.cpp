/*
 * Describes, stores, compares and interpolates one dated set of body measurements. The Declared
 * rows state each stored field once, and the setters, the archive, the observed keys and the
 * property table are all driven from them. Numbers are reached by NumberKey, which is also the
 * index into the rows and the counter of the clone and compare loops; one macro list generates the
 * enum, the rows and the fields, so they stay in step. The setters go through the rows so that
 * changes are announced, while the fallbacks for older archives write the members directly.
 */
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/PropertyTable.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/model/PlainNotes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

// One row per stored property. The values are stored only when present, the weight under
// "nweight": older archives kept a plain double under "weight", read after the rows. The flag bits
// are views on "flags" and have no rows of their own.
struct KesaAthleteWeightHistoryItem::Declared {
    using C = KesaAthleteWeightHistoryItem;
    using Archived = platform::Archived;
    template <class T, class Form = platform::DeclaredArchiveForm<T>>
    using Row = platform::DeclaredProperty<C, T, C, Form>;
    using NumberRow = platform::DeclaredProperty<C, std::optional<double>, Numbers>;

    static constexpr Row<std::optional<platform::Date>> date{"date", &C::m_date};
    static constexpr Row<uint64_t> flags{"flags", &C::m_flags};
    static constexpr Row<QString> flagNotes{"flagNotes", &C::m_flagNotes, Archived::IfSet};
    static constexpr Row<platform::Value, platform::DeclaredStyledTextForm> notes{"notes", &C::m_notes, Archived::IfSet};
    // The property is "picture", but its bytes are archived under "picture_png". That leaves the
    // plain key free for initWithCoder to recognise the older form.
    static constexpr Row<QByteArray> picture{"picture", &C::m_picturePng, Archived::IfSet, "picture_png"};
    static constexpr Row<QString> thresholdSource{"thresholdSourceActivityTypeId", &C::m_thresholdSourceActivityTypeId,
                                                  Archived::IfSet};
    // Indexed by NumberKey.
    static constexpr std::array<NumberRow, NumberKeyCount> numbers = [] {
// A number lives one level down, in m_numbers, so its row needs both the member within Numbers and
// the holder within the entry.
#define ATHLETE_LOG_NUMBER_ROW(name, Name) \
    NumberRow{.key = #name, .member = &Numbers::name, .archived = Archived::IfSet, .holder = &C::m_numbers},
        std::array<NumberRow, NumberKeyCount> rows{ATHLETE_LOG_NUMBERS(ATHLETE_LOG_NUMBER_ROW)};
#undef ATHLETE_LOG_NUMBER_ROW
        // Only the archive key changes. The property key stays "weight", which observers,
        // valueForKey and the legacy read in initWithCoder rely on.
        rows[KeyWeight].archiveKey = "nweight";
        return rows;
    }();

    // Every row in archive order.
    template <class F>
    static void forEachStored(F&& f)
    {
        // Both ends are included, and the ranges follow the order of the macro list. A number
        // added to that list after boneDensity, or between lactateThresholdSwimPace and
        // cholesterolLowDensity, falls in no range until one is extended; it would then be neither
        // archived, observed nor in the property table. The rows differ in type, so f has to be
        // generic.
        const auto numbersFromTo = [&](NumberKey from, NumberKey to) {
            for (int k = from; k <= to; ++k) f(numbers[size_t(k)]);
        };
        f(date);
        numbersFromTo(KeyWeight, KeyRecoveryHeartrate);
        f(flags);
        f(flagNotes);
        f(notes);
        f(picture);
        numbersFromTo(KeyLactateThresholdPace, KeyLactateThresholdSwimPace);
        f(thresholdSource);
        numbersFromTo(KeyCholesterolLowDensity, KeyBoneDensity);
    }
};

namespace {

// The flag bits offered as properties of their own.
struct LogEntryFlagKey {
    const char* key;
    KesaAthleteWeightHistoryItem::Flags bit;
};
// setFlag finds the announced key by searching this table, so a bit passed to it must have a row
// here. observedKeys and the property table also take their flag names from it.
constexpr LogEntryFlagKey kLogEntryFlagKeys[] = {{"injured", KesaAthleteWeightHistoryItem::Injured},
                                                 {"sick", KesaAthleteWeightHistoryItem::Sick},
                                                 {"pain", KesaAthleteWeightHistoryItem::Pain}};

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
    // The copy constructor has carried the mark over from the source, so it is cleared afterwards.
    item->m_isPreExisting = false;
    return item;
}

const std::optional<double>& KesaAthleteWeightHistoryItem::value(NumberKey key) const
{
    // The index is not checked: key must be a real value key, below NumberKeyCount.
    return Declared::numbers[size_t(key)].ref(*this);
}

void KesaAthleteWeightHistoryItem::setValue(NumberKey key, std::optional<double> value)
{
    Declared::numbers[size_t(key)].set(*this, value);
}

void KesaAthleteWeightHistoryItem::setDate(std::optional<platform::Date> date) { Declared::date.set(*this, date); }
void KesaAthleteWeightHistoryItem::setFlags(uint64_t flags) { Declared::flags.set(*this, flags); }
void KesaAthleteWeightHistoryItem::setFlagNotes(const QString& notes) { Declared::flagNotes.set(*this, notes); }
void KesaAthleteWeightHistoryItem::setNotes(const platform::Value& notes) { Declared::notes.set(*this, notes); }
void KesaAthleteWeightHistoryItem::setPicturePng(const QByteArray& png) { Declared::picture.set(*this, png); }
void KesaAthleteWeightHistoryItem::setThresholdSourceActivityTypeId(const QString& id)
{
    Declared::thresholdSource.set(*this, id);
}

std::optional<KesaAthleteWeightHistoryItem::NumberKey> KesaAthleteWeightHistoryItem::numberKeyForName(QStringView name)
{
    // The match is exact and case-sensitive: "VO2max" is found, "vo2max" is not. The archive key
    // "nweight" is not a name here either.
    for (int i = 0; i < NumberKeyCount; ++i) {
        if (name == QLatin1String(Declared::numbers[size_t(i)].key))
            return static_cast<NumberKey>(i);
    }
    return std::nullopt;
}

QString KesaAthleteWeightHistoryItem::nameOfNumberKey(NumberKey key)
{
    // NumberKeyCount itself is rejected too, as it is a count and has no row. The result is then a
    // null string.
    if (key < 0 || key >= NumberKeyCount)
        return {};
    return QString::fromLatin1(Declared::numbers[size_t(key)].key);
}

const QStringList& KesaAthleteWeightHistoryItem::observedKeys()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // order is the archive order without "flags", followed by the flag bits.
    static const QStringList keys = [] {
        QStringList k;
        Declared::forEachStored([&k](const auto& row) {
            // A change of a bit announces "flags" too: the bits are observed, not the whole.
            if (std::string_view(row.key) != Declared::flags.key) k.append(QString::fromLatin1(row.key));
        });
        for (const LogEntryFlagKey& flag : kLogEntryFlagKeys) k.append(QString::fromLatin1(flag.key));
        return k;
    }();
    return keys;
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
    // An absent v clears the value and still returns true, since the result only tells whether the
    // name was known.
    setValue(*key, v);
    return true;
}

std::optional<double> KesaAthleteWeightHistoryItem::interpolateDoubleBetween(std::optional<double> a,
                                                                             std::optional<double> b, double r)
{
    // For 70 and 74 at ratio 0.25 this gives 70 + 4 × 0.25 = 71. The ratio is not clamped, so 1.5
    // extrapolates to 76.
    if (a && b)
        return *a + (*b - *a) * r;
    return a ? a : b;
}

std::optional<double> KesaAthleteWeightHistoryItem::interpolateIntegerBetween(std::optional<double> a,
                                                                              std::optional<double> b, double r)
{
    // For 50 and 53 at ratio 0.5 the sum is 51.5, cut to 51.
    if (a && b)
        return std::trunc(*a + (*b - *a) * r);
    // A lone value is truncated as well, so 51.9 becomes 51; the double form would return it
    // unchanged.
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
    // The new entry receives at most nine numbers: the weight, four interpolated as integers and
    // four thresholds. Its other numbers, flags, notes, picture and threshold source stay unset.
    auto item = std::make_shared<KesaAthleteWeightHistoryItem>(date);
    item->setWeight(interpolateDoubleBetween(earlier.weight(), later.weight(), ratio));
    for (NumberKey key : {KeyRestingHeartrate, KeyMaximumHeartrate, KeyRecoveryHeartrate, KeyVO2max})
        item->setValue(key, interpolateIntegerBetween(earlier.value(key), later.value(key), ratio));
    // Thresholds hold until the next entry instead of sliding towards it. One that is absent in
    // the earlier entry stays absent, even if the later entry has it.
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
    // takeDay chooses which date gives the day; the other gives the clock. With base 3 March
    // 18:45:30 and source 10 May 07:20:05, true gives 10 May 18:45:00 and false gives 3 March
    // 07:20:00.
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
    // If the calendar cannot form a date from the mixed fields, base is returned as it was,
    // seconds included.
    return calendar.dateFromComponents(mixed).value_or(base);
}

} // namespace

void KesaAthleteWeightHistoryItem::setDateOnly(std::optional<platform::Date> day)
{
    // An absent day leaves the entry as it is; clearing the date takes setDate.
    if (!day) return;
    // An undated entry uses `day` as its own base, so it also takes the hour and minute of `day`.
    setDate(logEntryDateMixing(m_date.value_or(*day), *day, true));
}

void KesaAthleteWeightHistoryItem::setTime(std::optional<platform::Date> time)
{
    if (!time) return;
    // Without a date so far, `time` supplies the day as well as the clock.
    setDate(logEntryDateMixing(m_date.value_or(*time), *time, false));
}

void KesaAthleteWeightHistoryItem::setFlag(Flags bit, bool on)
{
    const auto flag = std::find_if(std::begin(kLogEntryFlagKeys), std::end(kLogEntryFlagKeys),
                                   [bit](const LogEntryFlagKey& f) { return f.bit == bit; });
    const QString key = QString::fromLatin1(flag->key);
    // The bit's own key is announced around the whole change, because setFlags knows only "flags"
    // and observers listed through observedKeys follow the bits. The calls must stay paired, with
    // the assignment between them.
    willChange(key);
    // The other bits survive: from 0x6, clearing Sick (0x4) leaves 0x2, and setting Pain (0x8)
    // gives 0xE. The cast makes the inverted mask a full 64 bits wide.
    setFlags(on ? (m_flags | bit) : (m_flags & ~uint64_t(bit)));
    didChange(key);
}

QString KesaAthleteWeightHistoryItem::plainNotes() const
{
    return plainTextOfNotes(m_notes);
}

void KesaAthleteWeightHistoryItem::setPicture(const QImage& image)
{
    // A null image stores empty bytes, which removes the picture.
    setPicturePng(image.isNull() ? QByteArray() : PNGDataRepresentation(imageReducedToFit(image, 1024)));
}

// ---------------------------------------------------------------------------------------------
// Dependent values, cloning and comparison

void KesaAthleteWeightHistoryItem::adjustDependendKeys()
{
    // Absent values are read as 0 here and below, so a stored 0 counts as missing and can be
    // filled in.
    const double w = weight().value_or(0);
    if (w <= 0) return;
    const double fm = value(KeyBodyFatMass).value_or(0), fp = value(KeyBodyFatPercent).value_or(0);
    // At weight 80, a fat mass of 16 gives 20 percent, and 20 percent gives a mass of 16. When
    // both are already positive neither is touched, even if they disagree.
    if (fm > 0 && fp == 0) setValue(KeyBodyFatPercent, fm / w * 100);
    else if (fp > 0 && fm == 0) setValue(KeyBodyFatMass, fp / 100 * w);
    // The visceral rating is handled as a percentage of the weight, just like the body-fat pair.
    const double vm = value(KeyVisceralFatMass).value_or(0), vr = value(KeyVisceralFatRating).value_or(0);
    if (vm > 0 && vr == 0) setValue(KeyVisceralFatRating, vm / w * 100);
    else if (vr > 0 && vm == 0) setValue(KeyVisceralFatMass, w * (vr / 100));
}

void KesaAthleteWeightHistoryItem::adjustDependendKeysForKey(QStringView key)
{
    // The new value must already be set when this is called, since the weight and the pairs are
    // read from the entry and `key` only says which one moved.
    const double w = weight().value_or(0);
    if (w <= 0) return;
    // An unknown name gives nullopt, which equals no key, so none of the branches below runs.
    const std::optional<NumberKey> changed = numberKeyForName(key);
    const bool isWeight = changed == KeyWeight;
    // Unlike adjustDependendKeys, this overwrites a partner that is already present. A mass that
    // was cleared or set to 0 leaves the percentage alone.
    if (value(KeyBodyFatMass).value_or(0) > 0 && changed == KeyBodyFatMass)
        setValue(KeyBodyFatPercent, *value(KeyBodyFatMass) / w * 100);
    // With 20 percent stored, a weight changed from 80 to 75 moves the mass from 16 to 15. If only
    // the mass is stored, a new weight changes nothing.
    if (value(KeyBodyFatPercent).value_or(0) > 0 && (changed == KeyBodyFatPercent || isWeight))
        setValue(KeyBodyFatMass, *value(KeyBodyFatPercent) / 100 * w);
    if (value(KeyVisceralFatMass).value_or(0) > 0 && changed == KeyVisceralFatMass)
        setValue(KeyVisceralFatRating, *value(KeyVisceralFatMass) / w * 100);
    if (value(KeyVisceralFatRating).value_or(0) > 0 && (changed == KeyVisceralFatRating || isWeight))
        setValue(KeyVisceralFatMass, w * *value(KeyVisceralFatRating) / 100);
}

int KesaAthleteWeightHistoryItem::numberOfClonableNonNilValues() const
{
    // The threshold source counts when it is not null, so an empty but non-null string is
    // included. An entry with a date, a weight and a resting heart rate gives 3.
    int count = (m_date ? 1 : 0) + (m_thresholdSourceActivityTypeId.isNull() ? 0 : 1);
    for (int k = 0; k < NumberKeyCount; ++k) count += value(NumberKey(k)) ? 1 : 0;
    return count;
}

void KesaAthleteWeightHistoryItem::cloneNonNilValuesFromItem(const KesaAthleteWeightHistoryItem& other)
{
    // Each value is filled through its setter, so observers see the merge as ordinary changes.
    // Flags, flag notes, notes and picture are not taken over.
    if (!m_date && other.m_date) setDate(other.m_date);
    for (int k = 0; k < NumberKeyCount; ++k) {
        if (!value(NumberKey(k)) && other.value(NumberKey(k))) setValue(NumberKey(k), other.value(NumberKey(k)));
        // The threshold source is no number, so it is handled right after the swim pace, the same
        // place it has in the archive order and in cleanupCompare.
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
    // With treatNilAsEqual the result depends on the side: 70 against absent is 0, but absent
    // against 70 is 1. Such a comparison finds duplicates and must not be used as a sort order.
    if (mine) return treatNilAsEqual ? 0 : -1;
    if (theirs) return 1;
    return 0;
}

// Only a null string is absent; an empty non-null one is a present value.
std::optional<QString> optionalText(const QString& text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

int KesaAthleteWeightHistoryItem::cleanupCompare(const KesaAthleteWeightHistoryItem& other, bool treatNilAsEqual) const
{
    // The first differing key decides, starting with the date. Flags, flag notes, notes and
    // picture are never looked at, so a result of 0 does not rule out differences there.
    int result = compareLogValue(m_date, other.m_date, treatNilAsEqual);
    for (int k = 0; k < NumberKeyCount && result == 0; ++k) {
        result = compareLogValue(value(NumberKey(k)), other.value(NumberKey(k)), treatNilAsEqual);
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
        // Starts from the base class's table so that its properties stay available beside the rows
        // added here.
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::forEachStored([&t](const auto& row) { row.addTo(t); });
        const QString date = QString::fromLatin1(Declared::date.key);
        // Both properties read the full date and differ only in the part their setter replaces.
        // They depend on "date" because a change to it alters what they return.
        t.property("dateOnly", &I::date, &I::setDateOnly)
            .property("time", &I::date, &I::setTime)
            .dependsOn("dateOnly", {date})
            .dependsOn("time", {date});
        for (const LogEntryFlagKey& flag : kLogEntryFlagKeys) {
            // The bit is captured by value for use after the loop. Writing goes through setFlag,
            // so a write by key is announced like setInjured and its siblings.
            t.computed<I>(
                QString::fromLatin1(flag.key), [bit = flag.bit](const I& item) { return platform::Value((item.m_flags & bit) != 0); },
                [bit = flag.bit](I& item, const platform::Value& v) { item.setFlag(bit, v.toBool()); }, true);
        }
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------------------------------------
// Archive

void KesaAthleteWeightHistoryItem::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::forEachStored([&](const auto& row) { row.encode(*this, coder); });
}

bool KesaAthleteWeightHistoryItem::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::forEachStored([&](const auto& row) { row.decode(*this, coder); });
    const Declared::NumberRow& weight = Declared::numbers[KeyWeight];
    // The row has already tried "nweight"; only when that gave nothing is the old key consulted,
    // so a newer value wins.
    if (!m_numbers.weight && coder.containsValueForKey(QLatin1StringView(weight.key))) {
        const double legacyWeight = coder.decodeDoubleForKey(QLatin1StringView(weight.key));
        // An old weight of 0 or less is taken as none recorded: 72.5 is kept, 0 leaves the weight
        // absent. The member is set directly, so loading does not announce a change here.
        if (legacyWeight > 0) m_numbers.weight = legacyWeight;
    }
    // Older archives kept the picture as image bytes under the property's own key.
    if (m_picturePng.isEmpty())
        m_picturePng = decodeLegacyPicture(coder, QLatin1StringView(Declared::picture.key), "athlete log entry");
    // Checked last so that failures in the fallback reads count too. On false the entry keeps
    // whatever was decoded before.
    return !coder.hasFailed();
}
