#pragma once

#include "platform/graphics/Color.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Display resources shared by many views: the one-character symbols that stand for metrics, the
// file names of the weather condition and wind direction images, and tinted copies of template
// images, made once per name, colour and size and kept for the run. The shared object is made
// under a lock; everything else is for the main thread.
class KesaResources {
public:
    using ImagePtr = std::shared_ptr<const QImage>;

    static KesaResources& sharedResources();

    // Metric key ("heartrate", "duration", ...) to its symbol; 56 keys.
    const QHash<QString, QString>& metricSymbols() const { return m_metricSymbols; }

    // "wib_" + the condition's file name, or the one of "unknown" when the condition has no image.
    QString imageFilenameForWeatherCondition(const QString& condition) const;
    // "wdb_" + the direction's file name, or the one of "none".
    QString imageFilenameForWeatherWindDirection(const QString& direction) const;
    // The file name for name when it has an image, else the one for the alternative; null when
    // neither has one.
    QString imageFilenameForIconWithName(const QString& name, const QString& prefix, const QString& alternative) const;
    // prefix + the name without blanks and hyphens, lower-cased, when resources/images holds a PNG
    // of that name; else null.
    static QString internalImageFilenameForName(const QString& name, const QString& prefix);

    // The image of that name in resources/images as it is stored (untinted); null when there is none.
    static QImage imageNamed(const QString& name);

    ImagePtr imageForWeatherCondition(const QString& condition, const platform::Color& color, QSize size);
    ImagePtr imageForWeatherWindDirection(const QString& direction, const platform::Color& color, QSize size);
    // The named image tinted with the colour, drawn at size (scaled) or at its own size, cached
    // under name, colour and size. A zero size keeps the image's own size. Null when there is no
    // such image.
    ImagePtr tintedScaledImageNamed(const QString& name, const platform::Color& color, QSize size);
    ImagePtr tintedImageNamed(const QString& name, const platform::Color& color, QSize size);
    static ImagePtr tintImage(const QImage& image, const platform::Color& color, bool scaled, QSize targetSize);

    ImagePtr cachedTintedImageNamed(const QString& name, const platform::Color& color, QSize size) const;
    void addCachedTintedImage(const ImagePtr& image, const QString& name, const platform::Color& color, QSize size);

private:
    KesaResources();
    ImagePtr internalTintedImageNamed(const QString& name, const platform::Color& color, QSize size, bool scale);

    struct CacheEntry {
        platform::Color color;
        QSize size;
        ImagePtr image;
    };
    QHash<QString, std::vector<CacheEntry>> m_imageCache; // never emptied
    QHash<QString, QString> m_metricSymbols;
};
