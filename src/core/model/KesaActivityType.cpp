#include "src/core/model/KesaActivityType.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/NSImage+BRUtilities.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/foundation/TextTable.h"
#include "platform/foundation/Uuid.h"
#include "platform/graphics/ColorObject.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/model/KesaResources.h"

#include <QHash>
#include <mutex>

const char* const KesaActivityType::kWordKeys[kWordCount] = {
    "activityPartName", "exerciseName", "exerciseGroupName", "exerciseCountedUnitsName", "exerciseIsActiveName",
};
const char* const KesaActivityType::kLocalizedWordKeys[kWordCount] = {
    "localizedActivityPartName",        "localizedExerciseName",         "localizedExerciseGroupName",
    "localizedExerciseCountedUnitsName", "localizedExerciseIsActiveName",
};

namespace {

constexpr uint64_t typeWordFlag(int index) { return uint64_t(1) << index; }

platform::Value typeColorValue(const std::optional<platform::Color>& color)
{
    return color ? platform::Value(std::make_shared<platform::ColorObject>(*color)) : platform::Value();
}

std::optional<platform::Color> typeColorFromValue(const platform::Value& value)
{
    if (const auto object = value.toObject<platform::ColorObject>()) return object->color();
    return std::nullopt;
}

} // namespace

QString KesaActivityType::localizedTextOrKey(const QString& key)
{
    if (key.isEmpty()) return key;
    const QString text = platform::localized(key);
    return text.isEmpty() ? key : text;
}

KesaActivityType::KesaActivityType() : m_name(QStringLiteral("None")), m_active(false) {}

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

void KesaActivityType::setName(const QString& name) { changeValue(QStringLiteral("name"), m_name, name); }

QString KesaActivityType::localizedName() const { return localizedTextOrKey(m_name); }

void KesaActivityType::setLocalizedName(const QString& localizedName)
{
    const QString oldName = m_name;
    setName(m_owner ? m_owner->nameForLocalizedName(localizedName) : localizedName);
    if (m_owner) m_owner->nameOfTypeChanged(*this, oldName, m_name);
}

bool KesaActivityType::validateLocalizedName(QString* value) const
{
    if (m_owner && value) m_owner->validateNameForType(value, *this);
    return true;
}

void KesaActivityType::setCategory(const QString& category)
{
    changeValue(QStringLiteral("category"), m_category, category);
}

QString KesaActivityType::localizedCategory() const { return localizedTextOrKey(m_category); }

void KesaActivityType::setLocalizedCategory(const QString& localizedCategory)
{
    const QString oldCategory = m_category;
    setCategory(m_owner ? m_owner->categoryForLocalizedCategory(localizedCategory) : localizedCategory);
    if (m_owner) m_owner->categoryOfTypeChanged(*this, oldCategory, m_category);
}

// --- image and colour ---

void KesaActivityType::setImageName(const QString& imageName)
{
    changeValue(QStringLiteral("imageName"), m_imageName, imageName);
}

void KesaActivityType::setImagePng(const QByteArray& png) { changeValue(QStringLiteral("image"), m_imagePng, png); }

QImage KesaActivityType::image() const { return m_imagePng.isEmpty() ? QImage() : imageWithData(m_imagePng); }

void KesaActivityType::setImage(const QImage& image) { setImagePng(PNGDataRepresentation(image)); }

std::shared_ptr<const QImage> KesaActivityType::imageWithColor(const platform::Color& color, QSize size) const
{
    if (!m_imagePng.isEmpty()) {
        const QImage picture = image();
        if (!picture.isNull()) return KesaResources::tintImage(picture, color, true, size);
    }
    if (m_imageName.isEmpty()) return nullptr;
    return KesaResources::sharedResources().tintedScaledImageNamed(m_imageName, color, size);
}

std::optional<platform::Color> KesaActivityType::color() const
{
    if (m_color) return m_color;
    if (m_category.isEmpty()) return std::nullopt;
    return defaultColorForCategory(m_category);
}

void KesaActivityType::setColor(std::optional<platform::Color> color)
{
    changeValue(QStringLiteral("color"), m_color, color);
}

// --- behaviour ---

void KesaActivityType::setActive(bool active) { changeValue(QStringLiteral("active"), m_active, active); }

void KesaActivityType::setIntensityAssignment(KesaIntensityAssignment value)
{
    changeValue(QStringLiteral("intensityAssignment"), m_intensityAssignment, value);
}

void KesaActivityType::setUsesNauticalUnits(bool value)
{
    changeValue(QStringLiteral("usesNauticalUnits"), m_usesNauticalUnits, value);
}

bool KesaActivityType::isDefault() const { return m_owner && m_owner->defaultActivityTypeObject() == this; }

void KesaActivityType::setIsDefault(bool isDefault)
{
    if (m_owner) m_owner->setActivityTypeIsDefault(this, isDefault);
}

