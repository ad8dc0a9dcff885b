#pragma once

#include "platform/foundation/values/Observable.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class TrackPointMarker;
using TrackPointMarkerPtr = std::shared_ptr<TrackPointMarker>;

// A marker the user places on a track point, by the point's index: a title and the switches that
// choose which values its label shows on the map and the chart.
class TrackPointMarker : public platform::Observable {
public:
    // Decoding starts from all switches off; a new marker uses markerWithIndex.
    TrackPointMarker() = default;
    explicit TrackPointMarker(int64_t index);
    static TrackPointMarkerPtr markerWithIndex(int64_t index);
    const char* className() const override { return "TrackPointMarker"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    int64_t index() const { return m_index; }
    void setIndex(int64_t v) { changeValue(QStringLiteral("index"), m_index, v); }
    // Null: no title.
    QString title() const { return m_title; }
    void setTitle(const QString& v) { changeValue(QStringLiteral("title"), m_title, v); }

#define MARKER_SWITCH(name, Name)                                                                         \
    bool name() const { return m_##name; }                                                                \
    void set##Name(bool v) { changeValue(QStringLiteral(#name), m_##name, v); }
    MARKER_SWITCH(showDuration, ShowDuration)
    MARKER_SWITCH(showPace, ShowPace)
    MARKER_SWITCH(showSpeed, ShowSpeed)
    MARKER_SWITCH(showDistance, ShowDistance)
    MARKER_SWITCH(relativeToPreviousMarker, RelativeToPreviousMarker)
    MARKER_SWITCH(showCoordinate, ShowCoordinate)
    MARKER_SWITCH(showTimeOfDay, ShowTimeOfDay)
    MARKER_SWITCH(showAltitude, ShowAltitude)
    MARKER_SWITCH(showGradient, ShowGradient)
    MARKER_SWITCH(showHeartrate, ShowHeartrate)
    MARKER_SWITCH(showCadence, ShowCadence)
    MARKER_SWITCH(showPower, ShowPower)
    MARKER_SWITCH(showCalories, ShowCalories)
#undef MARKER_SWITCH

    // The keys of what the marker's label shows: the title and every switch (observers of a shown
    // label watch these).
    static const std::vector<QString>& labelKeys();

    // -1, 0 or 1 by index.
    int compareIndex(const TrackPointMarker& other) const
    {
        return m_index < other.m_index ? -1 : (m_index > other.m_index ? 1 : 0);
    }

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    int64_t m_index = 0;
    QString m_title;
    bool m_showDuration = false;
    bool m_showPace = false;
    bool m_showSpeed = false;
    bool m_showDistance = false;
    bool m_relativeToPreviousMarker = false;
    bool m_showCoordinate = false;
    bool m_showTimeOfDay = false;
    bool m_showAltitude = false;
    bool m_showGradient = false;
    bool m_showHeartrate = false;
    bool m_showCadence = false;
    bool m_showPower = false;
    bool m_showCalories = false;
};
