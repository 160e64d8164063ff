#pragma once
// Text between the program (UTF-8 std::string) and Qt (QString).

#include <QString>
#include <string>

namespace vellumark {

inline QString ToQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQt(const QString& s) {
    return s.toUtf8().toStdString();
}
// For showing: CR LF line ends become plain line feeds.
inline QString ToQtDisplay(const std::string& s) {
    return ToQt(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace vellumark
