/*
 * Models one kind of activity: its identity, name, category, picture, colour, user-adjustable
 * words and usage counts, readable by key, copyable and archivable. The rows of Declared tie keys
 * to members, and setters, copying, key-value table and archive work from them. Name, category and
 * words are held as text-table keys and translated on reading; the localized name and category
 * setters go back to a key through the owner. The owner also decides what concerns the whole set,
 * such as which type is the default. Decoding leaves owner and counters cleared, so both must be
 * supplied again afterwards.
 */
#include "src/core/model/KesaActivityType.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Uuid.h"
#include "platform/graphics/ColorObject.h"
#include "platform/graphics/DeclaredColorForm.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/model/KesaResources.h"

#include <QHash>
#include <array>
#include <mutex>

// One row per property, in archive order within head and tail; the picture is written by hand
// between them, because a type without one stores a null reference rather than empty data.
struct KesaActivityType::Declared {
    using C = KesaActivityType;
    using Archived = platform::Archived;
    // A row joins a key to a member pointer; the optional arguments say how the value is archived
    // and under which key, when that differs from the property's own.
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using WordRow = platform::DeclaredProperty<C, QString, Word>;

    static constexpr Row<QString> uniqueId{"uniqueId", &C::m_uniqueId};
    static constexpr Row<QString> name{"name", &C::m_name};
    static constexpr Row<QByteArray> image{"image", &C::m_imagePng, Archived::As, "image_png"};
    static constexpr Row<QString> imageName{"imageName", &C::m_imageName};
    // The type's own colour only. An empty value means that color() falls back to the default of
    // the category.
    static constexpr Row<std::optional<platform::Color>> color{"color", &C::m_color};
    static constexpr Row<QString> category{"category", &C::m_category};
    // The archive holds the opposite of the member, under a different key: an active type is
    // written as inactive = false.
    static constexpr Row<bool> active{"active", &C::m_active, Archived::Negated, "inactive"};
    static constexpr Row<KesaIntensityAssignment> intensityAssignment{"intensityAssignment", &C::m_intensityAssignment};
    static constexpr Row<bool> usesNauticalUnits{"usesNauticalUnits", &C::m_usesNauticalUnits};
    // One bit per word, numbered as in wordKeys and userWords. The bits are archived, so
    // reordering those arrays would attach saved flags to other words.
    static constexpr Row<uint64_t> localizedNamesFlags{"localizedNamesFlags", &C::m_localizedNamesFlags};
    // The counters stay out of the archive; initWithCoder sets them to 0.
    static constexpr Row<int64_t> activityUsageCounter{"activityUsageCounter", &C::m_activityUsageCounter, Archived::No};
    static constexpr Row<int64_t> equipmentUsageCounter{"equipmentUsageCounter", &C::m_equipmentUsageCounter,
                                                        Archived::No};
    // By word index: the text-table keys and the user's texts (whose key-value entries are the
    // localized words, computed from both).
    static constexpr std::array<WordRow, 5> wordKeys{
        platform::heldProperty("activityPartName", &Word::key, &C::m_activityPartWord),
        platform::heldProperty("exerciseName", &Word::key, &C::m_exerciseWord),
        platform::heldProperty("exerciseGroupName", &Word::key, &C::m_exerciseGroupWord),
        platform::heldProperty("exerciseCountedUnitsName", &Word::key, &C::m_exerciseCountedUnitsWord),
        platform::heldProperty("exerciseIsActiveName", &Word::key, &C::m_exerciseIsActiveWord)};
    // Must keep the order of wordKeys: one index picks the key, the user's text and the flag bit
    // of the same word.
    static constexpr std::array<WordRow, 5> userWords{
        platform::heldProperty("localizedActivityPartName", &Word::userText, &C::m_activityPartWord),
        platform::heldProperty("localizedExerciseName", &Word::userText, &C::m_exerciseWord),
        platform::heldProperty("localizedExerciseGroupName", &Word::userText, &C::m_exerciseGroupWord),
        platform::heldProperty("localizedExerciseCountedUnitsName", &Word::userText, &C::m_exerciseCountedUnitsWord),
        platform::heldProperty("localizedExerciseIsActiveName", &Word::userText, &C::m_exerciseIsActiveWord)};

