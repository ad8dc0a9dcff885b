/*
 * Holds the data of one sporting activity, announces changes to it by key, and writes it to and
 * reads it from keyed archives. The track exists in two forms, decoded points in m_track and a
 * compressed archive in m_compressedTrackCache: installing points drops the compressed form, while
 * unloading them keeps it so that it can be inflated again. The summary numbers are described
 * once, as rows in Declared, and the setters, copying, archiving and key-value table work from
 * those rows. Decoding assigns the fields directly and so ends with bindChildren, which points
 * laps and weather back at their activity. Tracks compressed ahead of need count towards one
 * process-wide total, which has to be given back before such a cache is replaced.
 */
#include "src/core/model/Activity.h"
#include "src/core/model/TrackStepLengths.h"

#include "BRFramework/BRSHA256HashValue.h"
#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/text/TimeZone.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/values/Uuid.h"
#include "src/core/units/Units.h"
#include "src/core/model/CurrentUnitsProperty.h"
#include "src/core/model/ImportHashDigest.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "src/core/model/PlainNotes.h"
#include "src/core/model/SummaryValueRows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

using platform::Date;
using platform::Value;
using platform::ValueArray;

namespace {

// An absent number becomes a null value and not zero, so a measured 0 and no measurement stay
// distinct in the archive.
template <class T> Value numberValue(const std::optional<T>& v)
{
    return v ? Value(*v) : Value();
}

// The test is for null and not for empty: an empty string that is not null is passed on as text.
// cleanStrings turns such strings into null for the fields where the difference must not reach the
// archive.
Value textValue(const QString& text)
{
    return text.isNull() ? Value() : Value(text);
}

Value dateValue(const std::optional<Date>& date)
{
    return date ? Value(*date) : Value();
}

// Having no list gives a null value and an empty list gives an empty array; toStringList keeps the
// same distinction on the way back.
Value stringListValue(const std::optional<QStringList>& list)
{
    if (!list) return Value();
    ValueArray items;
    items.reserve(size_t(list->size()));
    for (const QString& s : *list) items.emplace_back(s);
    return Value(std::move(items));
}

// The array refers to the same objects as the vector, so encoding or reading it by key works on
// the live laps, markers or segments and not on copies.
template <class T> Value objectArrayValue(const std::vector<std::shared_ptr<T>>& objects)
{
    ValueArray items;
    items.reserve(objects.size());
    for (const auto& o : objects) items.emplace_back(platform::ObjectPtr(o));
    return Value(std::move(items));
}

using platform::decodeData;
using platform::decodeDate;
using platform::decodeDoubleNumber;
using platform::decodeText;

// An array whose members are all of the value classes listed; anything else fails the decode.
std::optional<ValueArray> decodeArray(platform::KeyedUnarchiver& coder, QAnyStringView key,
                                      std::initializer_list<const char*> members, bool (*accept)(const Value&))
{
    // The array classes are added here, so callers name just the classes that may occur inside the
    // array.
    std::vector<const char*> classes{"NSArray", "NSMutableArray"};
    classes.insert(classes.end(), members.begin(), members.end());
    const Value v = coder.decodeObjectOfClasses(platform::ArchiveClassList(classes), key);
    // An absent array and a failed decode both come back as nullopt. Callers that must tell them
    // apart ask coder.hasFailed(), which initWithCoder does once at its end.
    if (coder.hasFailed() || v.isNull()) return std::nullopt;
    if (!v.isArray()) {
        coder.failWithText(QStringLiteral("Expected an array"));
        return std::nullopt;
    }
    // The class list covers every depth of the array at once, so it cannot say what the top level
    // may hold. For originalLapData it lets strings and numbers through because the dictionaries
    // contain them, and this check is what refuses a bare string as a lap.
    for (const Value& item : v.toArray()) {
        if (!accept(item)) {
            coder.failWithText(QStringLiteral("An array holds a value of the wrong kind"));
            return std::nullopt;
        }
    }
    return v.toArray();
}

bool isStringValue(const Value& v)
{
    return v.isString();
}
bool isNumberValue(const Value& v)
{
    return v.isNumber();
}
// Segment ids may be stored as text or as numbers, and both are kept in the form in which they
// arrive.
bool isPlainValue(const Value& v)
{
    return v.isString() || v.isNumber();
}
bool isObjectValue(const Value& v)
{
    return v.isObject();
}
// Looks at the top level alone; the entries inside the dictionary are limited by the class list
// given to decodeArray.
bool isLapDictionary(const Value& v)
{
    return v.isDictionary();
}

std::optional<QStringList> toStringList(const std::optional<ValueArray>& items)
{
    if (!items) return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(items->size()));
    for (const Value& v : *items) list.push_back(v.toString());
    return list;
}

// An object of another class than T is dropped without failing the decode, so the result can be
// shorter than the input. isObjectValue has checked only that each item is some object.
template <class T> std::vector<std::shared_ptr<T>> toObjects(const ValueArray& items)
{
    std::vector<std::shared_ptr<T>> out;
    out.reserve(items.size());
    for (const Value& v : items)
        if (auto o = v.toObject<T>()) out.push_back(std::move(o));
    return out;
}

} // namespace

// The rows of the summary values, in archive order: the values an activity shares with its laps,
// with the activity's own training-load values and effective power after the first list. The
// device's laps are stored between the two lists, by hand. Each number is written also when absent.
struct Activity::Declared {
    using C = Activity;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using Values = SummaryValueRows<C, &C::m_values>;
    // These four are members of the activity itself, whereas the rows of Values reach their
    // numbers through m_values.
    static constexpr Row<std::optional<double>> trainingIntensity{"trainingIntensity", &C::m_trainingIntensity};
    static constexpr Row<std::optional<double>> trainingStressLevel{"trainingStressLevel", &C::m_trainingStressLevel};
    static constexpr Row<std::optional<double>> trimp{"trimp", &C::m_trimp};
    static constexpr Row<std::optional<double>> effectivePower{"effectivePower", &C::m_effectivePower};

    // Before the device's laps, and after them.
    static constexpr platform::DeclaredProperties totals{Values::totals, trainingIntensity, trainingStressLevel,
                                                         trimp, effectivePower};
    static constexpr const auto& motion = Values::motion;
    // Used where the place of the lap data between the two lists does not matter: copying, the
    // fallback to older keys, and the key-value table. The archive methods have to call totals and
    // motion separately.
    static constexpr platform::DeclaredProperties all{totals, motion};
};

// Each entry of SUMMARY_VALUES becomes a setter that goes through its row, so setting a value from
// code and setting it through the rows take the same path. The macro is defined again below
// because the activity's own four rows sit in Declared directly and not in Declared::Values.
#define ACTIVITY_VALUE(T, name, Name)                                                                     \
    void Activity::set##Name(std::optional<T> v) { Declared::Values::name.set(*this, v); }
SUMMARY_VALUES(ACTIVITY_VALUE)
#undef ACTIVITY_VALUE
#define ACTIVITY_VALUE(T, name, Name)                                                                     \
    void Activity::set##Name(std::optional<T> v) { Declared::name.set(*this, v); }
ACTIVITY_VALUE(double, trainingIntensity, TrainingIntensity)
ACTIVITY_VALUE(double, trainingStressLevel, TrainingStressLevel)
ACTIVITY_VALUE(double, trimp, Trimp)
ACTIVITY_VALUE(double, effectivePower, EffectivePower)
#undef ACTIVITY_VALUE

// ---------------------------------------------------------------------------------------------
// Creation

Activity::Activity()
    : m_track(ActivityTrack()), m_extents(std::make_shared<GeoMapExtents>()), m_date(Date::now()),
      m_timeZoneName(platform::TimeZone::local().name()), m_weatherData(std::make_shared<KesaWeatherData>()),
      m_uniqueId(platform::uuidString())
{
    // The weather object refers back to its activity by plain pointer. Whenever m_weatherData is
    // replaced the link must be set again, as bindChildren does after decoding.
    m_weatherData->setActivity(this);
}

// Delegates first, so the id, date, time zone and weather are in place before the points replace
// the empty track. No change is announced, since nothing can observe the object yet.
Activity::Activity(TrackPointVector track) : Activity()
{
    // The count has to be read before the next line moves the points out of the vector.
    m_numberOfTrackPoints = int64_t(track.size());
    m_track.emplace(std::move(track));
}

