#pragma once

#include "src/core/import/json/KesaJSONFormReader.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Reads the two JSON shapes of saved runs of the running-sensor service, each one activity:
//  - the run document ("plusService"): summary, route name, description, heart-rate and cadence
//    series at fixed intervals, and time-stamped waypoints;
//  - the activity document ("activity"): start, totals and waypoints without time.
// One instance reads one shape; the dispatch holds one of each.
class KesaNikePlusJSONReader final : public KesaJSONFormReader {
public:
    enum class Shape { RunDocument, ActivityDocument };
    explicit KesaNikePlusJSONReader(Shape shape) : m_shape(shape) {}

    QString rootKey() const override;
    // A run document needs waypoints or a complete summary (distance, duration, start); an
    // activity document needs a start and waypoints or a duration.
    bool importWrappedObject(KesaJSONImport& context, const platform::ValueDictionary& object) override;

private:
    // A series of values sampled every `interval` seconds, handed out to waypoints as they pass.
    struct Series {
        QStringList values;
        int64_t interval = 0;
    };

    static bool importNikePlusServiceJSON(KesaJSONImport& context, const platform::ValueDictionary& object);
    static bool importNikePlusJSONSportsData(KesaJSONImport& context, const platform::ValueDictionary& sportsData,
                                             Series& heartrate, Series& cadence);
    static bool importNikePlusJSONWaypointList(KesaJSONImport& context, const platform::ValueArray& waypoints,
                                               const Series& heartrate, const Series& cadence);
    static bool importNikePlusActivityJSON(KesaJSONImport& context, const platform::ValueDictionary& object);

    Shape m_shape;
};
