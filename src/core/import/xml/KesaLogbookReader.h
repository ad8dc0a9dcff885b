#pragma once

#include "BRFramework/BRXMLElement.h"

#include <memory>

class KesaAthleteWeightHistoryItem;
class KesaImportSink;

// Reads athlete logbooks (root "Logbook", path Athlete/History): each dated Entry becomes one
// entry of the athlete log (weight, body fat, skinfold, heart rates, blood pressure, calorie
// intake, mood, sleep, sick and injured flags with their notes, the diary as notes), added to the
// import's athlete log. No activities are made. Entries without a date that reads are skipped.
// One reader per import thread; it holds no state between calls.
class KesaLogbookReader {
public:
    explicit KesaLogbookReader(KesaImportSink& sink) : m_sink(sink) {}

    void importLogBookHistory(const BRXMLElement& history);
    // The log entry of one Entry element, or null without a date.
    static std::shared_ptr<KesaAthleteWeightHistoryItem> logEntryFromElement(const BRXMLElement& entry);

private:
    KesaImportSink& m_sink;
};