// Both calls undo what is recorded outside the object. Without the first, the process-wide total
// would keep counting bytes that are gone; without the second, step lengths would stay recorded
// under an address that a later activity may be given.
Activity::~Activity()
{
    releaseCompressedAhead();
    TrackStepLengths::forget(this);
}

platform::Object& Activity::lapOwnerObject()
{
    return *this;
}

// Gives the laps and the weather their pointer to this activity. It is needed after either has
// been replaced, and it expects m_weatherData to be set, while absent laps are skipped.
void Activity::bindChildren()
{
    if (m_laps)
        for (const auto& lap : *m_laps) lap->setActivity(this);
    m_weatherData->setActivity(this);
}

// ---------------------------------------------------------------------------------------------
// Track

void Activity::setTrack(std::optional<TrackPointVector> track)
{
    // Installing points and unloading them differ in what follows. With nullopt the point count
    // and the compressed cache stay as they are, because they still describe the track that was
    // unloaded; with points both have to be brought in line with the new track.
    const bool installs = track.has_value();
    // The change is announced by hand because the points are moved straight into the optional.
    willChange(QStringLiteral("track"));
    if (installs) m_track.emplace(std::move(*track));
    else m_track.reset();
    // Dropped before didChange, so that an observer reacting to the new track does not meet step
    // lengths worked out from the old points.
    TrackStepLengths::forget(this);
    didChange(QStringLiteral("track"));
    if (installs) {
        setNumberOfTrackPoints(m_track->count());
        // The compressed bytes describe the previous points, and keeping them would let
        // makeTrackFileWrapper write the old track. The null test spares observers an announcement
        // when there was no cache.
        if (!m_compressedTrackCache.isNull()) setCompressedTrackCache(QByteArray());
    }
}

void Activity::setNumberOfTrackPoints(int64_t count)
{
    // Setting the same count again announces nothing, which matters because setTrack calls this on
    // every install and hasTrackData depends on this key.
    if (count == m_numberOfTrackPoints) return;
    changeValue(QStringLiteral("numberOfTrackPoints"), m_numberOfTrackPoints, count);
}

void Activity::setCompressedTrackCache(const QByteArray& data)
{
    // The bytes counted ahead belong to the cache about to be replaced, so they leave the total
    // first. A cache set through here is not counted itself, whatever its size.
    releaseCompressedAhead();
    changeValue(QStringLiteral("compressedTrackCache"), m_compressedTrackCache, data);
}

void Activity::setTrackPeakIndexes(std::vector<int64_t> v)
{
    changeValue(QStringLiteral("trackPeakIndexes"), m_trackPeakIndexes, std::move(v));
}

void Activity::setLaps(std::optional<std::vector<LapMetricsPtr>> laps)
{
    changeValue(QStringLiteral("laps"), m_laps, std::move(laps));
    // New laps may still point at another activity or at none, so the links are renewed as soon as
    // they are stored.
    bindChildren();
}

void Activity::setMarkers(std::vector<TrackPointMarkerPtr> markers)
{
    changeValue(QStringLiteral("markers"), m_markers, std::move(markers));
}

void Activity::setBestSegments(std::optional<std::vector<KesaActivitySegmentPtr>> segments)
{
    changeValue(QStringLiteral("bestSegments"), m_bestSegments, std::move(segments));
}

// The comparison is between pointers: passing the stored object itself does nothing, while a
// different object with equal coordinates counts as a change. What is stored is a copy, so later
// edits to the caller's object do not reach the activity.
void Activity::setStartLocation(const GeoCoordinatePtr& v)
{
    if (v == m_startLocation) return;
    changeValue(QStringLiteral("startLocation"), m_startLocation, v ? v->copy() : nullptr);
}

