#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// One provider's tile folder on disk: "<folder>/<z>/<x>/<y>.png", each file a tile as it was
// downloaded, its modification time the time of writing. A file is used while it is at most 30
// days old and not dated in the future; older files are ignored (a new download overwrites them).
// Path parts are the folder given (built from a provider's table name) and integers only.
//
// A value; every call works on the calling thread (the tile cache's workers) and is safe to run
// concurrently with the others: writes are atomic (a temporary file renamed into place).
class BRMapTileDiskCache {
public:
    static constexpr double kMaximumAgeDays = 30.0;

    // An empty folder: nothing is read or written.
    explicit BRMapTileDiskCache(QString folder = QString()) : m_folder(std::move(folder)) {}

    // "<caches>/BRMap/<providerName>[@2x]" under the user's cache location; empty when there is none.
    static QString folderForProvider(const QString& providerName, double resolution);

    const QString& folder() const { return m_folder; }
    bool isEnabled() const { return !m_folder.isEmpty(); }
    QString pathForTile(long z, long x, long y) const;

    // The file's bytes when it exists and is fresh by the rule above.
    std::optional<QByteArray> read(long z, long x, long y) const;
    // Writes atomically, making missing folders; false when it cannot.
    bool write(long z, long x, long y, const QByteArray& bytes) const;
    // Removes the whole folder; false when something stayed.
    bool removeAll() const;
    // Removes the oldest files until the folder holds at most byteLimit bytes; returns how many went.
    int trimToSize(int64_t byteLimit) const;

private:
    QString m_folder;
};
