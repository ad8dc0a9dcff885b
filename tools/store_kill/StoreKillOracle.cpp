/*
 * Reduces a document to a sorted map of text entries, so that a report printed by one process can
 * be compared with a package opened by another. stateOf builds that map from the activities and
 * the getters of partMarks. runSavingProcess prints it before a save and prints a "saved" line
 * after one that succeeded. judge parses that output back into maps, reopens the package and looks
 * for the same entries. The line format is therefore shared by tellState and judge, and the two
 * must change together.
 */
#include "tools/store_kill/StoreKillOracle.h"

#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentZonesCounter.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageLock.h"

#include <QCryptographicHash>

#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <unistd.h>

namespace storekill {
namespace {

// What the oracle compares of one activity: its summary values and its track (count and content).
struct ActivityDigest {
    // The track stays empty for an activity without points and for the "part" entries, which carry
    // their value in the summary alone.
    QByteArray summary, track;
    bool operator==(const ActivityDigest&) const = default;
};
// Every activity by id; the other parts as entries named "part <name>" (summary: the mark) and the
// activities' order as "part activityIds".
using State = std::map<QString, ActivityDigest>;

// judge uses this prefix to word its message for a part rather than an activity, and the space
// keeps "part core" readable in the report.
const QString kPartEntry = QStringLiteral("part ");

// The text of a mark ("round 12"), and the round of one (-1 when it is none).
QString markText(int round)
{
    return QStringLiteral("round %1").arg(round);
}

int roundOf(const QString& text)
{
    // The whole rest after the six characters of "round " must be a number: "round 12" gives 12,
    // while an edit's location such as "round 12.1" fails toInt and gives -1.
    bool ok = false;
    const int round = text.startsWith(QLatin1String("round ")) ? text.mid(6).toInt(&ok) : -1;
    return ok ? round : -1;
}

int roundOf(const std::optional<QSet<QString>>& set)
{
    // The setters store a set of exactly one text, so an absent set, an empty one or one with
    // leftovers of another round counts as no mark.
    return set && set->size() == 1 ? roundOf(*set->begin()) : -1;
}

// The zones index's mark: a counter set under a name no activity has, its units the round.
constexpr KesaChartBasis kMarkBasis = KesaChartBasisTime;
constexpr KLChartType kMarkType = KLChartType(0);
const QString kMarkKey = QStringLiteral("mark");

// Builds 5 to 304 points, one second and 5.0 of distance apart, from two draws: the point count
// and a base heart rate of 100 to 159. The count is never 0, so the hash in digestOf has content
// to cover.
TrackPointVector randomTrack(std::mt19937_64& random, double start)
{
    const int count = int(5 + random() % 300);
    const int heart = int(100 + random() % 60);
    TrackPointVector track;
    track.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        track.push_back(TrackPoint::initWithGPSTime(platform::Date(start + i), i, 47.0 + i * 1e-4, 8.0 + i * 1e-4, 400, i * 5.0,
                                                    5.0, 20.0, heart + i % 10, 80, 200));
    return track;
}

// The order of the draws is part of what a seed repeats: the track's two come first and only when
// tracked, then distance and duration. Adding or moving a draw changes everything later in the
// run. Distance is set after the track and is drawn on its own, so it need not agree with the
// points.
ActivityPtr randomActivity(std::mt19937_64& random, bool tracked, const QString& location)
{
    const double start = 700000000.0 + double(random() % 100000000);
    ActivityPtr activity = tracked ? Activity::activityWithTrack(randomTrack(random, start)) : Activity::activity();
    activity->setDate(platform::Date(start));
    activity->setDistance(double(random() % 50000));
    activity->setDuration(double(random() % 20000));
    activity->setLocation(location);
    return activity;
}

// Builds the text that stands for one activity. The result must hold no tab or newline, since
// tellState separates fields and lines with them; the locations set here keep to that.
ActivityDigest digestOf(const Activity& activity, const std::optional<TrackPointVector>& track)
{
    ActivityDigest digest;
    // Seventeen significant digits let a double survive the trip through text exactly, so equal
    // values give equal summaries in both processes. A missing distance, duration or date is
    // written as -1.
    digest.summary = QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(activity.location())
                         .arg(activity.numberOfTrackPoints())
                         .arg(activity.distance().value_or(-1), 0, 'g', 17)
                         .arg(activity.duration().value_or(-1), 0, 'g', 17)
                         .arg(activity.date() ? activity.date()->timeIntervalSinceReferenceDate : -1, 0, 'g', 17)
                         .toUtf8();
    if (activity.numberOfTrackPoints() <= 0) return digest;
    if (!track) {
        // The summary promises points but none could be loaded. This word cannot equal a count and
        // hash, so a lost track differs from a track that was read.
        digest.track = "unreadable";
        return digest;
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TrackPoint& point : *track) {
        // Only these five values of a point are compared, with -1 for a missing time or heart
        // rate. A change to another value, such as the altitude, would go unnoticed unless it is
        // added here.
        const double values[] = {point.timeStamp() ? point.timeStamp()->timeIntervalSinceReferenceDate : -1, point.latitude(),
                                 point.longitude(), point.distanceValue(), double(point.heartrate().value_or(-1))};
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(values), sizeof values));
    }
    digest.track = QByteArray::number(qulonglong(track->size())) + ':' + hash.result().toHex();
    return digest;
}

