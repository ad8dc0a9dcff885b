/*
 * Reads a download that may hold many activities and weight entries and gives each usable one to
 * the import's sink on its own. For an activity, totals and info are read first; then four time
 * series are merged into one map ordered by offset, and each entry of that map becomes a track
 * point. The activities share the pending one in the context, so it is cleared before each is
 * read. An unusable entry is skipped without ending the import.
 */
#include "src/core/import/json/KesaRunKeeperJSONReader.h"

#include "src/core/import/json/KesaJSONValues.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TimeZone.h"

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

std::optional<Date> KesaRunKeeperJSONReader::dateFromRunKeeperDate(const QString& text)
{
    // Made per call (once per activity or weight entry): the default zone may change between
    // imports, and a shared formatter would need a lock.
    const platform::DateFormatter formatter =
        platform::DateFormatter::posix(QStringLiteral("EEE, d MMM yyyy HH:mm:ss"), platform::TimeZone::defaultZone());
    return formatter.dateFromString(text);
}

std::optional<QString> KesaRunKeeperJSONReader::activityTypeIdFromRunKeeperType(const QString& type)
{
    // Only the comparison ignores case: "CYCLING" gives "Biking", while a name without a mapping
    // goes back in the spelling it came in.
    const QString lower = type.toLower();
    if (lower == QLatin1String("other")) return std::nullopt;
    if (lower == QLatin1String("cycling")) return QStringLiteral("Biking");
    if (lower == QLatin1String("downhill skiing")) return QStringLiteral("Skiing");
    if (lower == QLatin1String("cross-country skiing")) return QStringLiteral("Cross Country Skiing");
    if (lower == QLatin1String("skating")) return QStringLiteral("Ice Skating");
    return type;
}

bool KesaRunKeeperJSONReader::importWrappedObject(KesaJSONImport& context, const ValueDictionary& object)
{
    // In both loops the call stands to the left of ||. The other way round, the first success
    // would short-circuit the rest and the remaining entries would not be read.
    bool imported = false;
    if (const ValueArray* activities = kesajson::array(object, QStringLiteral("activities")))
        for (const Value& element : *activities)
            if (const ValueDictionary* activity = kesajson::dictionary(element))
                imported = importRunKeeperActivity(context, *activity) || imported;
    if (const ValueArray* weights = kesajson::array(object, QStringLiteral("weight")))
        for (const Value& element : *weights)
            if (const ValueDictionary* item = kesajson::dictionary(element))
                imported = importRunKeeperWeightHistoryItem(context, *item) || imported;
    return imported;
}

bool KesaRunKeeperJSONReader::importRunKeeperActivity(KesaJSONImport& context, const ValueDictionary& activity)
{
    context.clearPending();
    std::optional<Date> start;
    if (const std::optional<QString> text = kesajson::string(activity, QStringLiteral("start_time")))
        start = dateFromRunKeeperDate(*text);
    context.activity.summary.duration = kesajson::number(activity, QStringLiteral("duration")).value_or(0.0);
    context.activity.summary.distance = kesajson::number(activity, QStringLiteral("total_distance")).value_or(0.0);
    context.activity.summary.calories =
        kesajson::integerPart(kesajson::number(activity, QStringLiteral("total_calories")).value_or(0.0));

    ImportedActivityInfo& info = context.activity.info;
    if (const std::optional<QString> type = kesajson::string(activity, QStringLiteral("type")))
        info.activityType = activityTypeIdFromRunKeeperType(*type);
    // An empty text counts as no notes.
    if (const std::optional<QString> notes = kesajson::string(activity, QStringLiteral("notes")); notes && !notes->isEmpty())
        info.notes = *notes;

    // The start is needed because the samples carry only offsets from it. A missing duration was
    // stored as 0.0 above and fails here too, before the series are looked at, so a path alone
    // does not carry an activity.
    if (!start || !(context.activity.summary.duration.value_or(0) > 0.0)) return false;

    MergedRecords merged;
    // The order decides which value stays when two series share an offset and a member name: the
    // path comes first, so its own members are kept and later series only add what it lacks.
    for (const char* series : {"path", "distance", "heart_rate", "calories"})
        mergeRunKeeperTimestampedItemList(kesajson::array(activity, QString::fromLatin1(series)), merged);
    // No series held an element with an offset. Start and duration are known at this point, which
    // is enough for a summary.
    if (merged.empty()) {
        context.sink.addSummaryActivity(start, context.activity, false);
        return true;
    }
    bool imported = false;
    // The map runs by rising offset, so points are added in time order although the series were
    // merged one after another.
    for (const auto& [offset, record] : merged)
        imported = importRunKeeperTrackPoint(context, offset, record, *start) || imported;
    if (!imported) return false;
    context.sink.addImportedActivity(context.activity);
    return true;
}

