/*
 * Keeps the activity types as an ordered list and finds them by id, name or localized name through
 * indexes that must change together with that list. A new collection starts with the built-in
 * types; edits pass through addActivityType and removeActivityType, which also register undo and
 * start or stop observing the type. The types point back to their owning collection, which clears
 * that pointer when it is destroyed or reloaded. Archiving writes the types, the id of the default
 * and the pace ids; reading rebuilds the indexes and adds built-in types that older archives lack.
 */
#include "src/core/store/collections/KesaActivityTypes.h"

#include "BRFramework/BRArchivedFileWrappers.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/KesaLegacyPicture.h"

#include <algorithm>

namespace {

// Must stay the same text as kMisc of the built-in types, so that newly made types share a
// category with Shopping and Other.
const QString kTypesMiscCategory = QStringLiteral("AC:Misc");
// The same image name that builtInImageName derives for the type "Other".
const QString kTypesOtherImage = QStringLiteral("atb_other");

} // namespace

// Makes a collection without built-in types, for copy and builtInTypes to fill. The placeholder
// stands for having no default; it is kept outside m_items, so lists and id lookups do not contain
// it unless it is added on purpose.
KesaActivityTypes::KesaActivityTypes(ForCopying)
{
    m_nullPlaceholder = std::make_shared<KesaActivityType>();
    m_defaultActivityType = m_nullPlaceholder;
}

KesaActivityTypes::KesaActivityTypes() : KesaActivityTypes(ForCopying{})
{
    setupDefaults();
}

KesaActivityTypes::~KesaActivityTypes()
{
    // Types are shared and may outlive the collection, so their back pointer is cleared. The owner
    // test matters after addUniqueTypesFrom: a type taken over by another collection is still
    // listed here but must keep its new owner.
    for (const KesaActivityTypePtr& type : m_items)
        if (type->owner() == this) type->setOwner(nullptr);
}

platform::FileWrapperPtr KesaActivityTypes::fileWrapper() const
{
    // Archiving needs a shared, non-const pointer, hence the cast. A collection that no shared_ptr
    // holds, such as the prepared set in builtInTypes, cannot be locked and gives nullptr.
    const auto self = std::const_pointer_cast<platform::Object>(weak_from_this().lock());
    if (!self) return nullptr;
    return fileWrapperByArchivingUsingKey(platform::Value(self), kArchiveKey, BRPropertyListBinaryFormat, kArchiveKey);
}

const platform::PropertyTable& KesaActivityTypes::staticPropertyTable()
{
    using C = KesaActivityTypes;
    // Built once on top of the base class's table. Writing goes through setDefaultActivityType, so
    // a change made by property name also sends notifications and registers undo.
    static const platform::PropertyTable table =
        platform::PropertyTable(KesaItemCollection::staticPropertyTable())
            .computed<C>(
                "defaultActivityType",
                [](const C& c) {
                    return c.m_defaultActivityType ? platform::Value(platform::ObjectPtr(c.m_defaultActivityType))
                                                   : platform::Value();
                },
                [](C& c, const platform::Value& v) { c.setDefaultActivityType(v.toObject<KesaActivityType>()); });
    return table;
}

std::shared_ptr<KesaActivityTypes> KesaActivityTypes::copy() const
{
    auto copy = std::shared_ptr<KesaActivityTypes>(new KesaActivityTypes(ForCopying{}));
    for (const KesaActivityTypePtr& type : m_items) {
        KesaActivityTypePtr typeCopy = type->copy();
        // The new collection must be the owner, because its destructor clears just the pointers
        // that name itself.
        typeCopy->setOwner(copy.get());
        copy->insertItem(typeCopy);
    }
    // The default has to be the copy's own object, so it is found again by id. A default without
    // an id leaves the copy with the placeholder its constructor made.
    if (m_defaultActivityType && !m_defaultActivityType->uniqueId().isEmpty())
        copy->m_defaultActivityType = copy->activityTypeForId(m_defaultActivityType->uniqueId());
    return copy;
}

