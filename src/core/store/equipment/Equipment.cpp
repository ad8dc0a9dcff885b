/*
 * Implements an equipment item whose fields are reached by string key for archiving, observation
 * and counting. A nested table of rows ties each key to its member, and the archive code, the
 * property table and the plain setters work from those rows. Activities change five running
 * counters one at a time, while a recount rebuilds them from the initial amounts and a list of
 * activities. Maintenance checks compare the counters or the current date with a threshold; the
 * caller collects the due ones first and then passes them on to be fired, which marks them and
 * schedules reminders. Derived texts and the check flag are published as keys too, so observers
 * can follow them like stored fields.
 */
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/EquipmentReminderKeys.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UserNotificationCenter.h"
#include "platform/foundation/values/Uuid.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/model/KesaResources.h"
#include "src/core/model/PlainNotes.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A recount compares sums of doubles, which can differ slightly from a counter built up step by
// step; smaller gaps than this count as equal.
constexpr double kRecountTolerance = 0.01;
constexpr double kNotificationDelay = 10;

// Turns an absent amount into a null value, which changeCounterValueForKey ignores, so an activity
// without an ascent leaves that counter untouched.
platform::Value equipmentCounterValue(const std::optional<double>& v)
{
    return v ? platform::Value(*v) : platform::Value();
}

} // namespace

// One row per stored property, in archive order (the picture, checks and notes are written by
// hand between them).
struct Equipment::Declared {
    using C = Equipment;
    // Binds a key to a member. The same string serves as archive key and observation key, so
    // renaming one would stop existing documents from being read and observers from matching.
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using Archived = platform::Archived;

    static constexpr Row<QString> uniqueId{"uniqueId", &C::m_uniqueId};
    static constexpr Row<QString> name{"name", &C::m_name};
    static constexpr Row<QString> brand{"brand", &C::m_brand};
    // Kept out of the three groups below. encodeWithCoder and initWithCoder handle the bytes by
    // hand, because an empty picture writes no key and older documents need a fallback.
    static constexpr Row<QByteArray> picturePng{"picture_png", &C::m_picturePng, Archived::No};
    static constexpr Row<QString> activityTypeId{"activityTypeId", &C::m_activityTypeId};
    static constexpr Row<std::optional<platform::Date>> purchasedOn{"purchasedOn", &C::m_purchasedOn};
    static constexpr Row<QString> store{"store", &C::m_store};
    static constexpr Row<std::optional<double>> price{"price", &C::m_price};
    static constexpr Row<std::optional<platform::Date>> date{"date", &C::m_date};
    static constexpr Row<std::optional<bool>> retired{"retired", &C::m_retired};
    static constexpr Row<std::optional<bool>> autoAssign{"autoAssign", &C::m_autoAssign};
    static constexpr Row<std::optional<double>> distance{"distance", &C::m_distance};
    static constexpr Row<std::optional<double>> duration{"duration", &C::m_duration};
    static constexpr Row<std::optional<int64_t>> usageCount{"usageCount", &C::m_usageCount};
    static constexpr Row<std::optional<double>> ascent{"ascent", &C::m_ascent};
    static constexpr Row<std::optional<double>> descent{"descent", &C::m_descent};
    static constexpr Row<std::optional<double>> initialDuration{"initialDuration", &C::m_initialDuration};
    static constexpr Row<std::optional<double>> initialDistance{"initialDistance", &C::m_initialDistance};
    static constexpr Row<std::optional<int64_t>> initialUsageCount{"initialUsageCount", &C::m_initialUsageCount};
    static constexpr Row<std::optional<double>> initialAscent{"initialAscent", &C::m_initialAscent};
    static constexpr Row<std::optional<double>> initialDescent{"initialDescent", &C::m_initialDescent};
    static constexpr Row<std::optional<QStringList>> tags{"tags", &C::m_tags};
    static constexpr Row<std::optional<double>> rating{"rating", &C::m_rating};
    static constexpr Row<std::optional<double>> weight{"weight", &C::m_weight};
    static constexpr Row<bool> isUmbrellaItem{"isUmbrellaItem", &C::m_isUmbrellaItem};
    static constexpr Row<std::optional<QStringList>> partIds{"partIds", &C::m_partIds};
    static constexpr Row<std::optional<platform::Date>> modifiedDate{"modifiedDate", &C::m_modifiedDate};
    static constexpr Row<bool> userAssignedPicture{"userAssignedPicture", &C::m_userAssignedPicture};

