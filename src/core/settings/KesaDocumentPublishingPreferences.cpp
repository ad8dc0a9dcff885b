/*
 * Stores, restores, copies and compares the options of the web-page publisher. The table in
 * Declared drives both encodeWithCoder and initWithCoder, so the two directions agree on keys and
 * members. After decoding, initWithCoder replaces unusable sizes. A new field needs a row and a
 * place in the list to be stored, and a term in operator== to be compared; copy picks it up by
 * itself, but a pointer would stay shared.
 */
#include "src/core/settings/KesaDocumentPublishingPreferences.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <QDir>

namespace {

// A size below one pixel is replaced by its fallback.
int64_t sizeOr(int64_t size, int64_t fallback)
{
    // With a fallback of 600, both 0 (an absent key) and -5 give 600, while 1 is kept. There is no
    // upper limit.
    return size < 1 ? fallback : size;
}

} // namespace

// One row per stored property, in archive order; absent keys read as false / 0 (the sizes then
// fall back in initWithCoder). The map tiles' address and attribution are written only when set, so
// that documents that never set them keep their bytes.
struct KesaDocumentPublishingPreferences::Declared {
    using C = KesaDocumentPublishingPreferences;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;

    // The quoted names are the keys in stored documents: renaming one makes the value saved under
    // the old key read as absent.
    static constexpr Row<std::shared_ptr<platform::URL>> URL{"URL", &C::m_URL};
    static constexpr Row<int32_t> baseFilenameKind{"baseFilenameKind", &C::m_baseFilenameKind};
    static constexpr Row<QString> filenamePrefix{"filenamePrefix", &C::m_filenamePrefix};
    static constexpr Row<bool> publishAll{"publishAll", &C::m_publishAll};
    static constexpr Row<bool> createActivityIcon{"createActivityIcon", &C::m_createActivityIcon};
    static constexpr Row<bool> createLapIcons{"createLapIcons", &C::m_createLapIcons};
    static constexpr Row<bool> createChart{"createChart", &C::m_createChart};
    static constexpr Row<int64_t> chartSizeX{"chartSizeX", &C::m_chartSizeX};
    static constexpr Row<int64_t> chartSizeY{"chartSizeY", &C::m_chartSizeY};
    static constexpr Row<bool> createHTMLFile{"createHTMLFile", &C::m_createHTMLFile};
    static constexpr Row<bool> createCSSFile{"createCSSFile", &C::m_createCSSFile};
    static constexpr Row<bool> overwriteCSSFile{"overwriteCSSFile", &C::m_overwriteCSSFile};
    static constexpr Row<bool> addTrack{"addTrack", &C::m_addTrack};
    static constexpr Row<int64_t> trackSizeX{"trackSizeX", &C::m_trackSizeX};
    static constexpr Row<int64_t> trackSizeY{"trackSizeY", &C::m_trackSizeY};
    static constexpr Row<QString> mapTileURLTemplate{"mapTileURLTemplate", &C::m_mapTileURLTemplate, platform::Archived::IfSet};
    static constexpr Row<QString> mapTileAttribution{"mapTileAttribution", &C::m_mapTileAttribution, platform::Archived::IfSet};

    // A row declared above but left out of this list still compiles, yet is neither written nor
    // read.
    static constexpr platform::DeclaredProperties all{
        URL,          baseFilenameKind, filenamePrefix, publishAll,       createActivityIcon,
        createLapIcons, createChart,    chartSizeX,     chartSizeY,       createHTMLFile,
        createCSSFile, overwriteCSSFile, addTrack,      trackSizeX,       trackSizeY,
        mapTileURLTemplate, mapTileAttribution};
};

// Only the folder is set here; the other fields keep their initializers from the class.
KesaDocumentPublishingPreferences::KesaDocumentPublishingPreferences()
    : m_URL(platform::URL::fileURLWithPath(QDir::homePath()))
{
}

void KesaDocumentPublishingPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool KesaDocumentPublishingPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    // Must follow the decode, which leaves 0 for absent sizes. These fallbacks differ from a new
    // object's sizes: an archive without chart sizes gives 600 by 250, a new object 500 by 200.
    m_chartSizeX = sizeOr(m_chartSizeX, 600);
    m_chartSizeY = sizeOr(m_chartSizeY, 250);
    m_trackSizeX = sizeOr(m_trackSizeX, 400);
    m_trackSizeY = sizeOr(m_trackSizeY, 400);
    return !coder.hasFailed();
}

KesaDocumentPublishingPreferencesPtr KesaDocumentPublishingPreferences::copy() const
{
    auto copy = std::make_shared<KesaDocumentPublishingPreferences>(*this);
    // The copy constructor shares the URL object, so the copy gets its own; a null URL stays null.
    if (m_URL) copy->m_URL = std::make_shared<platform::URL>(*m_URL);
    return copy;
}

bool KesaDocumentPublishingPreferences::operator==(const KesaDocumentPublishingPreferences& o) const
{
    // Compares the address text, not the pointers, so a copy equals its source. Two null URLs
    // match; null and non-null do not.
    const bool sameURL = (!m_URL && !o.m_URL) || (m_URL && o.m_URL && m_URL->absoluteString() == o.m_URL->absoluteString());
    // QString's == treats null and empty as equal, so an unset prefix or tile text matches an
    // empty one.
    return sameURL && m_baseFilenameKind == o.m_baseFilenameKind && m_filenamePrefix == o.m_filenamePrefix
        && m_publishAll == o.m_publishAll && m_createActivityIcon == o.m_createActivityIcon
        && m_createLapIcons == o.m_createLapIcons && m_createChart == o.m_createChart
        && m_chartSizeX == o.m_chartSizeX && m_chartSizeY == o.m_chartSizeY && m_createHTMLFile == o.m_createHTMLFile
        && m_createCSSFile == o.m_createCSSFile && m_overwriteCSSFile == o.m_overwriteCSSFile
        && m_addTrack == o.m_addTrack && m_trackSizeX == o.m_trackSizeX && m_trackSizeY == o.m_trackSizeY
        && m_mapTileURLTemplate == o.m_mapTileURLTemplate && m_mapTileAttribution == o.m_mapTileAttribution;
}
