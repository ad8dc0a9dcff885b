/*
 * Fills two registries in one guarded pass. The first ties each class name to a factory for
 * default instances; the second records the archivable percent and duration classes with the names
 * of their ancestors. Template helpers expand the class list, so a new transformer needs its
 * header and an entry in that list, and an archivable one an entry in the second part too. Both
 * parts run inside one call_once, so the function may be called repeatedly and from several
 * threads.
 */
#include "src/core/units/KesaValueTransformers.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/units/BloodSugarValueTransformer.h"
#include "src/core/units/CholesterolDensityValueTransformer.h"
#include "src/core/units/CholesterolTriglycerideValueTransformer.h"
#include "src/core/units/CoordinateValueTransformer.h"
#include "src/core/units/CurrencyDisplayValueTransformer.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/EnergyValueTransformer.h"
#include "src/core/units/FriendlyTimeOfDayValueTransformer.h"
#include "src/core/units/KesaLeftRightBalanceValueTransformer.h"
#include "src/core/units/KesaMilliUnitsUnitlessDisplayValueTransformer.h"
#include "src/core/units/PercentValueTransformer.h"
#include "src/core/units/SimpleNumberDisplayValueTransformer.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/StickyColorValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/WeightValueTransformer.h"

#include <mutex>

namespace {

// Makes a temporary T just to ask it for its name, so T needs a default constructor and its own
// className() override; with an inherited one it would register under the name of its base.
template <class T>
void registerFactory()
{
    // The factory makes a new object at each call, so flags set on one instance do not reach
    // another.
    platform::ValueTransformer::registerClass(QString::fromLatin1(T().className()),
                                              [] { return std::make_shared<T>(); });
}

// Folds over the comma operator, which runs the registrations one by one in the order of the list.
template <class... T>
void registerFactories()
{
    (registerFactory<T>(), ...);
}

} // namespace