    // The groups are split where encodeWithCoder puts in the hand-written entries: the picture
    // after head, the checks and notes after middle. A new row must join a group to be archived
    // and published, and must also be added to observedKeys to be observed.
    static constexpr platform::DeclaredProperties head{uniqueId, name, brand};
    static constexpr platform::DeclaredProperties middle{
        activityTypeId, purchasedOn,     store,           price,           date,
        retired,        autoAssign,      distance,        duration,        usageCount,
        ascent,         descent,         initialDuration, initialDistance, initialUsageCount,
        initialAscent,  initialDescent,  tags,            rating,          weight};
    static constexpr platform::DeclaredProperties tail{isUmbrellaItem, partIds, modifiedDate, userAssignedPicture};
};

Equipment::Equipment() : m_uniqueId(platform::uuidString())
{
    // One reading of the clock serves both fields, so a new item has exactly equal date and
    // purchase date.
    const platform::Date now = platform::Date::now();
    m_date = now;
    m_purchasedOn = now;
}

std::shared_ptr<Equipment> Equipment::equipmentNamed(const QString& name)
{
    auto item = std::make_shared<Equipment>();
    item->m_name = name;
    return item;
}

namespace {

template <class... Rows>
QStringList keysOfRows(const Rows&... rows)
{
    // The pack expands in argument order, which the two counter key lists depend on.
    return {QString::fromLatin1(rows.key)...};
}

} // namespace

const QStringList& Equipment::counterKeys()
{
    // The position is part of the contract: resetCountersUsingAssignedActivitiesFrom adds to slots
    // 0 to 4 in this order, with the usage count at 2.
    static const QStringList keys = keysOfRows(Declared::distance, Declared::duration, Declared::usageCount,
                                               Declared::ascent, Declared::descent);
    return keys;
}

const QStringList& Equipment::initialCounterKeys()
{
    // Must match counterKeys position by position, since the two lists are paired by index. The
    // archive rows use another order (duration before distance), so this list can't be copied from
    // them.
    static const QStringList keys =
        keysOfRows(Declared::initialDistance, Declared::initialDuration, Declared::initialUsageCount,
                   Declared::initialAscent, Declared::initialDescent);
    return keys;
}

QString Equipment::counterKeyForInitialKey(const QString& initialKey)
{
    // For example "initialUsageCount" is at index 2 and gives "usageCount", while a key that is
    // not in the list gives -1 and so a null string.
    const qsizetype i = initialCounterKeys().indexOf(initialKey);
    return i < 0 ? QString() : counterKeys().at(i);
}

const QStringList& Equipment::observedKeys()
{
    // Built once, on first use. The picture and the notes are put in by hand at the front;
    // uniqueId and maintenanceChecks are not in the list.
    static const QStringList keys = [] {
        QStringList k{QString::fromLatin1(Declared::picturePng.key), QStringLiteral("notes")};
        const auto add = [&k](const auto&... row) { (k.append(QString::fromLatin1(row.key)), ...); };
        add(Declared::name, Declared::brand, Declared::activityTypeId, Declared::purchasedOn, Declared::store,
            Declared::price, Declared::date, Declared::retired, Declared::autoAssign, Declared::distance,
            Declared::duration, Declared::usageCount, Declared::ascent, Declared::descent, Declared::initialDuration,
            Declared::initialDistance, Declared::initialUsageCount, Declared::initialAscent, Declared::initialDescent,
            Declared::tags, Declared::rating, Declared::weight, Declared::isUmbrellaItem, Declared::partIds,
            Declared::modifiedDate, Declared::userAssignedPicture);
        return k;
    }();
    return keys;
}

