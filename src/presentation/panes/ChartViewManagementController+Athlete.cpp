// Athlete series of the history chart: values of the athlete log (weight, BMI, resting heart rate,
// ...) on a date axis, one value per log key.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"

// Computes the points before it touches the series, because the start of the date axis comes out
// of the same cruncher call. The represented object carries the item but no activity, since the
// values belong to the athlete's log.
ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupHistoryAthleteSeries(const SeriesPtr& given,
                                                         const KesaDocumentChartConfigurationItemPtr& item)
{
    const KLChartType type = item->chartType();
    const QStringList keys = KLHistoryItemKeysFromAthleteChartType(type);
    // The BMI needs the athlete's height; without one the cruncher shows the weight unscaled.
    double additional = 1.0;
    // Both the athlete and the size are tested before the size is read; if either is absent the
    // factor is 0.0. Types other than the BMI keep 1.0.
    if (type == KLAthleteBMIChartType) additional = m_athlete && m_athlete->size() ? *m_athlete->size() : 0.0;
    const auto cruncher = KesaDataCruncher::cruncherForSortedHistory(m_athleteHistory);
    cruncher->setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
    // Filled by the cruncher through the pointer passed below; it can still be empty afterwards,
    // which the unit start value allows for.
    std::optional<platform::Date> firstDate;
    KesaChartSeries points =
        cruncher->calendarChartForAthleteHistoryWithChartType(type, keys, additional, nullptr, &firstDate);

    const SeriesPtr series = historySeries(given, KLChartTypeIdentifier(type), m_athleteSelectionCoordinator);
    // 1 % room above the largest and below the smallest value.
    series->setMaxValueAxisFactor(1.01);
    // With values from 70 to 80 the two factors give an axis from 69.3 to 80.8.
    series->setMinValueAxisFactor(0.99);
    series->setDisplaysAccessoryButton(m_seriesConfigurable);
    series->setSupportsZoom(m_seriesSupportZoom);
    series->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, nullptr));
    series->setChartColors(BRColors::colorsForChartType(type));
    series->setUnitValue(1.0);
    series->setUnitMinIncrease(1.0);
    series->setDisplayType(BRChartDisplayType(item->displayType()));
    series->setXValueType(BRChartValueTypeDecimal);
    series->setYValueType(KLSeriesValueTypeFromChartType(type));
    series->setLinePointOrigin(BRChartLinePointOriginCenter);
    series->setCenterLablesOnXAxis(true);
    series->setTitle(KLMakeChartTypeTitle(type));
    if (m_showAxisUnitLabels) series->setUnitLabel(unitLabelForChartType(type, false));
    // The x values are seconds since the reference date, so without a first date the axis starts
    // at the reference date itself.
    series->setUnitStartValue(firstDate ? firstDate->timeIntervalSinceReferenceDate : 0.0);
    series->setIsTimeline(true);
    series->setTimelineType(BRChartTimelineTypeDay);
    // A type read from a single log key may be filled; two or more keys switch the filling off.
    series->setDoNotFill(keys.size() > 1);
    series->addPoints(std::move(points));
    // Called after the display type is set and the points are added, so it gets a series that is
    // already complete.
    applyRollingInterpolationOnLineSeries(*series, *item);
    ++m_seriesBuildCount;
    // A series the caller passed in is returned without being added here.
    if (!given) addBuiltSeries(series);
    return series;
}
