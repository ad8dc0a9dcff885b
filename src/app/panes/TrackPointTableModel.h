#pragma once

#include "src/presentation/panes/TrackPointProxy.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>

class Activity;

// How a column turns a stored value into what the table shows and back (the display units of the
// application settings at the moment of the call).
enum class TrackPointColumnUnit {
    Integer,       // a count (row number, heart rate, cadence, power)
    Time,          // a time of day
    Degrees,       // latitude and longitude
    Elevation,     // metres or feet
    ShortDistance, // metres or feet
    Distance,      // kilometres or miles
    Speed,         // km/h or mph
    Temperature,   // °C or °F
    Centimetres,   // stored in metres
    Milliseconds,  // stored in seconds
    Percent,
    Duration,      // h:mm:ss
    Flag,          // a check box
};

struct TrackPointColumn {
    const char* identifier; // the row property
    const char* titleKey;   // text key of its title
    TrackPointColumnUnit unit;
    bool editable;
};

// The editor's table over one activity's track: row i is track point i. A row's values are made
// when the table asks for them (TrackPointRows::row), from the activity's loaded track; nothing is
// kept per row but the rows' distance steps. Edits are handed to the edit handler with the row's
// index, the row property and the stored value (null clears); the model itself never writes.
//
// The activity is not owned; the editor sets it (or none) and tells the model of track changes
// (pointsChanged, trackChanged) and of unit changes (unitsChanged). Main thread only.
class TrackPointTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using EditHandler = std::function<void(int64_t index, const QString& key, const platform::Value& value)>;

    explicit TrackPointTableModel(QObject* parent = nullptr);

    static const std::vector<TrackPointColumn>& columns();
    static int columnOf(const QString& identifier);

    void setEditHandler(EditHandler handler) { m_edit = std::move(handler); }
    // Rebuilds every row from the activity's loaded track (none: no rows).
    void setActivity(Activity* activity);
    Activity* activity() const { return m_activity; }
    void trackChanged();
    void pointsChanged(const std::set<int64_t>& indexes);
    void unitsChanged();
    const TrackPointRows& rows() const { return m_rows; }
    // Row i, made now (0 <= index < rowCount()).
    TrackPointProxy proxyAt(int64_t index) const;

    // The shown text of a stored value in a column's unit, and the stored value of an entered one.
    static QString displayText(const platform::Value& stored, TrackPointColumnUnit unit);
    static std::optional<double> storedValue(double shown, TrackPointColumnUnit unit);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::span<const TrackPoint> track() const;
    const TrackPointProxy& cachedRow(int row) const;

    Activity* m_activity = nullptr;
    TrackPointRows m_rows;
    EditHandler m_edit;
    // The row last made: a table asks for every column of a row in turn.
    mutable std::optional<TrackPointProxy> m_cached;
};