const platform::PropertyTable& Equipment::propertyTable() const
{
    using C = Equipment;
    // One table is shared by the whole class, starting from a copy of the base class's table. The
    // dependsOn entries tie a derived key to the stored keys it is computed from. hasFiredChecks
    // has no such entry, which is why fireMaintenanceChecks and resetMaintenanceChecks announce it
    // themselves.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::head.addTo(t);
        Declared::middle.addTo(t);
        Declared::tail.addTo(t);
        // The picture belongs to no group, so without this line it would have no entry under its
        // key.
        Declared::picturePng.addTo(t);
        // The id is read only: this entry replaces the row's.
        t.property(QString::fromLatin1(Declared::uniqueId.key), &C::uniqueId)
            .property("notes", &C::notes, &C::setNotes)
            .property("nameAndBrand", &C::nameAndBrand)
            .property("tagList", &C::tagList, &C::setTagList)
            .property("hasFiredChecks", &C::hasFiredChecks)
            .property("localizedActivityType", &C::localizedActivityType)
            .computed<C>("numberOfPartIds",
                         [](const C& c) { return platform::Value(int64_t(c.m_partIds ? c.m_partIds->size() : 0)); })
            .computed<C>("maintenanceChecks",
                         [](const C& c) {
                             // The checks are wrapped one by one into a generic array; changing
                             // that array does not change the item's own list.
                             platform::ValueArray list;
                             for (const auto& check : c.m_maintenanceChecks) list.emplace_back(check);
                             return platform::Value(std::move(list));
                         })
            .dependsOn("nameAndBrand", keysOfRows(Declared::name, Declared::brand))
            .dependsOn("tagList", keysOfRows(Declared::tags))
            .dependsOn("numberOfPartIds", keysOfRows(Declared::partIds));
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------------------------------------
// Archive

void Equipment::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::head.encode(*this, coder);
    // An item without a picture leaves the key out altogether. initWithCoder relies on the key's
    // presence, not on its content, to choose between the current and the older form.
    if (!m_picturePng.isEmpty()) coder.encodeObject(platform::Value(m_picturePng), Declared::picturePng.key);
    Declared::middle.encode(*this, coder);
    // The array is written even when there are no checks.
    platform::ValueArray checks;
    for (const auto& check : m_maintenanceChecks) checks.emplace_back(check);
    coder.encodeObject(platform::Value(std::move(checks)), u"maintenanceChecks", platform::KeyedArchiver::Mutability::Mutable);
    coder.encodeObject(m_notes, u"notes");
    Declared::tail.encode(*this, coder);
}

// Reads the entries in the order encodeWithCoder writes them, assigning members directly without
// the setters. Fields are filled as reading goes on, so after a false result the item may be
// partly filled.
bool Equipment::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::head.decode(*this, coder);
    // An item stored without an id gets a new one, because activities refer to items by id and an
    // empty one could not tell two items apart.
    if (m_uniqueId.isEmpty()) m_uniqueId = platform::uuidString();
    // The older "picture" entry is consulted only when the PNG key is missing.
    m_picturePng = coder.containsValueForKey(QLatin1StringView(Declared::picturePng.key))
                       ? platform::DeclaredArchiveForm<QByteArray>::decode(coder, Declared::picturePng.key)
                       : decodeLegacyPicture(coder, u"picture", "equipment item");
    Declared::middle.decode(*this, coder);
    // Older documents named the activity type instead of giving its id; the collection converts it.
    if (m_activityTypeId.isNull() && coder.containsValueForKey(u"activityType"))
        m_activityTypeId = platform::DeclaredArchiveForm<QString>::decode(coder, "activityType");
    // Without this, decoding into an item that already has checks would append to them.
    m_maintenanceChecks.clear();
    const platform::Value checks =
        coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "MaintenanceCheck"}, u"maintenanceChecks");
    // A missing or malformed entry is treated as an empty list, and elements that are not
    // maintenance checks are skipped rather than failing the whole item.
    for (const platform::Value& v : checks.isArray() ? checks.toArray() : platform::ValueArray()) {
        if (auto check = v.toObject<MaintenanceCheck>()) {
            // The owner is set here, as undoableAddMaintenanceCheck does for checks added later.
            check->setOwner(this);
            m_maintenanceChecks.push_back(std::move(check));
        }
    }
    m_notes = coder.decodeObjectOfClasses({"NSAttributedString", "NSMutableAttributedString", "NSString", "NSMutableString"},
                                          u"notes");
    Declared::tail.decode(*this, coder);
    return !coder.hasFailed();
}

// ---------------------------------------------------------------------------------------------
// Setters

void Equipment::setName(const QString& v) { Declared::name.set(*this, v); }
// Like the other one-line setters, this hands the value to the field's row, which holds both the
// key and the member. Only the notes have no row, so setNotes announces its change itself.
void Equipment::setBrand(const QString& v) { Declared::brand.set(*this, v); }
void Equipment::setPicturePng(const QByteArray& v) { Declared::picturePng.set(*this, v); }