void registerValueTransformerClasses()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first one finishes, so none returns with half-filled
    // registries. If the lambda throws, the flag stays unset and the next call runs all
    // registrations again.
    std::call_once(once, [] {
        registerFactories<DistanceValueTransformer, SmallDistanceValueTransformer, DistanceDisplayValueTransformer,
                          SmallDistanceDisplayValueTransformer, ZonesElevationValueTransformer,
                          BodySizeValueTransformer, BodySizeDisplayValueTransformer, SpeedValueTransformer,
                          SpeedDisplayValueTransformer, ZonesSpeedValueTransformer, PercentValueTransformer,
                          GradientValueTransformer, GradientDisplayValueTransformer, ZonesGradientValueTransformer,
                          RoundingPercentValueTransformer, RoundingPercentDisplayValueTransformer,
                          RoundingIntegerPercentDisplayValueTransformer, IntegerPercentageDisplayValueTransformer,
                          ZonesHeartratePercentValueTransformer, WeightValueTransformer, WeightDisplayValueTransformer,
                          TemperatureValueTransformer, TemperatureDisplayValueTransformer, EnergyValueTransformer,
                          EnergyDisplayValueTransformer, CholesterolDensityValueTransformer,
                          CholesterolDensityDisplayValueTransformer, CholesterolTriglycerideValueTransformer,
                          CholesterolTriglycerideDisplayValueTransformer, BloodSugarValueTransformer,
                          BloodSugarDisplayValueTransformer, KesaMilliUnitsUnitlessDisplayValueTransformer,
                          CoordinateValueTransformer, ClassicCoordinateValueTransformer, StickyColorValueTransformer,
                          KesaLeftRightBalanceValueTransformer, KesaLeftRightBalanceDisplayValueTransformer,
                          SimpleNumberDisplayValueTransformer, HeartrateDisplayAbsoluteValueTransformer,
                          ZonesHeartrateAbsoluteValueTransformer, CadenceDisplayValueTransformer,
                          PowerDisplayValueTransformer, CaloriesDisplayValueTransformer,
                          UnitlessIntegerValueTransformer, UnitlessDoubleValueTransformer,
                          VO2MaxDisplayValueTransformer, BloodPressureDisplayValueTransformer,
                          SleepHoursDisplayValueTransformer, AgeYearsDisplayValueTransformer,
                          SkinfoldDisplayValueTransformer, WindAngleDisplayValueTransformer,
                          TimeIntervalValueTransformer, VerboseCompactTimeIntervalValueTransformer,
                          TimeIntervalDisplayValueTransformer, PaceValueTransformer, SwimPaceValueTransformer,
                          PaceDisplayValueTransformer, ZonesPaceValueTransformer,
                          FriendlyTimeOfDayValueTransformer, CurrencyDisplayValueTransformer>();

        using platform::ArchiveClassRegistry;
        // An archive entry holds the archived name, then the ancestor names from the nearest base
        // up to NSValueTransformer, which takes the place of platform::ValueTransformer. The names
        // are plain strings that the compiler does not check against the classes, so a changed
        // base class means changing these lists by hand.
        ArchiveClassRegistry::registerClass<PercentValueTransformer>("PercentValueTransformer",
                                                                     {"NSValueTransformer"});
        ArchiveClassRegistry::registerClass<GradientValueTransformer>(
            "GradientValueTransformer", {"PercentValueTransformer", "NSValueTransformer"});
        // One name per level above the class: gradient, percent, root.
        ArchiveClassRegistry::registerClass<GradientDisplayValueTransformer>(
            "GradientDisplayValueTransformer",
            {"GradientValueTransformer", "PercentValueTransformer", "NSValueTransformer"});
        // A second branch below PercentValueTransformer, so its lists name no gradient class.
        ArchiveClassRegistry::registerClass<RoundingPercentValueTransformer>(
            "RoundingPercentValueTransformer", {"PercentValueTransformer", "NSValueTransformer"});
        ArchiveClassRegistry::registerClass<RoundingPercentDisplayValueTransformer>(
            "RoundingPercentDisplayValueTransformer",
            {"RoundingPercentValueTransformer", "PercentValueTransformer", "NSValueTransformer"});
        // Four names, as the class sits two levels below RoundingPercentValueTransformer.
        ArchiveClassRegistry::registerClass<RoundingIntegerPercentDisplayValueTransformer>(
            "RoundingIntegerPercentDisplayValueTransformer",
            {"RoundingPercentDisplayValueTransformer", "RoundingPercentValueTransformer", "PercentValueTransformer",
             "NSValueTransformer"});
        // A sibling of the previous class, not its child: both derive straight from
        // RoundingPercentDisplayValueTransformer, hence the same four names.
        ArchiveClassRegistry::registerClass<IntegerPercentageDisplayValueTransformer>(
            "IntegerPercentageDisplayValueTransformer",
            {"RoundingPercentDisplayValueTransformer", "RoundingPercentValueTransformer", "PercentValueTransformer",
             "NSValueTransformer"});
        // The duration family starts here, directly below the root, so none of its lists names a
        // percent class.
        ArchiveClassRegistry::registerClass<TimeIntervalValueTransformer>("TimeIntervalValueTransformer",
                                                                          {"NSValueTransformer"});
        ArchiveClassRegistry::registerClass<VerboseCompactTimeIntervalValueTransformer>(
            "VerboseCompactTimeIntervalValueTransformer", {"TimeIntervalValueTransformer", "NSValueTransformer"});
        ArchiveClassRegistry::registerClass<TimeIntervalDisplayValueTransformer>(
            "TimeIntervalDisplayValueTransformer", {"TimeIntervalValueTransformer", "NSValueTransformer"});
        ArchiveClassRegistry::registerClass<PaceValueTransformer>(
            "PaceValueTransformer", {"TimeIntervalValueTransformer", "NSValueTransformer"});
        ArchiveClassRegistry::registerClass<SwimPaceValueTransformer>(
            "SwimPaceValueTransformer", {"PaceValueTransformer", "TimeIntervalValueTransformer", "NSValueTransformer"});
        ArchiveClassRegistry::registerClass<PaceDisplayValueTransformer>(
            "PaceDisplayValueTransformer",
            {"PaceValueTransformer", "TimeIntervalValueTransformer", "NSValueTransformer"});
        // This list goes straight to TimeIntervalValueTransformer, unlike that of
        // PaceDisplayValueTransformer, which passes through PaceValueTransformer.
        ArchiveClassRegistry::registerClass<ZonesPaceValueTransformer>(
            "ZonesPaceValueTransformer", {"TimeIntervalValueTransformer", "NSValueTransformer"});
    });
}
