#pragma once

#include <QString>

// One name and value of a request's query, form body or OAuth protocol parameters.
class BRURLParameter {
public:
    BRURLParameter() = default;
    BRURLParameter(QString name, QString value) : m_name(std::move(name)), m_value(std::move(value)) {}
    static BRURLParameter URLParameterWithName(const QString& name, const QString& value) { return {name, value}; }

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& value() const { return m_value; }
    void setValue(const QString& value) { m_value = value; }

    // Name and value percent-encoded as OAuth 1.0a encodes them (URLEncodedString, BRStrings.h).
    QString URLName() const;
    QString URLValue() const;
    // "URLName=URLValue".
    QString URLParameter() const;
    // "name=value", unencoded.
    QString parameter() const;

    // Orders by name, character by character and case-sensitively (byte order for ASCII names).
    bool compareByName(const BRURLParameter& other) const { return m_name < other.m_name; }
    bool operator==(const BRURLParameter& other) const = default;

private:
    QString m_name;
    QString m_value;
};
