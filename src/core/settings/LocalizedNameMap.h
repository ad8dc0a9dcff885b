#pragma once

#include "platform/foundation/values/Observable.h"

#include <QString>
#include <cstdint>
#include <memory>

class LocalizedNameMap;
using LocalizedNameMapPtr = std::shared_ptr<LocalizedNameMap>;

// One fixed choice of a pop-up menu or picker: the stored, language-independent `name` and the
// translated `localizedName` the user sees, with an optional image name, category, primary sort
// key and a number (`tag`, e.g. a number of days). Its text form is its localized name.
class LocalizedNameMap : public platform::Observable {
public:
    LocalizedNameMap() = default;
    LocalizedNameMap(const QString& name, const QString& localizedName, const QString& imageName,
                     const QString& category, const QString& primarySortKey, int64_t tag);

    static LocalizedNameMapPtr localizedNameMapWithName(const QString& name, const QString& localizedName,
                                                        const QString& imageName, const QString& category,
                                                        const QString& primarySortKey, int64_t tag);
    static LocalizedNameMapPtr localizedNameMapWithName(const QString& name, const QString& localizedName,
                                                        const QString& imageName, const QString& category);
    static LocalizedNameMapPtr localizedNameMapWithName(const QString& name, const QString& localizedName,
                                                        const QString& imageName);
    static LocalizedNameMapPtr localizedNameMapWithName(const QString& name, const QString& localizedName);
    // A record with a primary sort key and no image or category.
    static LocalizedNameMapPtr localizedNameMapWithNameAndSortKey(const QString& name, const QString& localizedName,
                                                                  const QString& primarySortKey);
    // A record without a stored name.
    static LocalizedNameMapPtr localizedNameMapWithLocalizedName(const QString& localizedName, int64_t tag);
    // name = prefix + name (just name for a null prefix), localized name = the translation of that,
    // primary sort key = the translation of the bare name: variants ("light rain", "heavy rain")
    // sort together under their base.
    static LocalizedNameMapPtr localizedNameMapWithPrefix(const QString& prefix, const QString& name);

    const char* className() const override { return "LocalizedNameMap"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString localizedName() const { return m_localizedName; }
    void setLocalizedName(const QString& localizedName);
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& imageName);
    QString category() const { return m_category; }
    void setCategory(const QString& category);
    QString primarySortKey() const { return m_primarySortKey; }
    void setPrimarySortKey(const QString& primarySortKey);
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag);

    QString description() const { return m_localizedName; }

    // Orderings: -1 when this record comes first, 0 for the same place, 1 when `other` comes first.
    // By primary sort key where there is one (a record whose key is its own localized name, the
    // unprefixed base, before its variants), then by localized comparison of the localized names.
    int compareLocalizedName(const LocalizedNameMap& other) const;
    // By category (plain comparison), then by localized name (localized comparison).
    int compareCategoryAndLocalizedName(const LocalizedNameMap& other) const;

private:
    QString m_name;
    QString m_localizedName;
    QString m_imageName;
    QString m_category;
    QString m_primarySortKey;
    int64_t m_tag = 0;
};
