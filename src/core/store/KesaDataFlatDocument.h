#pragma once

#include "src/core/model/Activity.h"

#include <vector>

class KesaActivityTypes;
class KesaEquipment;
namespace platform {
class KeyedUnarchiver;
}

// A flat document of an older version keeps everything but its settings in the root's one
// archive, and lacks what later versions added: equipment items, activity types and the energy of
// powered activities. The root reads such an archive with these steps and brings its data up to
// date before anything observes the activities, so none of it is recorded for undo.
//
// Stateless; each step works on the lists and members it is given. Runs where the root is read
// (a reading thread, before anyone else can reach the root).
class KesaDataFlatDocument {
public:
    KesaDataFlatDocument() = delete;

    // The activity list of the archive: stored inline ("activities"), or as one archived summary
    // per activity ("act0", "act1"...; an entry that is missing or cannot be read is skipped).
    static std::vector<ActivityPtr> decodeActivities(platform::KeyedUnarchiver& coder);

    // What a document of that age lacks, decided while its archive is read.
    struct Upgrades {
        bool activityTypes = false; // the archive holds no activity types
        bool equipment = false;     // the archive holds no equipment
        bool energy = false;        // the archive lacks the energy mark
    };
    static void upgrade(const std::vector<ActivityPtr>& activities, KesaEquipment& equipment, KesaActivityTypes& types,
                        Upgrades upgrades);

    // The free equipment text of each activity becomes items (made when missing) that count it:
    // lists were written with "," or ";", and the separator that splits more wins ("," on a tie).
    static void updateEquipment(const std::vector<ActivityPtr>& activities, KesaEquipment& equipment);
    // An activity with power but without energy gets the energy of its track, and so does each of
    // its laps without one. Tracks come from the archive's inline points.
    static void updateEnergy(const std::vector<ActivityPtr>& activities);
    // Type names (or ids) become the ids of the types they name; a name no type has makes one.
    static void upgradeActivityTypes(const std::vector<ActivityPtr>& activities, KesaActivityTypes& types);
};
