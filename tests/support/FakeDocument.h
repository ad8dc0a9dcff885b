#pragma once

// The document as its activities and the track coordinator see it, for tests and benchmarks: a
// package of track files by unique id, activity types made up from their ids, the ids of the latest
// import, and no athlete or preferences. Tracks load either at once on the calling thread (the
// default, so that a test reads a track right after asking for it) or through the document's own
// queued loads (KesaDataTrackCoordinator with its wait).

#include "platform/foundation/values/KeyedArchiver.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/model/KesaDocumentServices.h"

#include <map>
#include <mutex>

namespace testsupport {

// A type of that id named "Type <id>" (no category, no words).
inline std::shared_ptr<KesaActivityType> makeFakeActivityType(const QString& id)
{
    return std::make_shared<KesaActivityType>(nullptr, id, QStringLiteral("Type ") + id, QString(), std::nullopt,
                                              QString(), KesaIntensityAssignmentNone, false);
}

// Loads a track at once on the calling thread, decoding it as the document's coordinator does
// (its pure read), and installs it; nothing is queued or pending.
class ImmediateTrackCoordinator : public KesaTrackCoordinator {
public:
    explicit ImmediateTrackCoordinator(KesaDataTrackCoordinator& reader) : m_reader(reader) {}

    void makeTrackAvailableForActivity(Activity& activity) override { makeTrackAvailableForActivityImmediately(activity); }
    void makeTrackAvailableForActivityImmediately(Activity& activity) override
    {
        activity.setTrack(loadTrackForActivityImmediately(activity));
    }
    std::optional<TrackPointVector> loadTrackForActivityImmediately(Activity& activity) override
    {
        return m_reader.loadTrackForActivityImmediately(activity);
    }
    void relinquishTrackForActivity(Activity&) override {}

private:
    KesaDataTrackCoordinator& m_reader;
};

class FakeDocument : public KesaDocumentServices {
public:
    enum class Loading { Immediate, Queued };

    // loadDelaySeconds: the wait of each queued load (Loading::Queued).
    explicit FakeDocument(Loading loading = Loading::Immediate, double loadDelaySeconds = 0.05)
        : coordinator(this, loadDelaySeconds), m_immediate(coordinator), m_loading(loading)
    {
    }

    // The package's track file of an activity (nullptr removes it).
    void setTrackFile(const QString& uniqueId, platform::FileWrapperPtr wrapper)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (wrapper) m_files[uniqueId] = std::move(wrapper);
        else m_files.erase(uniqueId);
    }
    // A track file holding those compressed bytes, as Activity::makeTrackFileWrapper writes it.
    void setCompressedTrack(const QString& uniqueId, const QByteArray& compressed)
    {
        platform::KeyedArchiver archiver;
        archiver.encodeObject(platform::Value(compressed), u"compressedTrackCache");
        setTrackFile(uniqueId, platform::FileWrapper::regularFileWithContents(archiver.encodedData()));
    }
    void removeTrackFiles()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.clear();
    }
    // An activity as the document holds it after opening: the summary only, the track in the
    // package.
    ActivityPtr addPackagedActivity(const TrackPointVector& track)
    {
        ActivityPtr original = Activity::activityWithTrack(track);
        setTrackFile(original->uniqueId(), original->makeTrackFileWrapper());
        ActivityPtr stored = Activity::activityFromArchive(Activity::archivedSummary(original));
        stored->setKesaData(this);
        return stored;
    }

    KesaTrackCoordinator* trackCoordinator() override
    {
        return m_loading == Loading::Queued ? static_cast<KesaTrackCoordinator*>(&coordinator) : &m_immediate;
    }
    std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override
    {
        return typeId.isEmpty() ? nullptr : makeFakeActivityType(typeId);
    }
    QString makeEquipmentListForIds(const QStringList& ids) const override { return ids.join(QStringLiteral(", ")); }
    QStringList findPartsOf(const QStringList&) const override { return {}; }
    QStringList latestImportActivityIds() const override { return latestImports; }
    KesaAthlete* athlete() const override { return nullptr; }
    KesaDocumentPreferences* preferences() const override { return nullptr; }
    platform::FileWrapperPtr trackWrapperForUniqueId(const QString& uniqueId) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_files.find(uniqueId);
        return it == m_files.end() ? nullptr : it->second;
    }

    QStringList latestImports;

private:
    // Declared before the coordinator: a queued load still running when the document goes reads
    // them until the coordinator's destructor has waited for it.
    mutable std::mutex m_mutex;
    std::map<QString, platform::FileWrapperPtr> m_files;

public:
    // The document's own coordinator; it serves the queued loads and reads for the immediate ones.
    KesaDataTrackCoordinator coordinator;

private:
    ImmediateTrackCoordinator m_immediate;
    Loading m_loading;
};

} // namespace testsupport
