/*
 * Compares and maps strings with ICU along two separate paths. Localized comparisons go through
 * collate(), which uses a collator cached per thread and falls back to code point order when ICU
 * reports a failure. Plain comparisons fold both strings and then compare code points, so no
 * locale affects them. Case mapping for all its callers runs through mapCase().
 */
#include "platform/foundation/text/StringCompare.h"

#include "platform/foundation/text/IcuSupport.h"

#include <map>
#include <memory>
#include <string>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace platform {

namespace {

int compareSign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Collators are costly to make and not meant for concurrent configuration: each thread keeps its
// own, one per locale and option set.
icu::Collator* collatorFor(const Locale& locale, StringCompareOptions options, bool tertiary = false)
{
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    // For locale de_DE with options 5 the key is "de_DE|5", or "de_DE|5t" for the tertiary
    // variant, which needs a collator of its own because its strength differs.
    std::string key = locale.icuLocale().getName();
    key += '|' + std::to_string(options) + (tertiary ? "t" : "");
    auto& slot = collators[key];
    if (slot) return slot.get();

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale.icuLocale(), status));
    // The slot stays empty after a failure, so a later call tries again.
    if (U_FAILURE(status) || !collator) return nullptr;
    // tertiary overrides only the case option; numeric and diacritic handling stay as asked.
    const bool caseless = (options & CaseInsensitive) && !tertiary;
    const bool markless = options & DiacriticInsensitive;
    if (markless) {
        collator->setStrength(icu::Collator::PRIMARY);
        // Primary strength ignores case too; the case level brings it back when case matters.
        if (!caseless) collator->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
    } else {
        // Secondary strength tells "e" from "é" but not "a" from "A"; tertiary strength tells both
        // apart.
        collator->setStrength(caseless ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    }
    if (options & NumericCompare) collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // One check covers both attribute calls, since ICU functions do nothing once status holds a
    // failure.
    if (U_FAILURE(status)) return nullptr;
    slot = std::move(collator);
    return slot.get();
}

int codePointCompare(const icu::UnicodeString& a, const icu::UnicodeString& b)
{
    // Comparing raw UTF-16 units would put U+1F600, stored as a surrogate pair starting with D83D,
    // before U+FF01; code point order puts it after.
    return compareSign(a.compareCodePointOrder(b));
}

int collate(const QString& a, const QString& b, const Locale& locale, StringCompareOptions options,
            bool tertiary = false)
{
    const icu::UnicodeString ua = icusupport::toUnicode(a), ub = icusupport::toUnicode(b);
    icu::Collator* collator = collatorFor(locale, options, tertiary);
    if (!collator) return codePointCompare(ua, ub);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(ua, ub, status);
    if (U_FAILURE(status)) return codePointCompare(ua, ub);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Code point order, except that runs of ASCII digits compare by their value.
int numericCodePointCompare(const icu::UnicodeString& a, const icu::UnicodeString& b)
{
    int32_t i = 0, j = 0;
    const int32_t na = a.length(), nb = b.length();
    while (i < na && j < nb) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            int32_t ei = i, ej = j;
            while (ei < na && isAsciiDigit(a[ei])) ++ei;
            while (ej < nb && isAsciiDigit(b[ej])) ++ej;
            // Leading zeros are skipped, but the last digit always stays, so "000" compares as
            // "0".
            int32_t si = i, sj = j;
            while (si < ei - 1 && a[si] == u'0') ++si;
            while (sj < ej - 1 && b[sj] == u'0') ++sj;
            // Without leading zeros the longer run is the larger number: "10" against "9" is two
            // digits to one. Nothing is converted to an integer, so long runs cannot overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            for (int32_t k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
            // Equal values skip both whole runs, whatever their zeros, so "a007" and "a7" come out
            // the same.
            i = ei;
            j = ej;
            continue;
        }
        const UChar32 ca = a.char32At(i), cb = b.char32At(j);
        if (ca != cb) return ca < cb ? -1 : 1;
        // Steps by code point, so a surrogate pair is passed as one character.
        i = a.moveIndex32(i, 1);
        j = b.moveIndex32(j, 1);
    }
    // All compared parts were equal; the string with text left over sorts later.
    if (i < na) return 1;
    if (j < nb) return -1;
    return 0;
}

