/*
 * Keeps one country's divisions in an ordered vector together with a name hash over the same
 * shared objects, and turns them into a keyed archive and back. The constructor and initWithCoder
 * fill the vector first and derive the hash from it, while addDivision updates both. Sorting
 * reorders the vector alone: the hash holds pointers, not positions, so it stays valid. Reading
 * and writing whole files is left to the templates of BRMapArchiveFile.h.
 */
#include "BRFramework/geo/BRMapCountry.h"

#include "BRFramework/BRNumbers.h"
#include "BRFramework/geo/BRMapArchiveFile.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/StringCompare.h"

#include <algorithm>

BRMapCountry::BRMapCountry(QString countryCode, std::vector<BRMapCountryDivisionPtr> divisions)
    : m_countryCode(std::move(countryCode)), m_divisions(std::move(divisions))
{
    rebuildDivisionIndex();
}

BRMapCountryPtr BRMapCountry::countryWithCountryCode(QString countryCode, std::vector<BRMapCountryDivisionPtr> divisions)
{
    return std::make_shared<BRMapCountry>(std::move(countryCode), std::move(divisions));
}

void BRMapCountry::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(platform::Value(m_countryCode), u"countryCode");
    platform::ValueArray divisions;
    divisions.reserve(m_divisions.size());
    for (const auto& division : m_divisions) divisions.emplace_back(division);
    coder.encodeObject(platform::Value(std::move(divisions)), u"divisions");
}

bool BRMapCountry::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_countryCode = coder.decodeObjectOfClass("NSString", u"countryCode").toString();
    const platform::Value divisions = coder.decodeObjectOfClasses({"NSArray", "BRMapCountryDivision"}, u"divisions");
    for (const auto& division : divisions.toArray()) {
        // An element that is not a division is skipped here; whether the read as a whole succeeded
        // is decided by the coder's failure state below.
        if (auto d = division.toObject<BRMapCountryDivision>()) m_divisions.push_back(std::move(d));
    }
    // The archive does not hold the index, so it has to be derived once the vector is complete, or
    // name lookups would find nothing.
    rebuildDivisionIndex();
    return !coder.hasFailed();
}

BRMapCountryPtr BRMapCountry::countryWithData(const QByteArray& bytes, platform::Error* error)
{
    return BRMapUnarchivedRoot<BRMapCountry>(bytes, "BRMapCountry", error);
}

BRMapCountryPtr BRMapCountry::countryWithContentsOfURL(const QString& path, platform::Error* error)
{
    return BRMapUnarchivedRootOfFile<BRMapCountry>(path, "BRMapCountry", error);
}

QStringList BRMapCountry::localizedDivisionNames() const
{
    QStringList names;
    names.reserve(qsizetype(m_divisions.size()));
    for (const auto& division : m_divisions) names.append(division->name());
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    return names;
}

void BRMapCountry::addDivision(const QString& name, std::vector<BRMapPolygon> polygons)
{
    // An unknown name yields a null pointer and falls through to the append. For a known one the
    // polygons join the unpacked form; if that division already has packed blocks,
    // makePolygonsData must follow before archiving, since encoding prefers the packed form.
    if (auto existing = m_divisionIndex.value(name)) {
        platform::logText(QStringLiteral("Adding new polygons to existing division: %1").arg(name));
        existing->addPolygons(std::move(polygons));
        return;
    }
    auto division = BRMapCountryDivision::divisionWithName(name, std::move(polygons));
    m_divisions.push_back(division);
    m_divisionIndex.insert(name, division);
}

void BRMapCountry::sortDivisionsBySize()
{
    std::vector<std::pair<double, BRMapCountryDivisionPtr>> sized;
    sized.reserve(m_divisions.size());
    for (const auto& division : m_divisions) {
        const auto extents = division->fullExtents();
        double size = 0;
        // Extents lack corners when nothing was unpacked; such a division keeps size 0 and sorts
        // to the front.
        if (extents->southWest() && extents->northEast()) size = extents->southWest()->distanceTo(*extents->northEast());
        sized.emplace_back(size, division);
    }
    // Sizes are measured once beforehand, not in the comparison. The stable sort leaves divisions
    // of equal size in their previous order.
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return BRCompareDoubles(a.first, b.first) < 0; });
    // The pairs hold their own references, so clearing the vector does not release the divisions.
    m_divisions.clear();
    for (auto& entry : sized) m_divisions.push_back(std::move(entry.second));
}

QByteArray BRMapCountry::archivedData() const
{
    return BRMapArchivedRoot(*this);
}

bool BRMapCountry::writeToURL(const QString& path, platform::Error* error) const
{
    return BRMapWriteArchivedRoot(*this, path, error);
}

void BRMapCountry::rebuildDivisionIndex()
{
    m_divisionIndex.clear();
    for (const auto& division : m_divisions) m_divisionIndex.insert(division->name(), division);
}