QImage Equipment::picture() const
{
    return m_picturePng.isEmpty() ? QImage() : imageWithData(m_picturePng);
}

QImage Equipment::pictureOrPlaceHolder() const
{
    // A null image covers both cases, no bytes at all and bytes that do not decode, so either one
    // leads to the placeholder.
    const QImage image = picture();
    return image.isNull() ? KesaResources::imageNamed(QString::fromLatin1(kPlaceholderImageName)) : image;
}

void Equipment::setPicture(const QImage& image)
{
    // The image is reduced before it is encoded, which bounds the size of what the document
    // stores. A null image becomes empty bytes, and those are left out of the archive. Going
    // through setPicturePng keeps the change under the "picture_png" key.
    setPicturePng(image.isNull() ? QByteArray() : PNGDataRepresentation(imageReducedToFit(image, kMaxPictureSide)));
}
void Equipment::setActivityTypeId(const QString& v) { Declared::activityTypeId.set(*this, v); }
void Equipment::setPurchasedOn(std::optional<platform::Date> v) { Declared::purchasedOn.set(*this, v); }
void Equipment::setStore(const QString& v) { Declared::store.set(*this, v); }
void Equipment::setPrice(std::optional<double> v) { Declared::price.set(*this, v); }
void Equipment::setDate(std::optional<platform::Date> v) { Declared::date.set(*this, v); }
void Equipment::setRetired(std::optional<bool> v) { Declared::retired.set(*this, v); }
void Equipment::setAutoAssign(std::optional<bool> v) { Declared::autoAssign.set(*this, v); }
void Equipment::setDistance(std::optional<double> v) { Declared::distance.set(*this, v); }
void Equipment::setDuration(std::optional<double> v) { Declared::duration.set(*this, v); }
void Equipment::setUsageCount(std::optional<int64_t> v) { Declared::usageCount.set(*this, v); }
void Equipment::setAscent(std::optional<double> v) { Declared::ascent.set(*this, v); }
void Equipment::setDescent(std::optional<double> v) { Declared::descent.set(*this, v); }
void Equipment::setInitialDistance(std::optional<double> v) { Declared::initialDistance.set(*this, v); }
void Equipment::setInitialDuration(std::optional<double> v) { Declared::initialDuration.set(*this, v); }
void Equipment::setInitialUsageCount(std::optional<int64_t> v) { Declared::initialUsageCount.set(*this, v); }
void Equipment::setInitialAscent(std::optional<double> v) { Declared::initialAscent.set(*this, v); }
void Equipment::setInitialDescent(std::optional<double> v) { Declared::initialDescent.set(*this, v); }
void Equipment::setTags(std::optional<QStringList> v) { Declared::tags.set(*this, std::move(v)); }
void Equipment::setRating(std::optional<double> v) { Declared::rating.set(*this, v); }
void Equipment::setWeight(std::optional<double> v) { Declared::weight.set(*this, v); }
void Equipment::setIsUmbrellaItem(bool v) { Declared::isUmbrellaItem.set(*this, v); }
void Equipment::setPartIds(std::optional<QStringList> v) { Declared::partIds.set(*this, std::move(v)); }
void Equipment::setModifiedDate(std::optional<platform::Date> v) { Declared::modifiedDate.set(*this, v); }
void Equipment::setUserAssignedPicture(bool v) { Declared::userAssignedPicture.set(*this, v); }

QString Equipment::plainNotes() const
{
    return plainTextOfNotes(m_notes);
}

void Equipment::setNotes(const platform::Value& v)
{
    // The announcement must come before the assignment, while the old value can still be read; the
    // second call follows once the new one is in place.
    willChange(QStringLiteral("notes"));
    m_notes = v;
    didChange(QStringLiteral("notes"));
}

// ---------------------------------------------------------------------------------------------
// Texts

QString Equipment::nameAndBrand() const
{
    const bool hasName = !m_name.isEmpty();
    const bool hasBrand = !m_brand.isEmpty();
    // The localized format decides how the two parts are joined, so they are not concatenated
    // here. With just one part no format is applied, which avoids a stray separator.
    if (hasName && hasBrand) return platform::format(platform::localized(QStringLiteral("METR-EQUIP:N%@, B%@")), m_name, m_brand);
    if (hasName) return m_name;
    if (hasBrand) return m_brand;
    return QString();
}

