#include "src/core/model/KesaResources.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/text/Resources.h"

#include <QFile>
#include <mutex>

namespace {

QString imagePath(const QString& fileName)
{
    return platform::resourcePath(QStringLiteral("images/") + fileName + QStringLiteral(".png"));
}

} // namespace

// The object is created on the first call and never deleted, so the returned reference stays valid
// even while other static objects are being destroyed at exit.
KesaResources& KesaResources::sharedResources()
{
    static std::once_flag once;
    static KesaResources* shared = nullptr;
    std::call_once(once, [] { shared = new KesaResources(); });
    return *shared;
}

// Each row lists keys separated by single blanks that share one symbol: "date date-inline" yields
// two entries. A key therefore cannot contain a blank, and a symbol must fit in one UTF-16 unit
// because it is stored as a char16_t.
KesaResources::KesaResources()
{
    const struct {
        const char* keys;
        char16_t symbol;
    } table[] = {
        {"date date-inline", u'\u25A5'},
        {"duration totalDuration", u'\u231A'},
        {"distance totalDistance", u'\u2B0C'},
        {"coordinate", u'\u25CA'},
        {"timeOfDay", u'\u263C'},
        {"time", u'\u25F7'},
        {"average avgPace avgSpeed avgSpeedPace avgPaceSpeed", u'\u2205'},
        {"maxPace maxSpeed", u'\u2191'},
        {"minPace minSpeed", u'\u2193'},
        {"pace", u'\u25D4'},
        {"speed", u'\u2314'},
        {"elevation ascent", u'\u25E2'},
        {"descent", u'\u25E3'},
        {"gradient", u'\u2221'},
        {"heartrate vitals", u'\u2665'},
        {"swimStrokes", u'#'},
        {"swimStrokeType", u'\u2652'},
        {"cadence", u'\u238D'},
        {"power powerAndEnergy", u'\u21AF'},
        {"power_effective", u'\u26A1'},
        {"calories", u'\u2661'},
        {"energy", u'\u235F'},
        {"laps", u'\u21BB'},
        {"stop", u'\u25C6'},
        {"stopwatch", u'\u29F2'},
        {"tag", u'\u25AF'},
        {"store rating_on", u'\u2605'},
        {"rating_off", u'\u2606'},
        {"value-increase", u'\u2B06'},
        {"value-decrease", u'\u2B07'},
        {"value-same", u'='},
        {"value-infinite", u'\u221E'},
        {"value-multiplication", u'\u00D7'},
        {"event_title", u'\u2192'},
        {"event_date", u'\u25A6'},
        {"event_timeOfDay", u'\u25F7'},
        {"event_duration", u'\u231A'},
        {"event_location", u'\u25CA'},
        {"location locationOnly", u'\u25CE'},
        {"temperature windSpeed", u'\u2601'},
        {"debuginfo", u'\u2318'},
    };
    for (const auto& row : table) {
        for (const QString& key : QString::fromLatin1(row.keys).split(u' '))
            m_metricSymbols.insert(key, QString(QChar(row.symbol)));
    }
}

// Only the name is cleaned, the prefix is used as given: "Partly-Cloudy Day" with "wib_" becomes
// "wib_partlycloudyday". The result carries neither folder nor extension, since imagePath adds
// both when the file is tested or loaded.
QString KesaResources::internalImageFilenameForName(const QString& name, const QString& prefix)
{
    QString cleaned = name;
    cleaned.remove(u' ').remove(u'-');
    const QString fileName = prefix + cleaned.toLower();
    return QFile::exists(imagePath(fileName)) ? fileName : QString();
}

QImage KesaResources::imageNamed(const QString& name)
{
    QImage image;
    // A failed load leaves the image null, so a missing file and an empty name give the same
    // result.
    if (!name.isEmpty()) image.load(imagePath(name));
    return image;
}

QString KesaResources::imageFilenameForIconWithName(const QString& name, const QString& prefix,
                                                    const QString& alternative) const
{
    if (!name.isEmpty()) {
        const QString fileName = internalImageFilenameForName(name, prefix);
        // A null string is the sign that no file exists, which is what sends the search on to the
        // alternative.
        if (!fileName.isNull()) return fileName;
    }
    // The alternative goes through the same prefix and cleaning, so "unknown" with "wib_" is
    // looked for as "wib_unknown"; its file is tested too, and the result may still be null.
    if (!alternative.isEmpty()) return internalImageFilenameForName(alternative, prefix);
    return QString();
}

