#pragma once

#include "platform/foundation/values/ArchivedObject.h"
#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// The platform's standard archived classes that have no plain-value form. Each is registered with
// the archive class registry under its platform name.

// "NSNull": the null object that collections hold where a value is explicitly absent.
class NullObject : public Object {
public:
    const char* className() const override { return "NSNull"; }
    static const std::shared_ptr<NullObject>& shared();
    static bool isNull(const Value& value) { return value.isObject() && value.toObject() == shared(); }
};

// "NSURL": a relative text resolved against an optional base URL.
class URL : public Object {
public:
    URL() = default;
    explicit URL(QString relative, std::shared_ptr<URL> base = nullptr) : m_relative(std::move(relative)), m_base(std::move(base)) {}
    static std::shared_ptr<URL> fileURLWithPath(const QString& path);

    const char* className() const override { return "NSURL"; }
    const QString& relativeString() const { return m_relative; }
    const std::shared_ptr<URL>& baseURL() const { return m_base; }
    QString absoluteString() const;
    bool isFileURL() const;
    QString path() const;

    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

private:
    QString m_relative;
    std::shared_ptr<URL> m_base;
};

// "NSUUID": 16 bytes, shown as 36 upper-case characters.
class UUID : public Object {
public:
    UUID() = default;
    explicit UUID(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    static std::shared_ptr<UUID> fromString(const QString& text); // null when malformed

    const char* className() const override { return "NSUUID"; }
    const QByteArray& bytes() const { return m_bytes; }
    QString uuidString() const;

    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

private:
    QByteArray m_bytes;
};

// "NSDecimalNumber": mantissa (up to 128 bits) x 10^exponent, with a sign; NaN when flagged.
class DecimalNumber : public Object {
public:
    DecimalNumber() = default;
    DecimalNumber(unsigned __int128 mantissa, int exponent, bool negative)
        : m_mantissa(mantissa), m_exponent(exponent), m_negative(negative)
    {
    }
    // "12.345", "-0.5", "1e3"; null when not a number.
    static std::shared_ptr<DecimalNumber> fromString(const QString& text);

    const char* className() const override { return "NSDecimalNumber"; }
    unsigned __int128 mantissa() const { return m_mantissa; }
    int exponent() const { return m_exponent; }
    bool isNegative() const { return m_negative; }
    bool isNaN() const { return m_nan; }
    double toDouble() const;
    QString toString() const; // C-locale text, e.g. "-12.345"

    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

private:
    unsigned __int128 m_mantissa = 0;
    int m_exponent = 0;
    bool m_negative = false;
    bool m_nan = false;
    bool m_compact = true;
};

// "NSAttributedString" / "NSMutableAttributedString": a text and its attribute runs. Attribute
// values of classes nobody here interprets are kept as they were read, so that reading and writing
// back loses nothing.
class AttributedString : public Object {
public:
    struct Run {
        qsizetype length = 0;   // UTF-16 units
        ValueDictionary attributes;
    };

    AttributedString() = default;
    explicit AttributedString(QString string, ValueDictionary attributes = {}, bool isMutable = false);

    const char* className() const override { return m_mutable ? "NSMutableAttributedString" : "NSAttributedString"; }
    const QString& string() const { return m_string; }
    // Key-value access reads the text as "string" (a search over notes compares it).
    const PropertyTable& propertyTable() const override;
    const std::vector<Run>& runs() const { return m_runs; }
    // Replaces the runs; their lengths must add up to the length of the text.
    bool setRuns(std::vector<Run> runs);
    // The attributes at a UTF-16 position (empty outside the text).
    ValueDictionary attributesAtIndex(qsizetype index) const;

    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

private:
    QString m_string;
    std::vector<Run> m_runs;
    bool m_mutable = false;
    friend void registerFoundationArchiveTypes();
};


// Registers the classes above (repeated calls are free). They also register themselves when the
// program starts; platform_foundation::registerArchiveClasses() is the library's entry point that
// calls this.
void registerFoundationArchiveTypes();

} // namespace platform