int Equipment::nameAndBrandSortComparator(const Equipment& other) const
{
    const QString a = nameAndBrand();
    const QString b = other.nameAndBrand();
    // Two empty texts must compare as equal, otherwise each item would sort before the other and
    // the order would be inconsistent.
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    return platform::localizedCompare(a, b);
}

QString Equipment::tagList() const
{
    if (!m_tags || m_tags->isEmpty()) return QString();
    QString text = m_tags->first();
    // The format holds the separator and the place for the next tag, so the first tag is taken
    // bare and each later one is appended through it: "a", then b and c formatted.
    const QString separator = platform::localized(QStringLiteral("TAGLIST:, %@"));
    for (qsizetype i = 1; i < m_tags->size(); ++i) text += platform::format(separator, m_tags->at(i));
    return text;
}

// Splits at commas and drops blank pieces: " road, ,race " gives "road" and "race". Duplicates
// stay, and a tag that itself contains a comma does not survive a trip through this text as one
// tag.
void Equipment::setTagList(const QString& text)
{
    QStringList tags;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty()) tags.append(tag);
    }
    // Text with nothing but commas and spaces clears the tags to nullopt instead of storing an
    // empty list.
    setTags(tags.isEmpty() ? std::nullopt : std::optional<QStringList>(tags));
}

QString Equipment::localizedActivityType() const
{
    // An item outside a collection has no activity types to ask, so the name is null until
    // setKesaEquipment has been called.
    if (m_activityTypeId.isNull() || !m_kesaEquipment || !m_kesaEquipment->activityTypes()) return QString();
    const auto type = m_kesaEquipment->activityTypes()->activityTypeForId(m_activityTypeId);
    return type ? type->localizedName() : QString();
}

QString Equipment::debugDescription() const
{
    return platform::formatC(QStringLiteral("{%@; %@}"), m_uniqueId, nameAndBrand());
}

// ---------------------------------------------------------------------------------------------
// Maintenance checks

void Equipment::undoableAddMaintenanceCheck(const MaintenanceCheckPtr& check)
{
    // The list is not searched first, so adding the same check twice would store it twice. No
    // change is announced and no undo is recorded here.
    check->setOwner(this);
    m_maintenanceChecks.push_back(check);
}

void Equipment::undoableRemoveMaintenanceCheck(const MaintenanceCheckPtr& check)
{
    // Compares shared pointers, so it finds this very object and not another check with equal
    // content. A check that isn't in the list keeps its owner.
    const auto it = std::find(m_maintenanceChecks.begin(), m_maintenanceChecks.end(), check);
    if (it == m_maintenanceChecks.end()) return;
    // Must come before the erase: the argument may be a reference to the list element itself, as
    // when it is taken from maintenanceChecks(), and would no longer refer to this check
    // afterwards.
    check->setOwner(nullptr);
    m_maintenanceChecks.erase(it);
}

bool Equipment::hasFiredChecks() const
{
    return std::any_of(m_maintenanceChecks.begin(), m_maintenanceChecks.end(), [](const auto& c) { return c->fired(); });
}

// Tests the threshold alone, without looking at whether the check has already fired. A value of
// the wrong kind, such as a date on a mileage check, gives false.
bool Equipment::maintenanceCheckSatisfiesFiringCriteria(const MaintenanceCheck& check) const
{
    const platform::Value& value = check.value();
    if (value.isNull()) return false;
    switch (check.type()) {
    // An absent counter reads as 0, so a threshold of 0 is reached at once, even on an unused
    // item.
    case MaintenanceCheckMileage: return value.isNumber() && m_distance.value_or(0) >= value.toDouble();
    case MaintenanceCheckDuration: return value.isNumber() && m_duration.value_or(0) >= value.toDouble();
    case MaintenanceCheckUsages: return value.isNumber() && m_usageCount.value_or(0) >= value.toInt();
    case MaintenanceCheckExpiration: return value.isDate() && platform::Date::now() > value.toDate();
    default: return false;
    }
}

std::vector<MaintenanceCheckPtr> Equipment::maintenanceChecksSatisfyingFiringCriteria() const
{
    std::vector<MaintenanceCheckPtr> due;
    // Skipping fired checks keeps a reminder from being repeated on each pass while the counter
    // stays above its threshold; resetMaintenanceChecks makes them eligible again.
    for (const auto& check : m_maintenanceChecks)
        if (!check->fired() && maintenanceCheckSatisfiesFiringCriteria(*check)) due.push_back(check);
    return due;
}