State stateOf(const KesaData& data)
{
    State state;
    QStringList order;
    for (const ActivityPtr& activity : data.activities()) {
        state[activity->uniqueId()] = digestOf(*activity, activity->trackOrLoadedTrackData());
        order << activity->uniqueId();
    }
    // The digests are keyed by id and say nothing of sequence. This entry makes two documents
    // differ when they hold the same activities in another order.
    state[kPartEntry + QStringLiteral("activityIds")].summary = order.join(u',').toUtf8();
    for (const PartMark& mark : partMarks()) state[kPartEntry + mark.part].summary = QByteArray::number(mark.get(data));
    return state;
}

void say(const QByteArray& line)
{
    // Unbuffered: a kill loses nothing that was said.
    const QByteArray out = line + '\n';
    // write may take only a part of a long block, so the rest is offered again from where it
    // stopped. On an error or a zero result the remainder is dropped.
    for (qsizetype done = 0; done < out.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, out.constData() + done, size_t(out.size() - done));
        if (n <= 0) return;
        done += n;
    }
}

void tellState(int round, const State& state)
{
    // The block opens with "state N" and closes with "end N". A kill in the middle leaves it
    // without its end line, and judge then ignores it.
    QByteArray block = "state " + QByteArray::number(round) + '\n';
    for (const auto& [id, digest] : state) block += "act " + id.toUtf8() + '\t' + digest.summary + '\t' + digest.track + '\n';
    block += "end " + QByteArray::number(round);
    say(block);
}

// The round's edits: one to three of add (with or without a track), remove, a changed summary,
// and a changed track (which changes the point count in the summary too).
void editRound(KesaData& data, std::mt19937_64& random, int round)
{
    // Marking all parts before the random edits gives two successive rounds different values in
    // each marked part, even if the edits touch a single activity.
    for (const PartMark& mark : partMarks()) mark.set(data, round);
    const int edits = int(1 + random() % 3);
    for (int e = 0; e < edits; ++e) {
        // Fetched again for each edit, because the add or removal before it changes the list and
        // its size.
        const std::vector<ActivityPtr>& activities = data.activities();
        const QString mark = QStringLiteral("round %1.%2").arg(round).arg(e);
        // Kind 0 adds, 1 removes, 2 changes a summary, 3 and 4 replace a track. With fewer than 3
        // activities it is an add whatever the kind, and a removal needs more than 8, else kind 1
        // becomes a summary change. With 5 activities, for example, kind 1 only sets a location.
        const unsigned kind = unsigned(random() % 5);
        if (kind == 0 || activities.size() < 3) {
            data.addActivitiesUndoable({randomActivity(random, random() % 4 != 0, mark)});
        } else if (kind == 1 && activities.size() > 8) {
            data.removeActivities({activities[random() % activities.size()]});
        } else if (kind == 2 || kind == 1) {
            activities[random() % activities.size()]->setLocation(mark);
        } else {
            const ActivityPtr& activity = activities[random() % activities.size()];
            activity->setNewTrack(randomTrack(random, activity->date() ? activity->date()->timeIntervalSinceReferenceDate : 7e8));
            // A new track may by chance have as many points as the old one. The new location makes
            // the summary differ all the same, so an old summary beside a new track is still
            // noticed.
            activity->setLocation(mark);
        }
    }
}

} // namespace

