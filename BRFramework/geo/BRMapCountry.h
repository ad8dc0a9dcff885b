#pragma once

#include "BRFramework/geo/BRMapCountryDivision.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace platform {
struct Error;
}

class BRMapCountry;
using BRMapCountryPtr = std::shared_ptr<BRMapCountry>;

// The divisions of one country, as one country file ("<code>.border") holds them: the ISO code and
// the divisions in stored order (smallest first when built by BRMapCountryIndex::addCountry), with
// an index of the divisions by name (a later division of an equal name replaces an earlier one).
//
// Read countries are not changed by lookups and may be shared between threads; the building
// operations are for one thread.
//
// Stored form: the country as the first object ("root") of a keyed archive, with "countryCode"
// (text) and "divisions" (array of BRMapCountryDivision).
class BRMapCountry : public platform::Object {
public:
    BRMapCountry() = default;
    BRMapCountry(QString countryCode, std::vector<BRMapCountryDivisionPtr> divisions);
    static BRMapCountryPtr countryWithCountryCode(QString countryCode, std::vector<BRMapCountryDivisionPtr> divisions);

    const char* className() const override { return "BRMapCountry"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // Reads a country file; nullptr (with *error) when it cannot be read or is damaged.
    static BRMapCountryPtr countryWithContentsOfURL(const QString& path, platform::Error* error = nullptr);
    static BRMapCountryPtr countryWithData(const QByteArray& bytes, platform::Error* error = nullptr);

    // Exact, case-sensitive.
    BRMapCountryDivisionPtr divisionWithName(const QString& name) const { return m_divisionIndex.value(name); }
    // Division names in the user's collation order (the names are not translated).
    QStringList localizedDivisionNames() const;

    const QString& countryCode() const { return m_countryCode; }
    const std::vector<BRMapCountryDivisionPtr>& divisions() const { return m_divisions; }

    // --- Building ----------------------------------------------------------------------------------

    // Adds polygons to the division of that name (logged), or appends a new division.
    void addDivision(const QString& name, std::vector<BRMapPolygon> polygons);
    // Orders the divisions by the corner-to-corner distance of their unpacked polygons' extents,
    // smallest first (a division without unpacked polygons counts as 0).
    void sortDivisionsBySize();
    // Archives the country and replaces the file atomically; packs polygons that have no packed
    // form yet.
    bool writeToURL(const QString& path, platform::Error* error = nullptr) const;
    QByteArray archivedData() const;

private:
    void rebuildDivisionIndex();

    QString m_countryCode;
    std::vector<BRMapCountryDivisionPtr> m_divisions;
    QHash<QString, BRMapCountryDivisionPtr> m_divisionIndex; // not stored
};
