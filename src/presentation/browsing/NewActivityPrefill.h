#pragma once

#include "platform/foundation/values/Value.h"

#include <QString>
#include <memory>
#include <vector>

class Activity;
class KesaActivityTypes;

// What the new-activity sheet remembers between sheets (the document settings' lastNewObjectInfo,
// a dictionary) and how a fresh activity is prefilled from it.
class NewActivityPrefill {
public:
    // The keys of lastNewObjectInfo; the type id is shared with the new-equipment sheet.
    static const QString kTypeIdKey;
    static const QString kCountryCodeKey;
    static const QString kDivisionKey;
    static const QString kCityKey;
    static const QString kLocationKey;
    static const QString kRouteKey;

    // The type of a new activity: the remembered type when it still exists, else the first type
    // (in the types' order) that an activity uses, else "Biking".
    static QString typeIdForNewActivity(const platform::Value& lastInfo, const KesaActivityTypes& types);
    // Sets the type and the remembered region, location and route that are present.
    static void prefill(Activity& activity, const platform::Value& lastInfo, const KesaActivityTypes& types);
    // The remembered info after adding the activity: the previous info with the activity's type,
    // region, location and route (each removed when the activity has none).
    static platform::Value rememberedInfo(const platform::Value& previousInfo, const Activity& activity);
};

// Small rules of the option, event and segment popovers.
namespace ActivityEditingRules {

// true when there is at least one activity, every activity's type assigns intensity by power and
// at least one activity has no measured power (no power in its track, or only estimated power).
bool estimatedPowerEnabled(const std::vector<std::shared_ptr<Activity>>& activities, const KesaActivityTypes& types);

// The save button of the event popover: "UI-EVENTS:Add Event" for a new event, else "UI-EVENTS:Done".
QString eventSaveButtonTitle(bool isNewEvent);

// The heading of the segment popover: none without a location, else "UI:OSX:Segment:New in %@".
QString segmentHeadingForLocation(const QString& location);
// How full the climb category ring is: category 0 (the steepest) full, 5 (no climb) empty.
double segmentCategoryProgress(int64_t category);

} // namespace ActivityEditingRules