const std::vector<PartMark>& partMarks()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The lambdas must not capture anything, as PartMark holds plain function pointers.
    static const std::vector<PartMark> marks{
        {QStringLiteral("athlete"), [](KesaData& data, int round) { data.athlete()->setName(markText(round)); },
         [](const KesaData& data) { return roundOf(data.athlete()->name()); }},
        {QStringLiteral("equipment"),
         [](KesaData& data, int round) { data.equipment()->setDeletedEquipmentIdsLocal(QSet<QString>{markText(round)}); },
         [](const KesaData& data) { return roundOf(data.equipment()->deletedEquipmentIdsLocal()); }},
        {QStringLiteral("events"),
         [](KesaData& data, int round) {
             // The event is made only when there is none; later rounds rename the first one, so
             // the collection does not grow with the rounds.
             if (data.events()->items().empty()) data.events()->addEvent(std::make_shared<KesaEvent>(platform::Date(7e8)));
             data.events()->items().front()->setName(markText(round));
         },
         [](const KesaData& data) { return data.events()->items().empty() ? -1 : roundOf(data.events()->items().front()->name()); }},
        {QStringLiteral("segments"),
         [](KesaData& data, int round) {
             if (data.segments()->items().empty()) {
                 std::vector<GeoCoordinatePtr> line{GeoCoordinate::geoCoordinateWithLatitude(47.0, 8.0, 0),
                                                    GeoCoordinate::geoCoordinateWithLatitude(47.001, 8.0, 0),
                                                    GeoCoordinate::geoCoordinateWithLatitude(47.002, 8.0, 0)};
                 data.segments()->addSegments({KesaSegment::initWithName(markText(round), line.front(), line.back(),
                                                                         GeoMapExtents::geoMapExtentsWithCoordinates(line), line)});
             }
             data.segments()->items().front()->setName(markText(round));
         },
         [](const KesaData& data) { return data.segments()->items().empty() ? -1 : roundOf(data.segments()->items().front()->name()); }},
        {QStringLiteral("zdindex"),
         [](KesaData& data, int round) {
             // A fresh counter replaces the one of the round before, so units do not add up: after
             // rounds 2 and 3 the mark reads 3, not 5.
             auto counter = KesaDocumentZonesCounter::initWithBasis(kMarkBasis, kMarkType);
             counter->addUnits(double(round), 0, false);
             (*data.zonesDistributionIndex()->activityIndexWithBasis(kMarkBasis, kMarkType, true))[kMarkKey] = counter;
         },
         [](const KesaData& data) {
             // Reading passes false where the setter passes true, and it copes with a missing
             // index or counter by answering -1.
             const auto* index = data.zonesDistributionIndex()->activityIndexWithBasis(kMarkBasis, kMarkType, false);
             const auto counter = index ? index->value(kMarkKey) : nullptr;
             return counter ? int(counter->unitsInZoneWithIndex(0, false)) : -1;
         }},
        {QStringLiteral("preferences"), [](KesaData& data, int round) { data.preferences()->setCollectionSortKey(markText(round)); },
         [](const KesaData& data) { return roundOf(data.preferences()->collectionSortKey()); }},
        // The root's own part: its memory of deleted activities (with the activity types and the
        // user's groups).
        {QStringLiteral("core"), [](KesaData& data, int round) { data.setDeletedActivityImportHashes(QSet<QString>{markText(round)}); },
         [](const KesaData& data) { return roundOf(data.deletedActivityImportHashes()); }},
    };
    return marks;
}