std::shared_ptr<KesaActivityTypes> KesaActivityTypes::builtInTypes()
{
    // Setting the types up (colours, localized names, the indexes) costs many times their copy.
    // The prepared set is never changed after it is made, so threads copy it at once; it is never
    // destroyed, so a run still copying it while the process ends finds it whole.
    static const KesaActivityTypes* const prepared = new KesaActivityTypes();
    auto types = std::shared_ptr<KesaActivityTypes>(new KesaActivityTypes(ForCopying{}));
    types->m_items.reserve(prepared->m_items.size());
    for (const KesaActivityTypePtr& type : prepared->m_items) {
        KesaActivityTypePtr typeCopy = type->copy();
        typeCopy->setOwner(types.get());
        // The id index cannot be shared like the ones below: it holds pointers, and sharing it
        // would make lookups return the prepared objects instead of their copies.
        types->m_idIndex.insert(typeCopy->uniqueId(), typeCopy);
        types->m_items.push_back(std::move(typeCopy));
    }
    // The same names and categories: the indexes are shared until either side changes its own.
    types->m_nameIndex = prepared->m_nameIndex;
    types->m_localizedNames = prepared->m_localizedNames;
    types->m_localizedCategories = prepared->m_localizedCategories;
    types->m_idsOfTypesUsingPace = prepared->m_idsOfTypesUsingPace;
    return types;
}

// ---------------------------------------------------------------------------------------------
// Indexes

void KesaActivityTypes::addDefaultsToIndex(const std::vector<KesaActivityTypePtr>& types)
{
    for (const KesaActivityTypePtr& type : types) insertItem(type);
}

// Keeps the indexes in step with inserted items. Code that writes m_items directly, as
// decodeContents and builtInTypes do, has to take care of the indexes itself.
void KesaActivityTypes::itemInserted(const KesaActivityTypePtr& type)
{
    addActivityTypeToIndexes(type);
}

void KesaActivityTypes::itemRemoved(const KesaActivityTypePtr& type)
{
    removeActivityTypeFromIndexes(*type);
}

void KesaActivityTypes::addActivityTypeToIndexes(const KesaActivityTypePtr& type)
{
    // The id index holds the type, the name indexes just its id, so finding a type by name takes
    // two lookups.
    m_idIndex.insert(type->uniqueId(), type);
    addActivityTypeToNameIndexes(*type);
    addCategoryToIndex(type->category());
}

void KesaActivityTypes::addActivityTypeToNameIndexes(const KesaActivityType& type)
{
    // Lower-case keys make name lookups ignore case: "Trail Running" is filed under "trail
    // running". The localized entry keeps the original spellings for nameForLocalizedName.
    m_nameIndex.insert(type.name().toLower(), type.uniqueId());
    const QString localizedName = type.localizedName();
    m_localizedNames.insert(localizedName.toLower(), LocalizedNameEntry{type.uniqueId(), type.name(), localizedName});
}

void KesaActivityTypes::addCategoryToIndex(const QString& category)
{
    if (category.isEmpty()) return;
    const QString localizedCategory = KesaActivityType::localizedTextOrKey(category);
    const QString key = localizedCategory.toLower();
    // The first category to claim a key keeps it, so further types of the same category change
    // nothing.
    if (!m_localizedCategories.contains(key)) m_localizedCategories.insert(key, CategoryEntry{category, localizedCategory});
}

void KesaActivityTypes::removeActivityTypeFromIndexes(const KesaActivityType& type)
{
    // The category entry stays, as it is not tied to a type id and other types may still use it.
    m_idIndex.remove(type.uniqueId());
    m_nameIndex.remove(type.name().toLower());
    m_localizedNames.remove(type.localizedName().toLower());
}

// Leaves m_idsOfTypesUsingPace alone: that set cannot be rebuilt from the types, and
// decodeContents clears it separately.
void KesaActivityTypes::clearIndexes()
{
    m_idIndex.clear();
    m_nameIndex.clear();
    m_localizedNames.clear();
    m_localizedCategories.clear();
}