QString KesaResources::imageFilenameForWeatherCondition(const QString& condition) const
{
    return imageFilenameForIconWithName(condition, QStringLiteral("wib_"), QStringLiteral("unknown"));
}

QString KesaResources::imageFilenameForWeatherWindDirection(const QString& direction) const
{
    return imageFilenameForIconWithName(direction, QStringLiteral("wdb_"), QStringLiteral("none"));
}

KesaResources::ImagePtr KesaResources::imageForWeatherCondition(const QString& condition,
                                                                const platform::Color& color, QSize size)
{
    // Conditions without an image of their own all resolve to the same fallback name, so they
    // share one cached image per colour and size.
    const QString fileName = imageFilenameForWeatherCondition(condition);
    return fileName.isNull() ? nullptr : tintedScaledImageNamed(fileName, color, size);
}

KesaResources::ImagePtr KesaResources::imageForWeatherWindDirection(const QString& direction,
                                                                    const platform::Color& color, QSize size)
{
    const QString fileName = imageFilenameForWeatherWindDirection(direction);
    return fileName.isNull() ? nullptr : tintedScaledImageNamed(fileName, color, size);
}

KesaResources::ImagePtr KesaResources::tintedScaledImageNamed(const QString& name, const platform::Color& color,
                                                              QSize size)
{
    return internalTintedImageNamed(name, color, size, true);
}

KesaResources::ImagePtr KesaResources::tintedImageNamed(const QString& name, const platform::Color& color, QSize size)
{
    return internalTintedImageNamed(name, color, size, false);
}

KesaResources::ImagePtr KesaResources::tintImage(const QImage& image, const platform::Color& color, bool scaled,
                                                 QSize targetSize)
{
    // The default QSize is invalid and stands for the image's own size, so targetSize has no
    // effect unless scaled is set.
    return std::make_shared<const QImage>(tintedImageFromTemplate(image, color, scaled ? targetSize : QSize()));
}

KesaResources::ImagePtr KesaResources::internalTintedImageNamed(const QString& name, const platform::Color& color,
                                                                QSize size, bool scale)
{
    // A hit avoids both the file read and the tinting. Failed loads are not remembered, so a
    // missing image is tried again on each request.
    if (ImagePtr cached = cachedTintedImageNamed(name, color, size)) return cached;
    QImage image;
    if (name.isEmpty() || !image.load(imagePath(name))) return nullptr;
    // An image without a size cannot be tinted; it is handed back as it is, uncached.
    if (image.size().isEmpty()) return std::make_shared<const QImage>(image);
    ImagePtr tinted = tintImage(image, color, scale, size);
    addCachedTintedImage(tinted, name, color, size);
    return tinted;
}

KesaResources::ImagePtr KesaResources::cachedTintedImageNamed(const QString& name, const platform::Color& color,
                                                              QSize size) const
{
    // constFind leaves the cache unchanged for an unknown name, where operator[] would insert an
    // empty list and could not be used in a const method.
    const auto it = m_imageCache.constFind(name);
    if (it == m_imageCache.constEnd()) return nullptr;
    for (const CacheEntry& entry : *it)
        if (entry.size == size && entry.color == color) return entry.image;
    return nullptr;
}

void KesaResources::addCachedTintedImage(const ImagePtr& image, const QString& name, const platform::Color& color,
                                         QSize size)
{
    // Creates the empty list when the name is new. The reference stays valid here because nothing
    // else is inserted into the hash before the function ends.
    std::vector<CacheEntry>& entries = m_imageCache[name];
    for (CacheEntry& entry : entries) {
        // Replacing a match keeps at most one entry per colour and size under a name. Callers that
        // already hold the earlier image keep it alive through their own shared pointer.
        if (entry.size == size && entry.color == color) {
            entry.image = image;
            return;
        }
    }
    entries.push_back({color, size, image});
}
