#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

class KesaActivityType;

// Which quantity the intensity and training-load calculations use for activities of a type.
enum KesaIntensityAssignment : int32_t {
    KesaIntensityAssignmentNone = 0,
    KesaIntensityAssignmentRunPace = 1,
    KesaIntensityAssignmentPower = 2,
    KesaIntensityAssignmentSwimPace = 3,
    KesaIntensityAssignmentTrimp = 4,
};

// What a type asks of the collection that holds it (KesaActivityTypes): the operations that need
// every type. The owner outlives the types it owns or clears their owner when it goes.
class KesaActivityTypeOwner {
public:
    virtual ~KesaActivityTypeOwner() = default;
    // The stored name of the type whose localized name is that text; the text itself when none.
    virtual QString nameForLocalizedName(const QString& localizedName) const = 0;
    virtual QString categoryForLocalizedCategory(const QString& localizedCategory) const = 0;
    virtual void nameOfTypeChanged(KesaActivityType& type, const QString& oldName, const QString& newName) = 0;
    virtual void categoryOfTypeChanged(KesaActivityType& type, const QString& oldCategory,
                                       const QString& newCategory) = 0;
    // Replaces *value by the type's current localized name when it clashes with another type's.
    virtual void validateNameForType(QString* value, const KesaActivityType& type) const = 0;
    virtual const KesaActivityType* defaultActivityTypeObject() const = 0;
    virtual void setActivityTypeIsDefault(KesaActivityType* type, bool isDefault) = 0;
    virtual bool usesPaceForActivityType(const QString& typeId) const = 0;
};

// One kind of sport an activity or an equipment item belongs to: identity, display data (name,
// built-in image or the user's picture, colour, category), behaviour (active, intensity
// assignment, nautical units), the words for the parts of its activities and two usage counters.
//
// Built-in types use their English name as id and as text-table key; the user's types get a UUID.
// Types live in a KesaActivityTypes collection, which owns, indexes, archives and observes them
// (for undo: name, category, colour, image, active and the five user words). Main thread only.
class KesaActivityType : public platform::Observable {
public:
    // Bits of localizedNamesFlags: the user gave that word a text of their own.
    enum LocalizedNameFlag : uint64_t {
        PartNameFlag = 1,
        ExerciseNameFlag = 2,
        ExerciseGroupNameFlag = 4,
        ExerciseCountedUnitsNameFlag = 8,
        ExerciseIsActiveNameFlag = 16,
    };

    // The placeholder form (no id, no category, named "None", not active); also the empty object
    // the archive reader fills.
    KesaActivityType();
    // A null id gets a new UUID; the type is active, with no words.
    KesaActivityType(KesaActivityTypeOwner* owner, const QString& uniqueId, const QString& name,
                     const QString& imageName, std::optional<platform::Color> color, const QString& category,
                     KesaIntensityAssignment intensityAssignment, bool usesNauticalUnits);
    ~KesaActivityType() override;