bool KesaActivityType::isRunningActivity() const { return m_owner && m_owner->usesPaceForActivityType(m_uniqueId); }

// --- counters ---

void KesaActivityType::increaseActivityUsageCounterBy(int64_t delta)
{
    changeValue(QStringLiteral("activityUsageCounter"), m_activityUsageCounter, m_activityUsageCounter + delta);
}

void KesaActivityType::increaseEquipmentUsageCounterBy(int64_t delta)
{
    changeValue(QStringLiteral("equipmentUsageCounter"), m_equipmentUsageCounter, m_equipmentUsageCounter + delta);
}

std::optional<int64_t> KesaActivityType::usageCounterTotal() const
{
    const int64_t total = m_activityUsageCounter + m_equipmentUsageCounter;
    return total > 0 ? std::optional<int64_t>(total) : std::nullopt;
}

// --- words ---

void KesaActivityType::setWordKey(int index, const QString& key)
{
    changeValue(QString::fromLatin1(kWordKeys[index]), m_words[index].key, key);
}

QString KesaActivityType::localizedWord(int index) const
{
    if (hasLocalizedNameFlagSet(typeWordFlag(index))) return m_words[index].userText;
    if (m_words[index].key.isNull()) return QString();
    return localizedTextOrKey(m_words[index].key);
}

void KesaActivityType::setLocalizedWord(int index, const QString& text)
{
    const QString key = QString::fromLatin1(kLocalizedWordKeys[index]);
    willChange(key);
    m_words[index].userText = text;
    setLocalizedNameFlag(typeWordFlag(index));
    didChange(key);
}

void KesaActivityType::setLocalizedNameFlag(uint64_t mask)
{
    changeValue(QStringLiteral("localizedNamesFlags"), m_localizedNamesFlags, m_localizedNamesFlags | mask);
}

// --- copy, key-value table and archive ---

std::shared_ptr<KesaActivityType> KesaActivityType::copy() const
{
    auto type = std::make_shared<KesaActivityType>(nullptr, m_uniqueId, m_name, m_imageName, m_color, m_category,
                                                   m_intensityAssignment, m_usesNauticalUnits);
    type->m_active = m_active;
    type->m_activityUsageCounter = m_activityUsageCounter;
    type->m_equipmentUsageCounter = m_equipmentUsageCounter;
    for (int i = 0; i < kWordCount; ++i) type->m_words[i] = m_words[i];
    type->m_localizedNamesFlags = m_localizedNamesFlags;
    return type;
}

const platform::PropertyTable& KesaActivityType::staticPropertyTable()
{
    using T = KesaActivityType;
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        t.property("uniqueId", &T::uniqueId)
            .property("name", &T::name, &T::setName)
            .property("localizedName", &T::localizedName, &T::setLocalizedName)
            .property("imageName", &T::imageName, &T::setImageName)
            .property("image", &T::imagePng, &T::setImagePng)
            .computed<T>(
                "color", [](const T& type) { return typeColorValue(type.color()); },
                [](T& type, const platform::Value& v) { type.setColor(typeColorFromValue(v)); })
            .property("category", &T::category, &T::setCategory)
            .property("localizedCategory", &T::localizedCategory, &T::setLocalizedCategory)
            .property("active", &T::active, &T::setActive)
            .property("intensityAssignment", &T::intensityAssignment, &T::setIntensityAssignment)
            .property("usesNauticalUnits", &T::usesNauticalUnits, &T::setUsesNauticalUnits)
            .property("isDefault", &T::isDefault, &T::setIsDefault)
            .property("isSwimmingActivity", &T::isSwimmingActivity)
            .property("isRunningActivity", &T::isRunningActivity)
            .property("activityUsageCounter", &T::activityUsageCounter)
            .property("equipmentUsageCounter", &T::equipmentUsageCounter)
            .property("usageCounterTotal", &T::usageCounterTotal)
            .property("localizedNamesFlags", &T::localizedNamesFlags)
            .property("activityPartName", &T::activityPartName, &T::setActivityPartName)
            .property("exerciseName", &T::exerciseName, &T::setExerciseName)
            .property("exerciseGroupName", &T::exerciseGroupName, &T::setExerciseGroupName)
            .property("exerciseCountedUnitsName", &T::exerciseCountedUnitsName, &T::setExerciseCountedUnitsName)
            .property("exerciseIsActiveName", &T::exerciseIsActiveName, &T::setExerciseIsActiveName)
            .property("localizedActivityPartName", &T::localizedActivityPartName, &T::setLocalizedActivityPartName)
            .property("localizedExerciseName", &T::localizedExerciseName, &T::setLocalizedExerciseName)
            .property("localizedExerciseGroupName", &T::localizedExerciseGroupName, &T::setLocalizedExerciseGroupName)
            .property("localizedExerciseCountedUnitsName", &T::localizedExerciseCountedUnitsName,
                      &T::setLocalizedExerciseCountedUnitsName)
            .property("localizedExerciseIsActiveName", &T::localizedExerciseIsActiveName,
                      &T::setLocalizedExerciseIsActiveName)
            .property("hasParts", &T::hasParts)
            .property("hasExercise", &T::hasExercise)
            .property("hasExerciseGroup", &T::hasExerciseGroup)
            .property("hasExerciseCountedUnits", &T::hasExerciseCountedUnits)
            .property("hasExerciseIsActiveFlag", &T::hasExerciseIsActiveFlag)
            .property("hasPartDetails", &T::hasPartDetails)
            .dependsOn("localizedName", {QStringLiteral("name")})
            .dependsOn("localizedCategory", {QStringLiteral("category")})
            .dependsOn("usageCounterTotal",
                       {QStringLiteral("activityUsageCounter"), QStringLiteral("equipmentUsageCounter")});
        for (int i = 0; i < kWordCount; ++i)
            t.dependsOn(QString::fromLatin1(kLocalizedWordKeys[i]),
                        {QString::fromLatin1(kWordKeys[i]), QStringLiteral("localizedNamesFlags")});
        return t;
    }();
    return table;
}

