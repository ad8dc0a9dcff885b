#pragma once

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/Object.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

class KesaDocumentPublishingPreferences;
using KesaDocumentPublishingPreferencesPtr = std::shared_ptr<KesaDocumentPublishingPreferences>;

// Options of the web-page publisher: target folder, file naming, and which files and images to
// produce. The folder is only kept here; the publisher confirms it with the user before writing.
class KesaDocumentPublishingPreferences : public platform::Object {
public:
    // A new object: the home folder as target and the defaults of a new document.
    KesaDocumentPublishingPreferences();

    const char* className() const override { return "KesaDocumentPublishingPreferences"; }

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // An independent copy, equal field by field.
    KesaDocumentPublishingPreferencesPtr copy() const;

    const std::shared_ptr<platform::URL>& URL() const { return m_URL; }
    void setURL(std::shared_ptr<platform::URL> url) { m_URL = std::move(url); }
    int32_t baseFilenameKind() const { return m_baseFilenameKind; }
    void setBaseFilenameKind(int32_t value) { m_baseFilenameKind = value; }
    const QString& filenamePrefix() const { return m_filenamePrefix; }
    void setFilenamePrefix(const QString& value) { m_filenamePrefix = value; }
    bool publishAll() const { return m_publishAll; }
    void setPublishAll(bool value) { m_publishAll = value; }
    bool createActivityIcon() const { return m_createActivityIcon; }
    void setCreateActivityIcon(bool value) { m_createActivityIcon = value; }
    bool createLapIcons() const { return m_createLapIcons; }
    void setCreateLapIcons(bool value) { m_createLapIcons = value; }
    bool createChart() const { return m_createChart; }
    void setCreateChart(bool value) { m_createChart = value; }
    int64_t chartSizeX() const { return m_chartSizeX; }
    void setChartSizeX(int64_t value) { m_chartSizeX = value; }
    int64_t chartSizeY() const { return m_chartSizeY; }
    void setChartSizeY(int64_t value) { m_chartSizeY = value; }
    bool createHTMLFile() const { return m_createHTMLFile; }
    void setCreateHTMLFile(bool value) { m_createHTMLFile = value; }
    bool createCSSFile() const { return m_createCSSFile; }
    void setCreateCSSFile(bool value) { m_createCSSFile = value; }
    bool overwriteCSSFile() const { return m_overwriteCSSFile; }
    void setOverwriteCSSFile(bool value) { m_overwriteCSSFile = value; }
    bool addTrack() const { return m_addTrack; }
    void setAddTrack(bool value) { m_addTrack = value; }
    int64_t trackSizeX() const { return m_trackSizeX; }
    void setTrackSizeX(int64_t value) { m_trackSizeX = value; }
    int64_t trackSizeY() const { return m_trackSizeY; }
    void setTrackSizeY(int64_t value) { m_trackSizeY = value; }
    // The https address of the map tiles on published pages ("{z}", "{x}", "{y}") and their
    // attribution; null: the publisher's default (the public OpenStreetMap server). Stored only when set.
    const QString& mapTileURLTemplate() const { return m_mapTileURLTemplate; }
    void setMapTileURLTemplate(const QString& value) { m_mapTileURLTemplate = value; }
    const QString& mapTileAttribution() const { return m_mapTileAttribution; }
    void setMapTileAttribution(const QString& value) { m_mapTileAttribution = value; }

    bool operator==(const KesaDocumentPublishingPreferences& other) const;

private:
    struct Declared; // the stored properties (KesaDocumentPublishingPreferences.cpp)

    std::shared_ptr<platform::URL> m_URL;
    int32_t m_baseFilenameKind = 0;
    QString m_filenamePrefix;
    bool m_publishAll = false;
    bool m_createActivityIcon = true;
    bool m_createLapIcons = true;
    bool m_createChart = true;
    int64_t m_chartSizeX = 500;
    int64_t m_chartSizeY = 200;
    bool m_createHTMLFile = true;
    bool m_createCSSFile = true;
    bool m_overwriteCSSFile = false;
    bool m_addTrack = true;
    int64_t m_trackSizeX = 500;
    int64_t m_trackSizeY = 350;
    QString m_mapTileURLTemplate;
    QString m_mapTileAttribution;
};
