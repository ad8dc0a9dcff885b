/*
 * Converts stored metres to display distances and stored body sizes to and from text. Distances
 * pass through one of four unit families, picked by the object's flags, with the unit options then
 * choosing metric or not where the family has both. Body sizes are written as centimetres or as
 * feet and inches, and typed sizes are parsed back through the mark helpers, whose marks outrank
 * the unit setting.
 */
#include "src/core/units/DistanceValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <optional>

using platform::Value;

Value DistanceValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const int64_t options = unitOptions();
    double x = *number;
    // The order settles which flag wins when several are set: small unit, then swim, then
    // nautical, then plain distance. Nautical miles have no metric variant, so no option is read
    // for them.
    if (m_usesSmallUnit) {
        x = units::smallDistanceFromMetres(x, units::isIncludedUnitFlag(options, kUnitOptionMetricElevation));
    } else if (m_usesSwimUnits) {
        x = units::swimDistanceFromMetres(x, units::isIncludedUnitFlag(options, kUnitOptionMetricSwimDistance));
    } else if (m_usesNauticalUnits) {
        x = units::nauticalMilesFromMetres(x);
    } else {
        x = units::distanceFromMetres(x, units::isIncludedUnitFlag(options, kUnitOptionMetricDistance));
    }
    return Value(x);
}

// Tests the flags in the same order as the forward conversion and reads the same option bits; a
// branch changed in only one of the two would break the round trip.
Value DistanceValueTransformer::reverseTransformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const int64_t options = unitOptions();
    double x = *number;
    if (m_usesSmallUnit) {
        x = units::metresFromSmallDistance(x, units::isIncludedUnitFlag(options, kUnitOptionMetricElevation));
    } else if (m_usesSwimUnits) {
        x = units::metresFromSwimDistance(x, units::isIncludedUnitFlag(options, kUnitOptionMetricSwimDistance));
    } else if (m_usesNauticalUnits) {
        x = units::metresFromNauticalMiles(x);
    } else {
        x = units::metresFromDistance(x, units::isIncludedUnitFlag(options, kUnitOptionMetricDistance));
    }
    return Value(x);
}

Value DistanceDisplayValueTransformer::transformedValue(const Value& value) const
{
    // The base call returns a number already in display units, so only the decimals and the label
    // are chosen here.
    const Value number = DistanceValueTransformer::transformedValue(value);
    if (number.isNull()) return Value();
    const QString format = units::localizedOrKey(m_integralOnly ? "METR-DIST:%.0f\\U200A%@" : "METR-DIST:%.2f\\U200A%@");
    const QString unit = units::unitName(usesNauticalUnits() ? UnitName::NauticalDistance : UnitName::Distance, unitOptions());
    return Value(platform::format(format, number.toDouble(), unit));
}

Value SmallDistanceDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value number = SmallDistanceValueTransformer::transformedValue(value);
    // Null stays null; other small distances are written without decimals.
    if (number.isNull()) return Value();
    return Value(platform::format(units::localizedOrKey("METR-SDIST:%.0f\\U200A%@"), number.toDouble(),
                                  units::unitName(UnitName::SmallDistance, unitOptions())));
}

