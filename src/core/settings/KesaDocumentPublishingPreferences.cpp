#include "src/core/settings/KesaDocumentPublishingPreferences.h"

#include "platform/foundation/KeyedArchiver.h"
#include <mutex>
#include "platform/foundation/KeyedUnarchiver.h"

#include <QDir>

namespace {

// A size below one pixel is replaced by its fallback.
int64_t sizeOr(int64_t size, int64_t fallback)
{
    return size < 1 ? fallback : size;
}

} // namespace

void KesaDocumentPublishingPreferences::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ArchiveClassRegistry::registerClass<KesaDocumentPublishingPreferences>("KesaDocumentPublishingPreferences");
    });
}

KesaDocumentPublishingPreferences::KesaDocumentPublishingPreferences()
    : m_URL(platform::URL::fileURLWithPath(QDir::homePath()))
{
}

KesaDocumentPublishingPreferences::KesaDocumentPublishingPreferences(Empty)
    : m_createActivityIcon(false),
      m_createLapIcons(false),
      m_createChart(false),
      m_chartSizeX(0),
      m_chartSizeY(0),
      m_createHTMLFile(false),
      m_createCSSFile(false),
      m_addTrack(false),
      m_trackSizeX(0),
      m_trackSizeY(0)
{
}

void KesaDocumentPublishingPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(m_URL ? platform::Value(m_URL) : platform::Value(), u"URL");
    coder.encodeInt64(m_baseFilenameKind, u"baseFilenameKind");
    coder.encodeObject(m_filenamePrefix.isNull() ? platform::Value() : platform::Value(m_filenamePrefix),
                       u"filenamePrefix");
    coder.encodeBool(m_publishAll, u"publishAll");
    coder.encodeBool(m_createActivityIcon, u"createActivityIcon");
    coder.encodeBool(m_createLapIcons, u"createLapIcons");
    coder.encodeBool(m_createChart, u"createChart");
    coder.encodeInt64(m_chartSizeX, u"chartSizeX");
    coder.encodeInt64(m_chartSizeY, u"chartSizeY");
    coder.encodeBool(m_createHTMLFile, u"createHTMLFile");
    coder.encodeBool(m_createCSSFile, u"createCSSFile");
    coder.encodeBool(m_overwriteCSSFile, u"overwriteCSSFile");
    coder.encodeBool(m_addTrack, u"addTrack");
    coder.encodeInt64(m_trackSizeX, u"trackSizeX");
    coder.encodeInt64(m_trackSizeY, u"trackSizeY");
}

bool KesaDocumentPublishingPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    *this = KesaDocumentPublishingPreferences(Empty{});
    m_URL = coder.decodeObjectOfClass("NSURL", u"URL").toObject<platform::URL>();
    m_baseFilenameKind = coder.decodeInt32ForKey(u"baseFilenameKind");
    const platform::Value prefix = coder.decodeObjectOfClass("NSString", u"filenamePrefix");
    m_filenamePrefix = prefix.isNull() ? QString() : prefix.toString();
    m_publishAll = coder.decodeBoolForKey(u"publishAll");
    m_createActivityIcon = coder.decodeBoolForKey(u"createActivityIcon");
    m_createLapIcons = coder.decodeBoolForKey(u"createLapIcons");
    m_createChart = coder.decodeBoolForKey(u"createChart");
    m_chartSizeX = sizeOr(coder.decodeInt64ForKey(u"chartSizeX"), 600);
    m_chartSizeY = sizeOr(coder.decodeInt64ForKey(u"chartSizeY"), 250);
    m_createHTMLFile = coder.decodeBoolForKey(u"createHTMLFile");
    m_createCSSFile = coder.decodeBoolForKey(u"createCSSFile");
    m_overwriteCSSFile = coder.decodeBoolForKey(u"overwriteCSSFile");
    m_addTrack = coder.decodeBoolForKey(u"addTrack");
    m_trackSizeX = sizeOr(coder.decodeInt64ForKey(u"trackSizeX"), 400);
    m_trackSizeY = sizeOr(coder.decodeInt64ForKey(u"trackSizeY"), 400);
    return !coder.hasFailed();
}

KesaDocumentPublishingPreferencesPtr KesaDocumentPublishingPreferences::copy() const
{
    auto copy = std::make_shared<KesaDocumentPublishingPreferences>(*this);
    if (m_URL) copy->m_URL = std::make_shared<platform::URL>(*m_URL);
    return copy;
}

bool KesaDocumentPublishingPreferences::operator==(const KesaDocumentPublishingPreferences& o) const
{
    const bool sameURL = (!m_URL && !o.m_URL) || (m_URL && o.m_URL && m_URL->absoluteString() == o.m_URL->absoluteString());
    return sameURL && m_baseFilenameKind == o.m_baseFilenameKind && m_filenamePrefix == o.m_filenamePrefix
        && m_publishAll == o.m_publishAll && m_createActivityIcon == o.m_createActivityIcon
        && m_createLapIcons == o.m_createLapIcons && m_createChart == o.m_createChart
        && m_chartSizeX == o.m_chartSizeX && m_chartSizeY == o.m_chartSizeY && m_createHTMLFile == o.m_createHTMLFile
        && m_createCSSFile == o.m_createCSSFile && m_overwriteCSSFile == o.m_overwriteCSSFile
        && m_addTrack == o.m_addTrack && m_trackSizeX == o.m_trackSizeX && m_trackSizeY == o.m_trackSizeY;
}
