/*
 * Divides each axis by its own radius, so x and y get different scales.
 */
#include "BRFramework/map/BRMapTransformation.h"

#include "BRFramework/map/BRMapProjection.h"

#include <cmath>

BRMapTransformation BRMapTransformation::mercatorTransformation()
{
    return {0.5 / (M_PI * BRMapProjectionMercator::r_major()), 0.5, -0.5 / (M_PI * BRMapProjectionMercator::r_minor()), 0.5};
}
