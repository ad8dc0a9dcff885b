#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

// The numeric values of an entry, in the order of the log's value keys: the name each is stored
// and read by (the key-value key), and its NumberKey (Key<Name>).
#define ATHLETE_LOG_NUMBERS(X) \
    X(weight, Weight)                                     \
    X(restingHeartrate, RestingHeartrate)                 \
    X(maximumHeartrate, MaximumHeartrate)                 \
    X(VO2max, VO2max)                                     \
    X(bodyFatMass, BodyFatMass)                           \
    X(bodyFatPercent, BodyFatPercent)                     \
    X(totalBodyWater, TotalBodyWater)                     \
    X(basalMetabolicRate, BasalMetabolicRate)             \
    X(activeMetabolicRate, ActiveMetabolicRate)           \
    X(metabolicAge, MetabolicAge)                         \
    X(boneMass, BoneMass)                                 \
    X(muscleMass, MuscleMass)                             \
    X(visceralFatMass, VisceralFatMass)                   \
    X(physiqueRating, PhysiqueRating)                     \
    X(visceralFatRating, VisceralFatRating)               \
    X(skinfold, Skinfold)                                 \
    X(bloodPressureSystolic, BloodPressureSystolic)       \
    X(bloodPressureDiastolic, BloodPressureDiastolic)     \
    X(sleepHours, SleepHours)                             \
    X(sleepQuality, SleepQuality)                         \
    X(mood, Mood)                                         \
    X(calorieIntake, CalorieIntake)                       \
    X(recoveryHeartrate, RecoveryHeartrate)               \
    X(lactateThresholdPace, LactateThresholdPace)         \
    X(lactateThresholdPower, LactateThresholdPower)       \
    X(lactateThresholdTrimp, LactateThresholdTrimp)       \
    X(lactateThresholdSwimPace, LactateThresholdSwimPace) \
    X(cholesterolLowDensity, CholesterolLowDensity)       \
    X(cholesterolHighDensity, CholesterolHighDensity)     \
    X(cholesterolTriglyceride, CholesterolTriglyceride)   \
    X(bloodSugarFastening, BloodSugarFastening)           \
    X(bloodSugarTolerance, BloodSugarTolerance)           \
    X(boneDensity, BoneDensity)

// One dated entry of the athlete log: the body and health values recorded for one moment. Every
// value is optional; an absent value means the entry records nothing for it. The calculations,
// zone sets and charts read entries by their accessors or by key ("weight", "VO2max", ...).
//
// Every setter announces its change under the value's key ("weight", "date", "injured"...); the
// athlete observes the entries of its log for undo. Main thread while in a document's log.
class KesaAthleteWeightHistoryItem : public platform::Observable {
public:
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();
    const char* className() const override { return "KesaAthleteWeightHistoryItem"; }
    // The archived form: "date" always, each present value under its key (the weight under
    // "nweight"), "flags" always, the notes and picture as they were read.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // The numeric values, in the order of the log's value keys (the date comes before them).
#define ATHLETE_LOG_NUMBER_KEY(name, Name) Key##Name,
    enum NumberKey : int { ATHLETE_LOG_NUMBERS(ATHLETE_LOG_NUMBER_KEY) NumberKeyCount };
#undef ATHLETE_LOG_NUMBER_KEY

    // Bits of flags(); other bits are kept as they are.
    enum Flags : uint64_t { Injured = 0x2, Sick = 0x4, Pain = 0x8 };

    // An entry dated now with no values.
    KesaAthleteWeightHistoryItem();
    explicit KesaAthleteWeightHistoryItem(std::optional<platform::Date> date);
    KesaAthleteWeightHistoryItem(std::optional<platform::Date> date, std::optional<double> weight,
                                 std::optional<double> restingHR, std::optional<double> maxHR,
                                 std::optional<double> vo2max);

