/*
 * Builds menu records and puts two of them in order. The shorter factories funnel into the
 * six-argument one, and the constructor passes its values through the setters, so a first value
 * and a later edit take the same changeValue path. A null primary sort key means there is none,
 * and compareLocalizedName picks its branch by that. localizedNameMapWithPrefix and
 * compareLocalizedName belong together: the first gives a base record a key equal to its own
 * localized name, and the second recognises a base by exactly that equality. The property table
 * publishes the same fields by name.
 */
#include "src/core/settings/LocalizedNameMap.h"

#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"

namespace {

// A plain (not localized) comparison as -1, 0 or 1; null and empty texts are equal.
int plainCompare(const QString& a, const QString& b)
{
    // QString::compare promises only the sign of its result, so the next line folds it to -1, 0 or
    // 1, the range the comparison methods return.
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

LocalizedNameMap::LocalizedNameMap(const QString& name, const QString& localizedName, const QString& imageName,
                                   const QString& category, const QString& primarySortKey, int64_t tag)
{
    setName(name);
    setLocalizedName(localizedName);
    setImageName(imageName);
    setCategory(category);
    setPrimarySortKey(primarySortKey);
    setTag(tag);
}

LocalizedNameMapPtr LocalizedNameMap::localizedNameMapWithName(const QString& name, const QString& localizedName,
                                                               const QString& imageName, const QString& category,
                                                               const QString& primarySortKey, int64_t tag)
{
    return std::make_shared<LocalizedNameMap>(name, localizedName, imageName, category, primarySortKey, tag);
}

LocalizedNameMapPtr LocalizedNameMap::localizedNameMapWithName(const QString& name, const QString& localizedName,
                                                               const QString& imageName, const QString& category)
{
    // The null sort key matters here: it makes compareLocalizedName order the record by its
    // localized name.
    return localizedNameMapWithName(name, localizedName, imageName, category, QString(), 0);
}

LocalizedNameMapPtr LocalizedNameMap::localizedNameMapWithName(const QString& name, const QString& localizedName,
                                                               const QString& imageName)
{
    return localizedNameMapWithName(name, localizedName, imageName, QString(), QString(), 0);
}

LocalizedNameMapPtr LocalizedNameMap::localizedNameMapWithName(const QString& name, const QString& localizedName)
{
    return localizedNameMapWithName(name, localizedName, QString(), QString(), QString(), 0);
}

LocalizedNameMapPtr LocalizedNameMap::localizedNameMapWithNameAndSortKey(const QString& name,
                                                                         const QString& localizedName,
                                                                         const QString& primarySortKey)
{
    return localizedNameMapWithName(name, localizedName, QString(), QString(), primarySortKey, 0);
}

LocalizedNameMapPtr LocalizedNameMap::localizedNameMapWithLocalizedName(const QString& localizedName, int64_t tag)
{
    return localizedNameMapWithName(QString(), localizedName, QString(), QString(), QString(), tag);
}

LocalizedNameMapPtr LocalizedNameMap::localizedNameMapWithPrefix(const QString& prefix, const QString& name)
{
    // With prefix "light " and name "rain" the combined name is "light rain", while the sort key
    // is the translation of "rain" alone. The prefix must bring its own space, as none is added.
    // With a null prefix the combined name is the bare name, so key and localized name come out
    // equal, which marks the record as the base.
    const QString combined = prefix.isNull() ? name : prefix + name;
    return localizedNameMapWithNameAndSortKey(combined, platform::localized(combined), platform::localized(name));
}

// The text "name" is also the property's entry in staticPropertyTable, as with the other setters;
// change both together.
void LocalizedNameMap::setName(const QString& name) { changeValue(QStringLiteral("name"), m_name, name); }

void LocalizedNameMap::setLocalizedName(const QString& localizedName)
{
    changeValue(QStringLiteral("localizedName"), m_localizedName, localizedName);
}

void LocalizedNameMap::setImageName(const QString& imageName)
{
    changeValue(QStringLiteral("imageName"), m_imageName, imageName);
}

void LocalizedNameMap::setCategory(const QString& category)
{
    changeValue(QStringLiteral("category"), m_category, category);
}

void LocalizedNameMap::setPrimarySortKey(const QString& primarySortKey)
{
    changeValue(QStringLiteral("primarySortKey"), m_primarySortKey, primarySortKey);
}

void LocalizedNameMap::setTag(int64_t tag) { changeValue(QStringLiteral("tag"), m_tag, tag); }

int LocalizedNameMap::compareLocalizedName(const LocalizedNameMap& other) const
{
    // Null decides, not emptiness: an empty but non-null key still counts as a key.
    const bool mine = !m_primarySortKey.isNull();
    const bool theirs = !other.m_primarySortKey.isNull();
    int result = 0;
    if (mine && theirs) {
        // Two keys are compared by character code and case, so "Rain" comes before "rain". Unequal
        // keys settle the order at once.
        result = plainCompare(m_primarySortKey, other.m_primarySortKey);
        if (result != 0) return result;
        // Same base: the unprefixed record (whose key is its own text) goes first.
        const bool iAmBase = m_primarySortKey == m_localizedName;
        // Without this step "heavy rain" would come before its base "rain", because h sorts before
        // r. If both records are bases, or neither is, the result stays 0 and the localized names
        // decide below.
        const bool otherIsBase = other.m_primarySortKey == other.m_localizedName;
        if (iAmBase && !otherIsBase) return -1;
        if (otherIsBase && !iAmBase) return 1;
    } else if (mine) {
        // When one record has a key, it is matched against the other's localized name, so keyed
        // and unkeyed records can share one list.
        result = platform::localizedCompare(m_primarySortKey, other.m_localizedName);
    } else if (theirs) {
        result = platform::localizedCompare(m_localizedName, other.m_primarySortKey);
    }
    if (result != 0) return result;
    return platform::localizedCompare(m_localizedName, other.m_localizedName);
}

int LocalizedNameMap::compareCategoryAndLocalizedName(const LocalizedNameMap& other) const
{
    // The primary sort key plays no part in this ordering. Records with a null or empty category
    // share one group, ahead of the named categories.
    const int result = plainCompare(m_category, other.m_category);
    if (result != 0) return result;
    return platform::localizedCompare(m_localizedName, other.m_localizedName);
}

const platform::PropertyTable& LocalizedNameMap::staticPropertyTable()
{
    using T = LocalizedNameMap;
    // Built once, on the first call, starting from the base class's table so that inherited
    // properties stay in it. The description has a getter and no setter; it returns the localized
    // name, hence the declared dependency.
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .property("name", &T::name, &T::setName)
            .property("localizedName", &T::localizedName, &T::setLocalizedName)
            .property("imageName", &T::imageName, &T::setImageName)
            .property("category", &T::category, &T::setCategory)
            .property("primarySortKey", &T::primarySortKey, &T::setPrimarySortKey)
            .property("tag", &T::tag, &T::setTag)
            .property("description", &T::description)
            .dependsOn("description", {"localizedName"});
    return table;
}

const platform::PropertyTable& LocalizedNameMap::propertyTable() const
{
    return staticPropertyTable();
}
