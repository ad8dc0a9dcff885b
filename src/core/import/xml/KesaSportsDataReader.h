#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"

#include <QStringList>
#include <optional>

class KesaImportSink;

// Reads running-sensor files (root "sportsData", or "plusService" holding "sportsData"): each
// sportsData element becomes one activity from its run summary (start, duration, distance,
// calories, heart-rate summary, workout name as location; the whole run is one lap) and from an
// evenly sampled list of cumulative distances, with heart-rate and cadence lists of the same
// sampling when their interval matches. There are no positions. A run without a usable start
// (a time stamp with a zone) or a positive duration yields nothing; without a distance
// list it becomes a track-less activity.
// One reader per document, used on the import thread.
class KesaSportsDataReader {
public:
    explicit KesaSportsDataReader(KesaImportSink& sink) : m_sink(sink) {}

    // The given sportsData element and every following sibling of that name.
    void importNikePlusSportsData(const BRXMLElement& firstSportsData);

    // A run's time text as a date: texts longer than 19 characters are read as
    // "yyyy-MM-ddTHH:mm:ss" followed by a zone ("-07:00", "-0700" or "Z"); others give nothing.
    static std::optional<platform::Date> runStartDate(const QString& text);

private:
    struct Summary {
        platform::Date startDate;
        double distanceUnitFactor = 1000;
    };
    // False when the start date or a positive duration is missing; the activity's totals, lap and
    // info are set on success.
    bool importNikePlusSummary(const BRXMLElement& runSummary, const QString& startTime, Summary& summary);
    bool importNikePlusExtendedDataList(const BRXMLElement& list, platform::Date startDate, double distanceUnitFactor);
    // The first extendedData child with the data type (or, with allowNil, none or an empty one)
    // timed in seconds; its interval goes to *interval.
    static BRXMLElement nikePlusExtendedDataList(const BRXMLElement& list, const QString& targetDataType,
                                                 bool allowNil, double* interval);
    bool importNikePlusExtendedData(const BRXMLElement& distances, platform::Date startDate, double interval,
                                    double distanceUnitFactor, const QStringList& hrData, const QStringList& cadData);

    KesaImportSink& m_sink;
    ImportedActivity m_activity;
};
