#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"

#include <QStringList>
#include <cstdint>
#include <optional>

// The saved arrangements of a chart, filed by the set of series they were made for, and the choice
// of the one to restore. The layouts themselves are the chart engine's dictionaries
// (BRChartArea::saveLayout); of a layout only its "BRChartLayoutAllSeriesIdsKey" identifiers and its
// "BRChartLayoutTimestampKey" date are read here.
//
// The index is a setup's KesaDocumentChartConfiguration::layoutIndex and comes from the document:
// entries that are not dictionaries, identifiers that are not texts and a timestamp that is not a
// date are treated as absent, never trusted. Plain functions; no state of their own.
namespace chartlayoutindex {

// The key of a set of series: the identifiers sorted by plain text comparison, joined with "|"
// (duplicates stay).
QString layoutIDForSeries(QStringList identifiers);

// How one saved layout compares with the identifiers a chart wants.
struct Match {
    platform::Value layout;
    // Wanted identifiers (duplicates counted) minus the distinct wanted ones the layout lacks.
    int64_t matching = 0;
    // Distinct wanted identifiers the layout lacks.
    int64_t missing = 0;
    // Distinct identifiers of the layout the wanted list lacks.
    int64_t additional = 0;
    std::optional<platform::Date> timestamp;
};

// The identifiers a layout records (only its text entries; none for a layout of another kind).
QStringList seriesIDsOfLayout(const platform::Value& layout);
Match matchComparingSeriesIDs(const QStringList& wanted, const platform::Value& layout);

// The best partial match in index for wanted, or null. Candidates need one matching identifier;
// they rank by more matching, then newer timestamp (one with a timestamp before one without), then
// fewer missing, then fewer additional. The first ranked one with nothing missing, or with at least
// as many matching as missing, wins; one with fewer matching than missing only in carousel mode.
platform::Value bestMatchingLayoutForSeriesIDs(const QStringList& wanted, const platform::ValueDictionary& index,
                                               bool carouselMode);

// The layout filed under the exact key of wanted, else the best match, else null (automatic
// arrangement).
platform::Value suitableLayoutForSeriesIDs(const QStringList& wanted, const platform::ValueDictionary& index,
                                           bool carouselMode);

// Files layout under the key of its own identifiers, replacing what was there; nothing for a
// value that is not a dictionary.
void saveLayout(platform::ValueDictionary& index, const platform::Value& layout);

} // namespace chartlayoutindex
