/*
 * Wraps a shared, immutable ICU locale and decides which one is current: an override kept under a
 * mutex wins, else Qt's default locale is asked anew on each call. The separators and the
 * measurement system are looked up in ICU's data when asked for, with a fixed answer if that
 * fails.
 */
#include "platform/foundation/text/Locale.h"

#include "platform/foundation/text/IcuSupport.h"

#include <QLocale>
#include <mutex>
#include <optional>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/ulocdata.h>

namespace platform {

namespace {

std::mutex gCurrentLocaleMutex;
std::optional<Locale> gCurrentLocaleOverride;

QString symbolOfLocale(const icu::Locale& locale, icu::DecimalFormatSymbols::ENumberFormatSymbol which)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(locale, status);
    // Without symbols from ICU the decimal separator becomes a point and any other symbol a comma.
    if (U_FAILURE(status)) return which == icu::DecimalFormatSymbols::kDecimalSeparatorSymbol ? QStringLiteral(".")
                                                                                              : QStringLiteral(",");
    return icusupport::toQString(symbols.getConstSymbol(which));
}

} // namespace

Locale::Locale() : Locale(QStringLiteral("en_US_POSIX")) {}

// Copies share this one ICU object, which is const, so no copy can change another.
Locale::Locale(const QString& identifier)
    : m_locale(std::make_shared<const icu::Locale>(icu::Locale::createCanonical(identifier.toUtf8().constData())))
{
}

Locale Locale::posix()
{
    static const Locale posixLocale;
    return posixLocale;
}

Locale Locale::current()
{
    {
        std::lock_guard lock(gCurrentLocaleMutex);
        if (gCurrentLocaleOverride) return *gCurrentLocaleOverride;
    }
    const QLocale qtLocale;
    // Qt's C locale is caught here, before its name would go to ICU as an identifier.
    if (qtLocale.language() == QLocale::C) return posix();
    return Locale(qtLocale.name());
}

void Locale::setCurrent(const Locale& locale)
{
    std::lock_guard lock(gCurrentLocaleMutex);
    gCurrentLocaleOverride = locale;
}

void Locale::resetCurrent()
{
    std::lock_guard lock(gCurrentLocaleMutex);
    gCurrentLocaleOverride.reset();
}

QString Locale::identifier() const
{
    return QString::fromUtf8(m_locale->getName());
}

QString Locale::decimalSeparator() const
{
    return symbolOfLocale(*m_locale, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
}

QString Locale::groupingSeparator() const
{
    return symbolOfLocale(*m_locale, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}

bool Locale::usesMetricSystem() const
{
    // The C locale measures in metric units, as the C library's own C locale does (a new user on a
    // plain C.UTF-8 system is no American); ICU files its POSIX locale under the United States.
    if (*m_locale == posix().icuLocale()) return true;
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(m_locale->getName(), &status);
    // A failed lookup counts as metric, and so does UMS_UK: en_GB gives true, en_US false.
    return U_FAILURE(status) || system != UMS_US;
}

bool Locale::operator==(const Locale& other) const
{
    // Compares the ICU locales by value, so two separately built de_DE locales are equal.
    return *m_locale == *other.m_locale;
}

} // namespace platform
