#pragma once

#include <QString>
#include <QValidator>
#include <optional>
#include <string>
#include <string_view>

// The border between the program's Windows-1252 texts and Qt's strings.
namespace rolmena {

QString FromWindows1252(std::string_view text);
// Nothing when the text holds a character that Windows-1252 cannot hold.
std::optional<std::string> ToWindows1252(const QString& text);
QString FromUtf8(std::string_view text);

// Refuses, as the user types or pastes, any character that a data file cannot
// keep: the double quote and whatever Windows-1252 has no byte for.
class StorableTextValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

}  // namespace rolmena
