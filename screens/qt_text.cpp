#include "screens/qt_text.h"

#include "core/counted_list_file.h"
#include "core/win1252.h"

namespace rolmena {

QString FromWindows1252(std::string_view text) {
    return FromUtf8(win1252::ToUtf8(text));
}

std::optional<std::string> ToWindows1252(const QString& text) {
    return win1252::FromUtf8(text.toStdString());
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QValidator::State StorableTextValidator::validate(QString& input, int& /*position*/) const {
    for (const char32_t codePoint : input.toUcs4()) {
        if (!IsStorableCharacter(codePoint)) {
            return Invalid;
        }
    }
    return Acceptable;
}

}  // namespace rolmena
