/*
 * Holds settings in memory as two layers, stored values over registered ones, and keeps the stored
 * layer in a JSON file. The typed getters go through objectForKey, which tries the stored layer
 * first. A setter checks the value, stores it, marks the data dirty and calls changed, which
 * schedules a delayed write and tells the observers. Delayed writes, the destructor and the quit
 * hook end in synchronize, which turns the stored layer into tagged JSON and replaces the file.
 * m_mutex guards the maps, dirty flag and observers; m_writeMutex is taken before it and held for
 * a whole write.
 */
#include "platform/foundation/files/UserDefaults.h"

#include "platform/foundation/files/AtomicFile.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

// The file: {"format": 1, "values": {key: tagged value}}. Every value is an object with one
// member naming its kind, so that integers, doubles, booleans, dates and data stay apart:
// {"bool": true}, {"int": 3}, {"double": 0.5}, {"string": "x"}, {"date": <seconds since 2001>},
// {"data": "<base64>"}, {"array": [...]}, {"dictionary": {key: tagged value}}.
constexpr int kDefaultsFormat = 1;
// Used both when a value is stored and when it is read back, so nesting that setObject accepts is
// not refused by the next load. The outermost value has depth 0, so a plain value inside 64 nested
// arrays still passes and one inside 65 does not.
constexpr int kDefaultsMaxDepth = 64;
constexpr qint64 kDefaultsMaxFileSize = 64 * 1024 * 1024;

// Walks containers recursively and stops at the first member that does not fit, so one bad member
// refuses the whole value. The depth test comes first and bounds the recursion here and in
// valueToJson, which has no limit of its own.
bool isPropertyListValue(const Value& value, int depth = 0)
{
    if (depth > kDefaultsMaxDepth) return false;
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::Double:
    case Value::Type::String:
    case Value::Type::Date:
    case Value::Type::Data: return true;
    case Value::Type::Array:
        for (const auto& member : value.toArray())
            if (!isPropertyListValue(member, depth + 1)) return false;
        return true;
    case Value::Type::Dictionary:
        for (const auto& entry : value.toDictionary())
            if (!isPropertyListValue(entry.second, depth + 1)) return false;
        return true;
    default: return false;
    }
}

// The three special values become strings inside the "double" or "date" tag, as in {"double":
// "-inf"}; the tag keeps them apart from real texts.
Json doubleToJson(double d)
{
    // JSON has no NaN or infinity.
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

std::optional<double> doubleFromJson(const Json& j)
{
    // Integers count as numbers too, so {"double": 3} reads as 3.0.
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") return std::nan("");
        if (s == "inf") return INFINITY;
        if (s == "-inf") return -INFINITY;
    }
    return std::nullopt;
}

// Expects a value that passed isPropertyListValue. Another kind would leave an empty object, which
// valueFromJson refuses because it wants exactly one member.
Json valueToJson(const Value& value)
{
    Json j = Json::object();
    switch (value.type()) {
    case Value::Type::Bool: j["bool"] = value.toBool(); break;
    case Value::Type::Int: j["int"] = value.toInt(); break;
    case Value::Type::Double: j["double"] = doubleToJson(value.toDouble()); break;
    case Value::Type::String: j["string"] = value.toString().toStdString(); break;
    case Value::Type::Date: j["date"] = doubleToJson(value.toDate().timeIntervalSinceReferenceDate); break;
    case Value::Type::Data: j["data"] = value.toData().toBase64().toStdString(); break;
    case Value::Type::Array: {
        Json members = Json::array();
        for (const auto& member : value.toArray()) members.push_back(valueToJson(member));
        j["array"] = std::move(members);
        break;
    }
    case Value::Type::Dictionary: {
        Json entries = Json::object();
        for (const auto& [key, member] : value.toDictionary()) entries[key.toStdString()] = valueToJson(member);
        j["dictionary"] = std::move(entries);
        break;
    }
    default: break; // refused before it gets here
    }
    return j;
}

