#pragma once

// The flat document form of older versions, written for tests and fuzz seeds by the program's own
// archiver (the program itself never writes it): one keyed archive with each root under its key
// ("data20", "data" or "kesaData") and, when asked, the document's settings under
// "documentPreferences". The roots are archived in their self-contained form (activities inside);
// the one flag that marks a package document is turned off, as older versions wrote it.

#include "platform/foundation/values/BinaryPlist.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport {

inline QByteArray flatDocumentArchive(const std::vector<std::pair<QString, std::shared_ptr<KesaData>>>& roots,
                                      bool withPreferences)
{
    platform::KeyedArchiver archiver;
    setEncodeForLegacySyncing(archiver, true);
    for (const auto& [key, data] : roots) archiver.encodeObject(platform::Value(platform::ObjectPtr(data)), key);
    if (withPreferences)
        archiver.encodeObject(platform::Value(platform::ObjectPtr(std::make_shared<KesaDocumentPreferences>())),
                              u"documentPreferences");
    std::optional<platform::Value> plist = platform::BinaryPlist::read(archiver.encodedData());
    if (!plist) return QByteArray();
    platform::Value objects = plist->toDictionary().value(QStringLiteral("$objects"));
    for (platform::Value& object : objects.arrayRef())
        if (object.isDictionary() && object.toDictionary().contains(QStringLiteral("packageDocument")))
            object.dictionaryRef().insert(QStringLiteral("packageDocument"), platform::Value(false));
    plist->dictionaryRef().insert(QStringLiteral("$objects"), objects);
    return platform::BinaryPlist::write(*plist);
}

} // namespace testsupport