void Activity::setEndLocation(const GeoCoordinatePtr& v)
{
    if (v == m_endLocation) return;
    changeValue(QStringLiteral("endLocation"), m_endLocation, v ? v->copy() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Derived values

QString Activity::plainNotes() const
{
    return plainTextOfNotes(m_notes);
}

QString Activity::timeOfDayString() const
{
    return m_date ? timeOfDayStringInTimezoneWithDate(*m_date) : QString();
}

QString Activity::timeOfDayStringInTimezoneWithDate(Date date) const
{
    // One formatter for every activity; used from the main thread only. Without a known zone it
    // keeps the zone of its previous use.
    static platform::DateFormatter* formatter = [] {
        // Created on first use and kept for the life of the process, since setting up a formatter
        // for every row of a list would be costly.
        auto* f = new platform::DateFormatter();
        // Without a date part the text holds just the clock time.
        f->setDateStyle(platform::DateFormatter::Style::None);
        f->setTimeStyle(platform::DateFormatter::Style::Short);
        return f;
    }();
    if (!m_timeZoneName.isEmpty()) {
        if (auto zone = platform::TimeZone::fromName(m_timeZoneName)) formatter->setTimeZone(*zone);
    }
    return formatter->stringFromDate(date);
}

// Strips the day and leaves the clock time, so that activities of different days can be compared
// or sorted by when they started. A start read as 07:30:15 in May and one read as 07:30:15 in June
// give the same result, because year, month and day are left unset. Fractions of a second are
// lost.
std::optional<Date> Activity::timeOfDay() const
{
    if (!m_date) return std::nullopt;
    const platform::Calendar calendar = platform::Calendar::current();
    const auto all = calendar.components(platform::Calendar::Hour | platform::Calendar::Minute |
                                             platform::Calendar::Second,
                                         *m_date);
    platform::DateComponents c;
    c.hour = all.hour;
    c.minute = all.minute;
    c.second = all.second;
    return calendar.dateFromComponents(c);
}

// The type is looked up in the document by its id on each call and is not held here. The result is
// null for an activity outside a document or without a type id, so callers have to test it.
std::shared_ptr<KesaActivityType> Activity::activityType() const
{
    if (!m_kesaData || m_activityTypeId.isNull()) return nullptr;
    return m_kesaData->activityTypeForId(m_activityTypeId);
}

QString Activity::localizedActivityType() const
{
    const auto type = activityType();
    return type ? type->localizedName() : QString();
}

// A single lap would just repeat the whole activity, so it is reported as no laps. With two or
// more laps the list is returned unchanged, and so is an empty one.
std::optional<std::vector<LapMetricsPtr>> Activity::lapsForOutline() const
{
    if (m_laps && m_laps->size() == 1) return std::nullopt;
    return m_laps;
}

// Membership is decided by unique id, so another object decoded with the same id gives the same
// answer.
bool KesaDocumentServices::isLatestImportActivity(const Activity& activity) const
{
    return latestImportActivityIds().contains(activity.uniqueId());
}

bool Activity::isNewImport() const
{
    return m_kesaData && m_kesaData->isLatestImportActivity(*this);
}

// Chooses between swimming pace and ordinary pace by the activity's type, and each has its own
// metric flag in options. An activity whose type is unknown is treated as not swimming.
double Activity::paceOrSwimPaceForSpeed(std::optional<double> speed, int64_t options) const
{
    // Pace is the inverse of speed and has no finite value at standstill, so 0 stands for having
    // no pace, both for a speed of zero and for an absent one.
    if (!speed || *speed == 0) return 0.0;
    const auto type = activityType();
    if (type && type->isSwimmingActivity())
        return units::swimPaceFromMetresPerSecond(*speed, units::isIncludedUnitFlag(options, kUnitOptionMetricSwimDistance));
    return units::paceFromMetresPerSecond(*speed, units::isIncludedUnitFlag(options, kUnitOptionMetricSpeed));
}

double Activity::peakAltitude() const
{
    // The peak indexes belong to the summary and are there even while the points are unloaded, in
    // which case there is no altitude to read. The resulting 0.0 cannot be told from a peak at an
    // altitude of zero.
    if (m_trackPeakIndexes.empty() || !m_track) return 0.0;
    const int64_t index = m_trackPeakIndexes.front();
    // The indexes are stored apart from the points and can come from an archive, so the index is
    // checked against the track that is loaded now.
    if (index < 0 || index >= m_track->count()) return 0.0;
    return m_track->points()[size_t(index)].altitude();
}

// Returns the first segment of the type, in stored order. Passing 0 for units accepts any length;
// any other value is compared exactly, so 1000.0 finds a segment stored with 1000.0 but not one
// with 1000.5.
KesaActivitySegmentPtr Activity::segmentOfType(int32_t type, double units) const
{
    if (!m_bestSegments) return nullptr;
    for (const auto& segment : *m_bestSegments)
        if (segment->type() == type && (units == 0 || segment->units() == units)) return segment;
    return nullptr;
}

QString Activity::debugDescription() const
{
    QString text = platform::formatC(QStringLiteral("<Activity: %p> {\n"), Value(int64_t(quintptr(this))));
    const auto line = [&text](const char* name, const Value& value) {
        text += platform::formatC(QStringLiteral("  %s: %@\n"), Value(QString::fromLatin1(name)), value);
    };
    line("uniqueId", textValue(m_uniqueId));
    line("date", dateValue(m_date));
    line("timeZoneName", textValue(m_timeZoneName));
    line("location", textValue(m_location));
    line("route", textValue(m_route));
    line("activityTypeId", textValue(m_activityTypeId));
    line("mood", textValue(m_mood));
    line("constitution", textValue(m_constitution));
    line("intensity", textValue(m_intensity));
    line("equipmentIds", stringListValue(m_equipmentIds));
    line("notes", textValue(plainNotes()));
    line("tags", stringListValue(m_tags));
    line("weatherData", Value(m_weatherData->debugDescription()));
    line("rating", numberValue(m_rating));
    text += platform::formatC(QStringLiteral("  flags: 0x%llx\n"), Value(int64_t(m_flags)));
    line("importHash", textValue(m_importHash));
    // The rows have different value types, so a generic lambda picks the conversion from the type
    // of the field each row refers to.
    const auto row = [&line, this](const auto& declared) {
        line(declared.key, platform::ValueConvert<std::decay_t<decltype(declared.ref(*this))>>::to(declared.ref(*this)));
    };
    Declared::motion.forEach(row);
    Declared::totals.forEach(row);
    // Just the number of segments is printed, and 0 stands both for an empty list and for none.
    line("bestSegments", Value(int64_t(m_bestSegments ? m_bestSegments->size() : 0)));
    line("regionInfoCountryCode", textValue(m_regionInfoCountryCode));
    line("regionInfoDivision", textValue(m_regionInfoDivision));
    line("regionInfoCity", textValue(m_regionInfoCity));
    line("heartrateVariability", numberValue(m_heartrateVariability));
    line("compressedRRData", m_compressedRRData.isNull() ? Value() : Value(m_compressedRRData));
    line("stravaSegmentIds", m_stravaSegmentIds ? Value(*m_stravaSegmentIds) : Value());
    text += QStringLiteral("}");
    return text;
}

// ---------------------------------------------------------------------------------------------
// Identity

void Activity::makeImportHash()
{
    // A hash once made is kept. It stands for the activity as it was imported, so later edits of
    // the track or the date must not alter it.
    if (!m_importHash.isNull()) return;
    QString hash;
    if (hasTrackData()) {
        ImportHashDigest digest;
        // The points are fed to the digest before finish is called, which closes it and yields the
        // text.
        digest.feedInParallel(trackPoints());
        hash = digest.finish();
    } else if (m_date) {
        // Without a track the start date is all there is to hash, so two trackless activities
        // whose time stamps read the same get the same import hash.
        hash = BRSHA256HashValue::hashFromData(GPSTimeStamp(*m_date).toUtf8());
    }
    if (!hash.isNull()) {
        setImportHash(hash);
    } else {
        // With neither track nor date the hash stays null and this log line is the only sign; a
        // later call will try again.
        platform::logText(platform::formatC(QStringLiteral("No import hash generated for this activity: %@"),
                                            dateValue(m_date)));
    }
}

// ---------------------------------------------------------------------------------------------
// Copying

void Activity::copyStaticPropertiesFrom(const Activity& other)
{
    // Copies what was entered or came with the import, through the setters so that the changes are
    // announced. The unique id and the import hash are left out, so this activity keeps its own
    // identity.
    setDate(other.m_date);
    setTimeZoneName(other.m_timeZoneName);
    setLocation(other.m_location);
    setRoute(other.m_route);
    setActivityTypeId(other.m_activityTypeId);
    setMood(other.m_mood);
    setConstitution(other.m_constitution);
    setIntensity(other.m_intensity);
    setEquipmentIds(other.m_equipmentIds);
    setNotes(other.m_notes);
    setTags(other.m_tags);
    // The values are copied into the weather object already held here. Sharing the other
    // activity's object would leave its back pointer naming the wrong owner.
    m_weatherData->copyValuesFrom(other.m_weatherData.get());
    setRating(other.m_rating);
    setFlags(other.m_flags);
    setOriginalLapData(other.m_originalLapData);
    setRegionInfoCountryCode(other.m_regionInfoCountryCode);
    setRegionInfoDivision(other.m_regionInfoDivision);
    setRegionInfoCity(other.m_regionInfoCity);
    setHeartrateVariability(other.m_heartrateVariability);
    setCompressedRRData(other.m_compressedRRData);
    setStravaSegmentIds(other.m_stravaSegmentIds);
}

void Activity::copyAllPropertiesFrom(const Activity& other)
{
    copyStaticPropertiesFrom(other);
    // Adding a row to Declared is enough to have it copied here. Absent values are copied too, so
    // a number that other lacks is cleared in this activity.
    Declared::all.forEach([this, &other](const auto& row) { row.set(*this, row.ref(other)); });
    setBestSegments(other.m_bestSegments);
    setStartLocation(other.m_startLocation);
    setEndLocation(other.m_endLocation);
}

void Activity::takeStoredSummaryOf(const Activity& other)
{
    // The unique id stays this activity's own even here, and neither the points nor the compressed
    // cache are taken: the count below describes a track that has to be supplied separately.
    copyAllPropertiesFrom(other);
    // What copyAllPropertiesFrom leaves out, as the summary archive lists it.
    setNumberOfTrackPoints(other.m_numberOfTrackPoints);
    setTrackFlags(other.m_trackFlags);
    setTrackPeakIndexes(other.m_trackPeakIndexes);
    // The vector is copied but the lap objects are shared. setLaps makes them point at this
    // activity, so from here on they no longer name other as their owner.
    setLaps(other.m_laps);
    setMarkers(other.m_markers);
    setExtents(other.m_extents);
    setEquipmentOld(other.m_equipmentOld);
    setEditable(other.m_editable);
    // Unlike the plain copies, this one also carries over the import hash.
    setImportHash(other.m_importHash);
    setModifiedDate(other.m_modifiedDate);
    setTrackThumbnailPhone_png(other.m_trackThumbnailPhonePng);
    setTrackThumbnailPad_png(other.m_trackThumbnailPadPng);
}

// Answers in advance whether updateActivityUsingDataFromActivity would do anything. The three
// conditions are the same in both methods and have to be changed together.
bool Activity::hasDataToTakeFromActivity(const Activity& other) const
{
    return (!m_originalLapData && other.m_originalLapData) ||
           (m_compressedRRData.isEmpty() && !other.m_compressedRRData.isEmpty()) ||
           (!m_stravaSegmentIds && other.m_stravaSegmentIds);
}

bool Activity::updateActivityUsingDataFromActivity(const Activity& other)
{
    // All three decisions are made before the first setter runs. That way the undo action is named
    // only when something will change, and a call with nothing to take returns false without
    // touching the undo manager.
    const bool takeLaps = !m_originalLapData && other.m_originalLapData;
    // An empty byte array counts as having no data, on either side. Data already present here is
    // not overwritten.
    const bool takeRR = m_compressedRRData.isEmpty() && !other.m_compressedRRData.isEmpty();
    const bool takeSegments = !m_stravaSegmentIds && other.m_stravaSegmentIds;
    if (!takeLaps && !takeRR && !takeSegments) return false;
    // At a grouping level above 1 the update is part of a larger operation, whose own action name
    // should remain.
    if (m_undoManager && m_undoManager->groupingLevel() <= 1)
        m_undoManager->setActionName(platform::localized(QStringLiteral("UNDO:Activity Update")));
    if (takeLaps) setOriginalLapData(other.m_originalLapData);
    if (takeRR) setCompressedRRData(other.m_compressedRRData);
    if (takeSegments) setStravaSegmentIds(other.m_stravaSegmentIds);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Stored forms

void Activity::encodeTrackWithCoder(platform::KeyedArchiver& coder) const
{
    // The inline track needs the points; an activity whose track is not loaded takes them from its
    // cache or its document for the length of this write.
    auto* self = const_cast<Activity*>(this);
    // The stream comes from the loaded points if there are any, then from the cache, and otherwise
    // from points loaded for the purpose. If there is still no track after loading,
    // compressedTrackData returns an empty array.
    QByteArray compressed;
    if (m_track) {
        // A loaded track is compressed afresh even if a cache exists, in whichever form the coder
        // asks for.
        compressed = compressedTrackData(encodeForLegacySyncing(coder));
    } else if (!encodeForLegacySyncing(coder) && !m_compressedTrackCache.isEmpty()) {
        // compressTrack and compressTrackAhead fill the cache in the form that is not meant for
        // legacy syncing, so a legacy sync cannot use it and has to go through the points.
        compressed = m_compressedTrackCache;
    } else {
        self->prepareForTrackEditing();
        compressed = compressedTrackData(encodeForLegacySyncing(coder));
    }
    if (!m_track) self->finalizeTrackEdits();
    // This flag is what makes decodeTrackWithCoder look for the compressed bytes and not for a
    // plain array under "track".
    coder.encodeBool(true, u"trackCompressed");
    coder.encodeObject(Value(compressed), u"compressedTrackData");
}

bool Activity::decodeTrackWithCoder(platform::KeyedUnarchiver& coder)
{
    // The compressed form is kept as it was read, without inflating it. m_track stays unloaded, so
    // opening a document with many activities does not pay for their points.
    if (coder.decodeBoolForKey(u"trackCompressed")) {
        // The cache field is assigned directly below and not through its setter, so any bytes
        // counted ahead have to be given back here.
        releaseCompressedAhead();
        m_compressedTrackCache = decodeData(coder, u"compressedTrackData");
        // The bytes are not inflated yet, so the count comes from the archive.
        // trackFromCompressedCache later uses it to limit how far they may inflate.
        m_numberOfTrackPoints = coder.decodeInt64ForKey(u"numberOfTrackPoints");
        return !coder.hasFailed();
    }
    // The plain form is decoded to points at once, and the count is taken from the points
    // themselves, replacing the one read from the archive. A track that cannot be decoded fails
    // the whole activity.
    auto track = TrackPoint::decodeTrack(coder, u"track");
    if (!track) return false;
    m_numberOfTrackPoints = int64_t(track->size());
    m_track.emplace(std::move(*track));
    TrackStepLengths::forget(this);
    return true;
}

void Activity::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Legacy syncing gets the type id under this key as well as under "activityTypeId".
    // initWithCoder reads it when the newer key has no text.
    if (encodeForLegacySyncing(coder)) coder.encodeObject(textValue(m_activityTypeId), u"activityType");
    // The track goes inside the archive only for network syncing. Otherwise it lives in a file of
    // its own, the one makeTrackFileWrapper produces, and the flag tells initWithCoder not to
    // expect it here; without the flag decoding would look for an inline track and fail.
    if (encodeForNetworkSyncing(coder)) encodeTrackWithCoder(coder);
    else coder.encodeBool(true, u"usesTrackWrappers");
    coder.encodeInt64(m_numberOfTrackPoints, u"numberOfTrackPoints");
    coder.encodeInt64(int64_t(m_trackFlags), u"trackFlags");
    ValueArray peaks;
    for (int64_t i : m_trackPeakIndexes) peaks.emplace_back(i);
    coder.encodeObject(Value(std::move(peaks)), u"trackPeakIndexes", platform::KeyedArchiver::Mutability::Mutable);
    // Absent laps are written as null and an empty list as an empty array, so the two are still
    // distinct after decoding.
    coder.encodeObject(m_laps ? objectArrayValue(*m_laps) : Value(), u"laps");
    coder.encodeObject(objectArrayValue(m_markers), u"markers", platform::KeyedArchiver::Mutability::Mutable);
    coder.encodeObject(m_extents ? Value(platform::ObjectPtr(m_extents)) : Value(), u"extents");
    coder.encodeObject(m_startLocation ? Value(platform::ObjectPtr(m_startLocation)) : Value(), u"startLocation");
    coder.encodeObject(m_endLocation ? Value(platform::ObjectPtr(m_endLocation)) : Value(), u"endLocation");
    coder.encodeObject(dateValue(m_date), u"date");
    coder.encodeObject(textValue(m_timeZoneName), u"timeZoneName");
    coder.encodeObject(textValue(m_location), u"location");
    coder.encodeObject(textValue(m_route), u"route");
    coder.encodeObject(textValue(m_activityTypeId), u"activityTypeId");
    coder.encodeObject(textValue(m_mood), u"mood");
    coder.encodeObject(textValue(m_constitution), u"constitution");
    coder.encodeObject(textValue(m_intensity), u"intensity");
    // The free equipment text of an older document stays with the activity it came with.
    if (!m_equipmentOld.isEmpty()) coder.encodeObject(textValue(m_equipmentOld), u"equipment");
    coder.encodeObject(stringListValue(m_equipmentIds), u"equipmentIds");
    coder.encodeObject(m_notes, u"notes");
    coder.encodeObject(stringListValue(m_tags), u"tags");
    coder.encodeObject(Value(platform::ObjectPtr(m_weatherData)), u"weatherData");
    // The lap data has to be written between totals and motion to keep the archive order described
    // at Declared.
    Declared::totals.encode(*this, coder);
    coder.encodeObject(m_originalLapData ? Value(*m_originalLapData) : Value(), u"originalLapData");
    Declared::motion.encode(*this, coder);
    coder.encodeObject(m_bestSegments ? objectArrayValue(*m_bestSegments) : Value(), u"bestSegments");
    coder.encodeBool(m_editable, u"editable");
    coder.encodeObject(numberValue(m_rating), u"nrating");
    coder.encodeInt64(int64_t(m_flags), u"flags");
    coder.encodeObject(textValue(m_uniqueId), u"uniqueId");
    coder.encodeObject(textValue(m_importHash), u"importHash");
    coder.encodeObject(dateValue(m_modifiedDate), u"modifiedDate");
    // From here on absent values are left out altogether, where the ones above are written as
    // null. Both read back as absent.
    if (!m_trackThumbnailPhonePng.isNull()) coder.encodeObject(Value(m_trackThumbnailPhonePng), u"trackThumbnailPhone_png");
    if (!m_trackThumbnailPadPng.isNull()) coder.encodeObject(Value(m_trackThumbnailPadPng), u"trackThumbnailPad_png");
    if (!m_regionInfoCountryCode.isNull()) coder.encodeObject(Value(m_regionInfoCountryCode), u"regionInfoCountryCode");
    if (!m_regionInfoDivision.isNull()) coder.encodeObject(Value(m_regionInfoDivision), u"regionInfoDivision");
    if (!m_regionInfoCity.isNull()) coder.encodeObject(Value(m_regionInfoCity), u"regionInfoCity");
    if (m_heartrateVariability) coder.encodeObject(Value(*m_heartrateVariability), u"heartrateVariability");
    if (!m_compressedRRData.isNull()) coder.encodeObject(Value(m_compressedRRData), u"compressedRRData");
    if (m_stravaSegmentIds) coder.encodeObject(Value(*m_stravaSegmentIds), u"stravaSegmentIds");
}

bool Activity::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Starts from an unloaded track and assigns the members directly, so decoding announces
    // nothing to observers. On a false return the object is partly filled and should be discarded.
    m_track.reset();
    TrackStepLengths::forget(this);
    // Read even when the track is stored elsewhere, because the count is what tells that there is
    // a track to load. An inline track sets it again while it is decoded.
    m_numberOfTrackPoints = coder.decodeInt64ForKey(u"numberOfTrackPoints");
    if (!coder.decodeBoolForKey(u"usesTrackWrappers") && !decodeTrackWithCoder(coder)) return false;
    m_trackFlags = uint64_t(coder.decodeInt64ForKey(u"trackFlags"));

    // Without this array the list is left as it was, which on a newly made activity means empty;
    // laps and markers are reset instead.
    if (auto peaks = decodeArray(coder, u"trackPeakIndexes", {"NSNumber"}, isNumberValue)) {
        m_trackPeakIndexes.clear();
        for (const Value& v : *peaks) m_trackPeakIndexes.push_back(v.toInt());
    }
    if (auto laps = decodeArray(coder, u"laps", {"LapMetrics"}, isObjectValue)) m_laps = toObjects<LapMetrics>(*laps);
    else m_laps.reset();
    if (auto markers = decodeArray(coder, u"markers", {"TrackPointMarker"}, isObjectValue))
        m_markers = toObjects<TrackPointMarker>(*markers);
    else m_markers.clear();
    m_extents = coder.decodeObjectOfClass<GeoMapExtents>("GeoMapExtents", u"extents");
    // An archive without extents gets a fresh object, the same state as a newly constructed
    // activity.
    if (!m_extents) m_extents = std::make_shared<GeoMapExtents>();
    m_startLocation = coder.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", u"startLocation");
    m_endLocation = coder.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", u"endLocation");
    m_date = decodeDate(coder, u"date");
    m_timeZoneName = decodeText(coder, u"timeZoneName");
    // An activity stored without a zone is given the zone of the machine that reads it, so its
    // displayed clock time can differ between machines until a zone is saved.
    if (m_timeZoneName.isNull()) m_timeZoneName = platform::TimeZone::local().name();
    m_location = decodeText(coder, u"location");
    m_route = decodeText(coder, u"route");
    m_activityTypeId = decodeText(coder, u"activityTypeId");
    // Falls back to the key that legacy syncing writes.
    if (m_activityTypeId.isNull()) m_activityTypeId = decodeText(coder, u"activityType");
    m_mood = decodeText(coder, u"mood");
    m_constitution = decodeText(coder, u"constitution");
    m_intensity = decodeText(coder, u"intensity");
    // Kept apart from equipmentIds, since it is free text and not a list of ids; encodeWithCoder
    // writes it back under the same key unless it is empty.
    m_equipmentOld = decodeText(coder, u"equipment");
    m_equipmentIds = toStringList(decodeArray(coder, u"equipmentIds", {"NSString"}, isStringValue));
    m_notes = coder.decodeObjectOfClasses({"NSAttributedString", "NSMutableAttributedString"}, u"notes");
    m_tags = toStringList(decodeArray(coder, u"tags", {"NSString"}, isStringValue));

    m_weatherData = coder.decodeObjectOfClass<KesaWeatherData>("KesaWeatherData", u"weatherData");
    // Where no weather object was stored, one is built from a separate condition text and
    // temperature. Either way m_weatherData is not null afterwards, which bindChildren and the
    // copying methods rely on.
    if (!m_weatherData) {
        m_weatherData = std::make_shared<KesaWeatherData>();
        m_weatherData->upgradeOldWeatherDataCondition(decodeText(coder, u"weather"), coder.decodeDoubleForKey(u"temperature"));
    }

    Declared::totals.decode(*this, coder);
    // A NaN or infinite value would spread through any sum it enters, so it is treated as not
    // measured.
    if (m_trimp && !std::isfinite(*m_trimp)) m_trimp.reset();
    // The string, number and date classes are listed for the contents of the dictionaries;
    // isLapDictionary still demands that each top-level item is a dictionary.
    m_originalLapData = decodeArray(coder, u"originalLapData", {"NSDictionary", "NSMutableDictionary", "NSString",
                                                                 "NSNumber", "NSDate"},
                                    isLapDictionary);
    Declared::motion.decode(*this, coder);
    // Descent is kept as zero or a negative number, so a stored 350 becomes -350 and a stored -350
    // is untouched. This has to run before the fallback below, whose values are not to be turned.
    if (m_values.descent && *m_values.descent > 0) m_values.descent = -*m_values.descent;
    // Documents of older versions kept the summary values as plain numbers under the names the
    // rows now store with an "n" in front (a positive descent of theirs is taken as it is).
    Declared::all.forEach([&coder, this](const auto& row) {
        // A row without a separate archive key is stored under its plain name already, so there is
        // no older name to try.
        if (!row.archiveKey) return;
        auto& field = row.ref(*this);
        const QLatin1StringView key(row.key);
        // Fills gaps only: a value found under the newer key wins. The presence of the key has to
        // be checked because decoding a missing number yields 0, which would look like a real
        // measurement.
        if (field || !coder.containsValueForKey(key)) return;
        // The stored kind of number follows the field's type, so whole-number rows are read as
        // integers and the rest as doubles.
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::optional<int64_t>>) field = coder.decodeInt64ForKey(key);
        else field = coder.decodeDoubleForKey(key);
    });

    m_editable = coder.decodeBoolForKey(u"editable");
    m_rating = decodeDoubleNumber(coder, u"nrating");
    m_flags = uint64_t(coder.decodeInt64ForKey(u"flags"));

    // If the key "segments" is present it is read and "bestSegments" is ignored, even if the
    // archive holds both.
    const bool oldSegments = coder.containsValueForKey(u"segments");
    if (auto segments = decodeArray(coder, oldSegments ? u"segments" : u"bestSegments", {"KesaActivitySegment"},
                                    isObjectValue))
        m_bestSegments = toObjects<KesaActivitySegment>(*segments);
    else m_bestSegments.reset();

    m_uniqueId = decodeText(coder, u"uniqueId");
    // The id names the track's file and identifies the activity within the document, so it must
    // not be empty. An activity stored without one gets a new id on each decode until it is saved.
    if (m_uniqueId.isEmpty()) m_uniqueId = platform::uuidString();
    m_importHash = decodeText(coder, u"importHash");
    m_modifiedDate = decodeDate(coder, u"modifiedDate");
    // Runs once the texts and the notes have been read, since it works on the fields in place.
    cleanStrings();
    // The selection order belongs to the running session and is not archived.
    m_selectionOrderIndex = kNotSelected;

    m_trackThumbnailPhonePng = decodeData(coder, u"trackThumbnailPhone_png");
    m_trackThumbnailPadPng = decodeData(coder, u"trackThumbnailPad_png");
    m_regionInfoCountryCode = decodeText(coder, u"regionInfoCountryCode");
    m_regionInfoDivision = decodeText(coder, u"regionInfoDivision");
    m_regionInfoCity = decodeText(coder, u"regionInfoCity");
    m_heartrateVariability = decodeDoubleNumber(coder, u"heartrateVariability");
    m_compressedRRData = decodeData(coder, u"compressedRRData");
    m_stravaSegmentIds = decodeArray(coder, u"stravaSegmentIds", {"NSString", "NSNumber"}, isPlainValue);

    // Laps and weather were assigned without their setters, so their links to this activity are
    // still to be made.
    bindChildren();
    // One check covers everything above: the decode helpers return an absent value on failure and
    // leave the failure recorded in the coder.
    return !coder.hasFailed();
}

