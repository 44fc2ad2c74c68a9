/*
 * Converts text between the program's Windows-1252 byte strings and Qt's QString, and checks typed
 * text against what the data files can store. Byte-to-QString conversion goes through a 256-entry
 * table built on first use, while the way back goes through UTF-8 and win1252::FromUtf8.
 */
#include "screens/qt_text.h"

#include <array>

#include "core/counted_list_file.h"
#include "core/win1252.h"

namespace rolmena {

QString FromWindows1252(std::string_view text) {
    // One pass through a table of the 256 characters, every one of which Qt
    // holds in a single QChar.
    static const std::array<QChar, 256> characters = [] {
        std::array<QChar, 256> table{};
        for (int byte = 0; byte < 256; ++byte) {
            table[std::size_t(byte)] =
                QChar(char16_t(win1252::ToCodePoint(static_cast<char>(byte))));
        }
        return table;
    }();
    // Each byte becomes exactly one QChar, so the result has the byte count as its length; leaving
    // it uninitialized is fine because the loop writes every slot.
    QString result(qsizetype(text.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (const char c : text) {
        *out++ = characters[static_cast<unsigned char>(c)];
    }
    return result;
}

std::optional<std::string> ToWindows1252(const QString& text) {
    return win1252::FromUtf8(text.toStdString());
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QValidator::State StorableTextValidator::validate(QString& input, int& /*position*/) const {
    // toUcs4 joins surrogate pairs, so a character outside the Basic Multilingual Plane is checked
    // as one code point; any refusal returns Invalid, so Qt rejects the edit outright.
    for (const char32_t codePoint : input.toUcs4()) {
        if (!IsStorableCharacter(codePoint)) {
            return Invalid;
        }
    }
    return Acceptable;
}

}  // namespace rolmena
