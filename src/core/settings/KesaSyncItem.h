#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "platform/keyring/SecretStore.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QImage;

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
class URL;
}

// The source a sync item takes data from.
enum KesaSyncItemType : int32_t {
    KesaSyncItemTypeLocalDevice = 0,
    KesaSyncItemTypeGarminConnect = 1,
    KesaSyncItemTypeSuuntoMovescount = 2,
    KesaSyncItemTypeStrava = 3,
    KesaSyncItemTypeRunKeeper = 4,
    KesaSyncItemTypeMapMyFitness = 5,
    KesaSyncItemTypeWithings = 6,
    KesaSyncItemTypeFitbit = 7,
    KesaSyncItemTypeUserFolder = 8,
};

// Keys of a user-folder item's info.
inline const QString kKesaSyncItemURLsInfoKey = QStringLiteral("kKesaSyncItemURLsInfoKey");
inline const QString kKesaSyncItemIsFileImportInfoKey = QStringLiteral("kKesaSyncItemIsFileImportInfoKey");
inline const QString kKesaSyncItemAcceptableFileExtensionsInfoKey =
    QStringLiteral("kKesaSyncItemAcceptableFileExtensionsInfoKey");

class KesaSyncItem;
using KesaSyncItemPtr = std::shared_ptr<KesaSyncItem>;

// One source the document receives data from: the local device, a web service or a user folder.
//
// A web service's authorisation info (types 1 to 7) is a secret: it lives in the SecretStore and the
// archive keeps only its reference ("infoReference"). Archives of older versions that hold the info
// in the clear under "info" are read once and the info moves to the store.
class KesaSyncItem : public platform::Observable {
public:
    KesaSyncItem() = default;
    // The info dictionary is shared, not copied.
    KesaSyncItem(KesaSyncItemType type, bool active, const platform::Value& info);
    static KesaSyncItemPtr itemWithType(KesaSyncItemType type, bool active, const platform::Value& info);
    // An active user-folder item; the extension list is kept only when given (non-null).
    static KesaSyncItemPtr itemWithURLs(const platform::ValueArray& urls, bool isFileImport,
                                        const platform::Value& acceptableFileExtensions = {});

    const char* className() const override { return "KesaSyncItem"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    KesaSyncItemType type() const { return m_type; }
    bool active() const { return m_active; }
    void setActive(bool active);
    // The info dictionary or null. For web services it is read from the SecretStore.
    platform::Value info() const;
    void setInfo(const platform::Value& info);
    // Reference of a web service's info in the SecretStore (empty when none).
    QString infoReference() const { return m_secretInfo.reference(); }

    // Types whose info is a secret.
    static bool keepsInfoSecret(int32_t type) { return type >= 1 && type <= 7; }

    // Localised texts of the type; null for an unknown type.
    QString name() const;
    QString purpose() const;
    QString setupTitle() const;
    // Image resource name of the type's logo ("folder" for a user folder); null for an unknown type.
    QString logoName() const;
    // The type's logo from the image resources; null for an unknown type.
    std::shared_ptr<const QImage> logo() const;
    bool requiresAuthentication() const;
    bool requiresSetup() const;
    bool alwaysShowsSetup() const { return m_type == KesaSyncItemTypeUserFolder; }
    bool supportsResyncEverything() const { return m_type >= 1 && m_type <= 7; }
    // A user folder's first path; null otherwise.
    QString infoDescription() const;

private:
    struct Declared;

    KesaSyncItemType m_type = KesaSyncItemTypeLocalDevice;
    bool m_active = false;
    platform::Value m_info;     // types without secrets
    platform::SecretValue m_secretInfo;   // web services
};
