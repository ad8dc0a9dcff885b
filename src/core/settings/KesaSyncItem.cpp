/*
 * Holds one data source as a type, an active flag and an info value, and derives its texts, logo
 * and setup state from them. The type decides where the info lives: in m_secretInfo for types 1 to
 * 7, in m_info for the others. Constructor, getter, setter, encoder and decoder all ask
 * keepsInfoSecret() so that they agree on the place, which means the type must be set before the
 * info is touched. Names and logos come from a static table indexed by type.
 */
#include "src/core/settings/KesaSyncItem.h"

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/Resources.h"
#include "platform/foundation/text/TextTable.h"

#include <QImage>
#include <iterator>

namespace {

// The first three strings are keys handed to platform::localized(); the logo is an image name and
// is used untranslated.
struct TypeTexts {
    const char* name;
    const char* purpose;
    const char* setup;
    const char* logo;
};

// Indexed by type (0 to 8).
const TypeTexts kTypeTexts[] = {
    {"OSX:SyncItem:Name:Local Device", "OSX:SyncItem:Purpose:Local Device", "OSX:SyncItem:Setup:Local Device",
     "logo_device"},
    {"OSX:SyncItem:Name:Garmin Connect", "OSX:SyncItem:Purpose:Garmin Connect", "OSX:SyncItem:Setup:Garmin Connect",
     "logo_garminconnect"},
    {"OSX:SyncItem:Name:Suunto Movescount", "OSX:SyncItem:Purpose:Suunto Movescount",
     "OSX:SyncItem:Setup:Suunto Movescount", "logo_movescount"},
    {"OSX:SyncItem:Name:Strava", "OSX:SyncItem:Purpose:Strava", "OSX:SyncItem:Setup:Strava", "logo_strava"},
    {"OSX:SyncItem:Name:RunKeeper", "OSX:SyncItem:Purpose:RunKeeper", "OSX:SyncItem:Setup:RunKeeper",
     "logo_runkeeper"},
    {"OSX:SyncItem:Name:Map My Fitness", "OSX:SyncItem:Purpose:Map My Fitness", "OSX:SyncItem:Setup:Map My Fitness",
     "logo_mapmyfitness"},
    {"OSX:SyncItem:Name:Withings", "OSX:SyncItem:Purpose:Withings", "OSX:SyncItem:Setup:Withings", "logo_withings"},
    {"OSX:SyncItem:Name:Fitbit", "OSX:SyncItem:Purpose:Fitbit", "OSX:SyncItem:Setup:Fitbit", "logo_fitbit"},
    {"OSX:SyncItem:Name:User Folder", "OSX:SyncItem:Purpose:User Folder", "OSX:SyncItem:Setup:User Folder", "folder"},
};

// Takes a plain integer because an archived type may lie outside the enumeration. Type 8 gives the
// "folder" row, while 9 or -1 gives null, which the callers turn into a null string. A new type
// needs a table row at its own index and a higher bound here.
const TypeTexts* textsOf(int32_t type)
{
    return type >= 0 && type <= 8 ? &kTypeTexts[type] : nullptr;
}

// Infos are dictionaries of plain values; a user folder's holds file URLs.
const char* const kSyncInfoClassesNames[] = {
    "NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray", "NSString", "NSMutableString",
    "NSNumber",     "NSDate",              "NSData",  "NSMutableData",  "NSURL",    "NSNull"};
// The info is decoded against this list, so a new kind of value put into an info has to be named
// here as well to be readable again.
const platform::ArchiveClassList kSyncInfoClasses(kSyncInfoClassesNames, std::size(kSyncInfoClassesNames));

} // namespace

// The type and the active flag as rows, in archive order. The info follows them, written by hand:
// the types without secrets keep it in the clear under its key; a web service writes null there
// and the reference of its secret (only when one is filed) under infoReference, so that a secret
// is never written in the clear, and an info found in the clear moves to the secret store.
struct KesaSyncItem::Declared {
    using C = KesaSyncItem;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;