    static constexpr platform::DeclaredProperties head{uniqueId, name};
    // Rows listed here are encoded, decoded and copied together, so a new stored property has to
    // be added to this list as well as declared above.
    static constexpr platform::DeclaredProperties tail{
        imageName,    color,        category,     active,       intensityAssignment, usesNauticalUnits,
        wordKeys[0],  wordKeys[1],  wordKeys[2],  wordKeys[3],  wordKeys[4],         userWords[0],
        userWords[1], userWords[2], userWords[3], userWords[4], localizedNamesFlags};
    // Kept apart from head and tail because copy() takes the counters along while the archive does
    // not.
    static constexpr platform::DeclaredProperties counters{activityUsageCounter, equipmentUsageCounter};
};

namespace {

// Indexes 0 to 4 give 1, 2, 4, 8 and 16. The 1 is widened before the shift so that the mask is
// computed in the 64 bits of the flags field.
constexpr uint64_t typeWordFlag(int index) { return uint64_t(1) << index; }

// No colour becomes a null value, which typeColorFromValue turns back into no colour.
platform::Value typeColorValue(const std::optional<platform::Color>& color)
{
    return color ? platform::Value(std::make_shared<platform::ColorObject>(*color)) : platform::Value();
}

// A value that yields no colour object counts as no colour, so writing null to the colour property
// removes the type's own colour.
std::optional<platform::Color> typeColorFromValue(const platform::Value& value)
{
    if (const auto object = value.toObject<platform::ColorObject>()) return object->color();
    return std::nullopt;
}

} // namespace

// Falls back to the key itself when the lookup gives empty text, so a name the user typed, which
// has no table entry, is shown as typed. An empty key is returned before the lookup.
QString KesaActivityType::localizedTextOrKey(const QString& key)
{
    if (key.isEmpty()) return key;
    const QString text = platform::localized(key);
    return text.isEmpty() ? key : text;
}

// The placeholder state: no id, the name "None" and inactive. copy() starts from it and then
// overwrites the fields.
KesaActivityType::KesaActivityType() : m_name(QStringLiteral("None")), m_active(false) {}

// A null id asks for a fresh one; an id that is passed in is kept, so a known type can be
// recreated under its identity.
KesaActivityType::KesaActivityType(KesaActivityTypeOwner* owner, const QString& uniqueId, const QString& name,
                                   const QString& imageName, std::optional<platform::Color> color,
                                   const QString& category, KesaIntensityAssignment intensityAssignment,
                                   bool usesNauticalUnits)
    : m_owner(owner),
      m_uniqueId(uniqueId.isNull() ? platform::uuidString() : uniqueId),
      m_name(name),
      m_imageName(imageName),
      m_color(color),
      m_category(category),
      m_intensityAssignment(intensityAssignment),
      m_usesNauticalUnits(usesNauticalUnits)
{
}

KesaActivityType::~KesaActivityType() = default;

