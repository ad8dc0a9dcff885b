/*
 * Parses JSON bytes into a dictionary and passes it to the same form loop that ready-made
 * dictionaries enter directly, so both entry points select forms alike.
 */
#include "src/core/import/json/KesaJSONImportReader.h"

#include "src/core/import/json/KesaGarminConnectJSONReader.h"
#include "src/core/import/json/KesaNikePlusJSONReader.h"
#include "src/core/import/json/KesaRunKeeperJSONReader.h"
#include "src/core/import/json/KesaStravaJSONReader.h"
#include "src/core/import/json/KesaSuuntoMovescountJSONReader.h"

#include "platform/foundation/values/JsonValue.h"

using platform::Value;
using platform::ValueDictionary;

KesaJSONImportReader::KesaJSONImportReader()
{
    // Push order is the order of trial: an object holding the root keys of the first and third
    // forms reaches the third only if the first answers false.
    m_forms.push_back(std::make_unique<KesaGarminConnectJSONReader>());
    m_forms.push_back(std::make_unique<KesaRunKeeperJSONReader>());
    m_forms.push_back(std::make_unique<KesaStravaJSONReader>());
    m_forms.push_back(std::make_unique<KesaSuuntoMovescountJSONReader>());
    m_forms.push_back(std::make_unique<KesaNikePlusJSONReader>(KesaNikePlusJSONReader::Shape::ActivityDocument));
    m_forms.push_back(std::make_unique<KesaNikePlusJSONReader>(KesaNikePlusJSONReader::Shape::RunDocument));
}

KesaJSONImportReader::~KesaJSONImportReader() = default;

bool KesaJSONImportReader::importData(KesaImportSink& sink, const QByteArray& data, const QString&)
{
    const std::optional<Value> document = platform::valueFromJson(data);
    if (!document || !document->isDictionary()) return false;
    return importDictionary(sink, document->toDictionary());
}

bool KesaJSONImportReader::importDictionary(KesaImportSink& sink, const ValueDictionary& object)
{
    // Created per call, so no state passes from one object to the next; between forms it is not
    // reset, so a start date set by a form that answered false remains.
    KesaJSONImport context(sink);
    for (const std::unique_ptr<KesaJSONFormReader>& form : m_forms) {
        const Value& wrapped = object.value(form->rootKey());
        if (wrapped.isDictionary() && form->importWrappedObject(context, wrapped.toDictionary())) return true;
    }
    // Also reached after a form handed items to the sink and answered false, so false does not
    // mean the sink received nothing.
    return false;
}
