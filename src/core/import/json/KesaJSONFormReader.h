#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/KesaImportSink.h"

#include <QString>
#include <cstdint>
#include <optional>


// What the forms work with while the dispatch reads one object: where it goes, the activity being
// read and the start time a form states for it. One per object; every form tried on the object
// shares it.
struct KesaJSONImport {
    explicit KesaJSONImport(KesaImportSink& sink) : sink(sink) {}
    KesaImportSink& sink;
    ImportedActivity activity;
    std::optional<platform::Date> startDate;
    // The activity's laps are pool-swim lengths; the number of the current swim interval.
    bool lapsHaveSwimLengths = false;
    int64_t swimInterval = 0;

    // Makes the next activity's summary, laps, markers, info and swim state empty (its points stay).
    void clearPending()
    {
        activity.clearPending();
        lapsHaveSwimLengths = false;
        swimInterval = 0;
    }
};

// One form of JSON that the JSON dispatch reads: what a web-service download wraps under one root
// key (and what a user saved of it). The dispatch looks the root key up in the top-level object and
// hands the object found there to the form; the form reads its activities and log entries and
// hands them to the sink.
//
// Forms are made once by the dispatch and used from one import thread at a time; a form keeps
// nothing between calls (its per-activity working values live in the KesaJSONImport or on the stack).
class KesaJSONFormReader {
public:
    virtual ~KesaJSONFormReader() = default;
    // The wrapper's root key that selects this form.
    virtual QString rootKey() const = 0;
    // Reads the object found under rootKey(). True when the form took something from it (the
    // dispatch then stops); false lets the dispatch try the next root key. What a form added before
    // answering false stays handed over.
    virtual bool importWrappedObject(KesaJSONImport& context, const platform::ValueDictionary& object) = 0;
};