// ---------------------------------------------------------------------------------------------
// Lookup

KesaActivityTypePtr KesaActivityTypes::activityTypeForId(const QString& typeId) const
{
    return m_idIndex.value(typeId);
}

// Tries the exact id, then the name, then the localized name, the last two without regard to case:
// "trail RUNNING" misses the id index but reaches the id "Trail Running" through the key "trail
// running". With create set, an unknown text becomes a new type of that name, so the call then
// changes the collection and registers undo. Empty text gives null even with create.
KesaActivityTypePtr KesaActivityTypes::activityTypeForIdOrName(const QString& idOrName, bool create)
{
    if (idOrName.isEmpty()) return nullptr;
    if (KesaActivityTypePtr type = m_idIndex.value(idOrName)) return type;
    const QString key = idOrName.toLower();
    QString id = m_nameIndex.value(key);
    // A missing key yields a null string, so this test tells "not found" from a found id.
    if (id.isNull()) {
        const auto entry = m_localizedNames.constFind(key);
        if (entry != m_localizedNames.constEnd()) id = entry->uniqueId;
    }
    if (!id.isNull())
        if (KesaActivityTypePtr type = m_idIndex.value(id)) return type;
    if (!create) return nullptr;
    auto type = std::make_shared<KesaActivityType>(this, QString(), idOrName, kTypesOtherImage,
                                                   KesaActivityType::defaultColorForCategory(kTypesMiscCategory), kTypesMiscCategory,
                                                   KesaIntensityAssignmentNone, false);
    addActivityType(type);
    return type;
}

QString KesaActivityTypes::localizedNameForId(const QString& typeId) const
{
    const KesaActivityTypePtr type = activityTypeForId(typeId);
    return type ? type->localizedName() : QString();
}

// The result is empty in two cases the caller cannot tell apart: the id is unknown, or the type
// has no colour.
std::optional<platform::Color> KesaActivityTypes::optionalColorForId(const QString& typeId) const
{
    const KesaActivityTypePtr type = activityTypeForId(typeId);
    return type ? type->color() : std::nullopt;
}

platform::Color KesaActivityTypes::colorForId(const QString& typeId) const
{
    return optionalColorForId(typeId).value_or(platform::Color::calibratedWhite(0.5));
}

std::shared_ptr<const QImage> KesaActivityTypes::imageForId(const QString& typeId, const platform::Color& color,
                                                            QSize size) const
{
    const KesaActivityTypePtr type = activityTypeForId(typeId);
    return type ? type->imageWithColor(color, size) : nullptr;
}

QString KesaActivityTypes::imageFilenameForId(const QString& typeId) const
{
    const KesaActivityTypePtr type = activityTypeForId(typeId);
    return type ? type->imageName() : QString();
}

QString KesaActivityTypes::swimmingActivityTypeId() const
{
    // Finds the type by its fixed id, so the result is null once the type has been removed.
    const KesaActivityTypePtr type = activityTypeForId(QStringLiteral("Swimming"));
    return type ? type->uniqueId() : QString();
}

bool KesaActivityTypes::usesPaceForActivityType(const QString& typeId) const
{
    // Answers from the id set alone, without checking that the type exists.
    return !typeId.isNull() && m_idsOfTypesUsingPace.contains(typeId);
}

int32_t KesaActivityTypes::intensityAssignmentForId(const QString& typeId) const
{
    const KesaActivityTypePtr type = activityTypeForId(typeId);
    // 0 is also the value listed as "IA:none" in availableIntensityAssignments, so an unknown type
    // looks like one without an assignment.
    return type ? type->intensityAssignment() : 0;
}

QString KesaActivityTypes::nameForLocalizedName(const QString& localizedName) const
{
    const auto entry = m_localizedNames.constFind(localizedName.toLower());
    // Unknown text comes back unchanged, so a name that was typed in and has no entry passes
    // through.
    return entry != m_localizedNames.constEnd() ? entry->name : localizedName;
}