    // A copy; the copy is never marked pre-existing.
    std::shared_ptr<KesaAthleteWeightHistoryItem> copy() const;

    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date);
    // Keeps the hour and minute and takes the day of `day` (current calendar); seconds 0.
    void setDateOnly(std::optional<platform::Date> day);
    // Keeps the day and takes the hour and minute of `time`; seconds 0.
    void setTime(std::optional<platform::Date> time);

    const std::optional<double>& value(NumberKey key) const;
    void setValue(NumberKey key, std::optional<double> value);

    // By key name ("weight", "restingHeartrate", ..., as stored); nullopt for an unknown name.
    static std::optional<NumberKey> numberKeyForName(QStringView name);
    static QString nameOfNumberKey(NumberKey key);
    // nullopt for an unknown key and for an absent value.
    std::optional<double> valueForKey(QStringView name) const;
    // false for an unknown key.
    bool setValueForKey(QStringView name, std::optional<double> value);

    const std::optional<double>& weight() const { return value(KeyWeight); }
    void setWeight(std::optional<double> v) { setValue(KeyWeight, v); }
    const std::optional<double>& restingHeartrate() const { return value(KeyRestingHeartrate); }
    void setRestingHeartrate(std::optional<double> v) { setValue(KeyRestingHeartrate, v); }
    const std::optional<double>& maximumHeartrate() const { return value(KeyMaximumHeartrate); }
    void setMaximumHeartrate(std::optional<double> v) { setValue(KeyMaximumHeartrate, v); }
    const std::optional<double>& VO2max() const { return value(KeyVO2max); }
    void setVO2max(std::optional<double> v) { setValue(KeyVO2max, v); }
    const std::optional<double>& recoveryHeartrate() const { return value(KeyRecoveryHeartrate); }
    void setRecoveryHeartrate(std::optional<double> v) { setValue(KeyRecoveryHeartrate, v); }
    // m/s
    const std::optional<double>& lactateThresholdPace() const { return value(KeyLactateThresholdPace); }
    void setLactateThresholdPace(std::optional<double> v) { setValue(KeyLactateThresholdPace, v); }
    // W
    const std::optional<double>& lactateThresholdPower() const { return value(KeyLactateThresholdPower); }
    void setLactateThresholdPower(std::optional<double> v) { setValue(KeyLactateThresholdPower, v); }
    // TRIMP per hour
    const std::optional<double>& lactateThresholdTrimp() const { return value(KeyLactateThresholdTrimp); }
    void setLactateThresholdTrimp(std::optional<double> v) { setValue(KeyLactateThresholdTrimp, v); }
    // m/s
    const std::optional<double>& lactateThresholdSwimPace() const { return value(KeyLactateThresholdSwimPace); }
    void setLactateThresholdSwimPace(std::optional<double> v) { setValue(KeyLactateThresholdSwimPace, v); }

    uint64_t flags() const { return m_flags; }
    void setFlags(uint64_t flags);
    // One bit of flags each ("injured", "sick", "pain"); setting one announces "flags" (and itself).
    bool injured() const { return m_flags & Injured; }
    void setInjured(bool on) { setFlag(Injured, on); }
    bool sick() const { return m_flags & Sick; }
    void setSick(bool on) { setFlag(Sick, on); }
    bool pain() const { return m_flags & Pain; }
    void setPain(bool on) { setFlag(Pain, on); }
    const QString& flagNotes() const { return m_flagNotes; }
    void setFlagNotes(const QString& notes);
    const QString& thresholdSourceActivityTypeId() const { return m_thresholdSourceActivityTypeId; }
    void setThresholdSourceActivityTypeId(const QString& id);

    // Styled free notes (an attributed string object, or null) and the picture's PNG form (empty
    // for none). Pictures are stored reduced to fit 1024 × 1024 (setPicture).
    const platform::Value& notes() const { return m_notes; }
    void setNotes(const platform::Value& notes);
    // The notes as plain text; empty when there are none.
    QString plainNotes() const;
    const QByteArray& picturePng() const { return m_picturePng; }
    void setPicturePng(const QByteArray& png);
    void setPicture(const QImage& image);

    // Fills the body-fat and visceral-fat pairs from each other and the weight (importers, after
    // setting values); the ForKey form after the user changed `key` (a new weight keeps the
    // percentages and recomputes the masses). Nothing without a positive weight.
    void adjustDependendKeys();
    void adjustDependendKeysForKey(QStringView key);
    // The value keys (the date and the 34 values, in order) this entry has.
    int numberOfClonableNonNilValues() const;
    // Fills values this entry lacks from the other; present values are never overwritten.
    void cloneNonNilValuesFromItem(const KesaAthleteWeightHistoryItem& other);
    // Chained comparison over the value keys: −1, 0, 1. With treatNilAsEqual, 0 means the other
    // entry duplicates this one (every value it has is equal here; this one may hold more).
    int cleanupCompare(const KesaAthleteWeightHistoryItem& other, bool treatNilAsEqual) const;

    // The keys whose changes the athlete records for undo: the date, the values, the flag bits,
    // the flag notes, notes, picture and threshold source.
    static const QStringList& observedKeys();

    bool isPreExisting() const { return m_isPreExisting; }
    void setIsPreExisting(bool value) { m_isPreExisting = value; }

    // Interpolation between an earlier value a and a later value b at ratio r (0 at a, 1 at b): both
    // present a + (b − a) × r (the integer form truncated toward zero); one present, that one.
    static std::optional<double> interpolateDoubleBetween(std::optional<double> a, std::optional<double> b, double r);
    static std::optional<double> interpolateIntegerBetween(std::optional<double> a, std::optional<double> b, double r);
    // A new entry dated `date` between an earlier and a later one: weight by the double form, the
    // heart rates and VO2max by the integer form, the thresholds from the earlier entry only.
    static std::shared_ptr<KesaAthleteWeightHistoryItem>
    interpolatedHistoryItemWithDate(platform::Date date, const KesaAthleteWeightHistoryItem& earlier,
                                    const KesaAthleteWeightHistoryItem& later, double ratio);

private:
    struct Declared;
#define ATHLETE_LOG_NUMBER_FIELD(name, Name) std::optional<double> name;
    struct Numbers {
        ATHLETE_LOG_NUMBERS(ATHLETE_LOG_NUMBER_FIELD)
    };
#undef ATHLETE_LOG_NUMBER_FIELD

    void setFlag(Flags bit, bool on);

    std::optional<platform::Date> m_date;
    Numbers m_numbers;
    uint64_t m_flags = 0;
    QString m_flagNotes;
    QString m_thresholdSourceActivityTypeId;
    bool m_isPreExisting = false;
    // Kept as read and written back unchanged (styled notes, the picture's PNG form).
    platform::Value m_notes;
    QByteArray m_picturePng;
};