QString describe(const KesaData& data)
{
    QString text;
    // The map is sorted by key, so the lines come in key order, and the document's own order shows
    // only in the "part activityIds" line.
    for (const auto& [id, digest] : stateOf(data))
        text += id + QLatin1Char('\t') + QString::fromUtf8(digest.summary) + QLatin1Char('\t') + QString::fromUtf8(digest.track) + QLatin1Char('\n');
    return text;
}

bool writeStartingPackage(const QString& path, uint64_t seed)
{
    std::mt19937_64 random(seed);
    KesaData data;
    std::vector<ActivityPtr> activities;
    // The third activity, i == 2, is the one without a track. Reordering the draws here changes
    // the package that a seed produces.
    for (int i = 0; i < 5; ++i) activities.push_back(randomActivity(random, i != 2, QStringLiteral("start %1").arg(i)));
    data.addActivitiesNotUndoable(activities);
    return data.package().writeToPackage(path, true);
}

void runSavingProcess(const QString& path, uint64_t seed, int64_t killAtStep)
{
    // As the program does: the package locked for writing, then opened.
    KesaDataPackageLock::Result locked = KesaDataPackageLock::Result::Failed;
    // Held in a local that lives as long as the endless loop below, so the lock covers the opening
    // and all the saves.
    const auto lock = KesaDataPackageLock::take(path, &locked);
    if (!lock) {
        say("cannot lock the package");
        ::_exit(2);
    }
    platform::Error error;
    auto data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    if (!data) {
        say("cannot open: " + error.text.toUtf8());
        ::_exit(2);
    }
    // What was just opened is already on disk, so it counts as save 0. This gives judge a state to
    // compare with when the kill comes during the first save, and store_kill waits for "saved 0"
    // before it starts its delay.
    tellState(0, stateOf(*data));
    say("saved 0");
    std::mt19937_64 random(seed);
    int64_t step = 0;
    KesaDataPackageSave::Options options; // flushing on, as the program saves
    // The counter starts at 0 and runs on across rounds, so killAtStep 2 dies at the third call of
    // the hook. With -1 the comparison never holds. SIGKILL cannot be caught, so no destructor or
    // cleanup runs after it.
    options.faultHook = [&](KesaDataPackageSave::Step, const QString&) {
        if (step++ == killAtStep) ::raise(SIGKILL);
        return 0;
    };
    for (int round = 1;; ++round) {
        editRound(*data, random, round);
        // Must be told before the save begins: once the save has started, a kill may leave the new
        // state on disk, and judge can recognise it only if it was reported in full.
        tellState(round, stateOf(*data));
        const auto save = data->package().prepareSave(path, false);
        const bool ok = save->write(options, &error);
        data->package().completeSave(save, ok);
        // judge does not read "failed" lines, so after a failed save the last "saved" number
        // stands and the failed round remains the state that may also be found.
        say(ok ? "saved " + QByteArray::number(round) : "failed " + QByteArray::number(round) + ": " + error.text.toUtf8());
        if (!ok) ::_exit(3);
    }
}

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Old: return "old";
    case Outcome::New: return "new";
    case Outcome::Mixed: return "mixed";
    case Outcome::Lost: return "lost";
    }
    return "?";
}