    // Read-only as a property, since changing the type of a live item would leave its info in the
    // wrong member.
    static constexpr Row<KesaSyncItemType> type{.key = "type", .member = &C::m_type,
                                                .access = platform::Access::ReadOnly};
    static constexpr Row<bool> active{"active", &C::m_active};
    static constexpr const char* info = "info";
    static constexpr const char* infoReference = "infoReference";

    static constexpr platform::DeclaredProperties all{type, active};
};

KesaSyncItem::KesaSyncItem(KesaSyncItemType type, bool active, const platform::Value& info)
    : m_type(type), m_active(active)
{
    // The initialiser list has already set the type, so type 3 files its info in m_secretInfo and
    // type 8 keeps it in m_info. No change notification is sent here, unlike in setInfo().
    if (keepsInfoSecret(type))
        m_secretInfo.setValue(info);
    else
        m_info = info;
}

KesaSyncItemPtr KesaSyncItem::itemWithType(KesaSyncItemType type, bool active, const platform::Value& info)
{
    return std::make_shared<KesaSyncItem>(type, active, info);
}

KesaSyncItemPtr KesaSyncItem::itemWithURLs(const platform::ValueArray& urls, bool isFileImport,
                                           const platform::Value& acceptableFileExtensions)
{
    platform::ValueDictionary info;
    info.insert(kKesaSyncItemURLsInfoKey, platform::Value(urls));
    info.insert(kKesaSyncItemIsFileImportInfoKey, platform::Value(isFileImport));
    // Leaving the key out, rather than storing a null under it, lets a reader tell from the key
    // alone that no extensions were given.
    if (!acceptableFileExtensions.isNull())
        info.insert(kKesaSyncItemAcceptableFileExtensionsInfoKey, acceptableFileExtensions);
    return itemWithType(KesaSyncItemTypeUserFolder, true, platform::Value(std::move(info)));
}

const platform::PropertyTable& KesaSyncItem::staticPropertyTable()
{
    using T = KesaSyncItem;
    static const platform::PropertyTable table = [] {
        const QStringList info{QString::fromLatin1(Declared::info)};
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        // The declared rows come first, then the properties that need more than a member.
        // requiresSetup and infoDescription are computed from the info, so they are declared
        // dependent on it and a change of info counts as a change of both. The texts and the logo
        // name depend on the type alone and need no such entry.
        Declared::all.addTo(t)
            .property(Declared::info, &T::info, &T::setInfo)
            .property("name", &T::name)
            .property("purpose", &T::purpose)
            .property("setupTitle", &T::setupTitle)
            .property("logoName", &T::logoName)
            .property("requiresAuthentication", &T::requiresAuthentication)
            .property("requiresSetup", &T::requiresSetup)
            .property("alwaysShowsSetup", &T::alwaysShowsSetup)
            .property("supportsResyncEverything", &T::supportsResyncEverything)
            .property("infoDescription", &T::infoDescription)
            .dependsOn("requiresSetup", info)
            .dependsOn("infoDescription", info);
        return t;
    }();
    return table;
}

const platform::PropertyTable& KesaSyncItem::propertyTable() const
{
    return staticPropertyTable();
}

void KesaSyncItem::setActive(bool active)
{
    Declared::active.set(*this, active);
}

// For a web service this asks the secret store, which may involve the keyring; requiresSetup()
// avoids that by looking at the reference only.
platform::Value KesaSyncItem::info() const
{
    return keepsInfoSecret(m_type) ? m_secretInfo.value() : m_info;
}

void KesaSyncItem::setInfo(const platform::Value& info)
{
    const QString key = QString::fromLatin1(Declared::info);
    // The write must stay between willChange() and didChange(), and both need the key under which
    // the property table lists the info.
    willChange(key);
    if (keepsInfoSecret(m_type))
        m_secretInfo.setValue(info);
    else
        m_info = info;
    didChange(key);
}

