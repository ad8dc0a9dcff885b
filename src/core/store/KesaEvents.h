#pragma once

#include "src/core/store/KesaDataCollection.h"

#include <memory>

// The document's calendar events, stored as the package part "events". It holds no events yet;
// adding, removing and archiving them come with the calendar events.
class KesaEvents : public KesaDataCollection {
public:
    static void registerArchiveClasses();
    const char* className() const override { return "KesaEvents"; }
};

using KesaEventsPtr = std::shared_ptr<KesaEvents>;