QByteArray Activity::archivedSummary(const ActivityPtr& activity, bool legacySync, bool networkSync)
{
    platform::KeyedArchiver archiver;
    // The two settings travel with the archiver and have to be made before encoding, because
    // encodeWithCoder asks the coder for them. With networkSync the result holds the track as
    // well; without it the track is left out.
    setEncodeForLegacySyncing(archiver, legacySync);
    setEncodeForNetworkSyncing(archiver, networkSync);
    archiver.encodeObject(Value(platform::ObjectPtr(activity)), u"activity");
    return archiver.encodedData();
}

ActivityPtr Activity::activityFromArchive(const QByteArray& data, platform::Error* error)
{
    // Only the outermost class is named here. The classes of laps, markers, weather and the rest
    // are named by initWithCoder as it reads each key.
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"Activity"}, data, u"activity", error);
    if (!value) return nullptr;
    return value->toObject<Activity>();
}

QByteArray Activity::compressedTrackData(bool legacy) const
{
    // An unloaded track gives an empty array, even when a compressed cache exists; callers that
    // can use the cache have to look there themselves.
    return m_track ? compressedTrackData(m_track->points(), legacy) : QByteArray();
}

QByteArray Activity::compressedTrackData(const TrackPointVector& track, bool legacy)
{
    // Straight from the compressor's buffer: a long track's stream is megabytes.
    QByteArray compressed;
    // The bytes belong to the compressor and are valid only during the call, so they are copied
    // here. If the callback is not reached the array stays null, which callers see as empty.
    withCompressedTrack(track, legacy, [&compressed](const char* bytes, size_t size) {
        compressed = QByteArray(bytes, qsizetype(size));
    });
    return compressed;
}

