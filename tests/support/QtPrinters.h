#pragma once

// How test failure messages show Qt's text and byte values: a QString as its quoted text, a
// QByteArray as quoted bytes (printable ASCII as is, the rest as \xNN), instead of the bytes of the
// objects. Every test program includes this through its precompiled header, so that each
// expectation prints alike. gtest finds them by argument-dependent lookup, so they are in the
// namespace of QString and QByteArray.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <ostream>

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    static constexpr qsizetype kShown = 512;
    static constexpr char kHex[] = "0123456789abcdef";
    *out << '"';
    for (qsizetype i = 0; i < std::min(bytes.size(), kShown); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\')
            *out << '\\' << char(c);
        else if (c >= 0x20 && c < 0x7F)
            *out << char(c);
        else
            *out << "\\x" << kHex[c >> 4] << kHex[c & 0xF];
    }
    *out << '"';
    if (bytes.size() > kShown) *out << "... (" << bytes.size() << " bytes)";
}

inline void PrintTo(const QString& text, std::ostream* out)
{
    if (text.isNull()) {
        *out << "null QString";
        return;
    }
    *out << '"' << text.toStdString() << '"';
}