    const char* className() const override { return "KesaActivityType"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // A copy of everything but the owner and the user's picture.
    std::shared_ptr<KesaActivityType> copy() const;

    // The text of a text-table key, or the key itself when the table has none: a missing text
    // never shows as an empty label, and a user's own name (no key) shows as typed.
    static QString localizedTextOrKey(const QString& key);
    // The palette colour of a built-in category key; nullopt for any other key.
    static std::optional<platform::Color> defaultColorForCategory(const QString& category);

    KesaActivityTypeOwner* owner() const { return m_owner; }
    void setOwner(KesaActivityTypeOwner* owner) { m_owner = owner; }

    const QString& uniqueId() const { return m_uniqueId; }
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    // The name in the application's text table; a name that is no key (the user's own) unchanged.
    QString localizedName() const;
    // Stores the stored name the owner maps the text to, then lets the owner index it.
    void setLocalizedName(const QString& localizedName);
    // Key-value validation of an edited name: a clash with another type's name reverts *value to
    // this type's localized name. Never fails.
    bool validateLocalizedName(QString* value) const;

    const QString& imageName() const { return m_imageName; }
    void setImageName(const QString& imageName);
    // The user's picture as PNG bytes; empty when the built-in image is drawn.
    const QByteArray& imagePng() const { return m_imagePng; }
    void setImagePng(const QByteArray& png);
    QImage image() const;
    void setImage(const QImage& image);
    void resetImage() { setImagePng(QByteArray()); }
    // The picture (or the built-in image) tinted with the colour and scaled to the size; null when
    // neither can be drawn.
    std::shared_ptr<const QImage> imageWithColor(const platform::Color& color, QSize size) const;

    // The stored colour, else the category's default colour; nullopt without either.
    std::optional<platform::Color> color() const;
    const std::optional<platform::Color>& storedColor() const { return m_color; }
    void setColor(std::optional<platform::Color> color);

    const QString& category() const { return m_category; }
    void setCategory(const QString& category);
    QString localizedCategory() const;
    void setLocalizedCategory(const QString& localizedCategory);

    bool active() const { return m_active; }
    void setActive(bool active);
    KesaIntensityAssignment intensityAssignment() const { return m_intensityAssignment; }
    void setIntensityAssignment(KesaIntensityAssignment value);
    bool usesNauticalUnits() const { return m_usesNauticalUnits; }
    void setUsesNauticalUnits(bool value);

    bool isDefault() const;
    void setIsDefault(bool isDefault);
    bool isSwimmingActivity() const { return m_uniqueId == QLatin1String("Swimming"); }
    // Whether the owner shows pace for this type (no owner: no).
    bool isRunningActivity() const;

    int64_t activityUsageCounter() const { return m_activityUsageCounter; }
    int64_t equipmentUsageCounter() const { return m_equipmentUsageCounter; }
    void increaseActivityUsageCounterBy(int64_t delta);
    void increaseEquipmentUsageCounterBy(int64_t delta);
    // The sum of both counters, nullopt when it is 0 or less.
    std::optional<int64_t> usageCounterTotal() const;

    // Text-table keys of the words for the parts of an activity; null when the type has none.
    const QString& activityPartName() const { return m_activityPartWord.key; }
    void setActivityPartName(const QString& key) { setWordKey(0, key); }
    const QString& exerciseName() const { return m_exerciseWord.key; }
    void setExerciseName(const QString& key) { setWordKey(1, key); }
    const QString& exerciseGroupName() const { return m_exerciseGroupWord.key; }
    void setExerciseGroupName(const QString& key) { setWordKey(2, key); }
    const QString& exerciseCountedUnitsName() const { return m_exerciseCountedUnitsWord.key; }
    void setExerciseCountedUnitsName(const QString& key) { setWordKey(3, key); }
    const QString& exerciseIsActiveName() const { return m_exerciseIsActiveWord.key; }
    void setExerciseIsActiveName(const QString& key) { setWordKey(4, key); }

    // The user's word when its flag is set (even a null one), else the key's text; null without key.
    QString localizedActivityPartName() const { return localizedWord(0); }
    QString localizedExerciseName() const { return localizedWord(1); }
    QString localizedExerciseGroupName() const { return localizedWord(2); }
    QString localizedExerciseCountedUnitsName() const { return localizedWord(3); }
    QString localizedExerciseIsActiveName() const { return localizedWord(4); }
    void setLocalizedActivityPartName(const QString& text) { setLocalizedWord(0, text); }
    void setLocalizedExerciseName(const QString& text) { setLocalizedWord(1, text); }
    void setLocalizedExerciseGroupName(const QString& text) { setLocalizedWord(2, text); }
    void setLocalizedExerciseCountedUnitsName(const QString& text) { setLocalizedWord(3, text); }
    void setLocalizedExerciseIsActiveName(const QString& text) { setLocalizedWord(4, text); }

    bool hasParts() const { return !localizedActivityPartName().isNull(); }
    bool hasExercise() const { return !localizedExerciseName().isNull(); }
    bool hasExerciseGroup() const { return !localizedExerciseGroupName().isNull(); }
    bool hasExerciseCountedUnits() const { return !localizedExerciseCountedUnitsName().isNull(); }
    bool hasExerciseIsActiveFlag() const { return !localizedExerciseIsActiveName().isNull(); }
    bool hasPartDetails() const
    {
        return hasExercise() || hasExerciseGroup() || hasExerciseCountedUnits() || hasExerciseIsActiveFlag();
    }

    uint64_t localizedNamesFlags() const { return m_localizedNamesFlags; }
    bool hasLocalizedNameFlagSet(uint64_t mask) const { return (m_localizedNamesFlags & mask) == mask; }
    void setLocalizedNameFlag(uint64_t mask);

    // The keys whose changes are undoable and mark the collection changed: name, category, colour,
    // picture, active and the user's five words.
    static const QStringList& observedKeys();

private:
    struct Declared;
    // One word for a part of an activity: its text-table key and the user's own text.
    struct Word {
        QString key;
        QString userText;
    };
    // The words by index: 0 part, 1 exercise, 2 group, 3 counted units, 4 is-active (the order
    // of the LocalizedNameFlag bits).
    void setWordKey(int index, const QString& key);
    QString localizedWord(int index) const;
    void setLocalizedWord(int index, const QString& text);

    KesaActivityTypeOwner* m_owner = nullptr;
    QString m_uniqueId;
    QByteArray m_imagePng;
    QString m_name;
    QString m_imageName;
    std::optional<platform::Color> m_color;
    QString m_category;
    bool m_active = true;
    KesaIntensityAssignment m_intensityAssignment = KesaIntensityAssignmentNone;
    bool m_usesNauticalUnits = false;
    int64_t m_activityUsageCounter = 0;
    int64_t m_equipmentUsageCounter = 0;
    Word m_activityPartWord;
    Word m_exerciseWord;
    Word m_exerciseGroupWord;
    Word m_exerciseCountedUnitsWord;
    Word m_exerciseIsActiveWord;
    uint64_t m_localizedNamesFlags = 0;
};

using KesaActivityTypePtr = std::shared_ptr<KesaActivityType>;