namespace {

// These symbols are both written by the forward conversion and recognized by the parser, so
// displayed text can be read back.
const QString kFeetSymbol = QStringLiteral("\u02B9");   // ʹ
const QString kInchesSymbol = QStringLiteral("\u02BA"); // ʺ

// The position and length of the first mark of the list that occurs in text; -1 when none does.
std::pair<qsizetype, qsizetype> findFirstMark(const QString& text, std::initializer_list<QString> marks)
{
    // The order of the list decides, not the position in the text: a later mark is tried only when
    // the earlier ones are absent.
    for (const QString& mark : marks) {
        // An empty mark would be found at index 0 and hide the marks after it.
        if (mark.isEmpty()) continue;
        const qsizetype index = text.indexOf(mark);
        if (index >= 0) return {index, mark.size()};
    }
    return {-1, 0};
}

std::pair<qsizetype, qsizetype> findFeetMark(const QString& text)
{
    return findFirstMark(text, {units::localizedOrKey("UNIT:ft"), kFeetSymbol, QStringLiteral("'")});
}

std::pair<qsizetype, qsizetype> findInchesMark(const QString& text)
{
    return findFirstMark(text, {units::localizedOrKey("UNIT:in"), kInchesSymbol, QStringLiteral("\"")});
}

// Feet from a text such as "5ʹ 11ʺ", "5 ft 11 in", "5'11\"", "66\"" or "6".
double feetFromText(const QString& text)
{
    const auto [feetAt, feetLength] = findFeetMark(text);
    const auto [inchesAt, inchesLength] = findInchesMark(text);
    // A mark counts only with something before it, hence the test for more than 0. An inches mark
    // must also leave room for at least one character after the start of the feet mark.
    if (feetAt > 0 && (inchesAt < 0 || inchesAt > feetAt + 1)) {
        const double feet = platform::leadingDoubleValue(QStringView(text).left(feetAt));
        const qsizetype inchesFrom = feetAt + feetLength;
        // Without an inches mark the rest of the text is read as inches, so 5'11 and 5'11" both
        // give 5 + 11/12, about 5.917 feet.
        const qsizetype inchesEnd = inchesAt > inchesFrom ? inchesAt : text.size();
        const double inches = platform::leadingDoubleValue(QStringView(text).mid(inchesFrom, inchesEnd - inchesFrom));
        return feet + inches / 12.0;
    }
    // Inches alone ("66\"") are inches, not feet.
    if (feetAt < 0 && inchesAt > 0) return platform::leadingDoubleValue(QStringView(text).left(inchesAt)) / 12.0;
    // With no usable mark the leading number is taken as feet, so "6" is six feet.
    return platform::leadingDoubleValue(text);
}

// The unit a typed size names by its marks, whatever the unit setting: "172 cm" is centimetres and
// "5' 6\"" feet and inches in either setting; a bare number names none and is in the setting's unit.
std::optional<bool> metricNamedIn(const QString& text)
{
    // Centimetres are looked for first and settle the matter even if a feet or inches mark also
    // occurs.
    if (findFirstMark(text, {units::localizedOrKey("UNIT:cm")}).first > 0) return true;
    if (findFeetMark(text).first > 0 || findInchesMark(text).first > 0) return false;
    return std::nullopt;
}

} // namespace

Value BodySizeValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    const double x = *number;
    if (units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricBodySize)) {
        const double centimetres = units::bodySizeFromMetres(x, true);
        if (m_useBodySizeUnits) {
            return Value(platform::format(units::localizedOrKey("METR-SIZE-METR:%.0f\\U200A%@"), centimetres,
                                          units::localizedOrKey("UNIT:cm")));
        }
        return Value(platform::format(units::localizedOrKey("METR-SIZE-METR:%.0f"), centimetres));
    }
    const double feet = units::bodySizeFromMetres(x, false);
    double wholeFeet = std::trunc(feet);
    // Inches are rounded to whole numbers, which can reach 12: 5.99 feet leaves 11.88 inches,
    // rounded to 12. The carry below turns that into 6 feet 0 inches.
    double inches = std::round((feet - wholeFeet) * 12.0);
    if (inches >= 12) {
        wholeFeet += 1;
        inches = 0;
    }
    return Value(platform::format(units::localizedOrKey("METR-SIZE-IMSYM:%.0f%@ %.0f%@"), wholeFeet, kFeetSymbol,
                                  inches, kInchesSymbol));
}

Value BodySizeValueTransformer::reverseTransformedValue(const Value& value) const
{
    if (value.isNull()) return Value();
    bool metric = units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricBodySize);
    double size = 0;
    if (value.isString()) {
        const QString text = value.toString();
        // The named unit replaces the setting for both the parsing and the final conversion. With
        // the metric setting on, 5'6" is still read as 5.5 feet and converted from feet to metres.
        metric = metricNamedIn(text).value_or(metric);
        size = metric ? platform::leadingDoubleValue(text) : feetFromText(text);
    } else if (const std::optional<double> number = doubleValue(value)) {
        // A plain number carries no marks, so it is taken in the unit of the setting.
        size = *number;
    } else {
        reportInvalidValue(QStringLiteral("Value (%1) is not an NSString and does not respond to -doubleValue.")
                               .arg(valueClassName(value)));
        return Value();
    }
    return Value(units::metresFromBodySize(size, metric));
}
