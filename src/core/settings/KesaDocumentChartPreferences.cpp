#include "src/core/settings/KesaDocumentChartPreferences.h"

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"

#include <mutex>

KesaDocumentChartPreferences::KesaDocumentChartPreferences()
{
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
    m_chartValueTypesForBars = {
        valueType(KesaChartValueTypeAverage, "CVT:Average"),
        valueType(KesaChartValueTypeMinimum, "CVT:Minimum"),
        valueType(KesaChartValueTypeMaximum, "CVT:Maximum"),
        valueType(KesaChartValueTypeDelta, "CVT:Delta"),
    };
    m_chartValueTypesForLines = {
        valueType(KesaChartValueTypeAverage, "CVT:Value"),
        valueType(KesaChartValueTypeDelta, "CVT:Delta"),
    };
    m_chartDisplayTypes = {
        displayType(KesaChartDisplayTypeBar, "CDT:Bar"),
        displayType(KesaChartDisplayTypeLine, "CDT:Line"),
        displayType(KesaChartDisplayTypeDot, "CDT:Dot"),
    };
    m_possibleSplitValues = {
        {0.1, 15},  {0.2, 30},   {0.25, 60},  {0.4, 90},   {0.5, 120},  {1, 300},    {2, 600},
        {3, 900},   {4, 1200},   {5, 1800},   {10, 2700},  {20, 3600},  {50, 7200},  {-1, -1},
    };
}

void KesaDocumentChartPreferences::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ArchiveClassRegistry::registerClass<KesaDocumentChartPreferences>(
            "KesaDocumentChartPreferences", {"KesaDocumentBaseChartPreferences"});
    });
}

const platform::PropertyTable& KesaDocumentChartPreferences::staticPropertyTable()
{
    using C = KesaDocumentChartPreferences;
    static const platform::PropertyTable table =
        platform::PropertyTable(KesaDocumentBaseChartPreferences::staticPropertyTable())
            .computed<C>("possibleSplitValues",
                         [](const C& c) {
                             platform::ValueArray list;
                             for (const SplitValue& v : c.m_possibleSplitValues)
                                 list.emplace_back(platform::ValueArray{v[0], v[1]});
                             return platform::Value(std::move(list));
                         })
            .property("chartBasis", &C::chartBasis, &C::setChartBasis)
            .property("showGridLines", &C::showGridLines, &C::setShowGridLines)
            .property("selectionMetricsHidden", &C::selectionMetricsHidden, &C::setSelectionMetricsHidden)
            .property("subdivision", &C::subdivision, &C::setSubdivision);
    return table;
}

void KesaDocumentChartPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    KesaDocumentBaseChartPreferences::encodeWithCoder(coder);
    coder.encodeBool(m_showGridLines, "showGridLines");
    coder.encodeBool(m_selectionMetricsHidden, "selectionMetricsHidden");
    coder.encodeInt64(m_subdivision, "subdivision");
    coder.encodeInt64(m_chartBasis, "chartBasis");
}

bool KesaDocumentChartPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!KesaDocumentBaseChartPreferences::initWithCoder(coder)) return false;
    m_showGridLines = coder.decodeBoolForKey("showGridLines");
    m_selectionMetricsHidden = coder.decodeBoolForKey("selectionMetricsHidden");
    m_chartBasis = coder.decodeInt32ForKey("chartBasis");
    if (coder.containsValueForKey("subdivision"))
        m_subdivision = coder.decodeInt32ForKey("subdivision");
    else // older settings had only a switch for the sections
        m_subdivision = coder.decodeBoolForKey("sectionsHidden") ? KesaChartSubdivisionNone
                                                                 : KesaChartSubdivisionSections;
    return !coder.hasFailed();
}

double KesaDocumentChartPreferences::chartSplitValueForBasis(int32_t basis, int64_t index) const
{
    if (index < 0 || index >= int64_t(m_possibleSplitValues.size()) || basis < 0 || basis > 1) return -1.0;
    return m_possibleSplitValues[size_t(index)][size_t(basis)];
}

void KesaDocumentChartPreferences::setChartBasis(int32_t v) { changeValue("chartBasis", m_chartBasis, v); }
void KesaDocumentChartPreferences::setShowGridLines(bool v) { changeValue("showGridLines", m_showGridLines, v); }
void KesaDocumentChartPreferences::setSelectionMetricsHidden(bool v)
{
    changeValue("selectionMetricsHidden", m_selectionMetricsHidden, v);
}
void KesaDocumentChartPreferences::setSubdivision(int32_t v) { changeValue("subdivision", m_subdivision, v); }
