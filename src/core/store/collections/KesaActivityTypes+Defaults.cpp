// The built-in activity types: 72 base types, the additions of versions 3.2.2 (24), 3.4.0 (6) and
// 4.0.0 (1), and "Other" last. Each has its English name as id, name and text-table key, an image
// "atb_" + the name in lower case without blanks and hyphens, the colour of the named colour list
// ("at_" + name, else the category key) and the words of its name set.
#include "BRFramework/BRColorList.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <cstring>

namespace {

// The words for the parts of an activity (text-table keys; nullptr where the set has none).
struct NameSet {
    // The key that BuiltInType::nameSet refers to. It is matched letter for letter, so
    // "RacquetBall" must keep its capital B although the activity type is written "Racquetball".
    const char* set;
    const char* part;
    const char* exercise;
    const char* isActive;
    const char* countedUnits;
    const char* group;
};

// Several types can share one set: Softball takes the words of Baseball, and Beach Volleyball
// those of Volleyball. The Default set must stay first, because builtInNameSetNamed falls back to
// element 0. A nullptr is passed on as a null word and is not replaced by the Default set's word.
constexpr NameSet kNameSets[] = {
    {"Default", "AT:PN:DEFAULT:Part", "AT:EN:DEFAULT:Description", nullptr, "AT:NU:DEFAULT:Units", nullptr},
    {"Biking", "AT:PN:BIKING:Lap", "AT:EN:BIKING:Description", nullptr, nullptr, nullptr},
    {"Running", "AT:PN:RUNNING:Lap", "AT:EN:RUNNING:Interval", "AT:AN:RUNNING:Active", nullptr, nullptr},
    {"Section", "AT:PN:SECTION:Section", "AT:EN:SECTION:Interval", "AT:AN:SECTION:Active", nullptr, nullptr},
    {"Swimming", "AT:PN:SWIMMING:Length", "AT:EN:SWIMMING:Stroke", "AT:AN:SWIMMING:Active", "AT:NU:SWIMMING:Strokes",
     "AT:IN:SWIMMING:Interval"},
    {"Power", "AT:PN:POWER:Exercise", "AT:EN:POWER:Exercise", "AT:AN:POWER:Active", "AT:NU:POWER:Repetitions",
     "AT:IN:POWER:Set"},
    {"Flying", "AT:PN:FLIGHT:Flight", "AT:EN:FLIGHT:Description", nullptr, nullptr, nullptr},
    {"Sailing", "AT:PN:SAIL:Leg", "AT:EN:SAIL:Description", "AT:AN:SAIL:Active", "AT:NU:SAIL:Tacks", nullptr},
    {"Golf", "AT:PN:GOLF:Hole", "AT:EN:GOLF:Play", "AT:AN:GOLF:Active", "AT:NU:GOLF:Shots", "AT:IN:GOLF:Round"},
    {"Basketball", "AT:PN:BASKETBALL:Quarter", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Soccer", "AT:PN:SOCCER:Half", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Football", "AT:PN:FOOTBALL:Quarter", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Badminton", "AT:PN:BADMINTON:Game", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Tennis", "AT:PN:TENNIS:Set", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Squash", "AT:PN:SQUASH:Game", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Frisbee", "AT:PN:FRISBEE:Half", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Icehockey", "AT:PN:ICEHOCKEY:Third", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Tabletennis", "AT:PN:TABLETENNIS:Set", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Baseball", "AT:PN:BASEBALL:Inning", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Volleyball", "AT:PN:VOLLEYBALL:Set", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Handball", "AT:PN:HANDBALL:Half", "AT:EN:BALLGAME:Score", nullptr, nullptr, nullptr},
    {"Bowling", "AT:PN:BOWLING:Frame", nullptr, nullptr, "AT:NU:BOWLING:Score", nullptr},
    {"Boxing", "AT:PN:BOXING:Round", nullptr, nullptr, "AT:NU:BOXING:Points", nullptr},
    {"Cricket", "AT:PN:CRICKET:Innings", nullptr, nullptr, "AT:NU:CRICKET:Runs", "AT:IN:CRICKET:Over"},
    {"FieldHockey", "AT:PN:FIELDHOCKEY:Halve", nullptr, nullptr, "AT:NU:FIELDHOCKEY:Goals", nullptr},
    {"RacquetBall", "AT:PN:RACQUETBALL:Game", nullptr, nullptr, "AT:NU:RACQUETBALL:Points", nullptr},
    {"Rugby", "AT:PN:RUGBY:Halve", nullptr, nullptr, "AT:NU:RUGBY:Points", nullptr},
};

// Searches from the top and returns a reference into the static table, so the result stays valid
// as long as the program runs. The comparison is case-sensitive, and set must not be null because
// strcmp reads it.
const NameSet& builtInNameSetNamed(const char* set)
{
    for (const NameSet& s : kNameSets)
        if (std::strcmp(s.set, set) == 0) return s;
    // A misspelt set name in kBuiltInTypes ends here without any message: the type gets
    // "AT:PN:DEFAULT:Part" and the other Default words.
    return kNameSets[0];
}

// These texts do two jobs in a built-in type: they are its category, and they yield the name of
// its fallback colour. "AC:Water Sports" becomes "ac:water_sports", so changing a text here also
// changes which colour is looked up.
constexpr const char* kBiking = "AC:Biking";
constexpr const char* kRunning = "AC:Running";
constexpr const char* kWater = "AC:Water Sports";
constexpr const char* kOutdoors = "AC:Outdoors";
constexpr const char* kWinter = "AC:Winter Sports";
constexpr const char* kIndoors = "AC:Indoors";
constexpr const char* kBallGame = "AC:Ball Game";
constexpr const char* kMisc = "AC:Misc";

// Intensity assignments of the built-in types.
constexpr KesaIntensityAssignment kBikingIA = KesaIntensityAssignmentPower;
constexpr KesaIntensityAssignment kRunningIA = KesaIntensityAssignmentTrimp;
constexpr KesaIntensityAssignment kSwimIA = KesaIntensityAssignmentSwimPace;
// The category does not imply an assignment: Treadmill and Track and Field are running types and
// Spinning is a biking type, yet all three use this value.
constexpr KesaIntensityAssignment kNoIA = KesaIntensityAssignmentNone;

// One row of the built-in table. It holds no id, image or colour, because
// defaultActivityTypesAddedInVersion derives them from the name, with the category as second
// choice for the colour. Renaming a row therefore changes the id, and stored default ids and
// kIdsOfTypesUsingPace would no longer find the type.
struct BuiltInType {
    // The tag decides when a type is handed out: setupDefaults asks for all five tags, while
    // decodeContents asks for "322", "340" and "400" when the archive lacks the matching flag. A
    // new tag has to be added in both places, or its rows are not created there.
    const char* version; // "" base, "322", "340", "400", "other"
    const char* name;
    const char* category;
    KesaIntensityAssignment intensity;
    const char* nameSet;
    bool nautical;
};

// In the order of a new collection's items.
constexpr BuiltInType kBuiltInTypes[] = {
    {"", "Biking", kBiking, kBikingIA, "Biking", false},
    {"", "Cross Country Skiing", kWinter, kNoIA, "Running", false},
    {"", "Hiking", kOutdoors, kNoIA, "Section", false},
    {"", "Inline Skating", kOutdoors, kNoIA, "Running", false},
    {"", "Mountain Biking", kBiking, kBikingIA, "Biking", false},
    {"", "Nordic Walking", kOutdoors, kNoIA, "Running", false},
    {"", "Rowing", kWater, kNoIA, "Default", false},
    {"", "Running", kRunning, kRunningIA, "Running", false},
    {"", "Track Running", kRunning, kRunningIA, "Running", false},
    {"", "Trail Running", kRunning, kRunningIA, "Running", false},
    {"", "Mountain Running", kRunning, kRunningIA, "Running", false},
    {"", "Sailing", kWater, kNoIA, "Sailing", true},
    {"", "Shopping", kMisc, kNoIA, "Default", false},
    {"", "Skiing", kWinter, kNoIA, "Section", false},
    {"", "Ski Touring", kWinter, kNoIA, "Section", false},
    {"", "Snow Shoeing", kWinter, kNoIA, "Section", false},
    {"", "Swimming", kWater, kSwimIA, "Swimming", false},
    {"", "Walking", kOutdoors, kNoIA, "Section", false},
    {"", "Climbing", kOutdoors, kNoIA, "Section", false},
    {"", "Golfing", kBallGame, kNoIA, "Golf", false},
    {"", "Gymnastics", kIndoors, kNoIA, "Power", false},
    {"", "Horseback Riding", kOutdoors, kNoIA, "Section", false},
    {"", "Ice Skating", kWinter, kNoIA, "Running", false},
    {"", "Mountaineering", kOutdoors, kNoIA, "Section", false},
    {"", "Paddling", kWater, kNoIA, "Default", false},
    {"", "Power", kIndoors, kNoIA, "Power", false},
    {"", "Sledging", kWinter, kNoIA, "Section", false},
    {"", "Hang-Gliding", kMisc, kNoIA, "Flying", false},
    {"", "Paragliding", kMisc, kNoIA, "Flying", false},
    {"", "Workout", kIndoors, kNoIA, "Power", false},
    {"", "Exercise Biking", kBiking, kNoIA, "Biking", false},
    {"", "Treadmill", kRunning, kNoIA, "Running", false},
    {"", "Kickboarding", kOutdoors, kNoIA, "Running", false},
    {"", "Flying", kMisc, kNoIA, "Flying", false},
    {"", "Snowboarding", kWinter, kNoIA, "Section", false},
    {"", "Surfing", kWater, kNoIA, "Default", false},
    {"", "Windsurfing", kWater, kNoIA, "Default", false},
    {"", "Power Boating", kWater, kNoIA, "Default", true},
    {"", "Fishing", kWater, kNoIA, "Default", true},
    {"", "Motorcycling", kMisc, kNoIA, "Biking", false},
    {"", "Waterskiing", kWater, kNoIA, "Section", false},
    {"", "Driving", kMisc, kNoIA, "Section", false},
    {"", "Basketball", kBallGame, kNoIA, "Basketball", false},
    {"", "Football", kBallGame, kNoIA, "Football", false},
    {"", "Soccer", kBallGame, kNoIA, "Soccer", false},
    {"", "Bicycle Touring", kBiking, kNoIA, "Biking", false},
    {"", "Badminton", kBallGame, kNoIA, "Badminton", false},
    {"", "Squash", kBallGame, kNoIA, "Squash", false},
    {"", "Tennis", kBallGame, kNoIA, "Tennis", false},
    {"", "Pilates", kIndoors, kNoIA, "Power", false},
    {"", "Yoga", kIndoors, kNoIA, "Power", false},
    {"", "Weightlifting", kIndoors, kNoIA, "Power", false},
    {"", "Elliptical", kIndoors, kNoIA, "Running", false},
    {"", "Roller Biking", kBiking, kBikingIA, "Biking", false},
    {"", "Couple Dancing", kIndoors, kNoIA, "Default", false},
    {"", "Dancing", kIndoors, kNoIA, "Default", false},
    {"", "Frisbee", kOutdoors, kNoIA, "Frisbee", false},
    {"", "Ice Hockey", kWinter, kNoIA, "Icehockey", false},
    {"", "Skateboarding", kOutdoors, kNoIA, "Section", false},
    {"", "Skyrunning", kRunning, kRunningIA, "Running", false},
    {"", "Snorkeling", kWater, kNoIA, "Section", false},
    {"", "Scuba Diving", kWater, kNoIA, "Section", false},
    {"", "Table Tennis", kBallGame, kNoIA, "Tabletennis", false},
    {"", "Baseball", kBallGame, kNoIA, "Baseball", false},
    {"", "Volleyball", kBallGame, kNoIA, "Volleyball", false},
    {"", "Beach Volleyball", kBallGame, kNoIA, "Volleyball", false},
    {"", "Handball", kBallGame, kNoIA, "Handball", false},
    {"", "BMX", kBiking, kBikingIA, "Biking", false},
    {"", "Spinning", kBiking, kNoIA, "Biking", false},
    {"", "Free Running", kRunning, kRunningIA, "Running", false},
    {"", "Track Cycling", kBiking, kBikingIA, "Biking", false},
    {"", "Road Cycling", kBiking, kBikingIA, "Biking", false},
    {"322", "Aerobics", kIndoors, kNoIA, "Power", false},
    {"322", "Bowling", kBallGame, kNoIA, "Bowling", false},
    {"322", "Boxing", kIndoors, kNoIA, "Boxing", false},
    {"322", "Canoeing", kWater, kNoIA, "Default", false},
    {"322", "Cheerleading", kMisc, kNoIA, "Default", false},
    {"322", "Circuit Training", kIndoors, kNoIA, "Power", false},
    {"322", "Combat Sport", kIndoors, kNoIA, "Default", false},
    {"322", "Cricket", kBallGame, kNoIA, "Cricket", false},
    {"322", "Field Hockey", kBallGame, kNoIA, "FieldHockey", false},
    {"322", "Free Diving", kWater, kNoIA, "Default", false},
    {"322", "Indoor Rowing", kIndoors, kNoIA, "Default", false},
    {"322", "Kayaking", kWater, kNoIA, "Default", false},
    {"322", "Kite Surfing", kWater, kNoIA, "Default", false},
    {"322", "Open Water Swimming", kWater, kNoIA, "Swimming", false},
    {"322", "Orienteering", kRunning, kRunningIA, "Running", false},
    {"322", "Racquetball", kBallGame, kNoIA, "RacquetBall", false},
    {"322", "Roller Skiing", kOutdoors, kNoIA, "Running", false},
    {"322", "Rugby", kBallGame, kNoIA, "Rugby", false},
    {"322", "Softball", kBallGame, kNoIA, "Baseball", false},
    {"322", "Standup Paddling", kWater, kNoIA, "Default", false},
    {"322", "Stretching", kIndoors, kNoIA, "Default", false},
    {"322", "Telemark Skiing", kWinter, kNoIA, "Section", false},
    {"322", "Track and Field", kRunning, kNoIA, "Running", false},
    {"322", "Unicycling", kBiking, kBikingIA, "Biking", false},
    {"340", "Cyclo-Cross", kBiking, kBikingIA, "Biking", false},
    {"340", "Hand Cycling", kBiking, kBikingIA, "Biking", false},
    {"340", "Recumbent Cycling", kBiking, kBikingIA, "Biking", false},
    {"340", "Stair Climbing", kRunning, kNoIA, "Running", false},
    {"340", "Geocaching", kOutdoors, kNoIA, "Section", false},
    {"340", "Indoor Skiing", kWinter, kNoIA, "Section", false},
    {"400", "Crossfit", kIndoors, kNoIA, "Power", false},
    {"other", "Other", kMisc, kNoIA, "Section", false},
};

// The entries are ids, which for built-in types equal the English name. The later lookup is exact,
// so spelling and case must match kBuiltInTypes. Membership does not follow the category: Soccer
// is listed, Stair Climbing is not.
constexpr const char* kIdsOfTypesUsingPace[] = {
    "Hiking",         "Nordic Walking", "Running",   "Track Running", "Trail Running", "Mountain Running",
    "Snow Shoeing",   "Swimming",       "Climbing",  "Mountaineering", "Treadmill",    "Soccer",
    "Elliptical",     "Skyrunning",     "Free Running", "Orienteering", "Track and Field",
};

// The colour of the named colour list: prefix + the text in lower case with blanks as "_".
std::optional<platform::Color> builtInColorWithName(const QString& text, const QString& prefix)
{
    // The text is lowered but the prefix is used as given, and hyphens stay: "Trail Running" with
    // "at_" asks for "at_trail_running", "Hang-Gliding" for "at_hang-gliding". An empty result
    // makes the caller try the category.
    return BRColorList::sharedColorList().colorWithName(prefix + text.toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
}

// Blanks and hyphens are dropped here, unlike in the colour names: "Hang-Gliding" gives
// "atb_hanggliding", and "Open Water Swimming" gives "atb_openwaterswimming".
QString builtInImageName(const QString& name)
{
    QString imageName = name.toLower();
    imageName.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    return QStringLiteral("atb_") + imageName;
}

// Keeps an absent word apart from an empty one: a nullptr becomes a null QString, not "". The
// result is the text-table key itself; nothing is translated at this point.
QString builtInWordOrNull(const char* key) { return key ? QString::fromLatin1(key) : QString(); }

} // namespace

// Walks the whole table and builds new objects for the rows with this tag, in table order. The
// types already name this collection as owner but are not yet in its list or indexes; the caller
// has to insert them, as setupDefaults and decodeContents do. An unknown tag gives an empty
// vector.
std::vector<KesaActivityTypePtr> KesaActivityTypes::defaultActivityTypesAddedInVersion(const char* version)
{
    std::vector<KesaActivityTypePtr> types;
    for (const BuiltInType& b : kBuiltInTypes) {
        // The empty tag picks just the base rows and is no wildcard: "" yields 72 types, "340"
        // yields 6.
        if (std::strcmp(b.version, version) != 0) continue;
        const QString name = QString::fromLatin1(b.name);
        const QString category = QString::fromLatin1(b.category);
        std::optional<platform::Color> color = builtInColorWithName(name, QStringLiteral("at_"));
        // A type without a colour of its own takes that of its category; Yoga would then use
        // "ac:indoors". If that is missing too, the empty optional is handed to the type.
        if (!color) color = builtInColorWithName(category, QString());
        // The name is passed twice, first as id and then as name. The pace list,
        // swimmingActivityTypeId and the nautical units update in decodeContents rely on this
        // fixed id.
        auto type = std::make_shared<KesaActivityType>(this, name, name, builtInImageName(name), color, category,
                                                       b.intensity, b.nautical);
        const NameSet& words = builtInNameSetNamed(b.nameSet);
        type->setActivityPartName(builtInWordOrNull(words.part));
        type->setExerciseName(builtInWordOrNull(words.exercise));
        type->setExerciseIsActiveName(builtInWordOrNull(words.isActive));
        type->setExerciseCountedUnitsName(builtInWordOrNull(words.countedUnits));
        type->setExerciseGroupName(builtInWordOrNull(words.group));
        types.push_back(std::move(type));
    }
    return types;
}

QStringList KesaActivityTypes::defaultIdsOfTypesUsingPace()
{
    QStringList ids;
    for (const char* id : kIdsOfTypesUsingPace) ids << QString::fromLatin1(id);
    return ids;
}

// Adds to the list and the pace set without clearing them, so it suits a collection that has just
// been made or, as in decodeContents, just been emptied. The types enter through insertItem, which
// passes by the undo step and the start of observation in addActivityType.
void KesaActivityTypes::setupDefaults()
{
    // The tags follow the order of the table, which keeps "Other" as the last of 72 + 24 + 6 + 1 +
    // 1 = 104 items.
    for (const char* version : {"", "322", "340", "400", "other"}) addDefaultsToIndex(defaultActivityTypesAddedInVersion(version));
    // The list already holds Orienteering and Track and Field, which decodeContents has to add by
    // itself for archives older than 3.2.2.
    for (const QString& id : defaultIdsOfTypesUsingPace()) m_idsOfTypesUsingPace.insert(id);
}
