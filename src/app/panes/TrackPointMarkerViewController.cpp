/*
 * Builds a small form, a title field and a column of check boxes, and keeps it in step with one
 * shared marker. Setting a marker fills the controls; after that a toggled box writes straight
 * into the marker under its key, while the title waits for commitEditing. The check boxes come
 * from one table, so that building, loading and looking up a switch all go by the same keys. The
 * marker may be null, which shows an empty title and cleared boxes.
 */
#include "src/app/panes/TrackPointMarkerViewController.h"

#include "platform/foundation/text/TextTable.h"
#include "src/core/model/TrackPointMarker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The marker's switches, in the order the popover lists them.
const std::pair<const char*, const char*> kSwitches[] = {
    {"showDuration", "UI:MARKER:Duration"},     {"showDistance", "UI:MARKER:Distance"},
    {"showPace", "UI:MARKER:Pace"},             {"showSpeed", "UI:MARKER:Speed"},
    {"relativeToPreviousMarker", "UI:MARKER:From Previous Marker"},
    {"showCoordinate", "UI:MARKER:Coordinate"}, {"showTimeOfDay", "UI:MARKER:Time of Day"},
    {"showAltitude", "UI:MARKER:Altitude"},     {"showGradient", "UI:MARKER:Gradient"},
    {"showHeartrate", "UI:MARKER:Heart Rate"},  {"showCadence", "UI:MARKER:Cadence"},
    {"showPower", "UI:MARKER:Power"},           {"showCalories", "UI:MARKER:Calories"},
};

} // namespace

TrackPointMarkerViewController::TrackPointMarkerViewController() : BRShapeWindowViewController(new QWidget())
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("TrackPointMarkerDetails"));
    auto* layout = new QVBoxLayout(root);
    m_titleField = new QLineEdit(root);
    m_titleField->setPlaceholderText(platform::localized(QStringLiteral("UI:MARKER:Title")));
    layout->addWidget(m_titleField);
    QObject::connect(m_titleField, &QLineEdit::editingFinished, root, [this] { commitEditing(); });
    for (const auto& [key, title] : kSwitches) {
        auto* box = new QCheckBox(platform::localized(QString::fromUtf8(title)), root);
        const QString name = QString::fromLatin1(key);
        // The comparison keeps a toggle that matches the marker's value from being written again
        // as a change.
        QObject::connect(box, &QCheckBox::toggled, box, [this, name](bool on) {
            if (m_marker && m_marker->valueForKey(name).toBool() != on) m_marker->setValueForKey(platform::Value(on), name);
        });
        layout->addWidget(box);
        m_switches.emplace_back(name, box);
    }
    auto* done = new QPushButton(platform::localized(QStringLiteral("UI:MARKER:Done")), root);
    QObject::connect(done, &QPushButton::clicked, root, [this] { doneEdit(); });
    layout->addWidget(done);
}

TrackPointMarkerViewController::~TrackPointMarkerViewController() = default;

void TrackPointMarkerViewController::setMarker(std::shared_ptr<TrackPointMarker> marker)
{
    m_marker = std::move(marker);
    loadFromMarker();
}

void TrackPointMarkerViewController::editTrackPointMarker(std::shared_ptr<TrackPointMarker> marker, int64_t, const QRectF&)
{
    setMarker(std::move(marker));
}

QCheckBox* TrackPointMarkerViewController::switchForKey(const QString& key) const
{
    for (const auto& [name, box] : m_switches)
        if (name == key) return box;
    return nullptr;
}

void TrackPointMarkerViewController::loadFromMarker()
{
    m_titleField->setText(m_marker ? m_marker->title() : QString());
    for (const auto& [name, box] : m_switches) {
        // setChecked would emit toggled and run the handler that writes into the marker; loading
        // has to stay a pure read. The title needs no blocker, as setText does not emit
        // editingFinished.
        const QSignalBlocker blocker(box);
        box->setChecked(m_marker && m_marker->valueForKey(name).toBool());
    }
}

void TrackPointMarkerViewController::commitEditing()
{
    // QLineEdit can report the end of editing more than once, for instance on Return and again
    // when the focus leaves. An unchanged title is therefore not written a second time.
    if (m_marker && m_titleField && m_titleField->text() != m_marker->title()) m_marker->setTitle(m_titleField->text());
}

void TrackPointMarkerViewController::disconnectObject()
{
    if (!m_marker) return;
    // The commit has to come before the reset, since commitEditing does nothing without a marker.
    commitEditing();
    m_marker.reset();
}

void TrackPointMarkerViewController::cancelEdits()
{
    // With the marker's own title back in the field, a later commitEditing finds no difference and
    // writes nothing.
    if (m_titleField) m_titleField->setText(m_marker ? m_marker->title() : QString());
}

TrackPointMarkerWindowController::TrackPointMarkerWindowController(std::shared_ptr<TrackPointMarker> marker,
                                                                   int64_t trackIndex, const QRectF& mapLocation)
{
    auto content = std::make_shared<TrackPointMarkerViewController>();
    content->editTrackPointMarker(std::move(marker), trackIndex, mapLocation);
    setViewController(std::move(content));
}
