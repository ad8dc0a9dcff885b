#pragma once

#include <QString>
#include <memory>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

namespace platform {

// A locale by identifier ("en_US", "de_DE", "en_US_POSIX"). Cheap to copy.
//
// The current locale follows Qt's default locale (the user's, or what a test pins with
// QLocale::setDefault); Qt's "C" locale counts as "en_US_POSIX". setCurrent() overrides it.
class Locale {
public:
    Locale(); // the POSIX locale
    explicit Locale(const QString& identifier);

    static Locale posix();
    static Locale current();
    static void setCurrent(const Locale& locale);
    static void resetCurrent();

    // Canonical ICU form, e.g. "de_DE", "en_US_POSIX".
    QString identifier() const;
    QString decimalSeparator() const;
    QString groupingSeparator() const;
    bool usesMetricSystem() const;

    bool operator==(const Locale& other) const;

    const icu::Locale& icuLocale() const { return *m_locale; }

private:
    std::shared_ptr<const icu::Locale> m_locale;
};

} // namespace platform
