/*
 * Serves an activity's track points to a Qt table, converting between stored metric values and the
 * units of the current settings. A static column table drives everything: its order gives the
 * column numbers, its identifiers are the keys for reading and editing a row, and its unit selects
 * the conversion. Reads go through a cache of one row, which has to be dropped whenever the track
 * changes. Edits are converted back and passed to the edit handler, and the table shows them once
 * the track change is reported.
 */
#include "src/app/panes/TrackPointTableModel.h"

#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/units/Units.h"

#include <QColor>
#include <cmath>

using namespace units;

namespace {

using Unit = TrackPointColumnUnit;

// The options are read on each call and not kept, so a changed setting takes effect the next time
// a cell is read.
bool metric(int64_t flag) { return isIncludedUnitFlag(currentUnitOptions(), flag); }

// Rounds to whole seconds before splitting, so that a carry reaches the minutes: 59.6 becomes 60
// and shows as 0:01:00. Hours are neither padded nor wrapped at a day: 3725.4 gives 1:02:05 and
// 90000 gives 25:00:00. The sign is taken off first, so the divisions work on a positive number.
QString durationText(double seconds)
{
    const bool negative = seconds < 0;
    const int64_t total = int64_t(std::llround(std::fabs(seconds)));
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// Stored -> shown for the numeric units.
double shownValue(double stored, Unit unit)
{
    // Must stay the inverse of storedValue, or a value that is opened and confirmed unchanged
    // would drift. A stance time stored as 0.25 shows as 250 here and comes back as 0.25. Short
    // distances follow the elevation setting, not the distance setting.
    switch (unit) {
    case Unit::Elevation:
    case Unit::ShortDistance: return smallDistanceFromMetres(stored, metric(kUnitOptionMetricElevation));
    case Unit::Distance: return distanceFromMetres(stored, metric(kUnitOptionMetricDistance));
    case Unit::Speed: return speedFromMetresPerSecond(stored, metric(kUnitOptionMetricSpeed));
    case Unit::Temperature: return temperatureFromCelsius(stored, metric(kUnitOptionMetricTemperature));
    case Unit::Centimetres: return stored * 100.0;
    case Unit::Milliseconds: return stored * 1000.0;
    default: return stored;
    }
}

// Applies to the value after conversion: a stance time stored as 0.2534 becomes 253.4 and is
// written as 253.
int decimalsOf(Unit unit)
{
    switch (unit) {
    case Unit::Integer: return 0;
    case Unit::Degrees: return 6;
    case Unit::Distance: return 3;
    case Unit::Milliseconds: return 0;
    default: return 1;
    }
}

} // namespace

TrackPointTableModel::TrackPointTableModel(QObject* parent) : QAbstractTableModel(parent) {}

const std::vector<TrackPointColumn>& TrackPointTableModel::columns()
{
    // Built once, on the first call. A row's position is its column number in the model, so
    // inserting or moving a row shifts the numbers; columnOf finds a column by its identifier
    // instead. The last field decides whether flags and setData let the user change the column.
    static const std::vector<TrackPointColumn> table = {
        {"index", "UI:OSX:Trackeditor:Column:Point", Unit::Integer, false},
        {"timeStamp", "UI:OSX:Trackeditor:Column:Time", Unit::Time, false},
        {"latitude", "UI:OSX:Trackeditor:Column:Latitude", Unit::Degrees, true},
        {"longitude", "UI:OSX:Trackeditor:Column:Longitude", Unit::Degrees, true},
        {"altitudeRaw", "UI:OSX:Trackeditor:Column:Recorded Altitude", Unit::Elevation, true},
        {"altitude", "UI:OSX:Trackeditor:Column:Altitude", Unit::Elevation, true},
        {"heartrate", "UI:OSX:Trackeditor:Column:Heart Rate", Unit::Integer, true},
        {"cadence", "UI:OSX:Trackeditor:Column:Cadence", Unit::Integer, true},
        {"power", "UI:OSX:Trackeditor:Column:Power", Unit::Integer, true},
        {"distance", "UI:OSX:Trackeditor:Column:Distance", Unit::Distance, true},
        {"speed", "UI:OSX:Trackeditor:Column:Speed", Unit::Speed, true},
        {"temperature", "UI:OSX:Trackeditor:Column:Temperature", Unit::Temperature, true},
        {"verticalOscillation", "UI:OSX:Trackeditor:Column:Vertical Oscillation", Unit::Centimetres, true},
        {"stanceTime", "UI:OSX:Trackeditor:Column:Stance Time", Unit::Milliseconds, true},
        {"leftRightBalance", "UI:OSX:Trackeditor:Column:Balance", Unit::Percent, true},
        {"distanceFromStart", "UI:OSX:Trackeditor:Column:Distance from Start", Unit::Distance, false},
        {"distanceFromLastPoint", "UI:OSX:Trackeditor:Column:Distance from Last Point", Unit::ShortDistance, false},
        {"durationSinceStart", "UI:OSX:Trackeditor:Column:Duration since Start", Unit::Duration, false},
        {"durationSinceLastPoint", "UI:OSX:Trackeditor:Column:Duration since Last Point", Unit::Duration, false},
        {"speedSinceLastPoint", "UI:OSX:Trackeditor:Column:Speed since Last Point", Unit::Speed, false},
        {"isIgnored", "UI:OSX:Trackeditor:Column:Ignored", Unit::Flag, true},
        {"isSplitPoint", "UI:OSX:Trackeditor:Column:Split Point", Unit::Flag, true},
        {"isForcedStop", "UI:OSX:Trackeditor:Column:Forced Stop", Unit::Flag, true},
    };
    return table;
}

int TrackPointTableModel::columnOf(const QString& identifier)
{
    const auto& table = columns();
    for (size_t i = 0; i < table.size(); ++i)
        if (identifier == QLatin1String(table[i].identifier)) return int(i);
    // Unknown identifiers give -1, which is not a valid column, so test for it before indexing
    // columns().
    return -1;
}

std::span<const TrackPoint> TrackPointTableModel::track() const
{
    // Both a missing activity and an activity without a loaded track give an empty span. The span
    // only refers to the activity's points, so it is fetched anew for each use and not stored.
    const TrackPointVector* points = m_activity ? m_activity->track() : nullptr;
    return points ? std::span<const TrackPoint>(*points) : std::span<const TrackPoint>();
}

void TrackPointTableModel::setActivity(Activity* activity)
{
    m_activity = activity;
    trackChanged();
}

void TrackPointTableModel::trackChanged()
{
    // The rows and the cached row change between the begin and end calls, so that views drop their
    // indexes first and read the new rows only after the reset has ended.
    beginResetModel();
    m_cached.reset();
    if (m_activity && m_activity->track()) m_rows.rebuild(track(), TrackPointChannels::ofActivity(*m_activity));
    else m_rows.clear();
    endResetModel();
}

void TrackPointTableModel::pointsChanged(const std::set<int64_t>& indexes)
{
    // A different number of points means rows were added or removed. dataChanged can only announce
    // new contents of existing rows, so the whole model is reset instead.
    if (int64_t(track().size()) != m_rows.count()) {
        trackChanged();
        return;
    }
    // The cached row may hold values from before the change, and views read again as soon as
    // dataChanged arrives. It is dropped before the signal for that reason.
    m_cached.reset();
    // The set is ordered, so its first element is the lowest changed row. With points 5 and 9
    // changed out of 100, the signal below covers rows 5 to 99. An empty set emits nothing.
    m_rows.update(track(), indexes);
    // The running distances and durations of every later row may move with the changed points.
    if (!indexes.empty() && m_rows.count() > 0)
        emit dataChanged(index(int(std::max<int64_t>(0, *indexes.begin())), 0), index(int(m_rows.count() - 1), columnCount() - 1));
}

void TrackPointTableModel::unitsChanged()
{
    // Rows and cache hold stored values, which do not depend on the display units, so asking for
    // the texts again is enough.
    if (m_rows.count() > 0) emit dataChanged(index(0, 0), index(int(m_rows.count() - 1), columnCount() - 1), {Qt::DisplayRole});
}

TrackPointProxy TrackPointTableModel::proxyAt(int64_t index) const { return m_rows.row(track(), index); }

const TrackPointProxy& TrackPointTableModel::cachedRow(int row) const
{
    // The returned reference points into the cache and holds only until another row is requested
    // or the cache is dropped. Copy the row if it has to live longer.
    if (!m_cached || m_cached->index != row) m_cached = m_rows.row(track(), row);
    return *m_cached;
}

QString TrackPointTableModel::displayText(const platform::Value& stored, TrackPointColumnUnit unit)
{
    // A missing value shows as an empty cell and not as zero, so that an absent heart rate differs
    // from a recorded 0.
    if (stored.isNull()) return {};
    switch (unit) {
    case Unit::Time: {
        // The time of day as the user's locale writes it (its 12- or 24-hour clock), with seconds.
        thread_local platform::DateFormatter clock = [] {
            // The formatter is set up once per thread and reused, as this runs for every time cell
            // that is drawn.
            platform::DateFormatter made;
            made.setDateStyle(platform::DateFormatter::Style::None);
            made.setTimeStyle(platform::DateFormatter::Style::Medium);
            return made;
        }();
        return clock.stringFromDate(stored.toDate());
    }
    case Unit::Duration: return durationText(stored.toDouble());
    // Flag cells carry their state in the check box, so they have no text.
    case Unit::Flag: return {};
    default: return QString::number(shownValue(stored.toDouble(), unit), 'f', decimalsOf(unit));
    }
}

std::optional<double> TrackPointTableModel::storedValue(double shown, TrackPointColumnUnit unit)
{
    // Infinity and NaN can come out of text parsing as valid doubles; they are refused before any
    // conversion.
    if (!std::isfinite(shown)) return std::nullopt;
    switch (unit) {
    case Unit::Elevation:
    case Unit::ShortDistance: return metresFromSmallDistance(shown, metric(kUnitOptionMetricElevation));
    case Unit::Distance: return metresFromDistance(shown, metric(kUnitOptionMetricDistance));
    case Unit::Speed: return metresPerSecondFromSpeed(shown, metric(kUnitOptionMetricSpeed));
    case Unit::Temperature: return celsiusFromTemperature(shown, metric(kUnitOptionMetricTemperature));
    case Unit::Centimetres: return shown / 100.0;
    case Unit::Milliseconds: return shown / 1000.0;
    case Unit::Degrees:
        // Rejects the entry instead of clamping it: 180 is accepted, 180.5 gives no value and
        // setData then refuses the edit.
        if (std::fabs(shown) > 180.0) return std::nullopt;
        return shown;
    // Entered fractions are rounded and not cut off: 71.6 becomes 72.
    case Unit::Integer: return double(std::llround(shown));
    case Unit::Time:
    case Unit::Duration:
    case Unit::Flag: return std::nullopt;
    default: return shown;
    }
}

// Qt asks for the children of cells too. A flat table answers 0 for a valid parent, here and in
// columnCount.
int TrackPointTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.count()); }

int TrackPointTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns().size()); }

QVariant TrackPointTableModel::data(const QModelIndex& index, int role) const
{
    // The row check has to come before cachedRow, which passes the row on without testing it.
    if (!index.isValid() || index.row() >= m_rows.count()) return {};
    const TrackPointColumn& column = columns()[size_t(index.column())];
    const TrackPointProxy& row = cachedRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row.valueForKey(QLatin1String(column.identifier)), column.unit);
    case Qt::EditRole: {
        const platform::Value value = row.valueForKey(QLatin1String(column.identifier));
        // The editor gets the converted number without rounding to the shown decimals, so opening
        // a cell does not lose precision. Times have no numeric form to edit.
        return value.isNull() || column.unit == Unit::Time ? QVariant() : QVariant(shownValue(value.toDouble(), column.unit));
    }
    case Qt::CheckStateRole:
        // An invalid answer keeps Qt from drawing a check box in the other columns.
        if (column.unit != Unit::Flag) return {};
        return row.valueForKey(QLatin1String(column.identifier)).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: return row.pointTextColor().toQColor();
    case Qt::TextAlignmentRole:
        return column.unit == Unit::Time ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
}

Qt::ItemFlags TrackPointTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TrackPointColumn& column = columns()[size_t(index.column())];
    if (!column.editable) return flags;
    // Flags are toggled through the check box and never opened in a text editor, so they return
    // before the test for a missing value.
    if (column.unit == Unit::Flag) return flags | Qt::ItemIsUserCheckable;
    // A channel the row has no value for stays empty.
    if (!cachedRow(index.row()).valueForKey(QLatin1String(column.identifier)).isNull()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool TrackPointTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Without an edit handler each edit is refused, which makes the table read-only.
    if (!index.isValid() || index.row() >= m_rows.count() || !m_edit) return false;
    const TrackPointColumn& column = columns()[size_t(index.column())];
    if (!column.editable) return false;
    const QString key = QLatin1String(column.identifier);
    if (column.unit == Unit::Flag) {
        if (role != Qt::CheckStateRole) return false;
        // No dataChanged is emitted here, because the model has changed nothing itself. The cell
        // is refreshed when the change comes back through pointsChanged or trackChanged.
        m_edit(index.row(), key, platform::Value(value.toInt() == Qt::Checked));
        return true;
    }
    if (role != Qt::EditRole) return false;
    bool ok = false;
    const double shown = value.toDouble(&ok);
    // Text that is not a number, including empty text, leaves ok false and is refused like an
    // out-of-range value.
    const std::optional<double> stored = ok ? storedValue(shown, column.unit) : std::nullopt;
    if (!stored) return false;
    // storedValue has already rounded integer columns, so the cast drops no fraction.
    if (column.unit == Unit::Integer) m_edit(index.row(), key, platform::Value(int64_t(*stored)));
    else m_edit(index.row(), key, platform::Value(*stored));
    return true;
}

QVariant TrackPointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return platform::localized(QLatin1String(columns()[size_t(section)].titleKey));
    // Gives header users the column's stable identifier, independent of its position and of the
    // translated title.
    if (role == platform::ArrayControllerItemModel::kColumnIdentifierRole) return QLatin1String(columns()[size_t(section)].identifier);
    return {};
}