// Does not test the criteria again, so the caller should pass the result of
// maintenanceChecksSatisfyingFiringCriteria.
void Equipment::fireMaintenanceChecks(const std::vector<MaintenanceCheckPtr>& checks, const QString& documentId)
{
    const QString key = QStringLiteral("hasFiredChecks");
    // One pair of announcements spans the whole loop, so observers of the flag hear of one change
    // however many checks fire. The pair is sent for an empty list too.
    willChange(key);
    for (const auto& check : checks) {
        check->setFired(true);
        platform::UserNotification note;
        note.title = nameAndBrand();
        note.subtitle = platform::format(platform::localized(QStringLiteral("UI:Equipment:Warnings:%@")),
                                         KesaMakeMaintenanceCheckTypeTitle(check->type()));
        note.informativeText = check->message();
        // A name from a document is only ever a name of the system's sounds, never a path.
        if (platform::isSystemSoundName(check->sound())) note.soundName = check->sound();
        note.contentImagePng = m_picturePng;
        // The two ids let whoever handles the reminder find the document and then the item in it.
        note.userInfo.insert(kKesaEquipmentUserNotificationDocumentIdKey, platform::Value(documentId));
        note.userInfo.insert(kKesaEquipmentUserNotificationEquipmentIdKey, platform::Value(m_uniqueId));
        note.deliveryDate = platform::Date::now().dateByAddingTimeInterval(kNotificationDelay);
        // Without a notification centre the reminder is dropped, but the check has already been
        // marked as fired.
        if (auto* center = platform::UserNotificationCenter::defaultCenter()) center->scheduleNotification(note);
    }
    didChange(key);
}

void Equipment::resetMaintenanceChecks()
{
    const QString key = QStringLiteral("hasFiredChecks");
    willChange(key);
    // Only fired checks are touched. One whose counter is still at or above its value will be
    // reported as due again on the next pass.
    for (const auto& check : m_maintenanceChecks)
        if (check->fired()) check->setFired(false);
    didChange(key);
}

// ---------------------------------------------------------------------------------------------
// Counting

double Equipment::counter(const QString& key) const
{
    // Reads through the property table, so the same code serves the integer usage count and the
    // double counters.
    return valueForKey(key).toDouble();
}

platform::Value Equipment::counterValue(const QString& key, double value)
{
    // Truncates towards zero, so 3.9 uses are stored as 3. Only the "usageCount" key is matched
    // here; the recount makes initial amounts whole itself.
    if (key == QLatin1String(Declared::usageCount.key)) return platform::Value(int64_t(std::trunc(value)));
    return platform::Value(value);
}

void Equipment::setCounter(const QString& key, double value)
{
    setValueForKey(counterValue(key, value), key);
}

void Equipment::takeNoteOfActivity(const Activity& activity, double direction)
{
    if (m_isUmbrellaItem) return;
    // Filling in the date and type happens only when counting in, and counting the same activity
    // out again does not take them back. A new item already has a date from its constructor, so
    // the date applies to items that have lost or never stored one.
    if (direction > 0) {
        if (!m_date && activity.date()) setDate(activity.date());
        if (m_activityTypeId.isNull() && !activity.activityTypeId().isEmpty()) setActivityTypeId(activity.activityTypeId());
    }
    changeCounterValueForKey(platform::declaredKey(Declared::duration), equipmentCounterValue(activity.duration()), direction, true);
    changeCounterValueForKey(platform::declaredKey(Declared::distance), equipmentCounterValue(activity.distance()), direction, true);
    changeCounterValueForKey(platform::declaredKey(Declared::ascent), equipmentCounterValue(activity.ascent()), direction, true);
    changeCounterValueForKey(platform::declaredKey(Declared::descent), equipmentCounterValue(activity.descent()), direction, true);
    // Each activity is one use whatever its length, so a constant goes in place of a value from
    // the activity.
    changeCounterValueForKey(platform::declaredKey(Declared::usageCount), platform::Value(int64_t(1)), direction, false);
}