namespace {

void typeEncodeText(platform::KeyedArchiver& coder, const QString& text, QAnyStringView key)
{
    coder.encodeObject(text.isNull() ? platform::Value() : platform::Value(text), key);
}

QString typeDecodeText(platform::KeyedUnarchiver& coder, QAnyStringView key)
{
    const platform::Value v = coder.decodeObjectOfClasses({"NSString", "NSMutableString"}, key);
    return v.isString() ? v.toString() : QString();
}

} // namespace

void KesaActivityType::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    typeEncodeText(coder, m_uniqueId, u"uniqueId");
    typeEncodeText(coder, m_name, u"name");
    coder.encodeObject(m_imagePng.isEmpty() ? platform::Value() : platform::Value(m_imagePng), u"image_png");
    typeEncodeText(coder, m_imageName, u"imageName");
    platform::encodeColor(coder, m_color, u"color");
    typeEncodeText(coder, m_category, u"category");
    coder.encodeBool(!m_active, u"inactive");
    coder.encodeInt32(m_intensityAssignment, u"intensityAssignment");
    coder.encodeBool(m_usesNauticalUnits, u"usesNauticalUnits");
    for (int i = 0; i < kWordCount; ++i) typeEncodeText(coder, m_words[i].key, QLatin1StringView(kWordKeys[i]));
    for (int i = 0; i < kWordCount; ++i)
        typeEncodeText(coder, m_words[i].userText, QLatin1StringView(kLocalizedWordKeys[i]));
    coder.encodeInt64(int64_t(m_localizedNamesFlags), u"localizedNamesFlags");
}

bool KesaActivityType::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_uniqueId = typeDecodeText(coder, u"uniqueId");
    if (m_uniqueId.isEmpty()) m_uniqueId = platform::uuidString();
    m_name = typeDecodeText(coder, u"name");
    if (coder.containsValueForKey(u"image_png")) {
        const platform::Value png = coder.decodeObjectOfClasses({"NSData", "NSMutableData"}, u"image_png");
        m_imagePng = png.isData() ? png.toData() : QByteArray();
    } else {
        m_imagePng = decodeLegacyPicture(coder, u"image", "activity type");
    }
    m_imageName = typeDecodeText(coder, u"imageName");
    // Older versions stored the file name; the first ".png" counts only when it ends the name.
    const qsizetype png = m_imageName.indexOf(QLatin1String(".png"));
    if (png >= 0 && png == m_imageName.size() - 4) m_imageName.chop(4);
    m_color = platform::decodeColor(coder, u"color");
    m_category = typeDecodeText(coder, u"category");
    m_active = !coder.decodeBoolForKey(u"inactive");
    m_intensityAssignment = KesaIntensityAssignment(coder.decodeInt32ForKey(u"intensityAssignment"));
    m_usesNauticalUnits = coder.decodeBoolForKey(u"usesNauticalUnits");
    for (int i = 0; i < kWordCount; ++i) m_words[i].key = typeDecodeText(coder, QLatin1StringView(kWordKeys[i]));
    for (int i = 0; i < kWordCount; ++i)
        m_words[i].userText = typeDecodeText(coder, QLatin1StringView(kLocalizedWordKeys[i]));
    m_localizedNamesFlags = uint64_t(coder.decodeInt64ForKey(u"localizedNamesFlags"));
    m_owner = nullptr;
    m_activityUsageCounter = m_equipmentUsageCounter = 0;
    return !coder.hasFailed();
}