// The caller must have checked that j is a string, since get_ref throws otherwise. The length is
// passed along so that a text with a NUL inside is not cut short.
QString jsonString(const Json& j)
{
    const auto& s = j.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The reverse of valueToJson. An unknown tag, a payload of the wrong type or one unreadable member
// at any level gives nullopt for the whole value, so a container is never returned with members
// missing.
std::optional<Value> valueFromJson(const Json& j, int depth)
{
    if (depth > kDefaultsMaxDepth || !j.is_object() || j.size() != 1) return std::nullopt;
    const auto first = j.begin();
    const std::string& kind = first.key();
    const Json& payload = first.value();
    if (kind == "bool" && payload.is_boolean()) return Value(payload.get<bool>());
    if (kind == "int" && payload.is_number_integer()) {
        // The parser keeps non-negative integers as unsigned. 9223372036854775808, one above
        // INT64_MAX, would turn negative in the conversion below, so it is refused.
        if (payload.is_number_unsigned() && payload.get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
        return Value(payload.get<int64_t>());
    }
    if (kind == "double") {
        if (auto d = doubleFromJson(payload)) return Value(*d);
        return std::nullopt;
    }
    if (kind == "string" && payload.is_string()) return Value(jsonString(payload));
    if (kind == "date") {
        if (auto d = doubleFromJson(payload)) return Value(Date(*d));
        return std::nullopt;
    }
    if (kind == "data" && payload.is_string()) {
        // Strict decoding makes a stray character an error instead of skipping it and returning
        // altered data.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(payload.get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        return Value(*decoded);
    }
    if (kind == "array" && payload.is_array()) {
        ValueArray members;
        members.reserve(payload.size());
        for (const auto& member : payload) {
            auto v = valueFromJson(member, depth + 1);
            if (!v) return std::nullopt;
            members.push_back(std::move(*v));
        }
        return Value(std::move(members));
    }
    if (kind == "dictionary" && payload.is_object()) {
        ValueDictionary entries;
        for (const auto& [key, member] : payload.items()) {
            auto v = valueFromJson(member, depth + 1);
            if (!v) return std::nullopt;
            entries.insert(QString::fromStdString(key), std::move(*v));
        }
        return Value(std::move(entries));
    }
    return std::nullopt;
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    // Never destroyed: settings are read and written until the very end. Pending changes are
    // written when the application quits.
    static UserDefaults* defaults = [] {
        auto* d = new UserDefaults(defaultFilePath());
        // The hook is chosen once, on the first call. With an application object the last write
        // happens at aboutToQuit; without one it is left to the exit of the process.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [d] { d->synchronize(); });
        else
            std::atexit([] { standardUserDefaults().synchronize(); });
        return d;
    }();
    return *defaults;
}

QString UserDefaults::defaultFilePath()
{
    const QString override = qEnvironmentVariable("BR_CONFIG_HOME");
    if (!override.isEmpty()) return QDir(override).filePath(QStringLiteral("defaults.json"));
    QString application = QCoreApplication::applicationName();
    // A slash in the name would add folder levels to the path, so such a name is replaced just
    // like an empty one.
    if (application.isEmpty() || application.contains(u'/')) application = QStringLiteral("TrainingLog");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(application + QStringLiteral("/defaults.json"));
}

// Loading takes no lock, as no other thread can know the object yet, and leaves m_dirty false, so
// merely opening a file does not cause a write.
UserDefaults::UserDefaults(const QString& filePath, double writeDelaySeconds)
    : m_filePath(filePath), m_writer(writeDelaySeconds, [this] { synchronize(); })
{
    load();
}

UserDefaults::~UserDefaults()
{
    // The scheduled write is cancelled and then done here at once, so changes still inside the
    // delay are not lost.
    m_writer.cancel();
    synchronize();
}

// Each early return leaves m_values empty, and the getters then see registered values only. A
// missing file is normal on a first run and is not logged.
void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists()) return;
    if (file.size() > kDefaultsMaxFileSize || !file.open(QIODevice::ReadOnly)) {
        BR_LOG("UserDefaults: cannot read %s; starting from the registered defaults", qPrintable(m_filePath));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The last argument turns exceptions off; broken JSON gives a discarded value, which the next
    // test catches. That test asks contains before it indexes, because indexing a const object by
    // a missing key is undefined.
    const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("values") || !root["values"].is_object()) {
        BR_LOG("UserDefaults: %s is not a defaults file; starting from the registered defaults",
               qPrintable(m_filePath));
        return;
    }
    if (root.contains("format") && !(root["format"].is_number_integer() && root["format"].get<int64_t>() == kDefaultsFormat))
        BR_LOG("UserDefaults: %s has an unknown format; reading what it can", qPrintable(m_filePath));
    int skipped = 0;
    // Entries are judged one by one, so a damaged setting does not take the others with it. A
    // skipped entry is not in m_values and is therefore absent from the next file written.
    for (const auto& [key, tagged] : root["values"].items()) {
        if (auto value = valueFromJson(tagged, 0))
            m_values.insert(QString::fromStdString(key), std::move(*value));
        else
            ++skipped;
    }
    if (skipped) BR_LOG("UserDefaults: skipped %d unreadable entries of %s", skipped, qPrintable(m_filePath));
}

