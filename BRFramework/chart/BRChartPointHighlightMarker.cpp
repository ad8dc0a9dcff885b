/*
 * Supplies the text and anchor style for a bubble that shows one value of a series. setPoint
 * stores which value is meant, and valueText looks it up through pointValue on each call, so the
 * text follows the series' current data. The stored indexes may be out of range; pointValue is
 * where they are checked.
 */
#include "BRFramework/chart/BRChartPointHighlightMarker.h"

#include "BRFramework/chart/settings/BRChartNumberFormatter.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"

BRChartPointHighlightMarker::BRChartPointHighlightMarker(std::shared_ptr<BRChartPreferences> preferences,
                                                         platform::Layer* parentLayer)
    : BRBubbleTextPointMarker(preferences, parentLayer, kZPosition), m_chartPreferences(std::move(preferences))
{
}

void BRChartPointHighlightMarker::setPoint(std::shared_ptr<BRChartSeries> series, int64_t pointIndex, int64_t valueIndex)
{
    m_series = std::move(series);
    m_pointIndex = pointIndex;
    m_valueIndex = valueIndex;
}

std::optional<double> BRChartPointHighlightMarker::pointValue() const
{
    const BRChartPoint* point = m_series ? m_series->pointAtIndex(m_pointIndex) : nullptr;
    // The value index is tested here because valueText relies on it being at least 0.
    if (!point || m_valueIndex < 0 || m_valueIndex >= int64_t(point->pointValues().size())) return std::nullopt;
    return point->valueAtIndex(m_valueIndex);
}

QString BRChartPointHighlightMarker::valueText() const
{
    const std::optional<double> value = pointValue();
    if (!value) return QString();
    // A value exists only when m_series is set, so the series can be used from here on without
    // another test.
    const QString text = bubbleTextForValue(*value, m_series->selected(), pointZoneForValue(*value));
    const QStringList& names = m_series->valueNames();
    // There may be fewer names than values. Index 1 with the names Low and High and the text 12.5
    // gives High above 12.5; index 2 gives the number alone.
    if (m_valueIndex < int64_t(names.size())) return names[int(m_valueIndex)] + QLatin1Char('\n') + text;
    return text;
}

QString BRChartPointHighlightMarker::bubbleTextForValue(double value, bool selected, const BRChartDataPointsZone* zone) const
{
    (void)selected, (void)zone;
    // Needs a series to have been set, since it is dereferenced for the format.
    return m_chartPreferences->numberFormatter()->numberText(value, *m_series);
}

const BRChartDataPointsZone* BRChartPointHighlightMarker::pointZoneForValue(double value) const
{
    return m_series && m_series->selected() ? m_series->zoneOfValue(value) : nullptr;
}

bool BRChartPointHighlightMarker::usesCircularAnchor() const
{
    return m_series && m_series->displayType() == BRChartDisplayTypePie;
}
