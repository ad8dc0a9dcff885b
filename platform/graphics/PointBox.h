#pragma once

#include <QPointF>

#include <cmath>
#include <emmintrin.h>

namespace platform {

// The least and the greatest x and y of points gathered one by one, x in the low lane and y in
// the high one (least above greatest in a lane: no point). A coordinate that is not a number
// leaves its lane as it is (minpd and maxpd give their second operand where the two do not
// compare). Gathered while an outline is built, it spares a fill the pass over its points that
// would find the same bounds.
struct PointBox {
    __m128d least = _mm_set1_pd(INFINITY), greatest = _mm_set1_pd(-INFINITY);

    static __m128d lanes(const QPointF& p)
    {
        static_assert(sizeof(QPointF) == 2 * sizeof(double));
        return _mm_loadu_pd(reinterpret_cast<const double*>(&p));
    }
    void add(__m128d p)
    {
        least = _mm_min_pd(p, least);
        greatest = _mm_max_pd(p, greatest);
    }
};

} // namespace platform
