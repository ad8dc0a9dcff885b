/*
 * Holds the process-wide table from archive class name to ArchiveClass, filled by registerClass
 * and by a one-time load of the builtin value classes on the first find. Both go through
 * addLocked, which completes the superclass chain that isKindOf and isAcceptedBy later walk. One
 * mutex guards the storage and the name index together.
 */
#include "platform/foundation/values/ArchiveClassRegistry.h"

#include "platform/foundation/values/KeyedArchiveBuiltins.h"

#include <QHash>
#include <deque>
#include <mutex>

namespace platform {

bool ArchiveClass::isKindOf(const char* className) const
{
    for (const auto& c : classes)
        if (std::strcmp(c.constData(), className) == 0) return true;
    return false;
}

bool ArchiveClass::isAcceptedBy(const ArchiveClassList& accepted) const
{
    for (const char* name : accepted)
        if (isKindOf(name)) return true;
    return false;
}

namespace {

struct Registry {
    std::mutex mutex;
    std::deque<ArchiveClass> storage; // entries never move or die
    QHash<QByteArray, const ArchiveClass*> byName;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The caller must hold r.mutex. The chain is brought to the form name first, NSObject last:
// {NSNumber, NSValue} becomes {NSNumber, NSValue, NSObject}.
void addLocked(Registry& r, ArchiveClass cls)
{
    if (cls.classes.empty()) cls.classes.push_back(cls.name);
    if (cls.classes.front() != cls.name) cls.classes.insert(cls.classes.begin(), cls.name);
    if (cls.classes.back() != "NSObject") cls.classes.push_back("NSObject");
    // The entry is moved into storage before its address is taken. Registering a name again
    // repoints byName but leaves the old entry in place, so pointers from earlier find calls stay
    // valid.
    r.storage.push_back(std::move(cls));
    r.byName.insert(r.storage.back().name, &r.storage.back());
}

void registerBuiltins(Registry& r)
{
    struct B {
        int id;
        std::initializer_list<const char*> chain;
    };
    using namespace archivebuiltin;
    const B builtins[] = {
        {kString, {"NSString"}},
        {kMutableString, {"NSMutableString", "NSString"}},
        {kNumber, {"NSNumber", "NSValue"}},
        {kDate, {"NSDate"}},
        {kData, {"NSData"}},
        {kMutableData, {"NSMutableData", "NSData"}},
        {kArray, {"NSArray"}},
        {kMutableArray, {"NSMutableArray", "NSArray"}},
        {kDictionary, {"NSDictionary"}},
        {kMutableDictionary, {"NSMutableDictionary", "NSDictionary"}},
        {kSet, {"NSSet"}},
        {kMutableSet, {"NSMutableSet", "NSSet"}},
    };
    for (const auto& b : builtins) {
        ArchiveClass cls;
        cls.name = *b.chain.begin();
        for (const char* c : b.chain) cls.classes.push_back(c);
        // Builtin entries leave create, decode and encode empty, and calling an empty
        // std::function throws, so check builtin before using them.
        cls.builtin = b.id;
        addLocked(r, std::move(cls));
    }
}

void ensureBuiltins()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        registerBuiltins(r);
    });
}

} // namespace

void ArchiveClassRegistry::registerClass(ArchiveClass cls)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    addLocked(r, std::move(cls));
}

const ArchiveClass* ArchiveClassRegistry::find(QAnyStringView name)
{
    // This must come before the lock below, because its first run takes the same non-recursive
    // mutex.
    ensureBuiltins();
    Registry& r = registry();
    const QByteArray key = name.toString().toUtf8();
    std::lock_guard lock(r.mutex);
    return r.byName.value(key, nullptr);
}

} // namespace platform
