/*
 * Builds the text forms of a parameter, encoding each side before joining, so that a value "a=b"
 * becomes "a%3Db" and cannot be mistaken for the separator.
 */
#include "BRFramework/web/BRURLParameter.h"

#include "BRFramework/BRStrings.h"

QString BRURLParameter::URLName() const { return URLEncodedString(m_name); }
QString BRURLParameter::URLValue() const { return URLEncodedString(m_value); }
QString BRURLParameter::URLParameter() const { return URLName() + QLatin1Char('=') + URLValue(); }
QString BRURLParameter::parameter() const { return m_name + QLatin1Char('=') + m_value; }
