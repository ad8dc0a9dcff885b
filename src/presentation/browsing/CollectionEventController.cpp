/*
 * Turns a calendar event into metric lines for the shared tile renderer. The constructor sets up
 * two formatters so that one date yields a line for the day and another for the time. The base
 * calls setupMetrics whenever it collects metrics, and the order of the calls there is the order
 * of the lines.
 */
#include "src/presentation/browsing/CollectionEventController.h"

CollectionEventController::CollectionEventController(CollectionItemHost* host, bool condensedMode, int textSize)
    : CollectionItemController(host, condensedMode, textSize)
{
    m_dateFormatter.setDateStyle(platform::DateFormatter::Style::Short);
    m_dateFormatter.setTimeStyle(platform::DateFormatter::Style::None);
    m_timeFormatter.setDateStyle(platform::DateFormatter::Style::None);
    m_timeFormatter.setTimeStyle(platform::DateFormatter::Style::Short);
}

void CollectionEventController::setupMetrics()
{
    // Without an event the tile is drawn with no metric lines.
    if (!m_event) return;
    // Empty texts count as missing, like a missing value.
    auto add = [this](const char* key, const QString& text) {
        if (!text.isEmpty()) addMetric(QString::fromLatin1(key), text);
    };
    add("event_title", m_event->name());
    add("event_location", m_event->location());
    if (const auto& date = m_event->date()) {
        add("event_date", m_dateFormatter.stringFromDate(*date));
        add("event_timeOfDay", m_timeFormatter.stringFromDate(*date));
    }
    if (const auto& duration = m_event->duration())
        add("event_duration", m_timeIntervalTransformer.transformedValue(platform::Value(*duration)).toString());
}
