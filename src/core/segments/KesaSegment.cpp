// The route segment: its stored form, its climb category, the ranking of its passes, the matcher
// that finds its passes in a track and the reading of a web service's segment description.
#include "src/core/segments/KesaSegment.h"

#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Uuid.h"
#include "src/core/segments/KesaPolyline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Tolerance of a pass's length: 10 % of the segment, at most 200 m.
constexpr double kLengthToleranceShare = 0.1;
// The cap takes over at 2000 m: a 1500 m segment allows 150 m, a 5000 m segment 200 m instead of
// 500 m.
constexpr double kLengthToleranceMaximum = 200.0;

// Climb scores (metres x percent): above each threshold, the category of its position.
constexpr double kCategoryScores[] = {80000, 64000, 32000, 16000, 8000};
// Keeps long, nearly flat segments out of the categories: 30000 m at 1 % would score 30000 and
// otherwise reach category 3.
constexpr double kCategoryMinimumGradientPercent = 3;

// JSON numbers only: true and false are no numbers here.
std::optional<double> jsonNumber(const platform::ValueDictionary& object, const char* key)
{
    const platform::Value& value = object.value(QString::fromLatin1(key));
    if (!value.isInt() && !value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // An infinite or NaN number is treated like a missing one, so it cannot reach the category or
    // the matcher.
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::optional<QString> jsonString(const platform::ValueDictionary& object, const char* key)
{
    const platform::Value& value = object.value(QString::fromLatin1(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// An integer, or a double without a fraction that fits in 64 bits.
std::optional<int64_t> jsonIdentifier(const platform::ValueDictionary& object, const char* key)
{
    const platform::Value& value = object.value(QString::fromLatin1(key));
    if (value.isInt()) return value.toInt();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The bound lies below 2^63 (about 9.22e18), so the conversion to int64_t cannot overflow.
        // 12.0 gives 12, while 12.5 is refused.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e18) return int64_t(number);
    }
    return std::nullopt;
}

// The decoded line, or nothing when the text is absent, malformed or holds no point.
std::vector<GeoCoordinatePtr> decodedLine(const std::optional<QString>& polyline)
{
    if (!polyline) return {};
    // The error is dropped because a malformed line is handled like a missing one: the caller then
    // tries its other source or gives up.
    auto coordinates = KesaMakeCoordinatesFromPolyline(*polyline, nullptr);
    return coordinates ? std::move(*coordinates) : std::vector<GeoCoordinatePtr>{};
}

// A missing number becomes a null value rather than 0, so the archive keeps "unknown" apart from a
// real zero.
platform::Value optionalValue(const std::optional<double>& v)
{
    return v ? platform::Value(*v) : platform::Value();
}

} // namespace

// encodeWithCoder and initWithCoder both walk this table, so a row added here is written and read
// alike. The texts are archive keys: changing one would make the number unreadable in archives
// written before.
const KesaSegment::NumberField KesaSegment::kNumberFields[8] = {
    {"distance", &KesaSegment::m_distance},
    {"elevationLowest", &KesaSegment::m_elevationLowest},
    {"elevationHighest", &KesaSegment::m_elevationHighest},
    {"ascent", &KesaSegment::m_ascent},
    {"descent", &KesaSegment::m_descent},
    {"gradientAverage", &KesaSegment::m_gradientAverage},
    {"gradientMax", &KesaSegment::m_gradientMax},
    {"rating", &KesaSegment::m_rating},
};

// Every segment made here gets a new id. The measured numbers are not derived from the track; the
// caller has to set them, and without a distance isContainedInTrack finds nothing.
KesaSegment::KesaSegment(QString name, GeoCoordinatePtr startLocation, GeoCoordinatePtr endLocation,
                         GeoMapExtentsPtr extents, std::vector<GeoCoordinatePtr> filteredTrack)
    : m_uniqueId(platform::uuidString()), m_name(std::move(name)), m_startLocation(std::move(startLocation)),
      m_endLocation(std::move(endLocation)), m_extents(std::move(extents)), m_track(std::move(filteredTrack))
{
}

KesaSegmentPtr KesaSegment::initWithName(QString name, GeoCoordinatePtr startLocation, GeoCoordinatePtr endLocation,
                                         GeoMapExtentsPtr extents, std::vector<GeoCoordinatePtr> filteredTrack)
{
    return std::make_shared<KesaSegment>(std::move(name), std::move(startLocation), std::move(endLocation),
                                         std::move(extents), std::move(filteredTrack));
}

// These are the properties that have a setter in staticPropertyTable. The category is absent
// because it is computed from two of them.
const QStringList& KesaSegment::observedKeys()
{
    static const QStringList keys{QStringLiteral("name"),           QStringLiteral("distance"),
                                  QStringLiteral("elevationLowest"), QStringLiteral("elevationHighest"),
                                  QStringLiteral("ascent"),         QStringLiteral("descent"),
                                  QStringLiteral("gradientAverage"), QStringLiteral("gradientMax"),
                                  QStringLiteral("rating"),         QStringLiteral("stravaId")};
    return keys;
}

const platform::PropertyTable& KesaSegment::staticPropertyTable()
{
    using S = KesaSegment;
    // category() computes its result from distance and gradientAverage, and categoryDescription()
    // from category(), hence the two dependencies. If category() starts to read another field,
    // that field has to be added to both.
    static const platform::PropertyTable table = platform::PropertyTable(Observable::staticPropertyTable())
        .property("uniqueId", &S::uniqueId)
        .property("name", &S::name, &S::setName)
        .property("startLocation", &S::startLocation)
        .property("endLocation", &S::endLocation)
        .property("extents", &S::extents)
        .property("distance", &S::distance, &S::setDistance)
        .property("elevationLowest", &S::elevationLowest, &S::setElevationLowest)
        .property("elevationHighest", &S::elevationHighest, &S::setElevationHighest)
        .property("ascent", &S::ascent, &S::setAscent)
        .property("descent", &S::descent, &S::setDescent)
        .property("gradientAverage", &S::gradientAverage, &S::setGradientAverage)
        .property("gradientMax", &S::gradientMax, &S::setGradientMax)
        .property("rating", &S::rating, &S::setRating)
        .property("stravaId", &S::stravaId, &S::setStravaId)
        .property("category", &S::category)
        .property("categoryDescription", &S::categoryDescription)
        .dependsOn("category", {"distance", "gradientAverage"})
        .dependsOn("categoryDescription", {"distance", "gradientAverage"});
    return table;
}

// The id is not carried over, so the copy does not share this segment's identity. Locations,
// extents and track points are copied one by one, so changing them in the copy leaves this segment
// alone.
KesaSegmentPtr KesaSegment::copy() const
{
    auto segment = std::make_shared<KesaSegment>();
    segment->m_name = m_name;
    segment->m_startLocation = m_startLocation ? m_startLocation->copy() : nullptr;
    segment->m_endLocation = m_endLocation ? m_endLocation->copy() : nullptr;
    segment->m_extents = m_extents ? m_extents->copy() : nullptr;
    segment->m_track.reserve(m_track.size());
    for (const auto& coordinate : m_track) segment->m_track.push_back(coordinate ? coordinate->copy() : nullptr);
    segment->m_distance = m_distance;
    segment->m_elevationLowest = m_elevationLowest;
    segment->m_elevationHighest = m_elevationHighest;
    segment->m_ascent = m_ascent;
    segment->m_descent = m_descent;
    segment->m_gradientAverage = m_gradientAverage;
    segment->m_gradientMax = m_gradientMax;
    segment->m_rating = m_rating;
    segment->m_stravaId = m_stravaId;
    // Only the list is copied, the infos in it are shared: a rank set through one segment shows in
    // the other too.
    segment->m_matches = m_matches;
    return segment;
}

// Keys read: "id" (number), "name" (string), "distance", "average_grade" and "maximum_grade" (per
// cent, stored as fractions), "elevation_high", "elevation_low", "total_elevation_gain",
// "star_count" (numbers), the line from "map" -> "polyline" or else from "points" (strings).
KesaSegmentPtr KesaSegment::segmentWithStravaJSON(const platform::ValueDictionary& description)
{
    // The identifier is the one field whose absence refuses the whole description; other missing
    // numbers just stay unset.
    const auto identifier = jsonIdentifier(description, "id");
    if (!identifier) return nullptr;

    std::vector<GeoCoordinatePtr> line;
    const platform::Value& map = description.value(QStringLiteral("map"));
    if (map.isDictionary()) line = decodedLine(jsonString(map.toDictionary(), "polyline"));
    // The second source is used when the map is missing and also when its line is malformed or
    // holds no point.
    if (line.empty()) line = decodedLine(jsonString(description, "points"));
    // At least three points are needed, counted after decoding, which leaves out points at exactly
    // 0, 0.
    if (line.size() < 3) return nullptr;

    const auto extents = GeoMapExtents::geoMapExtentsWithCoordinates(line);
    auto segment = initWithName(jsonString(description, "name").value_or(QString()), line.front(), line.back(),
                                extents, line);
    // The service sends per cent and the segment stores fractions, so 7.5 becomes 0.075;
    // category() multiplies by 100 again.
    const auto percent = [](std::optional<double> v) { return v ? std::optional<double>(*v / 100.0) : std::nullopt; };
    // The fields are written directly instead of through setters, as nobody can be observing a
    // segment that has not been returned yet.
    segment->m_stravaId = identifier;
    segment->m_distance = jsonNumber(description, "distance");
    segment->m_gradientAverage = percent(jsonNumber(description, "average_grade"));
    segment->m_gradientMax = percent(jsonNumber(description, "maximum_grade"));
    segment->m_elevationHighest = jsonNumber(description, "elevation_high");
    segment->m_elevationLowest = jsonNumber(description, "elevation_low");
    segment->m_ascent = jsonNumber(description, "total_elevation_gain");
    segment->m_rating = jsonNumber(description, "star_count");
    return segment;
}

// Ranges from 0, the hardest, to 5, no category. A segment of 4000 m with an average gradient of
// 0.05 has 5 % and scores 20000: not above 32000 but above 16000, so it is category 3.
int64_t KesaSegment::category() const
{
    if (!m_distance || !m_gradientAverage) return 5;
    const double distance = *m_distance;
    const double percent = *m_gradientAverage * 100.0;
    // Descents have a negative gradient and therefore end here as well.
    if (distance < 0 || percent < kCategoryMinimumGradientPercent) return 5;
    const double score = distance * percent;
    // The thresholds fall from first to last, so the first one exceeded gives the hardest category
    // that applies. The comparison is strict: a score of exactly 8000 stays in category 5.
    for (int64_t category = 0; category < 5; ++category)
        if (score > kCategoryScores[category]) return category;
    return 5;
}

QString KesaSegment::categoryDescription() const
{
    const int64_t value = category();
    // The two ends of the scale have texts of their own; only 1 to 4 are shown as numbers.
    if (value == 0) return platform::localized(QStringLiteral("SEGMENT:CATEGORY:HIGHEST"));
    if (value == 5) return platform::localized(QStringLiteral("SEGMENT:CATEGORY:NONE"));
    return platform::format(platform::localized(QStringLiteral("SEGMENT:CATEGORY:NUMBER:%ld")), value);
}

// Null entries are dropped because updateRanks and description() dereference every info. Ranks are
// set once after all infos are in, since one new pass can shift the rank of every other. Nothing
// filters duplicates, so adding the same pass twice lists it twice.
void KesaSegment::addMatchInfos(const std::vector<KesaSegmentMatchInfoPtr>& infos)
{
    for (const auto& info : infos)
        if (info) m_matches.push_back(info);
    updateRanks();
}

void KesaSegment::removeMatchesForActivityId(const QString& activityId)
{
    if (m_matches.empty()) return;
    std::erase_if(m_matches, [&](const KesaSegmentMatchInfoPtr& info) { return info->activityId() == activityId; });
    // Closes the gaps: if the pass ranked 2 of 3 goes, the one ranked 3 becomes 2.
    updateRanks();
}

void KesaSegment::updateRanks()
{
    // Sorting a copy of the pointers leaves m_matches in the order of adding, while the ranks land
    // in the shared infos.
    std::vector<KesaSegmentMatchInfoPtr> sorted = m_matches;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const double speedA = a->rankingSpeed();
        const double speedB = b->rankingSpeed();
        // The faster pass comes first, and at equal speed the longer one. For speeds 8, 10 and 8,
        // the 10 gets rank 1 and the 8 with the greater duration rank 2. Passes equal in both keep
        // their order of adding and still get different ranks.
        if (speedA != speedB) return speedA > speedB;
        return a->duration() > b->duration();
    });
    int64_t rank = 1;
    for (const auto& info : sorted) info->setRank(rank++);
}

// Finds the first approach to the location, not the closest point of the whole track: once a point
// lies within kMatchDegrees, the search follows the track while each point is nearer than the last
// and stops at the first that is not. With distances of 1.4, 0.6, 0.2 and 0.5 times the limit at
// indexes 10 to 13, it returns 12, sets *fromIndex to 11 and *firstIndexOutsideTarget to 13.
int64_t KesaSegment::nextMatchingTrackPointIndexForLocation(const GeoCoordinate& location,
                                                            const TrackPointVector& track, const GeoMapExtents& box,
                                                            double minimumDistance, bool stopIfOutsideSegment,
                                                            int64_t* fromIndex, int64_t* firstIndexOutsideTarget,
                                                            double* totalDistance)
{
    const auto count = int64_t(track.size());
    if (*fromIndex < 0 || *fromIndex >= count) return kNotFound;

    std::optional<GeoCoordinate> previous;
    double travelled = 0;      // from the search's first point
    double sinceBest = 0;      // from the best point so far
    double bestDegrees = DBL_MAX;
    int64_t best = kNotFound;
    int64_t firstCandidate = kNotFound;
    int64_t end = count;
    for (int64_t i = *fromIndex; i < count; ++i) {
        const TrackPoint& point = track[size_t(i)];
        // A point without a coordinate is passed over completely: it neither ends an approach nor
        // adds distance, and the next step is measured from the last valid point.
        if (!point.hasValidCoordinate()) continue;
        const GeoCoordinate coordinate(point.latitude(), point.longitude(), point.altitudeRaw(), point.altitude());
        if (!box.isCoordinateInExtents(coordinate)) {
            // Set when looking for a segment's end: a pass has to stay within the box, so one
            // point outside ends the search without a result.
            if (stopIfOutsideSegment) return kNotFound;
            // Steps to a point outside do not count, but the point is remembered, so the step back
            // into the box is measured from it.
            previous = coordinate;
        } else {
            const double step = previous ? previous->distanceTo(coordinate) : 0.0;
            travelled += step;
            sinceBest += step;
            previous = coordinate;
            const double degrees = coordinate.distanceDegreesTo(location);
            // The minimum distance matters for a loop, whose start and end lie together: without
            // it the points around the start would be taken as the end at once.
            if (bestDegrees > degrees && degrees < kMatchDegrees && travelled >= minimumDistance) {
                if (firstCandidate == kNotFound) firstCandidate = i;
                // Restarts the count of metres after the best point, which is subtracted at the
                // end. If the best point lies at 980 m and the next step adds 15 m, travelled is
                // 995, sinceBest is 15 and the result is 980.
                sinceBest = 0;
                bestDegrees = degrees;
                best = i;
                continue;
            }
        }
        // Only points that did not improve on the best get here. Before a first candidate exists
        // they are simply passed; afterwards the first of them closes the approach.
        if (best != kNotFound) {
            end = i;
            break;
        }
    }
    // The three out parameters are written only past this point, so after kNotFound the caller
    // still has the values it passed in.
    if (best == kNotFound) return kNotFound;
    *fromIndex = firstCandidate;
    *firstIndexOutsideTarget = end;
    *totalDistance = travelled - sinceBest;
    return best;
}

// Alternates two searches along the track: the next approach to the segment's start, then from
// there the approach to its end. A pair becomes a pass when the distance between them fits the
// segment's length, and the search goes on behind it, so one track can hold several passes.
std::optional<std::vector<KesaSegmentMatchInfoPtr>> KesaSegment::isContainedInTrack(const TrackPointVector& track) const
{
    const double length = m_distance.value_or(0.0);
    // Without a length every point would do as an end: such a segment has no passes.
    if (track.empty() || !(length > 0) || !std::isfinite(length) || !m_extents || !m_startLocation || !m_endLocation)
        return std::nullopt;
    // The margin equals the matching limit, so that a track running slightly beside the segment's
    // edge is not taken as having left it.
    const auto box = m_extents->extentsByExpandingLatitude(kMatchDegrees, kMatchDegrees);
    const double tolerance = std::min(kLengthToleranceShare * length, kLengthToleranceMaximum);
    // From this distance on a point may count as the end. For a 1000 m segment the tolerance is
    // 100 m, so the end is looked for from 800 m on, while the pass is accepted only between 900 m
    // and 1100 m.
    const double minimumEndDistance = length - 2 * tolerance;
    const auto count = int64_t(track.size());

    std::vector<KesaSegmentMatchInfoPtr> passes;
    int64_t cursor = 0;
    while (cursor < count) {
        int64_t startFrom = cursor;
        int64_t startEnded = count;
        double ignored = 0;
        // Points outside the box do not stop this search, since the track may go anywhere before
        // it reaches the segment.
        const int64_t start = nextMatchingTrackPointIndexForLocation(*m_startLocation, track, *box, 0, false,
                                                                     &startFrom, &startEnded, &ignored);
        if (start == kNotFound) break;

        // The end search begins at the best start point, so passDistance measures from there and
        // not from the first point within the limit.
        int64_t endFrom = start;
        int64_t endEnded = count;
        double passDistance = 0;
        const int64_t end = nextMatchingTrackPointIndexForLocation(*m_endLocation, track, *box, minimumEndDistance,
                                                                   true, &endFrom, &endEnded, &passDistance);
        // With no matching end, the next round continues behind this approach to the start and can
        // find a later one.
        int64_t next = startEnded;
        if (end != kNotFound) {
            // Continues at the first point near the end rather than behind it, so that on laps the
            // same points can serve as the start of the next pass. This also holds when the length
            // check below rejects the pair.
            next = endFrom;
            if (std::fabs(passDistance - length) <= tolerance) {
                const auto& first = track[size_t(start)];
                const auto& last = track[size_t(end)];
                const auto startStamp = first.timeStamp();
                const auto endStamp = last.timeStamp();
                // Without a time stamp at either point the pass is still recorded, with a duration
                // of 0.
                const double duration = startStamp && endStamp ? double(endStamp->timeIntervalSinceDate(*startStamp)) : 0.0;
                passes.push_back(KesaSegmentMatchInfo::matchInfoWithSegmentId(m_uniqueId, startStamp, start, end,
                                                                             duration, passDistance));
            }
        }
        // Every round moves on, whatever the searches answered.
        cursor = std::max(next, cursor + 1);
    }
    // No pass is reported as nullopt, so a returned list has at least one entry.
    if (passes.empty()) return std::nullopt;
    return passes;
}

QString KesaSegment::description() const
{
    QStringList matches;
    for (const auto& info : m_matches) matches.append(info->description());
    return platform::format(QStringLiteral("{ segment: %@; name: %@; matches: %@ }"), m_uniqueId, m_name,
                            QStringLiteral("(") + matches.join(QStringLiteral(", ")) + QStringLiteral(")"));
}

void KesaSegment::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Null pointers are written as null values, so every key is present in the archive and a null
    // track point keeps its place in the line.
    const auto object = [](const auto& pointer) { return pointer ? platform::Value(pointer) : platform::Value(); };
    platform::ValueArray line;
    line.reserve(m_track.size());
    for (const auto& coordinate : m_track) line.push_back(object(coordinate));
    platform::ValueArray matches;
    matches.reserve(m_matches.size());
    for (const auto& info : m_matches) matches.push_back(platform::Value(info));

    coder.encodeObject(m_uniqueId.isNull() ? platform::Value() : platform::Value(m_uniqueId), "uniqueId");
    coder.encodeObject(m_name.isNull() ? platform::Value() : platform::Value(m_name), "name");
    coder.encodeObject(object(m_startLocation), "startLocation");
    coder.encodeObject(object(m_endLocation), "endLocation");
    coder.encodeObject(object(m_extents), "extents");
    coder.encodeObject(platform::Value(std::move(line)), "track");
    for (const auto& [key, field] : kNumberFields) coder.encodeObject(optionalValue(this->*field), key);
    coder.encodeObject(m_stravaId ? platform::Value(*m_stravaId) : platform::Value(), "stravaId");
    coder.encodeObject(platform::Value(std::move(matches)), "matches", platform::KeyedArchiver::Mutability::Mutable);
}

// Reads the keys encodeWithCoder writes, so the two have to change together. The matches are taken
// as archived; the ranks are not computed again here.
bool KesaSegment::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_uniqueId = platform::decodeText(coder, "uniqueId");
    m_name = platform::decodeText(coder, "name");
    m_startLocation = coder.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", "startLocation");
    m_endLocation = coder.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", "endLocation");
    m_extents = coder.decodeObjectOfClass<GeoMapExtents>("GeoMapExtents", "extents");
    m_track = platform::decodeArrayOfObjects<GeoCoordinate>(coder, "GeoCoordinate", "track");
    for (const auto& [key, field] : kNumberFields) this->*field = platform::decodeDoubleNumber(coder, key);
    m_stravaId = platform::decodeIntNumber(coder, "stravaId");
    m_matches = platform::decodeArrayOfObjects<KesaSegmentMatchInfo>(coder, "KesaSegmentMatchInfo", "matches");
    // Failure is checked once, after all reads, so when this returns false the members may be only
    // partly filled and the object must not be used.
    return !coder.hasFailed();
}
