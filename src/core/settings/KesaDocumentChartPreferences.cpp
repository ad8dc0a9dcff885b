/*
 * Keeps the chart-wide settings together with the choices offered for charts: chart types by kind,
 * value types, display types and bar split lengths. The constructor fills the choices in code,
 * while the rows in Declared cover the few settings this class archives after its base class.
 * chartSplitValueForBasis turns a position in the split table, the form in which chart items store
 * their split, into a length on the distance or time basis.
 */
#include "src/core/settings/KesaDocumentChartPreferences.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

// One row per property, in archive order.
struct KesaDocumentChartPreferences::Declared {
    using C = KesaDocumentChartPreferences;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using Archived = platform::Archived;

    static constexpr Row<bool> showGridLines{"showGridLines", &C::m_showGridLines};
    static constexpr Row<bool> selectionMetricsHidden{"selectionMetricsHidden", &C::m_selectionMetricsHidden};
    // Older settings had only a switch for the sections, read in initWithCoder.
    static constexpr Row<int32_t> subdivision{"subdivision", &C::m_subdivision, Archived::YesIfPresent};
    static constexpr Row<int32_t> chartBasis{"chartBasis", &C::m_chartBasis};

    static constexpr platform::DeclaredProperties all{showGridLines, selectionMetricsHidden, subdivision, chartBasis};
};

KesaDocumentChartPreferences::KesaDocumentChartPreferences()
{
    // The lists filled in this constructor have no rows in Declared, so a change here needs no
    // archive key in this class.
    m_primaryChartTypes = {
        chartType(KLSpeedChartType, "CT:Speed"),
        chartType(KLPaceChartType, "CT:Pace"),
        chartType(KLDurationChartType, "CT:Duration"),
        chartType(KLDistanceChartType, "CT:Distance"),
        chartType(KLElevationChartType, "CT:Elevation"),
        chartType(KLRawElevationChartType, "CT:Elevation (raw)"),
        chartType(KLHeartRateChartType, "CT:Heart Rate"),
        chartType(KLCadenceChartType, "CT:Cadence"),
        chartType(KLPowerChartType, "CT:Power"),
        chartType(KLCaloriesChartType, "CT:Calories"),
        chartType(KLGradientChartType, "CT:Gradient"),
        chartType(KLAscentChartType, "CT:Ascent"),
        chartType(KLClimbChartType, "CT:Climb"),
        chartType(KLRateOfClimbChartType, "CT:Rate of Climb"),
        chartType(KLSamplesChartType, "CT:Samples"),
        chartType(KLEnergyChartType, "CT:Energy"),
        chartType(KLTemperatureChartType, "CT:Temperature"),
        chartType(KLVerticalOscillationChartType, "CT:Vertical Oscillation"),
        chartType(KLStanceTimeChartType, "CT:Stance Time"),
        chartType(KLLeftRightBalanceChartType, "CT:Left-Right Balance"),
        chartType(KLHeartRatePercentHRmaxChartType, "CT:Heart Rate % HRmax"),
    };
    // Of the four chart type lists, only this one offers gears.
    m_distributionChartTypes = {
        chartType(KLSpeedChartType, "CT:Speed"),       chartType(KLPaceChartType, "CT:Pace"),
        chartType(KLElevationChartType, "CT:Elevation"), chartType(KLHeartRateChartType, "CT:Heart Rate"),
        chartType(KLCadenceChartType, "CT:Cadence"),   chartType(KLPowerChartType, "CT:Power"),
        chartType(KLGradientChartType, "CT:Gradient"), chartType(KLGearsChartType, "CT:Gears"),
    };
    m_bestsChartTypes = {
        chartType(KLBestSpeedChartType, "CT:Best Speed"),
        chartType(KLBestPaceChartType, "CT:Best Pace"),
        chartType(KLBestPowerChartType, "CT:Best Power"),
        chartType(KLBestDurationChartType, "CT:Best Duration"),
    };
    m_swimChartTypes = {
        chartType(KLSwimPaceChartType, "CT:Swim Pace"),
        chartType(KLSwimStrokesChartType, "CT:Swim Strokes"),
        chartType(KLSWOLFChartType, "CT:SWOLF"),
        chartType(KLNormalizedSWOLFChartType, "CT:Normalized SWOLF"),
        chartType(KLSwimDurationChartType, "CT:Swim Duration"),
    };
    // Minimum and Maximum are offered for bars but not for lines.
    // KesaDocumentChartConfigurationItem::adjustedValueTypeForDisplayType fits this: it drops them
    // when bars become lines or dots but keeps Delta, which both lists contain.
    m_chartValueTypesForBars = {
        valueType(KesaChartValueTypeAverage, "CVT:Average"),
        valueType(KesaChartValueTypeMinimum, "CVT:Minimum"),
        valueType(KesaChartValueTypeMaximum, "CVT:Maximum"),
        valueType(KesaChartValueTypeDelta, "CVT:Delta"),
    };
    // Average is the same stored value as for bars; only its label differs, "CVT:Value" instead of
    // "CVT:Average".
    m_chartValueTypesForLines = {
        valueType(KesaChartValueTypeAverage, "CVT:Value"),
        valueType(KesaChartValueTypeDelta, "CVT:Delta"),
    };
    m_chartDisplayTypes = {
        displayType(KesaChartDisplayTypeBar, "CDT:Bar"),
        displayType(KesaChartDisplayTypeLine, "CDT:Line"),
        displayType(KesaChartDisplayTypeDot, "CDT:Dot"),
    };
    // Each pair holds the distance split, then the time split, matching basis values 0 and 1.
    // Chart items save positions in this table: a new item's position 3 means 0.4 or 90.
    // Inserting, removing or reordering entries changes what saved items mean unless their
    // positions are moved on reading, as movedBarSplitIndex does.
    m_possibleSplitValues = {
        {0.1, 15},  {0.2, 30},   {0.25, 60},  {0.4, 90},   {0.5, 120},  {1, 300},    {2, 600},
        {3, 900},   {4, 1200},   {5, 1800},   {10, 2700},  {20, 3600},  {50, 7200},  {-1, -1},
    };
}