QString KesaActivityTypes::categoryForLocalizedCategory(const QString& localizedCategory) const
{
    const auto entry = m_localizedCategories.constFind(localizedCategory.toLower());
    return entry != m_localizedCategories.constEnd() ? entry->category : localizedCategory;
}

std::vector<KesaActivityTypePtr> KesaActivityTypes::sortedItems() const
{
    std::vector<std::pair<QString, KesaActivityTypePtr>> named;
    named.reserve(m_items.size());
    // The localized names are fetched once per type rather than at each comparison. The stable
    // sort leaves types with equal names in list order.
    for (const KesaActivityTypePtr& type : m_items) named.emplace_back(type->localizedName(), type);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return platform::localizedCompare(a.first, b.first) < 0; });
    std::vector<KesaActivityTypePtr> sorted;
    sorted.reserve(named.size());
    for (auto& [name, type] : named) sorted.push_back(std::move(type));
    return sorted;
}

std::vector<KesaActivityTypePtr> KesaActivityTypes::sortedItemsWithPlaceholder() const
{
    // The placeholder stands in front whatever its name, since it takes no part in the sort.
    std::vector<KesaActivityTypePtr> sorted{m_nullPlaceholder};
    for (KesaActivityTypePtr& type : sortedItems()) sorted.push_back(std::move(type));
    return sorted;
}

