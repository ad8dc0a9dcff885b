#pragma once

#include "src/core/settings/KesaDocumentHistoryPreferences.h"

#include <QString>
#include <memory>
#include <vector>

class KesaAthleteWeightHistoryItem;

// The chart setup of the athlete details view: one setup (key "", no name) of weight, body mass
// index and heart-rate lines from the athlete log. A fresh object for each view, never stored in a
// document; the view's chart manager owns it.
class AthleteDetailsViewControllerPreferences : public KesaDocumentHistoryPreferences {
public:
    AthleteDetailsViewControllerPreferences();
    const char* className() const override { return "AthleteDetailsViewControllerPreferences"; }
    std::vector<platform::ValueDictionary> defaultChartConfigurationInfos() const override;
};

// What the athlete details view shows, without widgets.
namespace athletedetails {

using LogEntry = std::shared_ptr<KesaAthleteWeightHistoryItem>;

// The seconds of the log window the chart shows: 365 days back from the latest entry.
inline constexpr double kChartWindowSeconds = 31536000.0;

// The entries of the ascending log the chart shows (those dated at or after the latest entry's
// date, or now when it has none, minus 365 days; undated entries never) and whether older ones were left out (the limit note shows then).
struct ChartWindow {
    std::vector<LogEntry> entries;
    bool limited = false;
};
ChartWindow chartWindow(const std::vector<LogEntry>& sortedAscending);

// "About Me" without a name (none or empty), else "About <name>".
QString heading(const QString& name);
// The weight column's title for the unit's name ("Weight (kg)").
QString weightColumnTitle(const QString& weightUnitName);

} // namespace athletedetails