bool Activity::withCompressedTrack(std::span<const TrackPoint> track, bool legacy,
                                   const std::function<void(const char* bytes, size_t size)>& use)
{
    // A long track's archive is megabytes that only the compressor reads: it is gathered in a
    // large buffer and compressed in one call. The buffer's room is made once for more than a point
    // usually takes (a point with every sensor takes about 300 bytes): only the pages written are
    // taken from the system, while growing on the way would copy what was written into fresh pages.
    // Pieces compressed on the block helpers and joined cost more CPU (a compressor per helper, a
    // pass to find each piece's last block) and won no time on one core
    // (bench/archive_bench.cpp, BM_ArchiveZlibPieces).
    constexpr size_t kRoomBytesPerPoint = 512, kRoomBytesBeside = size_t(64) << 10;
    platform::LargeByteString archive;
    // For 10,000 points this reserves 10,000 * 512 + 65,536 = 5,185,536 bytes. A track that needs
    // more still works, as append grows the buffer, but then pays for the copying.
    archive.reserve(track.size() * kRoomBytesPerPoint + kRoomBytesBeside);
    platform::KeyedArchiver archiver;
    setEncodeForLegacySyncing(archiver, legacy);
    // The archiver hands over its output in pieces as it encodes, so the receiver has to be set
    // before the first value is written.
    archiver.streamTo([&archive](const char* data, size_t size) { archive.append(data, size); });
    TrackPoint::encodeTrack(archiver, track, u"track");
    // The archive is complete only after this call; compressing earlier would cut off its end.
    archiver.finishStreaming();
    return platform::zlibDeflateWholeThen(archive.data(), archive.size(), kTrackCompressionLevel, use);
}

