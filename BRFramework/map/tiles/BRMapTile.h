#pragma once

#include "platform/foundation/values/Observable.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class BRMapTile;
using BRMapTilePtr = std::shared_ptr<BRMapTile>;

// One map tile: its address (zoom z, column x, row y), its decoded image or a placeholder, and its
// loading state. Tiles belong to the tile cache's index; a tile layer retains the one it shows.
// A change of the image is announced under "imageOrData". Main thread only.
class BRMapTile : public platform::Observable {
public:
    // What imageOrData holds.
    static constexpr uint64_t kPlaceholderNone = 0;           // the tile's own image
    static constexpr uint64_t kPlaceholderComposite = 1;      // its four children combined
    static constexpr uint64_t kPlaceholderReloading = 2;      // the old image, kept while the disk cache is refilled
    static constexpr uint64_t kPlaceholderParentQuarter = UINT64_MAX; // a quarter of its parent, enlarged

    BRMapTile(long x, long y, long z) : m_x(x), m_y(y), m_z(z) {}

    const char* className() const override { return "BRMapTile"; }

    long x() const { return m_x; }
    long y() const { return m_y; }
    long z() const { return m_z; }
    // The request address, set by the cache before a download.
    const QString& URLString() const { return m_URLString; }
    void setURLString(const QString& s) { m_URLString = s; }
    const QImage& imageOrData() const { return m_image; }
    void setImageOrData(const QImage& image);
    bool loading() const { return m_loading; }
    void setLoading(bool v) { m_loading = v; }
    // A layer shows the tile, or the cache asked for it in the latest visible-tile pass.
    bool isUsed() const { return m_isUsed; }
    void setIsUsed(bool v) { m_isUsed = v; }
    uint64_t placeholderMode() const { return m_placeholderMode; }
    void setPlaceholderMode(uint64_t mode) { m_placeholderMode = mode; }
    bool hasImageData() const { return !m_image.isNull() && m_placeholderMode == kPlaceholderNone; }
    bool isUsingImagePlaceholder() const { return m_placeholderMode != kPlaceholderNone; }
    // Bytes of the decoded image.
    int64_t imageBytes() const { return m_image.sizeInBytes(); }
    // The number of the visible-tile pass that last asked for the tile (for dropping the least
    // recently used ones).
    uint64_t lastUsedPass() const { return m_lastUsedPass; }
    void setLastUsedPass(uint64_t pass) { m_lastUsedPass = pass; }

    // "{ z/x/y }".
    QString description() const;

private:
    long m_x, m_y, m_z;
    QString m_URLString;
    QImage m_image;
    bool m_loading = false;
    bool m_isUsed = false;
    uint64_t m_placeholderMode = kPlaceholderNone;
    uint64_t m_lastUsedPass = 0;
};
