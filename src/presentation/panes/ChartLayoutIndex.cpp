/*
 * Finds the saved chart layout that best fits a set of series and files new layouts under a key
 * made from their series ids. Saving and looking up build that key with the same function, so the
 * order of the ids does not matter. A lookup tries the exact key first; failing that, it compares
 * the wanted ids with those of each saved layout, ranks the results and returns the first
 * acceptable one, or an empty value.
 */
#include "src/presentation/panes/ChartLayoutIndex.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace chartlayoutindex {

namespace {

// Both keys are looked up in stored layouts; under another name, layouts saved earlier would seem
// to have no series or time.
const QString kAllSeriesIDsKey = QStringLiteral("BRChartLayoutAllSeriesIdsKey");
const QString kTimestampKey = QStringLiteral("BRChartLayoutTimestampKey");

// Newer first; a timestamp before none; two without are equal.
int compareTimestamps(const std::optional<platform::Date>& a, const std::optional<platform::Date>& b)
{
    if (a && b) {
        if (a->timeIntervalSinceReferenceDate == b->timeIntervalSinceReferenceDate) return 0;
        return a->timeIntervalSinceReferenceDate > b->timeIntervalSinceReferenceDate ? -1 : 1;
    }
    if (a) return -1;
    if (b) return 1;
    return 0;
}

bool ranksBefore(const Match& a, const Match& b)
{
    // More shared series beat a newer date: an old layout with three matches ranks before a recent
    // one with two.
    if (a.matching != b.matching) return a.matching > b.matching;
    if (const int byTime = compareTimestamps(a.timestamp, b.timestamp)) return byTime < 0;
    if (a.missing != b.missing) return a.missing < b.missing;
    return a.additional < b.additional;
}

} // namespace

QString layoutIDForSeries(QStringList identifiers)
{
    // Sorting makes the key independent of order: b, a and a, b both give "a|b". Repeated ids are
    // kept.
    std::sort(identifiers.begin(), identifiers.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return identifiers.join(QLatin1Char('|'));
}

QStringList seriesIDsOfLayout(const platform::Value& layout)
{
    QStringList ids;
    if (!layout.isDictionary()) return ids;
    for (const platform::Value& id : layout.toDictionary().value(kAllSeriesIDsKey).toArray())
        if (id.isString()) ids << id.toString();
    return ids;
}

Match matchComparingSeriesIDs(const QStringList& wanted, const platform::Value& layout)
{
    Match match;
    match.layout = layout;
    const QStringList saved = seriesIDsOfLayout(layout);
    const QSet<QString> savedSet(saved.begin(), saved.end());
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    // Wanted a, b, c against saved b, c, d gives one missing (a), one additional (d) and two
    // matching.
    for (const QString& id : wantedSet)
        if (!savedSet.contains(id)) ++match.missing;
    for (const QString& id : savedSet)
        if (!wantedSet.contains(id)) ++match.additional;
    match.matching = int64_t(wanted.size()) - match.missing;
    if (layout.isDictionary()) {
        const platform::Value& timestamp = layout.toDictionary().value(kTimestampKey);
        if (timestamp.isDate()) match.timestamp = timestamp.toDate();
    }
    return match;
}

platform::Value bestMatchingLayoutForSeriesIDs(const QStringList& wanted, const platform::ValueDictionary& index,
                                               bool carouselMode)
{
    std::vector<Match> kept;
    for (const auto& [key, layout] : index) {
        if (!layout.isDictionary()) continue;
        Match match = matchComparingSeriesIDs(wanted, layout);
        // Layouts sharing no series are dropped here, so even carousel mode cannot return one.
        if (match.matching > 0) kept.push_back(std::move(match));
    }
    std::stable_sort(kept.begin(), kept.end(), ranksBefore);
    // Outside carousel mode at least half must match: of four wanted series, two found are enough,
    // one is not.
    for (const Match& match : kept)
        if (match.missing == 0 || match.matching >= match.missing || carouselMode) return match.layout;
    return {};
}

platform::Value suitableLayoutForSeriesIDs(const QStringList& wanted, const platform::ValueDictionary& index,
                                           bool carouselMode)
{
    const platform::Value& exact = index.value(layoutIDForSeries(wanted));
    if (exact.isDictionary()) return exact;
    return bestMatchingLayoutForSeriesIDs(wanted, index, carouselMode);
}

void saveLayout(platform::ValueDictionary& index, const platform::Value& layout)
{
    if (!layout.isDictionary()) return;
    // The key comes from the layout's own id list, not from the caller.
    index.insert(layoutIDForSeries(seriesIDsOfLayout(layout)), layout);
}

} // namespace chartlayoutindex
