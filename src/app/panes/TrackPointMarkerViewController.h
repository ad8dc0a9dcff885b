#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"

#include <QPointer>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class TrackPointMarker;

// The popover that edits one user marker of a track: its title and the switches of the values its
// label shows. Switches write into the marker at once; the title is written when its field ends
// editing (Return, or the focus leaving it). Done commits the field being edited and closes;
// Escape discards the edit still pending in the field and closes. Main thread only.
class TrackPointMarkerViewController : public BRShapeWindowViewController {
public:
    TrackPointMarkerViewController();
    ~TrackPointMarkerViewController() override;

    const std::shared_ptr<TrackPointMarker>& marker() const { return m_marker; }
    void setMarker(std::shared_ptr<TrackPointMarker> marker);
    // Index and location are not used: the caller places the window.
    void editTrackPointMarker(std::shared_ptr<TrackPointMarker> marker, int64_t trackIndex, const QRectF& mapLocation);
    void doneEdit() { finishEditing(); }

    // Commits the pending edit and lets go of the marker.
    void disconnectObject() override;
    // Drops the edit still pending in the title field.
    void cancelEdits() override;

    QLineEdit* titleField() const { return m_titleField; }
    QCheckBox* switchForKey(const QString& key) const;

private:
    void commitEditing();
    void loadFromMarker();

    std::shared_ptr<TrackPointMarker> m_marker;
    QPointer<QLineEdit> m_titleField;
    std::vector<std::pair<QString, QPointer<QCheckBox>>> m_switches;
};

// The shape window of the marker popover: its content is a TrackPointMarkerViewController.
class TrackPointMarkerWindowController : public BRShapeWindowController {
public:
    TrackPointMarkerWindowController(std::shared_ptr<TrackPointMarker> marker, int64_t trackIndex, const QRectF& mapLocation);
};