QString KesaSyncItem::name() const
{
    const TypeTexts* texts = textsOf(m_type);
    return texts ? platform::localized(QString::fromLatin1(texts->name)) : QString();
}

QString KesaSyncItem::purpose() const
{
    const TypeTexts* texts = textsOf(m_type);
    return texts ? platform::localized(QString::fromLatin1(texts->purpose)) : QString();
}

QString KesaSyncItem::setupTitle() const
{
    const TypeTexts* texts = textsOf(m_type);
    return texts ? platform::localized(QString::fromLatin1(texts->setup)) : QString();
}

QString KesaSyncItem::logoName() const
{
    const TypeTexts* texts = textsOf(m_type);
    return texts ? QString::fromLatin1(texts->logo) : QString();
}

std::shared_ptr<const QImage> KesaSyncItem::logo() const
{
    const QString name = logoName();
    if (name.isNull()) return nullptr;
    QImage image;
    // A logo file that is missing or unreadable also gives null, so callers must check the result
    // for known types too. Type 3, for instance, loads "images/logo_strava.png". The file is read
    // again on each call.
    if (!image.load(platform::resourcePath(QStringLiteral("images/") + name + QStringLiteral(".png")))) return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

bool KesaSyncItem::requiresAuthentication() const
{
    // The same range as keepsInfoSecret() and supportsResyncEverything(); a new web service has to
    // be added to all three.
    return m_type >= 1 && m_type <= 7;
}

bool KesaSyncItem::requiresSetup() const
{
    if (m_type == KesaSyncItemTypeLocalDevice) return false;
    // A web service is set up once its information is filed (the reference says so without asking
    // the keyring).
    if (keepsInfoSecret(m_type)) return !m_secretInfo.isSet();
    // A folder item is ready once its info lists at least one URL; an empty list still asks for
    // setup.
    if (m_type == KesaSyncItemTypeUserFolder)
        return m_info.toDictionary().value(kKesaSyncItemURLsInfoKey).toArray().empty();
    // Reached only by a type outside 0 to 8.
    return true;
}

QString KesaSyncItem::infoDescription() const
{
    if (m_type != KesaSyncItemTypeUserFolder) return QString();
    const platform::ValueArray& urls = m_info.toDictionary().value(kKesaSyncItemURLsInfoKey).toArray();
    if (urls.empty()) return QString();
    // Only the first entry is looked at. If it is not a URL the result is null, even when later
    // entries are.
    if (const auto url = urls.front().toObject<platform::URL>()) return url->path();
    return QString();
}

void KesaSyncItem::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
    const QLatin1StringView infoKey(Declared::info);
    if (keepsInfoSecret(m_type)) {
        // The info itself stays in the secret store.
        coder.encodeObject(platform::Value(), infoKey);
        // A service that was never set up is archived with a null info and no reference key at
        // all.
        if (m_secretInfo.isSet())
            coder.encodeObject(m_secretInfo.reference(), QLatin1StringView(Declared::infoReference));
    } else {
        coder.encodeObject(m_info, infoKey);
    }
}

bool KesaSyncItem::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The type has to be decoded first, because the branch below uses it to choose where the info
    // goes.
    Declared::all.decode(*this, coder);
    const platform::Value info = coder.decodeObjectOfClasses(kSyncInfoClasses, QLatin1StringView(Declared::info));
    if (keepsInfoSecret(m_type)) {
        // The reference is set before any clear info is stored, so an info found in the archive
        // takes precedence over what the reference stood for.
        m_secretInfo.setReference(platform::decodeText(coder, QLatin1StringView(Declared::infoReference)));
        // An info kept in the clear by an older version moves to the secret store.
        if (!info.isNull()) m_secretInfo.setValue(info);
    } else {
        m_info = info;
    }
    // Failure is reported only at the end, after the members have been assigned, so an item whose
    // reading failed may be partly filled and should be discarded.
    return !coder.hasFailed();
}
