/*
 * Brackets each change of a tile's image with willChange and didChange, so observers hear of it.
 */
#include "BRFramework/map/tiles/BRMapTile.h"

void BRMapTile::setImageOrData(const QImage& image)
{
    willChange(QStringLiteral("imageOrData"));
    m_image = image;
    didChange(QStringLiteral("imageOrData"));
}

QString BRMapTile::description() const
{
    return QStringLiteral("{ %1/%2/%3 }").arg(m_z).arg(m_x).arg(m_y);
}
