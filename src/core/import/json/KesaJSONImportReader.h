#pragma once

#include "src/core/import/KesaImportReader.h"
#include "src/core/import/json/KesaJSONFormReader.h"

#include <memory>
#include <vector>

// The JSON family of the importer: UTF-8 JSON text whose top level is an object (a file a user
// saved, or bytes a download handed over) and objects that web-service clients built. The object's
// root keys pick the form, in a fixed order (the activity services, the fitness log, the second
// activity service, the watch service, then the two running-sensor shapes); a key counts only when
// its value is an object, and when its form takes nothing the next key is tried.
class KesaJSONImportReader final : public KesaImportReader {
public:
    KesaJSONImportReader();
    ~KesaJSONImportReader() override;

    QString formatName() const override { return QStringLiteral("json"); }
    // Text that is not one JSON object (not UTF-8, not JSON, an array or a scalar at the top, too
    // deep or too large for the JSON helper) is not ours.
    bool importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath) override;
    bool importDictionary(KesaImportSink& sink, const platform::ValueDictionary& object) override;

private:
    std::vector<std::unique_ptr<KesaJSONFormReader>> m_forms;
};
