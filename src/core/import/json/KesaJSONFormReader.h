#pragma once

#include "platform/foundation/Value.h"

#include <QString>

class KesaDataImport;

// One form of JSON that the JSON dispatch reads: what a web-service download wraps under one root
// key (and what a user saved of it). The dispatch looks the root key up in the top-level object and
// hands the object found there to the form; the form reads its activities and log entries into
// the collector.
//
// Forms are made once by the dispatch and used from one import thread at a time; a form keeps
// nothing between calls (its per-activity working values live in the collector or on the stack).
class KesaJSONFormReader {
public:
    virtual ~KesaJSONFormReader() = default;
    // The wrapper's root key that selects this form.
    virtual QString rootKey() const = 0;
    // Reads the object found under rootKey(). True when the form took something from it (the
    // dispatch then stops); false lets the dispatch try the next root key. What a form added before
    // answering false stays in the collector.
    virtual bool importWrappedObject(KesaDataImport& collector, const platform::ValueDictionary& object) = 0;
};
