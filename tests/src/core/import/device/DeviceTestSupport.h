#pragma once

// What the device tests share: a converter of the test's own on the program path, a system
// without devices, and the TCX a converter prints.

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/device/KesaDeviceFolders.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "support/TestSupport.h"

#include <QFile>

namespace devicetest {

// A "gpsbabel" of the test's own, first on the program path while the test runs. It records its
// arguments, one a line, next to itself.
struct FakeGPSBabel {
    QString folder = testsupport::temporaryFolder();
    QByteArray previousPath = qgetenv("PATH");

    explicit FakeGPSBabel(const QByteArray& body)
    {
        QFile script(folder + QStringLiteral("/gpsbabel"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n" + body);
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        qputenv("PATH", folder.toUtf8() + ':' + previousPath);
    }
    ~FakeGPSBabel() { qputenv("PATH", previousPath); }

    QStringList arguments() const
    {
        QFile file(folder + QStringLiteral("/arguments"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// A collector with every reader, as the import controller makes it.
struct Collector : KesaDataImport {
    Collector() { setReaderRegistry(makeBuiltInImportReaderRegistry()); }
};

// A system without device volumes and without vendor folders.
inline KesaDeviceFolders::Environment emptySystem()
{
    const QString root = testsupport::temporaryFolder();
    KesaDeviceFolders::Environment environment;
    environment.mountTablePath = root + QStringLiteral("/no-mounts");
    environment.mediaFolders = {root + QStringLiteral("/media")};
    environment.homeDirectory = root;
    environment.supportDirectories = {root + QStringLiteral("/support")};
    return environment;
}

inline constexpr char kTCX[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
    "<Activities><Activity Sport=\"Running\"><Id>2024-05-01T10:00:00Z</Id>"
    "<Lap StartTime=\"2024-05-01T10:00:00Z\"><TotalTimeSeconds>10</TotalTimeSeconds><Track>"
    "<Trackpoint><Time>2024-05-01T10:00:00Z</Time><Position><LatitudeDegrees>48.1</LatitudeDegrees>"
    "<LongitudeDegrees>11.5</LongitudeDegrees></Position><HeartRateBpm><Value>120</Value></HeartRateBpm></Trackpoint>"
    "<Trackpoint><Time>2024-05-01T10:00:10Z</Time><Position><LatitudeDegrees>48.2</LatitudeDegrees>"
    "<LongitudeDegrees>11.6</LongitudeDegrees></Position><HeartRateBpm><Value>125</Value></HeartRateBpm></Trackpoint>"
    "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";


} // namespace devicetest