void Equipment::changeCounterValueForKey(const QString& key, const platform::Value& value, double direction, bool isDouble)
{
    // Leaving on zero keeps an absent counter absent instead of turning it into a stored 0.
    if (!value.isNumber() || value.toDouble() == 0) return;
    if (isDouble) {
        const double current = counter(key);
        // The sign comes from direction alone, so a descent recorded as -300 still adds 300 when
        // counted in. The floor at 0 loses information: a counter of 10000 less 12000 becomes 0,
        // and adding 12000 back gives 12000, not 10000.
        setValueForKey(platform::Value(std::max(current + std::abs(value.toDouble()) * direction, 0.0)), key);
    } else {
        const int64_t current = valueForKey(key).toInt();
        // Whole-number arithmetic keeps the usage count an integer. A direction between -1 and 1
        // truncates to 0 and changes nothing here, while the double counters would take the
        // fraction.
        const int64_t next = current + int64_t(std::trunc(direction)) * std::llabs(value.toInt());
        setValueForKey(platform::Value(std::max<int64_t>(next, 0)), key);
    }
}

void Equipment::applyCounterDelta(double delta, const QString& counterKey)
{
    // delta keeps its sign. If an initial amount is lowered from 100 to 40, delta is -60, and a
    // counter of 50 ends at 0 rather than -10.
    setCounter(counterKey, std::max(counter(counterKey) + delta, 0.0));
}

void Equipment::resetCountersUsingAssignedActivitiesFrom(const std::vector<std::shared_ptr<Activity>>& activities,
                                                        EquipmentCounterApplyDelegate* applyDelegate)
{
    // The counted values: the initial amounts, then every activity that uses the item.
    std::array<std::optional<double>, 5> counted{};
    // A slot stays empty until a nonzero amount arrives. That separates "nothing was counted",
    // later applied as a null value, from a real total.
    const auto add = [&counted](int index, double amount) {
        if (amount != 0) counted[size_t(index)] = counted[size_t(index)].value_or(0) + amount;
    };
    // The initial amounts are read before anything is applied, so changes made further down can't
    // feed back into the totals. Index 2 is the usage count, hence the truncation.
    for (int i = 0; i < 5; ++i) {
        const double initial = valueForKey(initialCounterKeys().at(i)).toDouble();
        add(i, i == 2 ? std::trunc(initial) : initial);
    }
    for (const auto& activity : activities) {
        // Null activities and those without an equipment list are passed over. An activity that
        // lists the id twice still counts once.
        if (!activity || !activity->equipmentIds() || !activity->equipmentIds()->contains(m_uniqueId)) continue;
        add(0, activity->distance().value_or(0));
        add(1, activity->duration().value_or(0));
        add(2, 1);
        add(3, activity->ascent().value_or(0));
        add(4, std::abs(activity->descent().value_or(0)));
    }
    // The single way out for results. With a delegate the item is not written here, so the caller
    // can show or refuse the values.
    const auto apply = [this, applyDelegate](const platform::Value& value, const QString& key) {
        if (applyDelegate) applyDelegate->equipmentNeedsToApplyValue(*this, value, key);
        else setValueForKey(value, key);
    };
    for (int i = 0; i < 5; ++i) {
        const QString& key = counterKeys().at(i);
        const QString& initialKey = initialCounterKeys().at(i);
        // Positive when the counter holds more than was counted, negative when it holds less.
        const double difference = counter(key) - counted[size_t(i)].value_or(0);
        if (std::abs(difference) < kRecountTolerance) continue;
        // Example: a distance of 1500 with activities adding up to 1200.7 and no initial amount
        // differs by 299.3, so 299 becomes the initial distance and this step leaves the counter
        // alone. With an initial amount already present, even 0, or with a counter that is too
        // low, the counted total replaces the counter.
        if (valueForKey(initialKey).isNull() && difference > 0) {
            // What the counter holds beyond its activities was used before the item was recorded.
            apply(platform::Value(int64_t(std::trunc(difference))), initialKey);
        } else {
            // The total is empty when, for instance, the initial amount is 0 and no activity adds
            // anything; a counter of 800 is then replaced by a null value.
            apply(counted[size_t(i)] ? counterValue(key, *counted[size_t(i)]) : platform::Value(), key);
        }
    }
}

void Equipment::togglePartId(const QString& partId)
{
    // Works on a copy and stores it through setPartIds, so the change passes through the partIds
    // row, on which numberOfPartIds depends.
    QStringList ids = m_partIds.value_or(QStringList());
    // Removes repeated entries of the id as well, so one toggle is enough to take a part out. New
    // ids go to the end, which keeps the order in which parts were added.
    if (ids.contains(partId)) ids.removeAll(partId);
    else ids.append(partId);
    setPartIds(ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids));
}