void KesaRunKeeperJSONReader::mergeRunKeeperTimestampedItemList(const ValueArray* list, MergedRecords& merged)
{
    // A missing series arrives as null and adds nothing, which lets the caller pass its lookup on
    // unchecked.
    if (!list) return;
    for (const Value& element : *list) {
        const ValueDictionary* item = kesajson::dictionary(element);
        const std::optional<double> offset = item ? kesajson::number(*item, QStringLiteral("timestamp")) : std::nullopt;
        if (!offset) continue;
        // Suppose the path has latitude 48.1 at offset 5 and the heart-rate series has 140 at
        // offset 5: the path's element is stored whole, and the second one finds 5 taken and adds
        // only heart_rate. Offsets meet only when they are equal as doubles, so 5 and 5.5 become
        // two points.
        const auto [it, inserted] = merged.try_emplace(*offset, *item);
        if (inserted) continue;
        for (const auto& [key, value] : *item)
            if (!it->second.contains(key)) it->second.insert(key, value);
    }
}

bool KesaRunKeeperJSONReader::importRunKeeperTrackPoint(KesaJSONImport& context, double offset,
                                                        const ValueDictionary& record, Date start)
{
    const auto number = [&](const char* key) { return kesajson::number(record, QString::fromLatin1(key)); };
    // Stays empty without a number, so that no heart rate of 0 is recorded for a point that only
    // had a position.
    std::optional<int64_t> heartrate;
    if (const std::optional<double> value = number("heart_rate")) heartrate = kesajson::integerPart(*value);
    // Only a point that resumes after a pause is flagged as a forced stop. A record without a type
    // compares unequal and is an ordinary point.
    const bool resumes = kesajson::string(record, QStringLiteral("type")) == QStringLiteral("resume");
    // An offset found only in a series without positions still makes a point: latitude, longitude
    // and altitude become 0.0, while distance and heart rate stay empty when missing.
    context.activity.addPoint({.timeStamp = start.dateByAddingTimeInterval(offset),
                                             .latitude = number("latitude").value_or(0.0),
                                             .longitude = number("longitude").value_or(0.0),
                                             .altitude = number("altitude").value_or(0.0),
                                             .distance = number("distance"), .heartrate = heartrate,
                                             .forcedStop = resumes});
    return true;
}

bool KesaRunKeeperJSONReader::importRunKeeperWeightHistoryItem(KesaJSONImport& context, const ValueDictionary& item)
{
    const std::optional<QString> text = kesajson::string(item, QStringLiteral("timestamp"));
    const std::optional<Date> date = text ? dateFromRunKeeperDate(*text) : std::nullopt;
    // The date is the one thing an entry must have; a missing weight or fat value is passed on as
    // an empty optional.
    if (!date) return false;
    auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(date);
    entry->setWeight(kesajson::number(item, QStringLiteral("weight")));
    entry->setValue(KesaAthleteWeightHistoryItem::KeyBodyFatPercent, kesajson::number(item, QStringLiteral("fat_percent")));
    // Called after both values are set, so that it works on the complete entry.
    entry->adjustDependendKeys();
    context.sink.addAthleteLogEntry(std::move(entry));
    return true;
}
