#pragma once

#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/Observable.h"
#include "src/core/model/KesaActivityTypesServices.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/store/collections/KesaItemCollection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

// The document's activity types, archived inside the package part "core" under "activityTypes"
// (the same archive travels in peer exchange). A new collection holds the built-in types
// (KesaActivityTypes+Defaults.cpp); documents of older versions receive the types added since,
// when they are read.
//
// The collection indexes its types by id, by stored name and by localized name (names lowercased),
// finds or creates a type for a text read from a file, takes over the new types of an import or a
// peer, keeps the ids of the types shown with pace and the default type for new activities. While
// it observes its data and has an undo manager, every change of a type's observed keys (name,
// category, colour, image, active, the five user words), every addition and removal and every
// change of the default is one undo record and marks the collection changed. Changes of the
// intensity assignment, nautical units, image name and word keys are neither undone nor marked.
//
// Main thread only; an import works on a copy() of its own (no undo manager, no observation), or on
// builtInTypes(), which any thread may call.
class KesaActivityTypes : public KesaItemCollection<KesaActivityTypes, KesaActivityType>,
                          public KesaActivityTypeOwner,
                          public KesaActivityTypesServices {
public:
    static constexpr const char kClassName[] = "KesaActivityTypes";
    // The change names an undo record carries in place of a key path.
    static inline const QString kActivityTypeAdded = QStringLiteral("KesaDataChangeActivityTypeAdded");
    static inline const QString kActivityTypeRemoved = QStringLiteral("KesaDataChangeActivityTypeRemoved");

    // The built-in types, the placeholder as default.
    KesaActivityTypes();
    ~KesaActivityTypes() override;
    // The collection's "items" and "defaultActivityType" (settable).
    static const platform::PropertyTable& staticPropertyTable();

    // A new collection equal to KesaActivityTypes() (types, indexes, pace set, the placeholder as
    // default) for a thread of its own, made cheaply: the built-in types are set up once per process
    // (texts and colours as the tables give them at the first call) and each call copies the types
    // and shares the prepared name indexes until the new collection changes them. Any thread, any
    // number at once.
    static std::shared_ptr<KesaActivityTypes> builtInTypes();

    // Copies of every type, in order, owned by the copy; the default is the copy of the default
    // (the copy's placeholder when the default has no id). The pace set is not copied.
    std::shared_ptr<KesaActivityTypes> copy() const;

    // The key the collection is archived under, in the document's "core" part and in its own file.
    static inline const QString kArchiveKey = QStringLiteral("activityTypes");
    // A regular file named kArchiveKey holding the collection archived under kArchiveKey (binary
    // keyed archive). The collection must be held by a shared pointer; nullptr otherwise.
    platform::FileWrapperPtr fileWrapper() const;

    // --- lookup ---
    KesaActivityTypePtr activityTypeForId(const QString& typeId) const;
    // An id, a stored name or a localized name (case-insensitive); with `create`, a new type in
    // "AC:Misc" named with the text when nothing matches. nullptr for a null or empty text.
    KesaActivityTypePtr activityTypeForIdOrName(const QString& idOrName, bool create);
    QString localizedNameForId(const QString& typeId) const override;
    // The type's colour; nullopt for an unknown id or a type without one.
    std::optional<platform::Color> optionalColorForId(const QString& typeId) const;
    // For the charts: the colour, grey for an unknown id.
    platform::Color colorForId(const QString& typeId) const override;
    std::shared_ptr<const QImage> imageForId(const QString& typeId, const platform::Color& color, QSize size) const;
    QString imageFilenameForId(const QString& typeId) const;
    QString swimmingActivityTypeId() const;
    bool usesPaceForActivityType(const QString& typeId) const override;
    const QSet<QString>& idsOfTypesUsingPace() const { return m_idsOfTypesUsingPace; }
    // The training-load measure of the type (KesaIntensityAssignment); 0 for an unknown id.
    int32_t intensityAssignmentForId(const QString& typeId) const;
    QString nameForLocalizedName(const QString& localizedName) const override;
    QString categoryForLocalizedCategory(const QString& localizedCategory) const override;
    // Sorted by localized name (localized comparison).
    std::vector<KesaActivityTypePtr> sortedItems() const;
    std::vector<KesaActivityTypePtr> sortedItemsWithPlaceholder() const;
    QStringList localizedCategories() const;
    // Types used by activities and/or equipment, in item order.
    std::vector<KesaActivityTypePtr> usedTypesInActivities(bool activities, bool equipment) const;
    // (value, localized title) for 0 … 4.
    std::vector<std::pair<int32_t, QString>> availableIntensityAssignments() const;

    const KesaActivityTypePtr& nullPlaceholder() const { return m_nullPlaceholder; }
    // May be null (a stored default that names no type was read before this version).
    const KesaActivityTypePtr& defaultActivityType() const { return m_defaultActivityType; }
    const KesaActivityType* defaultActivityTypeObject() const override { return m_defaultActivityType.get(); }

    // --- changes ---
    void addActivityType(const KesaActivityTypePtr& type);
    // The removed type stays alive in the undo record. Removing the default type makes the
    // placeholder the default.
    void removeActivityType(const KesaActivityTypePtr& type);
    bool canRemoveActivityType(const KesaActivityType&) const { return true; }
    bool removeTypes(const std::vector<KesaActivityTypePtr>& types);
    KesaActivityTypePtr addNewType();
    QString nextAvailableTypeName();
    // Adds every type of the other collection whose id is unknown here (the same objects, now
    // owned here). A type's picture from outside that is too large is dropped with a log line.
    void addUniqueTypesFrom(const KesaActivityTypes& other);
    // true: the type becomes the default; false for the current default: no default at all.
    void setActivityTypeIsDefault(KesaActivityType* type, bool isDefault) override;
    void setDefaultActivityType(const KesaActivityTypePtr& type);
    void toggleUsesPaceForActivityType(const QString& typeId);
    void validateNameForType(QString* value, const KesaActivityType& type) const override;
    void nameOfTypeChanged(KesaActivityType& type, const QString& oldName, const QString& newName) override;
    void categoryOfTypeChanged(KesaActivityType& type, const QString& oldCategory,
                               const QString& newCategory) override;

    // --- built-in types (KesaActivityTypes+Defaults.cpp) ---
    // The types of that version ("" base, then "322", "340", "400", "other" for the last one).
    std::vector<KesaActivityTypePtr> defaultActivityTypesAddedInVersion(const char* version);
    static QStringList defaultIdsOfTypesUsingPace();

protected:
    // The indexes by id and names follow the list.
    void itemInserted(const KesaActivityTypePtr& type) override;
    void itemRemoved(const KesaActivityTypePtr& type) override;
    void encodeContents(platform::KeyedArchiver& coder) const override;
    bool decodeContents(platform::KeyedUnarchiver& coder) override;

private:
    struct ForCopying {};
    explicit KesaActivityTypes(ForCopying);

    struct LocalizedNameEntry {
        QString uniqueId;
        QString name;
        QString localizedName;
    };
    struct CategoryEntry {
        QString category;
        QString localizedCategory;
    };

    void setupDefaults();
    void addDefaultsToIndex(const std::vector<KesaActivityTypePtr>& types);
    void addActivityTypeToIndexes(const KesaActivityTypePtr& type);
    void addActivityTypeToNameIndexes(const KesaActivityType& type);
    void addCategoryToIndex(const QString& category);
    void removeActivityTypeFromIndexes(const KesaActivityType& type);
    void clearIndexes();

    void registerUndoForActivityType(const KesaActivityTypePtr& type, const QString& change);

    QHash<QString, KesaActivityTypePtr> m_idIndex;
    QHash<QString, QString> m_nameIndex;                   // lowercased name → id
    QHash<QString, LocalizedNameEntry> m_localizedNames;   // lowercased localized name → entry
    QHash<QString, CategoryEntry> m_localizedCategories;   // lowercased localized category → entry
    KesaActivityTypePtr m_nullPlaceholder;
    KesaActivityTypePtr m_defaultActivityType;
    QSet<QString> m_idsOfTypesUsingPace;
};

using KesaActivityTypesPtr = std::shared_ptr<KesaActivityTypes>;
