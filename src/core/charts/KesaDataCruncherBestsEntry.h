#pragma once

#include "src/core/model/KesaActivitySegment.h"

#include <QString>

// One entry of a best-effort list: a segment, and the text its point shows as annotation (in the
// best-effort history, the date of the activity the best comes from; null for none).
struct KesaDataCruncherBestsEntry {
    KesaActivitySegmentPtr segment;
    QString annotation;

    KesaDataCruncherBestsEntry() = default;
    KesaDataCruncherBestsEntry(KesaActivitySegmentPtr segment, QString annotation = QString())
        : segment(std::move(segment)), annotation(std::move(annotation))
    {
    }
};