// Finds the last save reported as finished, takes its state as the old one and the next round's as
// the new one, then compares the reopened package with both. The checks run from whole matches to
// missing entries to single entries that differ, and the first that applies decides.
Judgement judge(const QString& path, const QByteArray& output)
{
    // The states told, complete ones only, and the last save finished.
    std::map<int, State> states;
    int saved = -1;
    State reading;
    int readingRound = -1;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("state ")) {
            readingRound = line.mid(6).toInt();
            // Needed besides starting a new block: the map was moved from at the last "end" line,
            // or still holds entries of a block that was never closed.
            reading.clear();
        } else if (line.startsWith("act ") && readingRound >= 0) {
            const QList<QByteArray> fields = line.mid(4).split('\t');
            // A line without a track still has three fields, since its last tab is followed by an
            // empty one. A line cut before the second tab has fewer and is skipped.
            if (fields.size() == 3) reading[QString::fromUtf8(fields[0])] = {fields[1], fields[2]};
        } else if (line.startsWith("end ") && line.mid(4).toInt() == readingRound) {
            // The numbers must agree, so an "end 1" cut short from "end 12" does not complete
            // round 12.
            states[readingRound] = std::move(reading);
            readingRound = -1;
        } else if (line.startsWith("saved ")) {
            saved = line.mid(6).toInt();
        }
    }
    Judgement judgement;
    // Returns with the default outcome, Lost, as do the other early returns that set only the
    // detail.
    if (saved < 0 || !states.count(saved)) {
        judgement.detail = QStringLiteral("the saving process reported no state it saved");
        return judgement;
    }
    const State& before = states[saved];
    // If "saved 4" came last, before is state 4 and after is state 5. It is null when the kill
    // came before state 5 was told in full, and then only the old state can match.
    const State* after = states.count(saved + 1) ? &states[saved + 1] : nullptr;

    platform::Error error;
    auto data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    if (!data) {
        judgement.detail = QStringLiteral("the package does not open: %1").arg(error.text);
        return judgement;
    }
    const State found = stateOf(*data);
    // Equal entries are not enough: a package that opened with activity problems falls through to
    // the checks below.
    if (found == before && data->activityProblems().empty()) return {Outcome::Old, QString()};
    if (after && found == *after && data->activityProblems().empty()) return {Outcome::New, QString()};
    for (const auto& [id, digest] : before) {
        // An entry the new state no longer has was removed by that round, so its absence is
        // allowed. It is missing only if the new state has it too, or if there is no new state.
        if (found.count(id) || (after && !after->count(id))) continue;
        judgement.detail = QStringLiteral("activity %1 is missing").arg(id);
        return judgement;
    }
    judgement.outcome = Outcome::Mixed;
    for (const auto& [id, digest] : found) {
        // Summary and track are compared together, so the summary of one save with the track of
        // the other matches neither and is reported here.
        const bool asBefore = before.count(id) && before.at(id) == digest;
        const bool asAfter = after && after->count(id) && after->at(id) == digest;
        if (asBefore || asAfter) continue;
        judgement.detail = id.startsWith(kPartEntry)
                               ? QStringLiteral("%1 matches neither save: %2").arg(id, QString::fromUtf8(digest.summary))
                               : QStringLiteral("activity %1 matches neither save: summary %2, track %3")
                                     .arg(id, QString::fromUtf8(digest.summary), QString::fromUtf8(digest.track));
        return judgement;
    }
    // Each entry matches one save: name one that matches only the save the others do not.
    for (const auto& [id, digest] : found) {
        const bool asBefore = before.count(id) && before.at(id) == digest;
        const bool asAfter = after && after->count(id) && after->at(id) == digest;
        // Entries equal in both saves tell nothing and are passed over; the first in key order
        // that fits just one save is named.
        if (asBefore == asAfter) continue;
        judgement.detail = QStringLiteral("%1 is as the %2 save").arg(id, asBefore ? QStringLiteral("old") : QStringLiteral("new"));
        if (!data->activityProblems().empty()) judgement.detail += QStringLiteral("; ") + data->activityProblems().front().description;
        return judgement;
    }
    judgement.detail = data->activityProblems().empty()
                           ? QStringLiteral("every activity matches one of the saves, but not all the same one")
                           : data->activityProblems().front().description;
    return judgement;
}

int Table::count(Outcome outcome) const
{
    // find rather than the index operator, which would insert an entry and is not available in a
    // const method.
    const auto it = counts.find(outcome);
    return it == counts.end() ? 0 : it->second;
}

QString Table::text() const
{
    QString out = QStringLiteral("outcome  kills\n");
    // Goes through a fixed list rather than the counts, so an outcome that never occurred prints
    // as 0. The name is padded to 7 characters on the right and the number to 5 on the left, the
    // widths of "outcome" and "kills" in the heading.
    for (Outcome outcome : {Outcome::Old, Outcome::New, Outcome::Mixed, Outcome::Lost})
        out += QStringLiteral("%1  %2\n").arg(QLatin1String(outcomeName(outcome)), -7).arg(count(outcome), 5);
    return out;
}

} // namespace storekill