bool UserDefaults::synchronize()
{
    // Held until the file is written, so two callers cannot finish in the wrong order and leave
    // the older snapshot on disk.
    std::lock_guard writing(m_writeMutex);
    Json root = Json::object();
    {
        std::lock_guard lock(m_mutex);
        if (!m_dirty) return true;
        // Cleared together with taking the snapshot, before the write. A change made while the
        // file is being written sets it again and is picked up by the next write.
        m_dirty = false;
        root["format"] = kDefaultsFormat;
        Json values = Json::object();
        for (const auto& [key, value] : m_values) values[key.toStdString()] = valueToJson(value);
        root["values"] = std::move(values);
    }
    // Formatting and disk work happen after m_mutex is released, so readers do not wait for the
    // disk. The replace handler substitutes invalid UTF-8 where dump would otherwise throw.
    const std::string text = root.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";

    Error error;
    const bool written = writeFileAtomically(m_filePath, QByteArray::fromStdString(text), &error);
    if (!written) {
        BR_LOG("UserDefaults: %s", qPrintable(error.text));
        std::lock_guard lock(m_mutex);
        // Marks the data as pending again. Nothing is scheduled here: the next attempt comes with
        // the next change or the next call of synchronize.
        m_dirty = true;
    }
    return written;
}

// Neither marks the data dirty nor calls changed, so registering causes no write and no
// notification.
void UserDefaults::registerDefaults(const ValueDictionary& defaults)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, value] : defaults) m_registered.insert(key, value);
}

// Returns a reference into one of the maps, which another thread may change once the lock is gone;
// objectForKey therefore copies the value while still holding it.
const Value& UserDefaults::lookup(const QString& key) const
{
    if (m_values.contains(key)) return m_values.value(key);
    return m_registered.value(key);
}

Value UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return lookup(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    return (v.isNumber() || v.isString()) && v.toBool();
}

int64_t UserDefaults::integerForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    if (v.isString()) return int64_t(v.toDouble()); // "12.7" reads as 12, like a number object
    return v.isNumber() ? v.toInt() : 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    return v.isNumber() || v.isString() ? v.toDouble() : 0.0;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    return v.isNumber() || v.isString() ? v.toString() : QString();
}

// nullopt means missing or of another kind; a stored empty array comes back as an empty array.
std::optional<ValueArray> UserDefaults::arrayForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    if (!v.isArray()) return std::nullopt;
    return v.toArray();
}

std::optional<QStringList> UserDefaults::stringArrayForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    if (!v.isArray()) return std::nullopt;
    QStringList strings;
    for (const auto& member : v.toArray()) {
        // One member of another kind rejects the whole array rather than being dropped, so
        // positions in a returned list match the stored array.
        if (!member.isString()) return std::nullopt;
        strings << member.toString();
    }
    return strings;
}

std::optional<ValueDictionary> UserDefaults::dictionaryForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    if (!v.isDictionary()) return std::nullopt;
    return v.toDictionary();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    return v.isData() ? v.toData() : QByteArray();
}

std::optional<Date> UserDefaults::dateForKey(const QString& key) const
{
    const Value v = objectForKey(key);
    if (!v.isDate()) return std::nullopt;
    return v.toDate();
}

// Storing a value equal to the present one still counts as a change: it schedules a write and
// notifies. A refused value leaves the old one in place.
void UserDefaults::setObject(const Value& value, const QString& key)
{
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    if (!isPropertyListValue(value)) {
        BR_LOG("UserDefaults: refused to store a %s under \"%s\": not a property-list value",
               Value::typeName(value.type()), qPrintable(key));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_values.insert(key, value);
        m_dirty = true;
    }
    // Called after the lock is released. The mutex is not recursive, and changed locks it again.
    changed(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    {
        std::lock_guard lock(m_mutex);
        // A key without a stored value ends here with no write and no notification, even if it has
        // a registered value.
        if (!m_values.remove(key)) return;
        m_dirty = true;
    }
    changed(key);
}

// Must be called without m_mutex. The observers are copied and then run unlocked, so they may read
// or set values and add or remove observers. One removed by another thread after the copy was made
// can still be called once.
void UserDefaults::changed(const QString& key)
{
    m_writer.schedule();
    std::vector<ChangeObserver> observers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_observers) observers.push_back(entry.second);
    }
    for (const auto& observer : observers) observer(key);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidChangeNotification), this);
}

int UserDefaults::addChangeObserver(ChangeObserver observer)
{
    std::lock_guard lock(m_mutex);
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer observer.
    const int token = m_nextObserverToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void UserDefaults::removeChangeObserver(int token)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

} // namespace platform
