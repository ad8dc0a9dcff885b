/*
 * Turns each dated Entry of a logbook history into one athlete log item and hands it to the sink.
 * importLogBookHistory walks the children, and logEntryFromElement builds the item: the date
 * first, then the numbers by way of a table, then the two flags, their notes and the diary. An
 * attribute that is missing or does not read leaves its value unset, so it never costs the entry
 * its other values.
 */
#include "src/core/import/xml/KesaLogbookReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <QStringList>

namespace {

using Item = KesaAthleteWeightHistoryItem;

// Ties an XML attribute to the key it is stored under; `whole` picks the integer reader instead of
// the decimal one.
struct NumberAttribute {
    const char* attribute;
    Item::NumberKey key;
    bool whole;
};

constexpr NumberAttribute kNumberAttributes[] = {
    {"weight", Item::KeyWeight, false},
    {"bodyFatPct", Item::KeyBodyFatPercent, false},
    {"skinFold", Item::KeySkinfold, false},
    {"minHR", Item::KeyRestingHeartrate, true},
    {"maxHR", Item::KeyMaximumHeartrate, true},
    {"systolicBP", Item::KeyBloodPressureSystolic, false},
    {"diastolicBP", Item::KeyBloodPressureDiastolic, false},
    {"calories", Item::KeyCalorieIntake, false},
    {"mood", Item::KeyMood, true},
    {"sleepHours", Item::KeySleepHours, false},
    {"sleepQuality", Item::KeySleepQuality, true},
};

// The boolean reading of a text: a leading "Y", "y", "T" or "t", or a number other than 0.
bool flagValue(const QString& text)
{
    // A present but blank text is false: the early return also keeps front() from being called on
    // an empty string. "Yes" and "2" give true, "0" and "no" give false.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    const QChar first = trimmed.front().toLower();
    if (first == u'y' || first == u't') return true;
    return platform::leadingDoubleValue(trimmed) != 0;
}

} // namespace

std::shared_ptr<KesaAthleteWeightHistoryItem> KesaLogbookReader::logEntryFromElement(const BRXMLElement& entry)
{
    auto date = dateWithGPSTimeStamp(entry.attributeForName("date"));
    // The date is what makes an entry; the caller skips a null item.
    if (!date) return nullptr;
    auto item = std::make_shared<Item>(date);
    for (const NumberAttribute& number : kNumberAttributes) {
        const QString text = entry.attributeForName(number.attribute);
        if (number.whole) {
            if (auto value = KesaImportInteger(text)) item->setValue(number.key, double(*value));
        } else if (auto value = KesaImportDouble(text)) {
            item->setValue(number.key, *value);
        }
    }
    // A null text means the attribute is absent, and the flag then stays unset instead of becoming
    // false.
    if (const QString sick = entry.attributeForName("sick"); !sick.isNull()) item->setSick(flagValue(sick));
    if (const QString injured = entry.attributeForName("injured"); !injured.isNull()) item->setInjured(flagValue(injured));

    // The texts are joined in this fixed order, so "flu" as sickText and "knee" as injuredText
    // become "flu; knee".
    QStringList flagNotes;
    for (const char* attribute : {"missedText", "sickText", "injuredText"}) {
        const QString text = entry.attributeForName(attribute);
        if (!text.isNull()) flagNotes.append(text);
    }
    if (!flagNotes.isEmpty()) item->setFlagNotes(flagNotes.join(QStringLiteral("; ")));
    const QString diary = entry.attributeForName("diaryText");
    if (!diary.isNull()) item->setNotes(importedNotesValue(diary));
    return item;
}

void KesaLogbookReader::importLogBookHistory(const BRXMLElement& history)
{
    for (BRXMLElement entry = history.firstChild(); entry; entry = entry.nextSibling()) {
        if (!entry.isElementNodeWithName("Entry")) continue;
        if (auto item = logEntryFromElement(entry)) m_sink.addAthleteLogEntry(std::move(item));
    }
}
