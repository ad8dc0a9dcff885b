#pragma once

#include "platform/foundation/text/NumberFormatter.h"

// A number formatter for input fields that may be left empty: the empty text is a valid input
// meaning "no value", and with ignoreInvalidValues any unreadable text is too.
class BRNumberFormatter : public platform::NumberFormatter {
public:
    using platform::NumberFormatter::NumberFormatter;

    bool ignoreInvalidValues() const { return m_ignoreInvalidValues; }
    void setIgnoreInvalidValues(bool ignore) { m_ignoreInvalidValues = ignore; }

    // The number the text spells in *value and true. When the text is no number: true with an
    // empty *value for an empty text, or for any text while ignoreInvalidValues is set; otherwise
    // the formatter's own answer (false, *error filled).
    bool getObjectValue(const QString& text, std::optional<double>* value, platform::Error* error = nullptr) const;

private:
    bool m_ignoreInvalidValues = false;
};
