#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Object.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

class Activity;
namespace platform {
class KeyedArchiver;
}

// An activity's summary file in the package: the activity's summary archive under "activity" and,
// beside it at the top of the archive, a record of the track file saved with it: its CRC-32
// ("trackFileCRC32") and the epoch of the records ("trackRecordEpoch"). A save writes the two files
// one after the other, so a save stopped between them and then copied without its hidden files, or
// robbed of a temporary file, can leave a summary beside another save's track; the point count
// tells most such pairs apart, the record every one, also two tracks of as many points.
//
// Older versions read "activity" alone, so the record is nothing to them; but they may save a
// track without its summary (an edit that changes no summary value), leaving a record that no
// longer describes the track. The epoch guards against that: it stands at the top of "core" too,
// which every save rewrites and which an older version's save writes without it. A record counts
// only while its epoch is the one in "core"; a package whose "core" has none (an older version
// saved it last, or never a newer one) trusts no record, and its next save starts a new epoch.
// Summaries without a record (older versions', activities without a track) are checked by the
// point count alone. The peer exchange never carries a record.
//
// Writing is split because a save compresses its tracks where it writes them, often on another
// thread than the one that took the activity: the activity is encoded at once (main thread), and
// the file is ended, with the record, once its track file is made.
class KesaDataPackageSummaryFile {
public:
    static constexpr const char* kTrackDigestKey = "trackFileCRC32";
    static constexpr const char* kEpochKey = "trackRecordEpoch";

    struct TrackRecord {
        uint32_t digest = 0;
        int64_t epoch = 0; // above 0
    };

    // Encodes the activity's summary archive now; nothing of the activity is kept.
    explicit KesaDataPackageSummaryFile(const std::shared_ptr<Activity>& activity);
    ~KesaDataPackageSummaryFile();
    KesaDataPackageSummaryFile(KesaDataPackageSummaryFile&&) noexcept;
    KesaDataPackageSummaryFile& operator=(KesaDataPackageSummaryFile&&) noexcept;

    // The file's bytes, with the record of its track file when there is one (any thread; once).
    // Without a record they are the activity's summary archive byte for byte.
    QByteArray finish(std::optional<TrackRecord> record);

    // What a summary file holds: the activity (nullptr with *error when it does not read), and the
    // record of its track file when it has a whole one.
    struct Read {
        std::shared_ptr<Activity> activity;
        std::optional<TrackRecord> record;
    };
    static Read read(const QByteArray& bytes, platform::Error* error = nullptr);

    // The digest a record holds of a track file's bytes.
    static uint32_t trackDigest(const QByteArray& trackFile);

    // "core": the document's archive under "core", with the epoch beside it (none when 0), and the
    // epoch read back (0 when there is none).
    static QByteArray archivedCore(const platform::ObjectPtr& document, int64_t epoch);
    static int64_t epochOfCore(const QByteArray& core);
    // A new epoch (random, above 0).
    static int64_t newEpoch();

private:
    std::unique_ptr<platform::KeyedArchiver> m_archiver;
    std::optional<QByteArray> m_bytes;
};
