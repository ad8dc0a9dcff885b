#include "src/core/import/json/KesaJSONImportReader.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/json/KesaGarminConnectJSONReader.h"
#include "src/core/import/json/KesaNikePlusJSONReader.h"
#include "src/core/import/json/KesaRunKeeperJSONReader.h"
#include "src/core/import/json/KesaStravaJSONReader.h"
#include "src/core/import/json/KesaSuuntoMovescountJSONReader.h"

#include "platform/foundation/JsonValue.h"

using platform::Value;
using platform::ValueDictionary;

KesaJSONImportReader::KesaJSONImportReader()
{
    m_forms.push_back(std::make_unique<KesaGarminConnectJSONReader>());
    m_forms.push_back(std::make_unique<KesaRunKeeperJSONReader>());
    m_forms.push_back(std::make_unique<KesaStravaJSONReader>());
    m_forms.push_back(std::make_unique<KesaSuuntoMovescountJSONReader>());
    m_forms.push_back(std::make_unique<KesaNikePlusJSONReader>(KesaNikePlusJSONReader::Shape::ActivityDocument));
    m_forms.push_back(std::make_unique<KesaNikePlusJSONReader>(KesaNikePlusJSONReader::Shape::RunDocument));
}

KesaJSONImportReader::~KesaJSONImportReader() = default;

bool KesaJSONImportReader::importData(KesaDataImport& collector, const QByteArray& data, const QString&)
{
    const std::optional<Value> document = platform::valueFromJson(data);
    // What an earlier reader left of a half-read file must not reach the activities read here.
    collector.setTCXStartDate(std::nullopt);
    collector.resetTCXStoredProperties();
    if (!document || !document->isDictionary()) return false;
    return importDictionary(collector, document->toDictionary());
}

bool KesaJSONImportReader::importDictionary(KesaDataImport& collector, const ValueDictionary& object)
{
    for (const std::unique_ptr<KesaJSONFormReader>& form : m_forms) {
        const Value& wrapped = object.value(form->rootKey());
        if (wrapped.isDictionary() && form->importWrappedObject(collector, wrapped.toDictionary())) return true;
    }
    return false;
}