// Looks up category keys such as "AC:Running", not their translated texts. A category outside the
// table has no default colour. The table is filled once, on the first call, and only read after
// that.
std::optional<platform::Color> KesaActivityType::defaultColorForCategory(const QString& category)
{
    static std::once_flag once;
    static QHash<QString, platform::Color> table;
    std::call_once(once, [] {
        table.insert(QStringLiteral("AC:Biking"), BRColors::redColor());
        table.insert(QStringLiteral("AC:Water Sports"), BRColors::blueColor());
        table.insert(QStringLiteral("AC:Running"), BRColors::greenColor());
        table.insert(QStringLiteral("AC:Ball Game"), BRColors::yellowColor());
        table.insert(QStringLiteral("AC:Outdoors"), BRColors::yellowColor());
        table.insert(QStringLiteral("AC:Winter Sports"), BRColors::lightGreenColor());
        table.insert(QStringLiteral("AC:Indoors"), BRColors::yellowColor());
        table.insert(QStringLiteral("AC:Misc"), BRColors::brownColor());
    });
    const auto it = table.constFind(category);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

// --- name and category ---

void KesaActivityType::setName(const QString& name) { Declared::name.set(*this, name); }

QString KesaActivityType::localizedName() const { return localizedTextOrKey(m_name); }

// The old name is saved first because setName overwrites it and the owner is told both. Without an
// owner the given text itself becomes the name. The owner is told even when the name came out the
// same.
void KesaActivityType::setLocalizedName(const QString& localizedName)
{
    const QString oldName = m_name;
    setName(m_owner ? m_owner->nameForLocalizedName(localizedName) : localizedName);
    if (m_owner) m_owner->nameOfTypeChanged(*this, oldName, m_name);
}

// The answer is true in every case; the owner gets the pointer and can correct the text in place
// instead of refusing it. Without an owner or a value nothing is checked.
bool KesaActivityType::validateLocalizedName(QString* value) const
{
    if (m_owner && value) m_owner->validateNameForType(value, *this);
    return true;
}

void KesaActivityType::setCategory(const QString& category) { Declared::category.set(*this, category); }

QString KesaActivityType::localizedCategory() const { return localizedTextOrKey(m_category); }

// Works like setLocalizedName: translate to a key, store it, then report the old and new category
// to the owner.
void KesaActivityType::setLocalizedCategory(const QString& localizedCategory)
{
    const QString oldCategory = m_category;
    setCategory(m_owner ? m_owner->categoryForLocalizedCategory(localizedCategory) : localizedCategory);
    if (m_owner) m_owner->categoryOfTypeChanged(*this, oldCategory, m_category);
}

// --- image and colour ---

void KesaActivityType::setImageName(const QString& imageName) { Declared::imageName.set(*this, imageName); }

void KesaActivityType::setImagePng(const QByteArray& png) { Declared::image.set(*this, png); }

// Decodes the stored bytes anew on each call; without bytes the result is a null image.
QImage KesaActivityType::image() const { return m_imagePng.isEmpty() ? QImage() : imageWithData(m_imagePng); }

void KesaActivityType::setImage(const QImage& image) { setImagePng(PNGDataRepresentation(image)); }

// The type's own picture wins over the named one. Bytes that do not decode fall through to the
// image name, and with no name either the result is null.
std::shared_ptr<const QImage> KesaActivityType::imageWithColor(const platform::Color& color, QSize size) const
{
    if (!m_imagePng.isEmpty()) {
        const QImage picture = image();
        if (!picture.isNull()) return KesaResources::tintImage(picture, color, true, size);
    }
    if (m_imageName.isEmpty()) return nullptr;
    return KesaResources::sharedResources().tintedScaledImageNamed(m_imageName, color, size);
}

// Own colour first, then the category's default, otherwise none. Changing the category therefore
// changes the visible colour only while m_color is empty.
std::optional<platform::Color> KesaActivityType::color() const
{
    if (m_color) return m_color;
    if (m_category.isEmpty()) return std::nullopt;
    return defaultColorForCategory(m_category);
}

void KesaActivityType::setColor(std::optional<platform::Color> color) { Declared::color.set(*this, color); }

// --- behaviour ---

void KesaActivityType::setActive(bool active) { Declared::active.set(*this, active); }

void KesaActivityType::setIntensityAssignment(KesaIntensityAssignment value)
{
    Declared::intensityAssignment.set(*this, value);
}

void KesaActivityType::setUsesNauticalUnits(bool value) { Declared::usesNauticalUnits.set(*this, value); }

// Compares addresses, not ids: another object with the same id is not the default. The type stores
// no flag for this.
bool KesaActivityType::isDefault() const { return m_owner && m_owner->defaultActivityTypeObject() == this; }

// The owner carries out the change, so without one the call has no effect.
void KesaActivityType::setIsDefault(bool isDefault)
{
    if (m_owner) m_owner->setActivityTypeIsDefault(this, isDefault);
}

// Decided by the owner from the unique id; a type without an owner answers false.
bool KesaActivityType::isRunningActivity() const { return m_owner && m_owner->usesPaceForActivityType(m_uniqueId); }

// --- counters ---

void KesaActivityType::increaseActivityUsageCounterBy(int64_t delta)
{
    Declared::activityUsageCounter.set(*this, m_activityUsageCounter + delta);
}

// The delta is added as it is, so a negative one lowers the count; nothing here stops it at 0.
void KesaActivityType::increaseEquipmentUsageCounterBy(int64_t delta)
{
    Declared::equipmentUsageCounter.set(*this, m_equipmentUsageCounter + delta);
}

// Counts of 3 and 2 give 5; a sum of 0 or less gives no value rather than a number.
std::optional<int64_t> KesaActivityType::usageCounterTotal() const
{
    const int64_t total = m_activityUsageCounter + m_equipmentUsageCounter;
    return total > 0 ? std::optional<int64_t>(total) : std::nullopt;
}

// --- words ---

void KesaActivityType::setWordKey(int index, const QString& key) { Declared::wordKeys[size_t(index)].set(*this, key); }

// A set flag makes the user's text win, even when that text is empty. Otherwise the key is
// translated, and a null key gives a null string. For index 2 the flag tested is 4 and the key is
// the one of exerciseGroupName.
QString KesaActivityType::localizedWord(int index) const
{
    if (hasLocalizedNameFlagSet(typeWordFlag(index))) return Declared::userWords[size_t(index)].ref(*this);
    const QString& key = Declared::wordKeys[size_t(index)].ref(*this);
    if (key.isNull()) return QString();
    return localizedTextOrKey(key);
}

// The index must be 0 to 4; it is not checked.
void KesaActivityType::setLocalizedWord(int index, const QString& text)
{
    // The word is announced around the change of its flag.
    const Declared::WordRow& row = Declared::userWords[size_t(index)];
    // The text is written directly and the flag set after it, both between willChange and
    // didChange, so whoever reads the word on didChange gets the new text. Before the flag is set,
    // localizedWord would still answer from the key.
    const QString key = QString::fromLatin1(row.key);
    willChange(key);
    row.ref(*this) = text;
    setLocalizedNameFlag(typeWordFlag(index));
    didChange(key);
}

// Adds bits and never clears any: flags 1 with mask 4 become 5.
void KesaActivityType::setLocalizedNameFlag(uint64_t mask)
{
    Declared::localizedNamesFlags.set(*this, m_localizedNamesFlags | mask);
}

// --- copy, key-value table and archive ---

std::shared_ptr<KesaActivityType> KesaActivityType::copy() const
{
    // The copy keeps the source's id, so it stands for the same type rather than a new one. The
    // owner is not carried over.
    auto type = std::make_shared<KesaActivityType>();
    Declared::head.copy(*this, *type);
    Declared::tail.copy(*this, *type);
    Declared::counters.copy(*this, *type);
    // A type is never without an id: a copy of the placeholder gets one as a type made without.
    if (type->m_uniqueId.isNull()) type->m_uniqueId = platform::uuidString();
    return type;
}

const QStringList& KesaActivityType::observedKeys()
{
    static const QStringList keys = [] {
        QStringList k = platform::DeclaredProperties{Declared::name, Declared::category, Declared::color,
                                                     Declared::image, Declared::active}
                            .keys();
        // The words are observed under their localized keys. The property table makes these depend
        // on the word keys and the flags, so those need no entry of their own here.
        for (const Declared::WordRow& row : Declared::userWords) k.append(QString::fromLatin1(row.key));
        return k;
    }();
    return keys;
}

const platform::PropertyTable& KesaActivityType::staticPropertyTable()
{
    using T = KesaActivityType;
    static const platform::PropertyTable table = [] {
        // Starts from a copy of the base class's table, so its entries stay available under this
        // type.
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        // These rows are plain: reading and writing by key reaches the stored member, unlike the
        // entries further down that go through methods.
        platform::DeclaredProperties{Declared::name, Declared::image, Declared::imageName, Declared::category,
                                     Declared::active, Declared::intensityAssignment, Declared::usesNauticalUnits}
            .addTo(t);
        for (const Declared::WordRow& row : Declared::wordKeys) row.addTo(t);
        // Read-only, or read through what the type makes of the stored value.
        t.property(platform::declaredKey(Declared::uniqueId), &T::uniqueId)
            .property("localizedName", &T::localizedName, &T::setLocalizedName)
            .computed<T>(
                platform::declaredKey(Declared::color), [](const T& type) { return typeColorValue(type.color()); },
                [](T& type, const platform::Value& v) { type.setColor(typeColorFromValue(v)); })
            .property("localizedCategory", &T::localizedCategory, &T::setLocalizedCategory)
            .property("isDefault", &T::isDefault, &T::setIsDefault)
            .property("isSwimmingActivity", &T::isSwimmingActivity)
            .property("isRunningActivity", &T::isRunningActivity)
            .property(platform::declaredKey(Declared::activityUsageCounter), &T::activityUsageCounter)
            .property(platform::declaredKey(Declared::equipmentUsageCounter), &T::equipmentUsageCounter)
            .property("usageCounterTotal", &T::usageCounterTotal)
            .property(platform::declaredKey(Declared::localizedNamesFlags), &T::localizedNamesFlags)
            .property("hasParts", &T::hasParts)
            .property("hasExercise", &T::hasExercise)
            .property("hasExerciseGroup", &T::hasExerciseGroup)
            .property("hasExerciseCountedUnits", &T::hasExerciseCountedUnits)
            .property("hasExerciseIsActiveFlag", &T::hasExerciseIsActiveFlag)
            .property("hasPartDetails", &T::hasPartDetails)
            .dependsOn("localizedName", {platform::declaredKey(Declared::name)})
            .dependsOn("localizedCategory", {platform::declaredKey(Declared::category)})
            .dependsOn("usageCounterTotal",
                       {platform::declaredKey(Declared::activityUsageCounter), platform::declaredKey(Declared::equipmentUsageCounter)});
        // Index 1, for example, gives localizedExerciseName, which reads localizedWord(1) and
        // depends on exerciseName and localizedNamesFlags. The index is captured by value because
        // the closures outlive the loop.
        for (int i = 0; i < int(Declared::userWords.size()); ++i) {
            const QString key = platform::declaredKey(Declared::userWords[size_t(i)]);
            t.computed<T>(
                 key, [i](const T& type) { return platform::ValueConvert<QString>::to(type.localizedWord(i)); },
                 [i](T& type, const platform::Value& v) { type.setLocalizedWord(i, platform::ValueConvert<QString>::from(v)); })
                .dependsOn(key, {platform::declaredKey(Declared::wordKeys[size_t(i)]), platform::declaredKey(Declared::localizedNamesFlags)});
        }
        return t;
    }();
    return table;
}

void KesaActivityType::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::head.encode(*this, coder);
    // Written without a picture too, as a null value, so the key marks an archive of the current
    // form, and initWithCoder does not turn to the older key.
    coder.encodeObject(m_imagePng.isEmpty() ? platform::Value() : platform::Value(m_imagePng),
                       QLatin1StringView(Declared::image.storedKey()));
    Declared::tail.encode(*this, coder);
}

