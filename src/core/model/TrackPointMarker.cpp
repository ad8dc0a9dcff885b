/*
 * Builds a track point marker, describes its properties and moves it in and out of a keyed
 * archive. One switch list feeds the label keys, the encoder and the decoder, so those three stay
 * in step, while the property table and the class's fields name the switches separately. A new
 * switch therefore has to be added in the header, in the table and in the list.
 */
#include "src/core/model/TrackPointMarker.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

// Names just the switches that start on; the others stay off through the header's default member
// values, and the title stays null.
TrackPointMarker::TrackPointMarker(int64_t index)
    : m_index(index), m_showDuration(true), m_showDistance(true), m_showAltitude(true)
{
}

TrackPointMarkerPtr TrackPointMarker::markerWithIndex(int64_t index) { return std::make_shared<TrackPointMarker>(index); }

const platform::PropertyTable& TrackPointMarker::staticPropertyTable()
{
    using M = TrackPointMarker;
    // Starts from a copy of the base class's table, so the inherited properties stay reachable
    // beside the marker's own.
    static const platform::PropertyTable table = platform::PropertyTable(Observable::staticPropertyTable())
        .property("index", &M::index, &M::setIndex)
        .property("title", &M::title, &M::setTitle)
        .property("showDuration", &M::showDuration, &M::setShowDuration)
        .property("showPace", &M::showPace, &M::setShowPace)
        .property("showSpeed", &M::showSpeed, &M::setShowSpeed)
        .property("showDistance", &M::showDistance, &M::setShowDistance)
        .property("relativeToPreviousMarker", &M::relativeToPreviousMarker, &M::setRelativeToPreviousMarker)
        .property("showCoordinate", &M::showCoordinate, &M::setShowCoordinate)
        .property("showTimeOfDay", &M::showTimeOfDay, &M::setShowTimeOfDay)
        .property("showAltitude", &M::showAltitude, &M::setShowAltitude)
        .property("showGradient", &M::showGradient, &M::setShowGradient)
        .property("showHeartrate", &M::showHeartrate, &M::setShowHeartrate)
        .property("showCadence", &M::showCadence, &M::setShowCadence)
        .property("showPower", &M::showPower, &M::setShowPower)
        .property("showCalories", &M::showCalories, &M::setShowCalories);
    return table;
}

// The switches in their stored order.
#define MARKER_SWITCHES(X)                                                                                \
    X(showDuration) X(showPace) X(showSpeed) X(showDistance) X(relativeToPreviousMarker) X(showCoordinate) \
    X(showTimeOfDay) X(showAltitude) X(showGradient) X(showHeartrate) X(showCadence) X(showPower)          \
    X(showCalories)

const std::vector<QString>& TrackPointMarker::labelKeys()
{
#define SWITCH_KEY(name) QStringLiteral(#name),
    // Gives 14 keys, the title and 13 switches. The index is left out, as it is no part of the
    // label.
    static const std::vector<QString> keys = {QStringLiteral("title"), MARKER_SWITCHES(SWITCH_KEY)};
#undef SWITCH_KEY
    return keys;
}

void TrackPointMarker::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInteger(m_index, u"index");
    // A null title is stored as a null value, which decoding turns back into a null string.
    coder.encodeObject(m_title.isNull() ? platform::Value() : platform::Value(m_title), u"title");
// The switch's name serves as archive key and field suffix: showPace stores m_showPace under
// "showPace". Renaming a switch therefore changes the key looked up in existing archives.
#define ENCODE_SWITCH(name) coder.encodeBool(m_##name, QLatin1StringView(#name));
    MARKER_SWITCHES(ENCODE_SWITCH)
#undef ENCODE_SWITCH
}

bool TrackPointMarker::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Fields are assigned directly, without the setters' changeValue, and may already be
    // overwritten when the result is false.
    m_index = coder.decodeIntegerForKey(u"index");
    const platform::Value title = coder.decodeObjectOfClass("NSString", u"title");
    m_title = title.isString() ? title.toString() : QString();
#define DECODE_SWITCH(name) m_##name = coder.decodeBoolForKey(QLatin1StringView(#name));
    MARKER_SWITCHES(DECODE_SWITCH)
#undef DECODE_SWITCH
    return !coder.hasFailed();
}
