#pragma once

#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/Activity.h"
#include "src/presentation/panes/KesaDataStatusKeys.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class KesaData;

// One named summary value with its display texts. The fields fill in order and stop at the first
// absent one: an entry without a formatted value (the oldest activity's date) has neither the
// comparison text nor a relative change.
struct KesaDataStatusEntry {
    KesaDataStatusKey key;
    QString name;         // the display name
    platform::Value value; // metres, seconds, kcal, a count, a level, m/s or W; a date for the oldest activity
    std::optional<QString> formattedValue;
    // "%@ -> %@" (compared text first) when the compared entry has a formatted value, else formattedValue.
    std::optional<QString> formattedWithComparisonValue;
    // value / compared − 1; NaN without a compared entry or when its value is 0.
    std::optional<double> relativeChange;
};

// Status properties: entries by key, in the order they were added. Immutable once handed out
// (shared as KesaDataStatusPropertiesPtr, so a holder can tell a new set by identity).
class KesaDataStatusProperties {
public:
    const KesaDataStatusEntry* entry(KesaDataStatusKey key) const;
    // The entry a stored key text names; null for unknown texts and absent entries.
    const KesaDataStatusEntry* entry(const QString& keyText) const;
    const std::vector<KesaDataStatusEntry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    // Stores the entry under its key, replacing an earlier one in place.
    void insert(KesaDataStatusEntry entry);

private:
    std::vector<KesaDataStatusEntry> m_entries;
};
using KesaDataStatusPropertiesPtr = std::shared_ptr<const KesaDataStatusProperties>;

// How much a status message says: 0, 1 and 2 are the levels of the window's status strip, 3 the
// count alone; any other value says what 1 says.
using KesaStatusMessageVerbosity = int32_t;

// Summaries of the activities of one document, computed on demand from the model (nothing is
// kept): status properties of a list or of the activities a predicate lets through, optionally
// compared with those of another period, and the one-line status message made of them.
//
// Units and texts follow the application settings (distance and elevation units, the hours format)
// as they are at the call; pace texts are times per 1000 m whatever the distance unit; numbers in
// texts use the user's locale except the activity level and the comparison arrow. The document is
// held by reference and must outlive the summaries. Main thread only.
class KesaDataStatusSummaries {
public:
    using Activities = std::vector<ActivityPtr>;

    explicit KesaDataStatusSummaries(const KesaData& data) : m_data(data) {}

    // Activity status of a list, in its order.
    KesaDataStatusPropertiesPtr activityStatusPropertiesWithActivities(const Activities& activities,
                                                                       bool longIntervalFormat,
                                                                       const KesaDataStatusProperties* comparison) const;
    // The same for the document's activities (document order) the predicate lets through (all without one).
    KesaDataStatusPropertiesPtr activityStatusPropertiesWithFilter(const platform::PredicatePtr& filter,
                                                                   bool longIntervalFormat,
                                                                   const KesaDataStatusProperties* comparison) const;
    // Pace and power ranges of the best efforts of 1000 m and more of the matching activities, and
    // the athlete log's lactate thresholds of the latest entries on or before endDate (the latest
    // entries without one).
    KesaDataStatusPropertiesPtr performanceStatusPropertiesWithFilter(const platform::PredicatePtr& filter,
                                                                      std::optional<platform::Date> endDate,
                                                                      const KesaDataStatusProperties* comparison) const;
    // Activity then performance entries of one filter, both compared with the same properties.
    KesaDataStatusPropertiesPtr statusPropertiesWithFilter(const platform::PredicatePtr& filter, bool longIntervalFormat,
                                                           std::optional<platform::Date> endDate,
                                                           const KesaDataStatusProperties* comparison) const;

    // The text blocks of a message at a verbosity: the count text (or the "no activities" text
    // alone), then the formatted values the verbosity lists, absent entries left out.
    static QStringList activityStatusTextBlocksWithProperties(const KesaDataStatusProperties& properties,
                                                              KesaStatusMessageVerbosity verbosity);
    static QString statusMessageTextWithProperties(const KesaDataStatusProperties& properties,
                                                   KesaStatusMessageVerbosity verbosity);
    // Messages in the long interval format, uncompared.
    QString activityStatusMessageWithActivities(const Activities& activities, KesaStatusMessageVerbosity verbosity) const;
    QString activityStatusMessageWithFilter(const platform::PredicatePtr& filter,
                                            KesaStatusMessageVerbosity verbosity) const;
    // Blocks of a list in the short interval format.
    QStringList activityStatusTextBlocksWithActivities(const Activities& activities,
                                                       KesaStatusMessageVerbosity verbosity) const;

    // The relative change of value against the entry under key in comparison (NaN when absent or 0).
    static double compareStatusWithKey(KesaDataStatusKey key, double value, const KesaDataStatusProperties* comparison);
    // Builds the entry and stores it under its key.
    static void addStatusToDictionary(KesaDataStatusProperties& properties, KesaDataStatusKey key,
                                      const platform::Value& value, std::optional<QString> formattedValue,
                                      const KesaDataStatusProperties* comparison);
    static void addStatusText(const std::optional<QString>& text, QStringList& blocks);

    // The document's activities the predicate lets through, in document order.
    Activities activitiesMatching(const platform::PredicatePtr& filter) const;
    // Activity level 0…10 of a total duration over the span of the activity dates.
    static double activityLevel(double totalDuration, platform::Date oldest, platform::Date newest);

private:
    const KesaData& m_data;
};