icu::UnicodeString foldUnicode(icu::UnicodeString text, StringCompareOptions options)
{
    // Full folding can lengthen the text, as "ß" becomes "ss".
    if (options & CaseInsensitive) text.foldCase(U_FOLD_CASE_DEFAULT);
    if (options & DiacriticInsensitive) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) return text;
        // Decomposing splits "é" into "e" and U+0301, so that the mark can be dropped by itself.
        // Spacing and enclosing marks are kept.
        const icu::UnicodeString decomposed = nfd->normalize(text, status);
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
            const UChar32 c = decomposed.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        }
        // Composing again restores what decomposition split but the filter kept, such as Hangul
        // syllables.
        text = nfc->normalize(stripped, status);
        if (U_FAILURE(status)) return stripped;
    }
    return text;
}

// A which of 0 gives upper case, 1 lower case and any other number title case.
icu::UnicodeString mapCase(const QString& text, const Locale& locale, int which)
{
    icu::UnicodeString mapped = icusupport::toUnicode(text);
    if (which == 0) mapped.toUpper(locale.icuLocale());
    else if (which == 1) mapped.toLower(locale.icuLocale());
    else mapped.toTitle(nullptr, locale.icuLocale());
    return mapped;
}

} // namespace

int localizedCompare(const QString& a, const QString& b)
{
    return collate(a, b, Locale::current(), 0);
}

int localizedCaseInsensitiveCompare(const QString& a, const QString& b)
{
    return collate(a, b, Locale::current(), CaseInsensitive);
}

int localizedStandardCompare(const QString& a, const QString& b)
{
    const Locale locale = Locale::current();
    // Each pass runs only if the one before found a tie. "File2" and "file2" tie here and are
    // separated by case in the second pass; "a01" and "a1" tie in both, and code points put "a01"
    // first.
    if (int result = collate(a, b, locale, CaseInsensitive | NumericCompare)) return result;
    if (int result = collate(a, b, locale, CaseInsensitive | NumericCompare, true)) return result;
    return codePointCompare(icusupport::toUnicode(a), icusupport::toUnicode(b));
}

int caseInsensitiveCompare(const QString& a, const QString& b)
{
    return compareSign(icusupport::toUnicode(a).caseCompare(icusupport::toUnicode(b),
                                                            U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER));
}

int compareStrings(const QString& a, const QString& b, StringCompareOptions options)
{
    const icu::UnicodeString fa = foldUnicode(icusupport::toUnicode(a), options);
    const icu::UnicodeString fb = foldUnicode(icusupport::toUnicode(b), options);
    // With case folding, "File10" against "file9" gives 1 when numeric, as 10 exceeds 9, but -1
    // otherwise, as "1" precedes "9".
    return options & NumericCompare ? numericCodePointCompare(fa, fb) : codePointCompare(fa, fb);
}

int compareStrings(const QString& a, const QString& b, StringCompareOptions options, const Locale& locale)
{
    return collate(a, b, locale, options);
}

QString foldedString(const QString& text, StringCompareOptions options)
{
    // NumericCompare affects only the comparison, so by itself it leaves the text as it is.
    if (!(options & (CaseInsensitive | DiacriticInsensitive))) return text;
    return icusupport::toQString(foldUnicode(icusupport::toUnicode(text), options));
}

QString localizedUppercaseString(const QString& text, const Locale& locale)
{
    return icusupport::toQString(mapCase(text, locale, 0));
}

QString localizedLowercaseString(const QString& text, const Locale& locale)
{
    return icusupport::toQString(mapCase(text, locale, 1));
}

QString localizedCapitalizedString(const QString& text, const Locale& locale)
{
    return icusupport::toQString(mapCase(text, locale, 2));
}

QString capitalizedString(const QString& text)
{
    // Turkish rules would turn "izmir" into "İzmir"; the root locale gives "Izmir" wherever the
    // program runs.
    return icusupport::toQString(mapCase(text, Locale(QStringLiteral("root")), 2));
}

} // namespace platform
