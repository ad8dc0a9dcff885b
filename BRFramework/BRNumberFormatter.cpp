/*
 * Reads numbers from input text and turns empty or ignorable text into success without a value.
 */
#include "BRFramework/BRNumberFormatter.h"

bool BRNumberFormatter::getObjectValue(const QString& text, std::optional<double>* value, platform::Error* error) const
{
    if (getNumber(text, value, nullptr)) return true;
    if (m_ignoreInvalidValues || text.isEmpty()) {
        if (value) *value = std::nullopt;
        return true;
    }
    // Parses a second time to get *error filled, which the first attempt left out.
    return getNumber(text, value, error);
}
