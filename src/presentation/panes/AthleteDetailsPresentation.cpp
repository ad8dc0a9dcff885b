/*
 * Supplies the data side of the athlete details view: a default chart setup of three lines, the
 * part of the log that the chart covers, and the localized heading and column title. chartWindow
 * works on a log already in ascending order, because it takes the last element as the latest.
 */
#include "src/presentation/panes/AthleteDetailsPresentation.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"

AthleteDetailsViewControllerPreferences::AthleteDetailsViewControllerPreferences()
{
    // Called from this constructor because a virtual call made in a base constructor would not
    // reach this class's overrides.
    buildDefaultConfiguration(); // with this class's one setup
}

std::vector<platform::ValueDictionary> AthleteDetailsViewControllerPreferences::defaultChartConfigurationInfos() const
{
    const auto line = [](int chartType) {
        return KesaDocumentChartConfigurationItem::itemWithChartType(KLChartType(chartType), KesaChartItemKind(4), KesaChartValueType(4),
                                                                    KesaChartDisplayType(1));
    };
    return {chartConfigurationInitInfoWithItems({line(37), line(38), line(39)}, QString(""), QString())};
}

namespace athletedetails {

ChartWindow chartWindow(const std::vector<LogEntry>& sortedAscending)
{
    ChartWindow window;
    // Must precede back(), which is undefined on an empty vector.
    if (sortedAscending.empty()) return window;
    const auto& last = sortedAscending.back()->date();
    // A latest entry at 40,000,000 seconds gives a start of 8,464,000; an entry at exactly that
    // second is still included.
    const double start = (last ? *last : platform::Date::now()).timeIntervalSinceReferenceDate - kChartWindowSeconds;
    for (const LogEntry& entry : sortedAscending)
        if (entry->date() && entry->date()->timeIntervalSinceReferenceDate >= start) window.entries.push_back(entry);
    window.limited = window.entries.size() < sortedAscending.size();
    return window;
}

QString heading(const QString& name)
{
    // The nameless case has a text key of its own, so a translation need not be built around an
    // empty argument.
    if (name.isEmpty()) return platform::localized(QStringLiteral("UI:OSX:Empty:Athlete:About Me"));
    return platform::format(platform::localized(QStringLiteral("UI:OSX:Empty:Athlete:About %@")), name);
}

QString weightColumnTitle(const QString& weightUnitName)
{
    return platform::format(platform::localized(QStringLiteral("Weight (%@)")), weightUnitName);
}

} // namespace athletedetails
