#include "src/core/store/KesaDataPackageSummaryFile.h"

#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/Activity.h"

#include <QRandomGenerator>

KesaDataPackageSummaryFile::KesaDataPackageSummaryFile(const std::shared_ptr<Activity>& activity)
    : m_archiver(std::make_unique<platform::KeyedArchiver>())
{
    // As Activity::archivedSummary writes it, so that a file without a record is that archive.
    m_archiver->encodeObject(platform::Value(platform::ObjectPtr(activity)), u"activity");
    // The file may be ended on the saving thread, which must not hold the activity or its parts
    // (the last reference to one would then go there).
    m_archiver->releaseWrittenObjects();
}

KesaDataPackageSummaryFile::~KesaDataPackageSummaryFile() = default;
KesaDataPackageSummaryFile::KesaDataPackageSummaryFile(KesaDataPackageSummaryFile&&) noexcept = default;
KesaDataPackageSummaryFile& KesaDataPackageSummaryFile::operator=(KesaDataPackageSummaryFile&&) noexcept = default;

QByteArray KesaDataPackageSummaryFile::finish(std::optional<TrackRecord> record)
{
    if (!m_bytes) {
        if (record) {
            m_archiver->encodeInt64(int64_t(record->digest), QLatin1StringView(kTrackDigestKey));
            m_archiver->encodeInt64(record->epoch, QLatin1StringView(kEpochKey));
        }
        m_bytes = m_archiver->encodedData();
    }
    return *m_bytes;
}

KesaDataPackageSummaryFile::Read KesaDataPackageSummaryFile::read(const QByteArray& bytes, platform::Error* error)
{
    Read read;
    platform::KeyedUnarchiver coder(bytes);
    const platform::Value value = coder.decodeObjectOfClasses({"Activity"}, u"activity");
    if (coder.hasFailed()) {
        if (error) *error = coder.error();
        return read;
    }
    read.activity = value.toObject<Activity>();
    // A record that is not whole (a digest beyond 32 bits, no epoch) is none: the track is then
    // checked by its count.
    if (read.activity && coder.containsValueForKey(QLatin1StringView(kTrackDigestKey))) {
        const int64_t digest = coder.decodeInt64ForKey(QLatin1StringView(kTrackDigestKey));
        const int64_t epoch = coder.decodeInt64ForKey(QLatin1StringView(kEpochKey));
        if (!coder.hasFailed() && digest >= 0 && digest <= int64_t(UINT32_MAX) && epoch > 0)
            read.record = TrackRecord{uint32_t(digest), epoch};
    }
    return read;
}

uint32_t KesaDataPackageSummaryFile::trackDigest(const QByteArray& trackFile)
{
    return platform::crc32(trackFile);
}

QByteArray KesaDataPackageSummaryFile::archivedCore(const platform::ObjectPtr& document, int64_t epoch)
{
    platform::KeyedArchiver archiver;
    archiver.encodeObject(platform::Value(document), u"core");
    if (epoch > 0) archiver.encodeInt64(epoch, QLatin1StringView(kEpochKey));
    return archiver.encodedData();
}

int64_t KesaDataPackageSummaryFile::epochOfCore(const QByteArray& core)
{
    platform::KeyedUnarchiver coder(core);
    const int64_t epoch = coder.isValid() ? coder.decodeInt64ForKey(QLatin1StringView(kEpochKey)) : 0;
    return coder.hasFailed() || epoch < 0 ? 0 : epoch;
}

int64_t KesaDataPackageSummaryFile::newEpoch()
{
    // 62 bits: never 0, never negative.
    return int64_t(QRandomGenerator::system()->generate64() >> 2) + 1;
}
