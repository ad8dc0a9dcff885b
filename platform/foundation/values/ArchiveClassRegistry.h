#pragma once

#include "platform/foundation/values/Object.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// The class names a decode accepts, e.g. {"NSArray", "BRMapCoordinate"}. A class is accepted when
// its own name or one of its registered superclasses is listed; "NSObject" accepts every class.
// The list copies the pointers; the names themselves must live for the run (string literals do).
class ArchiveClassList {
public:
    ArchiveClassList() = default;
    ArchiveClassList(std::initializer_list<const char*> names) { assign(names.begin(), names.size()); }
    ArchiveClassList(const std::vector<const char*>& names) { assign(names.data(), names.size()); }
    ArchiveClassList(const char* const* names, size_t count) { assign(names, count); }
    // Copies only: a moved-from list would keep its count without its names.
    ArchiveClassList(const ArchiveClassList&) = default;
    ArchiveClassList& operator=(const ArchiveClassList&) = default;

    bool contains(const char* name) const
    {
        for (const char* n : *this)
            if (std::strcmp(n, name) == 0) return true;
        return false;
    }
    const char* const* begin() const { return m_count <= kInline ? m_inline.data() : m_more.data(); }
    const char* const* end() const { return begin() + m_count; }
    size_t size() const { return m_count; }

private:
    static constexpr size_t kInline = 12;
    void assign(const char* const* names, size_t count)
    {
        m_count = count;
        if (count <= kInline) std::copy(names, names + count, m_inline.begin());
        else m_more.assign(names, names + count);
    }
    std::array<const char*, kInline> m_inline; // the first m_count are set
    std::vector<const char*> m_more;
    size_t m_count = 0;
};

// One archivable class: its archive name, its superclass chain and its codec.
struct ArchiveClass {
    // "$classname": the name stored in archives, e.g. "BRMapCoordinate".
    QByteArray name;
    // "$classes": the name first, then its superclasses, ending in "NSObject".
    std::vector<QByteArray> classes;
    // Creates an empty instance. Decoding creates the object first and fills it afterwards, so that
    // references back to an object still being decoded resolve to it (as with the platform).
    std::function<ObjectPtr()> create;
    // Fills the created instance from the archive. On a fault call coder.failWithError(...) and
    // return false; the whole decode then fails.
    std::function<bool(Object&, KeyedUnarchiver&)> decode;
    // Writes the object's keys.
    std::function<void(const Object&, KeyedArchiver&)> encode;

    // Internal: the value classes of the foundation library (strings, numbers, collections...)
    // are coded by the archiver itself.
    int builtin = 0;

    bool isKindOf(const char* className) const;
    bool isAcceptedBy(const ArchiveClassList& accepted) const;
};

// Maps archive class names to their codecs. Thread-safe; registrations are for the whole run.
//
// Each library that has archive classes has one entry point, in a file of its own that lists every
// class of the library once: `<library>::registerArchiveClasses()` (e.g. core_model's in
// src/core/model/ModelArchiveClasses.h). It first calls the entry points of the libraries it builds
// on, so the entry point of a program's highest library registers every class the program can
// meet; the program calls that one at start-up, before its first archive is read or written and
// before any worker starts (test programs from their main, fuzz targets from their set-up, benches
// and tools from theirs). std::call_once inside makes repeated calls free. Classes do not register
// themselves from their own code paths: a class whose library was never registered does not
// decode (an unknown class is at most kept as an ArchivedObject), which a reader's tests show at once.
// (A static registration object in a .cpp of a static library is dropped by the linker when nothing
// else in that file is used, which is why the entry points are explicit calls. The foundation's own
// types are the exception: see FoundationArchiveClasses.h.)
class ArchiveClassRegistry {
public:
    // Registers (or replaces) a class. `classes` empty means {name, "NSObject"}.
    static void registerClass(ArchiveClass cls);

    // Registers T with the chain name, superclasses... (NSObject is appended when missing). T is
    // default-constructible and has
    //     void encodeWithCoder(KeyedArchiver& coder) const;
    //     bool initWithCoder(KeyedUnarchiver& coder);
    template <class T>
    static void registerClass(const char* name, std::initializer_list<const char*> superclasses = {})
    {
        ArchiveClass cls;
        cls.name = name;
        cls.classes.push_back(name);
        for (const char* s : superclasses) cls.classes.push_back(s);
        cls.create = [] { return std::make_shared<T>(); };
        cls.decode = [](Object& o, KeyedUnarchiver& coder) { return static_cast<T&>(o).initWithCoder(coder); };
        cls.encode = [](const Object& o, KeyedArchiver& coder) { static_cast<const T&>(o).encodeWithCoder(coder); };
        registerClass(std::move(cls));
    }

    // The class registered under name, or null. Pointers stay valid for the run.
    static const ArchiveClass* find(QAnyStringView name);
};

} // namespace platform