// Gives the same stream as compressedTrackData but in a large buffer, for callers that have no use
// for a QByteArray.
platform::LargeByteString Activity::compressedTrackBuffer(std::span<const TrackPoint> track, bool legacy)
{
    platform::LargeByteString compressed;
    withCompressedTrack(track, legacy, [&compressed](const char* bytes, size_t size) { compressed.assign(bytes, size); });
    return compressed;
}

void Activity::compressTrack()
{
    // Goes through the setter, so observers are told and bytes counted ahead are released. With
    // the track unloaded this stores an empty cache.
    setCompressedTrackCache(compressedTrackData(false));
}

namespace {

// Sum over all activities of the bytes held by caches made ahead. Relaxed ordering is enough, as
// the number stands alone and no other data is read on the strength of it.
std::atomic<int64_t> s_compressedAheadBytes{0};

} // namespace

bool Activity::compressTrackAhead(int64_t budget)
{
    // An unloaded or empty track must not touch the cache, which may hold the only copy of the
    // points.
    if (!m_track || m_track->points().empty()) return false;
    // The budget is tested before the size of the new stream is known, so the total can pass it by
    // one track. With a budget of 1,000,000 and 999,999 bytes counted, this track is still
    // compressed and the next one is refused.
    if (s_compressedAheadBytes.load(std::memory_order_relaxed) >= budget) return false;
    // An earlier stream of this same activity leaves the total before its replacement is added, or
    // it would be counted twice.
    releaseCompressedAhead();
    // Assigned directly, so no change is announced: the track is the same and just has its
    // compressed form ready for makeTrackFileWrapper. The setter would also leave the bytes
    // uncounted.
    m_compressedTrackCache = compressedTrackData(false);
    m_compressedAheadBytes = m_compressedTrackCache.size();
    s_compressedAheadBytes.fetch_add(m_compressedAheadBytes, std::memory_order_relaxed);
    return true;
}

int64_t Activity::compressedAheadBytes()
{
    return s_compressedAheadBytes.load(std::memory_order_relaxed);
}

// Takes this activity's share out of the total but leaves the cache bytes alone. The exchange sets
// the share to zero, so calling it again, for example from the destructor after the setter,
// subtracts nothing.
void Activity::releaseCompressedAhead()
{
    if (m_compressedAheadBytes == 0) return;
    s_compressedAheadBytes.fetch_sub(std::exchange(m_compressedAheadBytes, 0), std::memory_order_relaxed);
}

std::optional<TrackPointVector> Activity::trackFromCompressedData(const QByteArray& data, platform::Error* error,
                                                                   std::optional<int64_t> storedPointCount)
{
    // Failures of the content itself, such as an empty stream or an unreadable archive, share one
    // error code and differ in their text. Errors of the inflater keep their own code.
    auto refuse = [error](const QString& text) -> std::optional<TrackPointVector> {
        platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), platform::kCoderReadCorruptError, text);
        return std::nullopt;
    };
    if (data.isEmpty()) return refuse(QStringLiteral("The track is empty"));
    // The limit keeps a small stream from inflating to an enormous size. A known point count gives
    // a limit fitted to that track; without one the general maximum applies.
    const qsizetype bound = storedPointCount ? maxInflatedTrackBytesForPoints(*storedPointCount) : kMaxInflatedTrackBytes;
    // The archive is decoded in the inflater's own buffer: it is read once, and copying its
    // megabytes into fresh memory would cost about as much as reading them.
    std::optional<TrackPointVector> track;
    // The decoding callback returns nothing, so its failure text is carried out through this
    // variable and examined after the inflater has finished.
    std::optional<QString> refusal;
    const auto decode = [&track, &refusal](const QByteArray& archive) {
        platform::KeyedUnarchiver coder(archive);
        if (!coder.isValid()) {
            refusal = coder.error().text;
            return;
        }
        // Leaves both track and refusal unset, which ends in the message that the archive holds no
        // track.
        if (!coder.containsValueForKey(u"track")) return;
        track = TrackPoint::decodeTrack(coder, u"track");
        // A failure during decoding discards whatever points were read, so a damaged archive does
        // not yield a shortened track.
        if (coder.hasFailed()) {
            refusal = coder.error().text;
            track.reset();
            return;
        }
        // A null "track" is no track: an empty one would wipe the activity's point count once installed.
        if (track && track->empty() && coder.decodeObjectOfClasses({"NSArray", "NSMutableArray"}, u"track").isNull())
            track.reset();
    };
    platform::Error inflateError;
    if (!platform::zlibInflateThen(data, bound, decode, &inflateError)) {
        // When the limit came from the point count, the text names that count and the limit in
        // bytes, since the stored count may be what does not fit. The error code stays as it was.
        if (storedPointCount && inflateError.code == platform::kCompressionTooLarge)
            inflateError.text = QStringLiteral("The track inflates to more than %1 points could take (%2 bytes)")
                                    .arg(*storedPointCount)
                                    .arg(bound);
        if (error) *error = inflateError;
        return std::nullopt;
    }
    // Tested before the missing track, because a refusal leaves track unset too and its text is
    // the more exact of the two.
    if (refusal) return refuse(*refusal);
    if (!track) return refuse(QStringLiteral("The track archive holds no track"));
    return track;
}

std::optional<TrackPointVector> Activity::trackFromCompressedCache() const
{
    platform::Error error;
    // The stored count serves as the size limit, so it has to match the cached stream. A count
    // that is too low can make a sound stream be refused.
    auto track = trackFromCompressedData(m_compressedTrackCache, &error, m_numberOfTrackPoints);
    // The caller learns only that there is no track; the reason goes to the log together with the
    // activity's id.
    if (!track)
        BR_LOG("The track of activity %s was not loaded: %s", qUtf8Printable(m_uniqueId), qUtf8Printable(error.text));
    return track;
}