QStringList KesaActivityTypes::localizedCategories() const
{
    QStringList categories;
    for (const CategoryEntry& entry : m_localizedCategories) categories << entry.localizedCategory;
    std::sort(categories.begin(), categories.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    return categories;
}

// A type appears once even if both counters qualify, and with both flags false the result is
// empty.
std::vector<KesaActivityTypePtr> KesaActivityTypes::usedTypesInActivities(bool activities, bool equipment) const
{
    std::vector<KesaActivityTypePtr> used;
    for (const KesaActivityTypePtr& type : m_items)
        if ((activities && type->activityUsageCounter() > 0) || (equipment && type->equipmentUsageCounter() > 0))
            used.push_back(type);
    return used;
}

std::vector<std::pair<int32_t, QString>> KesaActivityTypes::availableIntensityAssignments() const
{
    // The index is the value given to the caller, so the titles must follow the numbers of
    // KesaIntensityAssignment, and the loop bound of 5 must follow the length of this table.
    static const char* const kTitles[] = {"IA:none", "IA:Run Pace", "IA:Power", "IA:Swim Pace", "IA:Trimp"};
    std::vector<std::pair<int32_t, QString>> list;
    for (int32_t value = 0; value < 5; ++value) list.emplace_back(value, KesaActivityType::localizedTextOrKey(QString::fromLatin1(kTitles[value])));
    return list;
}

// ---------------------------------------------------------------------------------------------
// Changes

void KesaActivityTypes::addActivityType(const KesaActivityTypePtr& type)
{
    if (!type) return;
    // The owner is set first, so the type already belongs here while insertItem runs. An id that
    // is already present is not filtered at this point; addUniqueTypesFrom tests for it before
    // calling.
    type->setOwner(this);
    insertItem(type);
    registerUndoForActivityType(type, kActivityTypeAdded);
    startObservingItem(*type);
}

void KesaActivityTypes::removeActivityType(const KesaActivityTypePtr& type)
{
    // Without the membership test, removing a type that is not listed would register an undo step
    // that adds it.
    if (!type || !containsItem(type)) return;
    stopObservingItem(*type);
    // The undo step holds a shared pointer, which keeps the type alive after removeItem.
    registerUndoForActivityType(type, kActivityTypeRemoved);
    removeItem(type);
    // A default that is no longer in the list would be proposed for new activities and stored as
    // an id that names no type.
    if (m_defaultActivityType == type) setDefaultActivityType(m_nullPlaceholder);
}

bool KesaActivityTypes::removeTypes(const std::vector<KesaActivityTypePtr>& types)
{
    bool removed = false;
    for (const KesaActivityTypePtr& type : types) {
        // A refused type is skipped and the rest are still handled.
        if (!type || !canRemoveActivityType(*type)) continue;
        removeActivityType(type);
        removed = true;
    }
    return removed;
}

QString KesaActivityTypes::nextAvailableTypeName()
{
    const QString name = KesaActivityType::localizedTextOrKey(QStringLiteral("New Activity Type"));
    // create must be false, or the test itself would add a type with the name being tested.
    if (!activityTypeForIdOrName(name, false)) return name;
    const QString format = KesaActivityType::localizedTextOrKey(QStringLiteral("New Activity Type (%ld)"));
    // Counts up to the first free number: with "New Activity Type" and "New Activity Type (1)"
    // taken, the English result is "New Activity Type (2)". The loop ends because each n gives
    // another candidate, so a translated format must keep its %ld.
    for (long n = 1;; ++n) {
        const QString candidate = platform::format(format, n);
        if (!activityTypeForIdOrName(candidate, false)) return candidate;
    }
}

KesaActivityTypePtr KesaActivityTypes::addNewType()
{
    auto type = std::make_shared<KesaActivityType>(this, QString(), nextAvailableTypeName(), kTypesOtherImage,
                                                   KesaActivityType::defaultColorForCategory(kTypesMiscCategory), kTypesMiscCategory,
                                                   KesaIntensityAssignmentNone, false);
    addActivityType(type);
    return type;
}

void KesaActivityTypes::addUniqueTypesFrom(const KesaActivityTypes& other)
{
    // A snapshot: the other collection's list is not changed here, but its types are taken over.
    const std::vector<KesaActivityTypePtr> candidates = other.m_items;
    for (const KesaActivityTypePtr& type : candidates) {
        // On equal ids the type already here wins, even if the other one has different settings.
        if (m_idIndex.contains(type->uniqueId())) continue;
        // A type without picture data needs no check. A rejected picture costs just the picture;
        // the type is still added.
        if (!type->imagePng().isEmpty() && !isAcceptablePicturePng(type->imagePng())) {
            platform::log("Activity type %s: its picture (%lld bytes) is not a readable image within the size limits "
                          "and was dropped",
                          qPrintable(type->uniqueId()), static_cast<long long>(type->imagePng().size()));
            type->resetImage();
        }
        // The object itself is taken over, not a copy: its owner changes while the other
        // collection still lists it.
        addActivityType(type);
    }
}

void KesaActivityTypes::setDefaultActivityType(const KesaActivityTypePtr& type)
{
    if (type == m_defaultActivityType) return;
    // Its own shared pointer is needed, because changeValue replaces the member while the old type
    // still has to be notified and kept for undo.
    const KesaActivityTypePtr old = m_defaultActivityType;
    // Both types are told, as isDefault changes for the one losing the role and the one gaining
    // it. The willChange calls must precede changeValue and the didChange calls follow it, so that
    // observers can see both states.
    if (old) old->willChange(QStringLiteral("isDefault"));
    if (type && type != old) type->willChange(QStringLiteral("isDefault"));
    changeValue(QStringLiteral("defaultActivityType"), m_defaultActivityType, type);
    if (type && type != old) type->didChange(QStringLiteral("isDefault"));
    if (old) old->didChange(QStringLiteral("isDefault"));
    // While the data is not observed, the change leaves no undo step.
    if (isObservingData()) registerUndo([this, old] { setDefaultActivityType(old); });
}

void KesaActivityTypes::setActivityTypeIsDefault(KesaActivityType* type, bool isDefault)
{
    if (isDefault && type && type != m_defaultActivityType.get()) {
        KesaActivityTypePtr shared = type == m_nullPlaceholder.get() ? m_nullPlaceholder : activityTypeForId(type->uniqueId());
        // The raw pointer had to be turned into a shared one by id; this test turns away an object
        // that merely has the same id as a listed type, such as a copy from another collection.
        if (shared.get() == type) setDefaultActivityType(shared);
    } else if (!isDefault && type && type == m_defaultActivityType.get()) {
        // Leaves a null default, which encodeContents allows for; after a reload the default is
        // the placeholder.
        setDefaultActivityType(nullptr);
    }
}

void KesaActivityTypes::toggleUsesPaceForActivityType(const QString& typeId)
{
    if (typeId.isNull()) return;
    // remove reports whether the id was in the set, so a present id is now gone and an absent one
    // is added.
    if (!m_idsOfTypesUsingPace.remove(typeId)) m_idsOfTypesUsingPace.insert(typeId);
}

// The text is read and replaced in place, so value must not be null. A name is refused if the
// indexes give it to a different type; the type's own entries are accepted, so changing just the
// case of a name passes. Renaming Hiking to "running" finds the id "Running", which is not
// "Hiking", and puts Hiking's present name back.
void KesaActivityTypes::validateNameForType(QString* value, const KesaActivityType& type) const
{
    bool rejected = value->isNull();
    if (!rejected) {
        const QString key = value->toLower();
        const auto localized = m_localizedNames.constFind(key);
        if (localized != m_localizedNames.constEnd()) rejected = localized->uniqueId != type.uniqueId();
        else if (m_nameIndex.contains(key)) rejected = m_nameIndex.value(key) != type.uniqueId();
    }
    if (!rejected) return;
    *value = type.localizedName();
    // The clash only puts the old name back; the beep is the user's sole sign of it.
    platform::systemBeep();
}

void KesaActivityTypes::nameOfTypeChanged(KesaActivityType& type, const QString&, const QString&)
{
    addActivityTypeToNameIndexes(type);
}

void KesaActivityTypes::categoryOfTypeChanged(KesaActivityType&, const QString&, const QString& newCategory)
{
    // The old category is left in the index, because other types may still use it.
    addCategoryToIndex(newCategory);
}

// ---------------------------------------------------------------------------------------------
// Observation and undo

void KesaActivityTypes::registerUndoForActivityType(const KesaActivityTypePtr& type, const QString& change)
{
    // Each closure calls the opposite operation, which registers its own undo step in turn, so
    // undo and redo can alternate. A change other than kActivityTypeAdded is handled as a removal.
    if (change == kActivityTypeAdded)
        registerUndo([this, type] { removeActivityType(type); });
    else
        registerUndo([this, type] { addActivityType(type); });
}

// ---------------------------------------------------------------------------------------------
// Archive

void KesaActivityTypes::encodeContents(platform::KeyedArchiver& coder) const
{
    encodeItems(coder);
    const QString defaultId = m_defaultActivityType ? m_defaultActivityType->uniqueId() : QString();
    // An empty value is written in place of an empty id, so that reading finds no string and takes
    // the placeholder.
    coder.encodeObject(defaultId.isEmpty() ? platform::Value() : platform::Value(defaultId), u"defaultTypeId");
    platform::ValueArray pace;
    QStringList paceIds(m_idsOfTypesUsingPace.begin(), m_idsOfTypesUsingPace.end());
    // The iteration order of a set is not fixed; sorting makes equal contents give the same order
    // in the archive.
    paceIds.sort();
    for (const QString& id : paceIds) pace.emplace_back(id);
    coder.encodeObject(platform::Value::setOfDistinct(std::move(pace)), u"idsOfTypesUsingPace",
                       platform::KeyedArchiver::Mutability::Mutable);
    // The flags state that the list already had its chance to receive these additions. Without
    // them, the next reading would append the built-in types again, including those the user had
    // removed.
    coder.encodeBool(true, u"updated_v322");
    coder.encodeBool(true, u"updated_v340");
    coder.encodeBool(true, u"updated_v400");
    coder.encodeBool(true, u"updated_v400_nauticalUnits");
}

bool KesaActivityTypes::decodeContents(platform::KeyedUnarchiver& coder)
{
    // Observation stops before the old content goes, so that the reload is not taken for user
    // edits.
    stopObservingData();
    // The outgoing types may still be held elsewhere, for instance by an undo step, and must not
    // point to a collection that no longer lists them.
    for (const KesaActivityTypePtr& type : m_items)
        if (type->owner() == this) type->setOwner(nullptr);
    m_items.clear();
    clearIndexes();
    m_idsOfTypesUsingPace.clear();
    const bool updated322 = coder.decodeBoolForKey(u"updated_v322");
    // An archive without an item list gets the full defaults; a stored empty list stays empty
    // apart from the additions below.
    if (coder.containsValueForKey(u"items")) {
        std::vector<KesaActivityTypePtr> items = decodeItems(coder, {"KesaActivityType"});
        auto append = [&](const char* version) {
            for (KesaActivityTypePtr& type : defaultActivityTypesAddedInVersion(version)) items.push_back(std::move(type));
        };
        // A missing flag counts as false: an archive with just updated_v322 gains the six types of
        // 3.4.0 and Crossfit, and one with none of the flags gains 24 + 6 + 1 = 31 types.
        if (!updated322) append("322");
        if (!coder.decodeBoolForKey(u"updated_v340")) append("340");
        if (!coder.decodeBoolForKey(u"updated_v400")) append("400");
        const QString unnamedFormat = KesaActivityType::localizedTextOrKey(QStringLiteral("AT:NAME:Unnamed %ld"));
        long unnamed = 0;
        for (const KesaActivityTypePtr& type : items) {
            type->setOwner(this);
            // Naming comes before indexing, as the name is an index key. Just the unnamed types
            // advance the counter, so the first of them gets 1 wherever it stands.
            if (type->name().isEmpty()) type->setName(platform::format(unnamedFormat, ++unnamed));
            m_items.push_back(type);
            addActivityTypeToIndexes(type);
        }
    } else {
        setupDefaults();
    }
    m_nullPlaceholder = std::make_shared<KesaActivityType>();
    // A stored default that names no type (a default removed by an older version) gives the
    // placeholder, as removing the default does now.
    const platform::Value defaultId = coder.decodeObjectOfClasses({"NSString", "NSMutableString"}, u"defaultTypeId");
    // The lookup needs the id index, so it cannot run before the items are in. The member is then
    // assigned directly, without the notifications and undo of setDefaultActivityType.
    KesaActivityTypePtr defaultType = defaultId.isString() ? activityTypeForId(defaultId.toString()) : nullptr;
    m_defaultActivityType = defaultType ? defaultType : m_nullPlaceholder;
    // The stored ids are added to what is there: the built-in pace list after setupDefaults,
    // otherwise an empty set.
    if (coder.containsValueForKey(u"idsOfTypesUsingPace")) {
        for (const platform::Value& v :
             coder.decodeObjectOfClasses({"NSSet", "NSMutableSet", "NSString", "NSMutableString"}, u"idsOfTypesUsingPace")
                 .toArray())
            if (v.isString()) m_idsOfTypesUsingPace.insert(v.toString());
    }
    // Both types arrived with 3.2.2, so the pace ids of an older archive could not name them.
    if (!updated322) {
        m_idsOfTypesUsingPace.insert(QStringLiteral("Orienteering"));
        m_idsOfTypesUsingPace.insert(QStringLiteral("Track and Field"));
    }
    // Runs for archives written before this flag existed. As encodeContents writes the flag, a
    // later choice by the user is not overridden at the next reading. Ids without a type are
    // skipped.
    if (!coder.decodeBoolForKey(u"updated_v400_nauticalUnits")) {
        for (const char* id : {"Sailing", "Power Boating", "Fishing", "Flying"})
            if (const KesaActivityTypePtr type = activityTypeForId(QString::fromLatin1(id))) type->setUsesNauticalUnits(true);
    }
    // When this is false, the former content is already gone and the new content may be
    // incomplete, so the caller cannot fall back on this object.
    return !coder.hasFailed();
}
