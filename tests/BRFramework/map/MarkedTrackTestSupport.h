/*
 * Puts a track with markers, selections and editing on top of the controller fixture, and records
 * what the track controller reports. MarkedTrackFixture turns view points into coordinates, adds
 * the track with its three recorders and updates it, so markers can be queried straight after
 * construction. Events passed to send() go through the map controller, and their effects show up
 * in the recorders' word lists. row() supplies evenly spaced points for such tracks.
 */
#pragma once

#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "MapControllerTestSupport.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace maptest {

// Answers every bubble with two lines and records the other messages, one word each.
class RecordingMarkerDelegate : public BRMapTrackControllerMarkerDelegate {
public:
    platform::ValueArray trackControllerNeedsMetricsForMarker(BRMapTrackController&, const BRMapMultilineMetricMarker&,
                                                              const BRMapCoordinatePtr&) override
    {
        return lines(QStringLiteral("point"));
    }
    platform::ValueArray trackControllerNeedsMetricsForSelection(BRMapTrackController&,
                                                                 const BRMapTrackSelectionPtr& selection) override
    {
        // A selection from index 3 to 7 gets the first line "3 to 7", so a bubble's text shows
        // which selection it was made for.
        return lines(QStringLiteral("%1 to %2").arg(selection->startIndex()).arg(selection->endIndex()));
    }
    QString trackControllerNeedsPlaceholderText(BRMapTrackController&) override { return QStringLiteral("Run"); }
    void trackControllerDidClickOnMetricsMarker(BRMapTrackController&, const BRMapMultilineMetricMarker&,
                                                const BRMapCoordinatePtr&, const platform::InputEvent&) override
    {
        events << QStringLiteral("click");
    }
    void trackControllerDidTearOffMetrics(BRMapTrackController&, const BRMapMultilineMetricMarker&,
                                          const BRMapCoordinatePtr&, const platform::InputEvent&) override
    {
        events << QStringLiteral("tearOff");
    }
    // Builds the two-line answer, one dictionary per line of text. Only the first line varies; the
    // second is fixed, so tests can tell bubbles apart by their first line.
    static platform::ValueArray lines(const QString& first)
    {
        return {platform::ValueDictionary{{BRMarkerMetricTextInfoKey, first}},
                platform::ValueDictionary{{BRMarkerMetricTextInfoKey, QStringLiteral("12.4 km  1:02:03")}}};
    }
    QStringList events;
};

class RecordingEditor : public BRMapTrackControllerEditorDelegate {
public:
    void trackControllerDidSelectCoordinates(BRMapTrackController&, const std::vector<BRMapCoordinatePtr>& c) override
    {
        events << QStringLiteral("select(%1)").arg(c.size());
    }
    void trackControllerDidMoveCoordinates(BRMapTrackController&, const std::vector<BRMapCoordinatePtr>& c) override
    {
        events << QStringLiteral("move(%1)").arg(c.size());
        // Holds the coordinates of the latest move only, whereas events keeps one word for each
        // move.
        moved = c;
    }
    QStringList events;
    std::vector<BRMapCoordinatePtr> moved;
};

class RecordingSelections : public BRMapTrackControllerSelectionDelegate {
public:
    void trackControllerWillRemoveSelection(BRMapTrackController&, const BRMapTrackSelectionPtr&) override
    {
        events << QStringLiteral("willRemove");
    }
    void trackControllerWillRemoveSelections(BRMapTrackController&, const std::vector<BRMapTrackSelectionPtr>& all) override
    {
        events << QStringLiteral("willRemoveAll(%1)").arg(all.size());
    }
    void trackControllerDidAddSelection(BRMapTrackController&, const BRMapTrackSelectionPtr& s) override
    {
        events << QStringLiteral("didAdd(%1,%2)").arg(s->startIndex()).arg(s->endIndex());
    }
    void trackControllerDidUpdateSelection(BRMapTrackController&, const BRMapTrackSelectionPtr& s) override
    {
        events << QStringLiteral("didUpdate(%1,%2)").arg(s->startIndex()).arg(s->endIndex());
    }
    // Starting and ending a drag leave no word, so tests that compare the whole list see only
    // additions, updates and removals.
    void trackControllerStartedDraggingSelection(BRMapTrackController&, const BRMapTrackSelectionPtr&) override {}
    void trackControllerDidEndDraggingSelection(BRMapTrackController&) override {}
    QStringList events;
};

// A map controller with one track through the view points given (the coordinates under them at
// the zoom given), with its own marker controller and recording delegates.
struct MarkedTrackFixture : ControllerFixture {
    explicit MarkedTrackFixture(const std::vector<platform::Point>& viewPoints, double zoom = 10)
    {
        // The zoom has to be set before the loop below, because coordinateAtPoint() converts with
        // the map's current state. At another zoom the same view points would give other
        // coordinates.
        map().setZoom(zoom);
        auto coordinates = std::make_shared<BRMapTrack>();
        for (platform::Point p : viewPoints) coordinates->push_back(map().coordinateAtPoint(p));
        track = controller->addTrack(coordinates, false, &selections, true, &markerDelegate, &editor);
        controller->updateTrackOfController(*track);
    }
    // Runs before the members are destroyed. The base class's controller outlives the three
    // recorders below, so the tracks that point to them have to go first.
    ~MarkedTrackFixture() { controller->removeAllTracks(); }
    BRMapTrackMarkerController& markers() const { return *track->markerController(); }
    BRMapCoordinatePtr coordinate(size_t i) const { return (*track->track())[i]; }
    platform::Point pointOf(size_t i) const { return coordinate(i)->mapPoint(); }
    // The arrows' track points' x, left to right.
    std::vector<double> arrowXs() const
    {
        std::vector<double> xs;
        // A missing marker list is allowed for and gives an empty result. The x values are rounded
        // so that tests can compare whole numbers: 99.7 becomes 100.
        if (auto arrows = markers().allMarkersOfClass<BRMapDirectionMarker>())
            for (const auto& arrow : *arrows) xs.push_back(std::round(arrow->coordinate()->mapPoint().x));
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    bool send(const platform::InputEvent& event) { return controller->handleEvent(event); }

    RecordingSelections selections;
    RecordingMarkerDelegate markerDelegate;
    RecordingEditor editor;
    std::shared_ptr<BRMapTrackController> track;
};

// Points from..to along x every step, at height y.
inline std::vector<platform::Point> row(double from, double to, double step, double y)
{
    std::vector<platform::Point> out;
    // The small tolerance keeps the end point despite rounding: from 0 to 0.3 by 0.1 the sum
    // reaches 0.30000000000000004, which a plain comparison would drop. The step must be positive,
    // and a start beyond the end gives an empty list.
    for (double x = from; x <= to + 1e-9; x += step) out.push_back({x, y});
    return out;
}

} // namespace maptest