const platform::PropertyTable& KesaDocumentChartPreferences::staticPropertyTable()
{
    using C = KesaDocumentChartPreferences;
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(KesaDocumentBaseChartPreferences::staticPropertyTable());
        // Each pair becomes a two-element array, distance first, so the position in the published
        // list equals the split index.
        Declared::all.addTo(t).computed<C>("possibleSplitValues", [](const C& c) {
            platform::ValueArray list;
            for (const SplitValue& v : c.m_possibleSplitValues) list.emplace_back(platform::ValueArray{v[0], v[1]});
            return platform::Value(std::move(list));
        });
        return t;
    }();
    return table;
}

void KesaDocumentChartPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    KesaDocumentBaseChartPreferences::encodeWithCoder(coder);
    Declared::all.encode(*this, coder);
}

bool KesaDocumentChartPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The base part is read first, as it was written first; if it fails, no field of this class
    // has been decoded yet.
    if (!KesaDocumentBaseChartPreferences::initWithCoder(coder)) return false;
    Declared::all.decode(*this, coder);
    // The row is read only if present, so without this step an older archive would leave the
    // subdivision at its previous value. A true sectionsHidden gives no subdivision, false gives
    // sections.
    if (!coder.containsValueForKey(Declared::subdivision.key)) // older settings: a switch for the sections
        m_subdivision = coder.decodeBoolForKey("sectionsHidden") ? KesaChartSubdivisionNone : KesaChartSubdivisionSections;
    return !coder.hasFailed();
}

double KesaDocumentChartPreferences::chartSplitValueForBasis(int32_t basis, int64_t index) const
{
    // Checked before the casts to size_t, where a negative number would turn huge. Position 4
    // gives 0.5 on basis 0 and 120 on basis 1. Position 14 or basis 2 gives -1, the same value as
    // the table's last entry, so a caller cannot tell the two apart. The INT64_MAX at which
    // movedBarSplitIndex stops also ends here.
    if (index < 0 || index >= int64_t(m_possibleSplitValues.size()) || basis < 0 || basis > 1) return -1.0;
    return m_possibleSplitValues[size_t(index)][size_t(basis)];
}

// The basis is stored without a range check, and chartSplitValueForBasis does not read it: callers
// pass the basis they want.
void KesaDocumentChartPreferences::setChartBasis(int32_t v) { Declared::chartBasis.set(*this, v); }
void KesaDocumentChartPreferences::setShowGridLines(bool v) { Declared::showGridLines.set(*this, v); }
void KesaDocumentChartPreferences::setSelectionMetricsHidden(bool v) { Declared::selectionMetricsHidden.set(*this, v); }
void KesaDocumentChartPreferences::setSubdivision(int32_t v) { Declared::subdivision.set(*this, v); }