std::shared_ptr<platform::FileWrapper> Activity::makeTrackFileWrapper()
{
    // No file is made for an activity without a track, so a missing file is normal when the count
    // is 0.
    if (m_numberOfTrackPoints < 1) return nullptr;
    // A cache that is already there is written as it is, which saves compressing at this point.
    if (m_compressedTrackCache.isEmpty()) compressTrack();
    // compressTrack leaves the cache empty when the points are not loaded. Returning null then
    // avoids writing a file with no track in it.
    if (m_compressedTrackCache.isEmpty()) return nullptr;
    platform::KeyedArchiver archiver;
    // The stream is wrapped in a small archive under this key and not written bare, so a reader
    // has to unarchive it before passing the bytes to trackFromCompressedData.
    archiver.encodeObject(Value(m_compressedTrackCache), u"compressedTrackCache");
    auto wrapper = platform::FileWrapper::regularFileWithContents(archiver.encodedData());
    // The unique id is the file's name, which is how the file is matched to its activity again.
    wrapper->setPreferredFilename(m_uniqueId);
    return wrapper;
}

void Activity::deleteCompressedTrackCache()
{
    setCompressedTrackCache(QByteArray());
}

void Activity::cleanStrings()
{
    // Empty texts become null, so that the code that tests for null, such as textValue or the
    // fallback for the type id, sees them as absent. The fields are changed through pointers,
    // without announcing anything.
    for (QString* field : {&m_location, &m_route, &m_activityTypeId, &m_mood, &m_constitution, &m_intensity})
        if (field->isEmpty()) *field = QString();
    // Notes are formatted text, so they can exist and still hold no characters; such notes are
    // dropped.
    if (!m_notes.isNull() && plainNotes().isEmpty()) m_notes = Value();
}

// ---------------------------------------------------------------------------------------------
// Key-value table

namespace {

// The keys that tell whether the track carries a kind of data, each true when all its flags are
// set in trackFlags (observed and read by key, e.g. by the views' bindings).
struct TrackFlagKey {
    const char* key;
    uint64_t flags;
};
constexpr TrackFlagKey kTrackFlagKeys[] = {
    {"hasTrackFlags", TrackFlagComputed},
    {"hasTrackTimingInformation", TrackFlagTiming},
    {"hasTrackDataAndTimingInformation", TrackFlagCoordinatesAndTiming},
    {"hasTrackDataCoordinatesInformation", TrackFlagCoordinates},
    {"hasDistanceAndTimingInformation", TrackFlagDistanceAndTiming},
    {"hasSpeedAndTimingInformation", TrackFlagSpeedAndTiming},
    {"hasSpeedInformation", TrackFlagSpeed},
    {"hasTemperatureInformation", TrackFlagTemperature},
    {"hasTrackDataAndElevationInformation", TrackFlagElevationWithCoordinates},
    {"hasElevationInformation", TrackFlagRawElevation},
    {"hasPowerAndTimingInformation", TrackFlagPowerAndTiming},
    {"hasHeartrateTrackInformation", TrackFlagHeartrate},
    {"hasCadenceTrackInformation", TrackFlagCadence},
    {"hasPowerTrackInformation", TrackFlagPower},
    {"hasVerticalOscillationInformation", TrackFlagVerticalOscillation},
    {"hasStanceTimeInformation", TrackFlagStanceTime},
    {"hasLeftRightBalanceInformation", TrackFlagLeftRightBalance},
    {"hasGearInformation", TrackFlagGear},
    {"hasDistanceTrackInformation", TrackFlagDistance},
};

} // namespace

