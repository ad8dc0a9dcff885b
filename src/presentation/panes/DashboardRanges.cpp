/*
 * Builds the value ranges behind the dashboard's bars and moves a bar from one list to the next.
 * Each builder returns a list of constant length, four ranges for the activity level and change
 * bars and six for pace and power, or nothing when a status entry it needs is missing. applyRanges
 * depends on that constant length, because it updates the bar's existing range objects by
 * position. markerText later reads back what representedEntry or a builder stored in a range.
 */
#include "src/presentation/panes/DashboardRanges.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRValueRangesViewController.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"

#include <algorithm>
#include <cmath>

namespace dashboardranges {

namespace {

using K = KesaDataStatusKey;
// Stands for the missing upper boundary of a list's closing range. NaN compares unequal even to
// itself, so it can only be detected with a test such as std::isnan.
const double kNaN = std::nan("");

BRValueRangePtr range(const char* name, double maxValue, std::optional<platform::Color> color, platform::Value object,
                      bool isMainValue, bool visible)
{
    return BRValueRange::create(QString::fromLatin1(name), maxValue, std::move(color), std::move(object), isMainValue,
                                visible);
}

// The six ranges of a pace or power bar.
std::optional<Ranges> thresholdRanges(const KesaDataStatusProperties& period, const KesaDataStatusProperties& bounds,
                                      K minimumKey, K maximumKey, K thresholdKey)
{
    const KesaDataStatusEntry* allLow = bounds.entry(minimumKey);
    const KesaDataStatusEntry* allHigh = bounds.entry(maximumKey);
    const KesaDataStatusEntry* low = period.entry(minimumKey);
    const KesaDataStatusEntry* high = period.entry(maximumKey);
    const KesaDataStatusEntry* threshold = period.entry(thresholdKey);
    // All five entries are required, as a shorter list would break the position matching in
    // applyRanges.
    if (!allLow || !allHigh || !low || !high || !threshold) return std::nullopt;
    const double b = allLow->value.toDouble(), bHigh = allHigh->value.toDouble();
    const double m = low->value.toDouble(), mHigh = high->value.toDouble();
    const double t = threshold->value.toDouble();
    // The boundaries must ascend, so the period's low and high are pushed out to the threshold
    // when they lie on the wrong side of it, and the represented entry changes with the number.
    // With low 260, threshold 250 and high 300 the inner boundaries become 250, 250, 300, the
    // first one naming the threshold. The outer two are used as given, so the order also relies on
    // the all-time extremes enclosing the other values.
    return Ranges{
        range("min", b, BRColors::aquaColor(), representedEntry(*allLow), false, true),
        range("min", std::min(t, m), std::nullopt, representedEntry(m > t ? *threshold : *low), true, true),
        range("ltp", t, std::nullopt, representedEntry(*threshold), true, true),
        range("max", std::max(t, mHigh), std::nullopt, representedEntry(t > mHigh ? *threshold : *high), true, true),
        range("max", bHigh, std::nullopt, representedEntry(*allHigh), false, true),
        range("max", kNaN, BRColors::greenColor(), {}, false, true),
    };
}

} // namespace

platform::Value representedEntry(const KesaDataStatusEntry& entry)
{
    // The text is left out, not stored as null, when the entry has none; the key is always
    // present.
    platform::ValueDictionary object;
    object.insert(QStringLiteral("key"), platform::Value(statusKeyText(entry.key)));
    if (entry.formattedValue) object.insert(QStringLiteral("formattedValue"), platform::Value(*entry.formattedValue));
    return platform::Value(std::move(object));
}

std::optional<Ranges> activityLevelRanges(const KesaDataStatusProperties& period)
{
    const KesaDataStatusEntry* level = period.entry(K::AthleteActivityLevel);
    if (!level) return std::nullopt;
    // The ends carry fixed strings instead of status entries, which is why markerText also accepts
    // a plain string.
    return Ranges{
        range("min", 0, BRColors::lightAquaColor(), platform::Value(QStringLiteral("0")), false, false),
        range("level", level->value.toDouble(), std::nullopt, representedEntry(*level), true, true),
        range("max", 10, std::nullopt, platform::Value(QStringLiteral("10")), false, false),
        range("max", kNaN, BRColors::blueColor(), {}, false, true),
    };
}

std::optional<Ranges> paceRanges(const KesaDataStatusProperties& period, const KesaDataStatusProperties& bounds)
{
    return thresholdRanges(period, bounds, K::MinimumPace, K::MaximumPace, K::AthleteLactateThresholdPace);
}

std::optional<Ranges> powerRanges(const KesaDataStatusProperties& period, const KesaDataStatusProperties& bounds)
{
    return thresholdRanges(period, bounds, K::MinimumPower, K::MaximumPower, K::AthleteLactateThresholdPower);
}

// No range here has a represented object, so markerText would fall back to the boundary number.
Ranges changeBarRanges(double percent)
{
    return Ranges{
        range("min", -100, BRColors::zoneColor0(), {}, false, false),
        range("value", percent, std::nullopt, {}, true, true),
        range("max", 100, std::nullopt, {}, false, false),
        range("", kNaN, BRColors::zoneColor5(), {}, false, false),
    };
}

QString markerText(const BRValueRange& range)
{
    const platform::Value& object = range.representedObject();
    if (object.isDictionary()) return object.toDictionary().value(QStringLiteral("formattedValue")).toString();
    if (object.isString()) return object.toString();
    return platform::format(QStringLiteral("%f"), range.maxValue());
}

void applyRanges(BRValueRangesViewController& bar, const std::optional<Ranges>& ranges)
{
    constexpr bool kInteger = false, kPositive = true;
    constexpr double kMinimumDifference = 0;
    // An empty bar has no range objects to move, so the list is set without animation; if the new
    // list is missing as well, nothing happens.
    if (bar.ranges().empty()) {
        if (ranges) bar.setRanges(*ranges, kInteger, kMinimumDifference, kPositive, false);
        return;
    }
    if (!ranges) {
        bar.setRanges({}, kInteger, kMinimumDifference, kPositive, true);
        return;
    }
    const Ranges& old = bar.ranges();
    // Returns right after replacing the list, so the reference to the old one is not used again.
    if (!BR_ASSERT(old.size() == ranges->size())) {
        bar.setRanges(*ranges, kInteger, kMinimumDifference, kPositive, true);
        return;
    }
    // Keeps the bar's own range objects and copies only boundary and represented object, so names,
    // colours and flags stay as first set. Feed a bar from one builder only: the activity level
    // and change lists both have four ranges and would pass the length check. The loop stops
    // before the closing range, whose boundary is NaN.
    for (size_t i = 0; i + 1 < old.size(); ++i) {
        old[i]->setMaxValue((*ranges)[i]->maxValue(), true);
        old[i]->setRepresentedObject((*ranges)[i]->representedObject());
    }
}

} // namespace dashboardranges
