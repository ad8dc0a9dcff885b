/*
 * Carries the type, region and place of one new activity over to the next, and holds a few small
 * rules for editing views. rememberedInfo writes a dictionary that prefill later reads back
 * through the same keys, with the type checked against the known types on the way in. The editing
 * rules keep no state and depend on their arguments, apart from the localized texts.
 */
#include "src/presentation/browsing/NewActivityPrefill.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <algorithm>

// These strings are the keys in the remembered dictionary, so changing one makes values stored
// under the old key unreachable.
const QString NewActivityPrefill::kTypeIdKey = QStringLiteral("kKesaDocumentPreferencesLastNewActivityTypeIdKey");
const QString NewActivityPrefill::kCountryCodeKey = QStringLiteral("kKesaDocumentPreferencesLastNewRegionCountryCodeKey");
const QString NewActivityPrefill::kDivisionKey = QStringLiteral("kKesaDocumentPreferencesLastNewRegionDivisionKey");
const QString NewActivityPrefill::kCityKey = QStringLiteral("kKesaDocumentPreferencesLastNewRegionCityKey");
const QString NewActivityPrefill::kLocationKey = QStringLiteral("kKesaDocumentPreferencesLastNewLocationKey");
const QString NewActivityPrefill::kRouteKey = QStringLiteral("kKesaDocumentPreferencesLastNewRouteKey");

namespace {

// Info that is no dictionary, a missing key and a value that is no string all give an empty
// result, so callers need only one check.
QString textAt(const platform::Value& info, const QString& key)
{
    if (!info.isDictionary()) return {};
    const platform::Value value = info.toDictionary().value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

QString NewActivityPrefill::typeIdForNewActivity(const platform::Value& lastInfo, const KesaActivityTypes& types)
{
    const QString remembered = textAt(lastInfo, kTypeIdKey);
    if (!remembered.isEmpty() && types.activityTypeForId(remembered)) return remembered;
    // Reached when nothing is remembered or the remembered type is no longer known.
    const auto used = types.usedTypesInActivities(true, false);
    if (!used.empty() && used.front()) return used.front()->uniqueId();
    // This last resort is returned without looking it up in types.
    return QStringLiteral("Biking");
}

void NewActivityPrefill::prefill(Activity& activity, const platform::Value& lastInfo, const KesaActivityTypes& types)
{
    activity.setActivityTypeId(typeIdForNewActivity(lastInfo, types));
    // Pairs each key with the setter it feeds; a new remembered text field needs a row here and
    // one in rememberedInfo.
    const struct {
        const QString& key;
        void (Activity::*set)(const QString&);
    } rows[] = {
        {kCountryCodeKey, &Activity::setRegionInfoCountryCode},
        {kDivisionKey, &Activity::setRegionInfoDivision},
        {kCityKey, &Activity::setRegionInfoCity},
        {kLocationKey, &Activity::setLocation},
        {kRouteKey, &Activity::setRoute},
    };
    for (const auto& row : rows)
        if (const QString value = textAt(lastInfo, row.key); !value.isEmpty()) (activity.*row.set)(value);
}

platform::Value NewActivityPrefill::rememberedInfo(const platform::Value& previousInfo, const Activity& activity)
{
    // Starting from a copy keeps entries under other keys, which this class does not own.
    platform::ValueDictionary info = previousInfo.isDictionary() ? previousInfo.toDictionary() : platform::ValueDictionary();
    const std::pair<const QString&, QString> rows[] = {
        {kTypeIdKey, activity.activityTypeId()},
        {kCountryCodeKey, activity.regionInfoCountryCode()},
        {kDivisionKey, activity.regionInfoDivision()},
        {kCityKey, activity.regionInfoCity()},
        {kLocationKey, activity.location()},
        {kRouteKey, activity.route()},
    };
    for (const auto& [key, value] : rows) {
        // Only a null string removes the key. An empty but non-null one is stored, and prefill
        // later skips it.
        if (value.isNull()) info.remove(key);
        else info.insert(key, platform::Value(value));
    }
    return platform::Value(info);
}

// ---------------------------------------------------------------------------------------------

namespace ActivityEditingRules {

bool estimatedPowerEnabled(const std::vector<std::shared_ptr<Activity>>& activities, const KesaActivityTypes& types)
{
    if (activities.empty()) return false;
    bool someWithoutMeasuredPower = false;
    for (const auto& activity : activities) {
        const auto type = types.activityTypeForId(activity->activityTypeId());
        // One activity with an unknown type or another intensity assignment settles the answer for
        // the whole selection.
        if (!type || type->intensityAssignment() != KesaIntensityAssignmentPower) return false;
        // Either flag counts as power in the track.
        const bool trackHasPower = activity->trackFlags() & (TrackFlagPower | TrackFlagPowerAndTiming);
        // There is no early exit here, because the remaining activities must still pass the type
        // check above.
        if (!trackHasPower || activity->powerInformationIsEstimated()) someWithoutMeasuredPower = true;
    }
    return someWithoutMeasuredPower;
}

QString eventSaveButtonTitle(bool isNewEvent)
{
    return platform::localized(isNewEvent ? QStringLiteral("UI-EVENTS:Add Event") : QStringLiteral("UI-EVENTS:Done"));
}

QString segmentHeadingForLocation(const QString& location)
{
    // Returns before formatting, so the heading never appears with a blank place.
    if (location.isEmpty()) return {};
    return platform::format(platform::localized(QStringLiteral("UI:OSX:Segment:New in %@")), location);
}

double segmentCategoryProgress(int64_t category)
{
    // Category 2 gives (5 − 2) / 5 = 0.6. The clamp keeps categories outside 0 to 5 in range: 7
    // would give −0.4 and becomes 0, −1 would give 1.2 and becomes 1.
    return std::clamp(double(5 - category) / 5.0, 0.0, 1.0);
}

} // namespace ActivityEditingRules
