#pragma once

// The one place where 8-bit text of the core meets QString.

#include <QString>
#include <string>
#include <string_view>

#include "core/util/Text.h"

namespace zentyr {

inline QString toQt(std::string_view text8) {
    const std::string utf8 = cp1252ToUtf8(text8);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Text with CR LF line ends, as a widget shows it (LF only).
inline QString toQtLines(std::string_view text8) {
    QString text = toQt(text8);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

inline std::string utf8Of(const QString& text) { return text.toUtf8().toStdString(); }

inline std::string fromQt(const QString& text) { return utf8ToCp1252(utf8Of(text)); }

}  // namespace zentyr