// Makes the activity's values readable, and partly settable, by key. An entry without a setter is
// read-only by key. Each derived entry names the keys it is computed from, so that a change of
// "location", for example, also counts as a change of "trimmedLocation"; a new derived entry needs
// the same or its observers would keep an old value.
const platform::PropertyTable& Activity::staticPropertyTable()
{
    using A = Activity;
    // Built on the first call and shared by every activity, so the functions in it receive the
    // activity as an argument and must not capture one.
    static const platform::PropertyTable table = [] {
        // Starts from a copy of the base class's table, so the inherited keys remain available.
        platform::PropertyTable t(Observable::staticPropertyTable());
        // The summary rows register themselves, which is why their keys do not appear in the list
        // below. Their dependents take the key from the row through declaredKey and so follow a
        // renamed row.
        Declared::all.addTo(t)
            .property("numberOfTrackPoints", &A::numberOfTrackPoints)
            .property("trackFlags", &A::trackFlags, &A::setTrackFlags)
            .property("date", &A::date, &A::setDate)
            .property("timeZoneName", &A::timeZoneName, &A::setTimeZoneName)
            .property("location", &A::location, &A::setLocation)
            .property("route", &A::route, &A::setRoute)
            .property("activityTypeId", &A::activityTypeId, &A::setActivityTypeId)
            .property("mood", &A::mood, &A::setMood)
            .property("constitution", &A::constitution, &A::setConstitution)
            .property("intensity", &A::intensity, &A::setIntensity)
            .property("equipmentIds", &A::equipmentIds, &A::setEquipmentIds)
            .property("tags", &A::tags, &A::setTags)
            .property("notes", &A::notes, &A::setNotes)
            .property("weatherData", &A::weatherData)
            .property("extents", &A::extents)
            .property("startLocation", &A::startLocation, &A::setStartLocation)
            .property("endLocation", &A::endLocation, &A::setEndLocation)
            .property("originalLapData", &A::originalLapData, &A::setOriginalLapData)
            .property("stravaSegmentIds", &A::stravaSegmentIds, &A::setStravaSegmentIds)
            .property("rating", &A::rating, &A::setRating)
            .property("heartrateVariability", &A::heartrateVariability, &A::setHeartrateVariability)
            .property("modifiedDate", &A::modifiedDate, &A::setModifiedDate)
            .property("editable", &A::editable, &A::setEditable)
            .property("flags", &A::flags, &A::setFlags)
            .property("uniqueId", &A::uniqueId)
            .property("importHash", &A::importHash, &A::setImportHash)
            .property("selectionOrderIndex", &A::selectionOrderIndex, &A::setSelectionOrderIndex)
            .property("regionInfoCountryCode", &A::regionInfoCountryCode, &A::setRegionInfoCountryCode)
            .property("regionInfoDivision", &A::regionInfoDivision, &A::setRegionInfoDivision)
            .property("regionInfoCity", &A::regionInfoCity, &A::setRegionInfoCity)
            .property("compressedRRData", &A::compressedRRData, &A::setCompressedRRData)
            .property("usesStopDetection", &A::usesStopDetection, &A::setUsesStopDetection)
            .property("usesElevationCorrection", &A::usesElevationCorrection, &A::setUsesElevationCorrection)
            .property("usesOriginalLapData", &A::usesOriginalLapData, &A::setUsesOriginalLapData)
            .property("useForBestsHistory", &A::useForBestsHistory, &A::setUseForBestsHistory)
            .property("usesSpeedSensorDataIfAvailable", &A::usesSpeedSensorDataIfAvailable,
                      &A::setUsesSpeedSensorDataIfAvailable)
            .property("powerInformationIsEstimated", &A::powerInformationIsEstimated,
                      &A::setPowerInformationIsEstimated)
            .property("recordedOnIOSDevice", &A::recordedOnIOSDevice, &A::setRecordedOnIOSDevice)
            .property("usesEstimatedPowerInformation", &A::usesEstimatedPowerInformation,
                      &A::setPowerInformationIsEstimated)
            .property("startDate", &A::startDate)
            .property("dateDependingOnSelectionOrderIndex", &A::dateDependingOnSelectionOrderIndex)
            .property("lastModified", &A::lastModified)
            .property("timeOfDayString", &A::timeOfDayString)
            .property("timeOfDay", &A::timeOfDay)
            .property("localizedActivityType", &A::localizedActivityType)
            .computed<A>("localizedWeather",
                         [](const A& a) { return platform::ValueConvert<QString>::to(a.weatherData()->localizedCondition()); })
            .property("plainNotes", &A::plainNotes)
            .property("isLap", &A::isLap)
            .property("isNewImport", &A::isNewImport)
            .property("minPace", &A::minPace)
            .property("maxPace", &A::maxPace)
            .property("averagePace", &A::averagePace)
            .computed<A>("averagePaceOrSwimPace", inCurrentUnits(&A::averagePaceOrSwimPace))
            .computed<A>("minPaceOrSwimPace", inCurrentUnits(&A::minPaceOrSwimPace))
            .computed<A>("maxPaceOrSwimPace", inCurrentUnits(&A::maxPaceOrSwimPace))
            .property("peakAltitude", &A::peakAltitude)
            .property("hasTrackData", &A::hasTrackData)
            .property("hasDistanceInformation", &A::hasDistanceInformation)
            .property("hasDurationInformation", &A::hasDurationInformation)
            .property("hasHeartrateInformation", &A::hasHeartrateInformation)
            .property("hasCadenceInformation", &A::hasCadenceInformation)
            .property("hasPowerInformation", &A::hasPowerInformation)
            .computed<A>("hasWeatherInformation",
                         [](const A& a) { return platform::ValueConvert<bool>::to(a.weatherData()->hasWeatherInformation()); })
            .property("trackChangeCounter", &A::trackChangeCounter)
            .toMany<A>(
                "markers", [](const A& a) { return int(a.countOfMarkers()); },
                [](const A& a, int i) { return Value(platform::ObjectPtr(a.objectInMarkersAtIndex(i))); },
                [](A& a, const Value& v, int i) {
                    // A value that is not a marker is ignored, and the list keeps its length.
                    if (auto marker = v.toObject<TrackPointMarker>()) a.insertObjectInMarkersAtIndex(marker, i);
                },
                [](A& a, int i) { a.removeObjectFromMarkersAtIndex(i); },
                [](A& a, int i, const Value& v) {
                    // Here too a value of another class leaves the existing marker in place.
                    if (auto marker = v.toObject<TrackPointMarker>()) a.replaceObjectInMarkersAtIndex(i, marker);
                })
            .toMany<A>(
                "track", [](const A& a) { return int(a.activityTrack().count()); },
                [](const A& a, int i) { return a.trackPoints()[size_t(i)].toValue(); })
            .computed<A>("laps", [](const A& a) { return a.laps() ? objectArrayValue(*a.laps()) : Value(); })
            .computed<A>("lapsForOutline",
                         [](const A& a) {
                             // Kept in a local because lapsForOutline returns a new copy of the
                             // list on each call.
                             const auto laps = a.lapsForOutline();
                             return laps ? objectArrayValue(*laps) : Value();
                         })
            .property("trimmedLocation", &A::trimmedLocation)
            .property("trimmedRoute", &A::trimmedRoute)
            .property("locationAndRoute", &A::locationAndRoute)
            .property("trimmedLocationAndRoute", &A::trimmedLocationAndRoute)
            .property("equipment", &A::equipment)
            .property("tagList", &A::tagList)
            .property("regionInfoCountryCodeDivisionPath", &A::regionInfoCountryCodeDivisionPath)
            .property("regionInfoCountryCodeDivisionCityPath", &A::regionInfoCountryCodeDivisionCityPath)
            .property("regionInfoCountryCodeDivisionCityLocationPath", &A::regionInfoCountryCodeDivisionCityLocationPath)
            .property("regionInfoCountryCodeDivisionCityLocationRoutePath",
                      &A::regionInfoCountryCodeDivisionCityLocationRoutePath)
            .dependsOn("trimmedLocation", {QStringLiteral("location")})
            .dependsOn("trimmedRoute", {QStringLiteral("route")})
            .dependsOn("locationAndRoute", {QStringLiteral("location"), QStringLiteral("route")})
            .dependsOn("trimmedLocationAndRoute", {QStringLiteral("location"), QStringLiteral("route")})
            .dependsOn("equipment", {QStringLiteral("equipmentIds")})
            .dependsOn("tagList", {QStringLiteral("tags")})
            .dependsOn("regionInfoCountryCodeDivisionPath",
                       {QStringLiteral("regionInfoCountryCode"), QStringLiteral("regionInfoDivision")})
            .dependsOn("regionInfoCountryCodeDivisionCityPath",
                       {QStringLiteral("regionInfoCountryCode"), QStringLiteral("regionInfoDivision"),
                        QStringLiteral("regionInfoCity")})
            .dependsOn("regionInfoCountryCodeDivisionCityLocationPath",
                       {QStringLiteral("regionInfoCountryCode"), QStringLiteral("regionInfoDivision"),
                        QStringLiteral("regionInfoCity"), QStringLiteral("location")})
            .dependsOn("regionInfoCountryCodeDivisionCityLocationRoutePath",
                       {QStringLiteral("regionInfoCountryCode"), QStringLiteral("regionInfoDivision"),
                        QStringLiteral("regionInfoCity"), QStringLiteral("location"), QStringLiteral("route")})
            .dependsOn("startLocation", {QStringLiteral("extents")})
            .dependsOn("endLocation", {QStringLiteral("startLocation"), QStringLiteral("extents")})
            .dependsOn("lapsForOutline", {QStringLiteral("laps")})
            .dependsOn("timeOfDayString", {QStringLiteral("date"), QStringLiteral("timeZoneName")})
            .dependsOn("timeOfDay", {QStringLiteral("date"), QStringLiteral("timeZoneName")})
            .dependsOn("dateDependingOnSelectionOrderIndex", {QStringLiteral("date"), QStringLiteral("selectionOrderIndex")})
            .dependsOn("localizedActivityType", {QStringLiteral("activityTypeId")})
            .dependsOn("plainNotes", {QStringLiteral("notes")})
            .dependsOn("startDate", {QStringLiteral("date")})
            .dependsOn("lastModified", {QStringLiteral("date"), QStringLiteral("modifiedDate")})
            .dependsOn("minPace", {platform::declaredKey(Declared::Values::minSpeed)})
            .dependsOn("maxPace", {platform::declaredKey(Declared::Values::maxSpeed)})
            .dependsOn("averagePace", {platform::declaredKey(Declared::Values::averageSpeed)})
            .dependsOn("minPaceOrSwimPace", {platform::declaredKey(Declared::Values::minSpeed), QStringLiteral("activityTypeId")})
            .dependsOn("maxPaceOrSwimPace", {platform::declaredKey(Declared::Values::maxSpeed), QStringLiteral("activityTypeId")})
            .dependsOn("averagePaceOrSwimPace", {platform::declaredKey(Declared::Values::averageSpeed), QStringLiteral("activityTypeId")})
            .dependsOn("hasTrackData", {QStringLiteral("numberOfTrackPoints")})
            .dependsOn("hasDistanceInformation", {platform::declaredKey(Declared::Values::distance)})
            .dependsOn("hasDurationInformation", {platform::declaredKey(Declared::Values::duration)})
            .dependsOn("hasHeartrateInformation", {platform::declaredKey(Declared::Values::averageHeartrate)})
            .dependsOn("hasCadenceInformation", {platform::declaredKey(Declared::Values::averageCadence)})
            .dependsOn("hasPowerInformation", {platform::declaredKey(Declared::Values::averagePower)})
            .dependsOn("usesStopDetection", {QStringLiteral("flags")})
            .dependsOn("usesElevationCorrection", {QStringLiteral("flags")})
            .dependsOn("usesOriginalLapData", {QStringLiteral("flags")})
            .dependsOn("useForBestsHistory", {QStringLiteral("flags")})
            .dependsOn("usesSpeedSensorDataIfAvailable", {QStringLiteral("flags")})
            .dependsOn("powerInformationIsEstimated", {QStringLiteral("flags")})
            .dependsOn("recordedOnIOSDevice", {QStringLiteral("flags")})
            .dependsOn("usesEstimatedPowerInformation", {QStringLiteral("flags")})
            .computed<A>(
                "bestSegments",
                [](const A& a) { return a.bestSegments() ? objectArrayValue(*a.bestSegments()) : Value(); },
                [](A& a, const Value& v) {
                    // Null clears the segments altogether, while an empty array stores an empty
                    // list; reading the key gives back the same distinction.
                    if (v.isNull()) return a.setBestSegments(std::nullopt);
                    a.setBestSegments(toObjects<KesaActivitySegment>(v.toArray()));
                });
        // Adds one read-only yes-or-no key for each row of the flag table, all of them dependent
        // on "trackFlags". A new kind of track data needs just a new row there.
        for (const TrackFlagKey& row : kTrackFlagKeys) {
            // The flags are copied into the lambda, which stays in the table long after the loop
            // has ended.
            const uint64_t flags = row.flags;
            t.computed<A>(QString::fromLatin1(row.key),
                          [flags](const A& a) { return platform::ValueConvert<bool>::to(a.hasTrackFlag(flags)); })
                .dependsOn(QString::fromLatin1(row.key), {QStringLiteral("trackFlags")});
        }
        return t;
    }();
    return table;
}