// Fields are filled as decoding proceeds and failure is reported only at the end, so after false
// the object can be partly changed.
bool KesaActivityType::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::head.decode(*this, coder);
    // An archive without an id still yields an identifiable type, though with a different id each
    // time it is decoded.
    if (m_uniqueId.isEmpty()) m_uniqueId = platform::uuidString();
    if (coder.containsValueForKey(QLatin1StringView(Declared::image.storedKey()))) {
        m_imagePng = platform::DeclaredArchiveForm<QByteArray>::decode(coder, Declared::image.storedKey());
    } else {
        // Older archives kept image bytes under the property's own key.
        m_imagePng = decodeLegacyPicture(coder, QLatin1StringView(Declared::image.key), "activity type");
    }
    Declared::tail.decode(*this, coder);
    // Older versions stored the file name; the first ".png" counts only when it ends the name.
    const qsizetype png = m_imageName.indexOf(QLatin1String(".png"));
    // "run.png" has size 7 and the match at 3, so it becomes "run". "a.png.png" has its first
    // match at 1, not at 5, and stays whole.
    if (png >= 0 && png == m_imageName.size() - 4) m_imageName.chop(4);
    // Until an owner is set again, isDefault and isRunningActivity answer false.
    m_owner = nullptr;
    m_activityUsageCounter = m_equipmentUsageCounter = 0;
    return !coder.hasFailed();
}
