#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Where the program's TV guide comes from: an XMLTV file on this computer
// (.xml or .xml.gz) or an http:// or https:// address. Kept in the program's
// settings, so that the next run finds it.
namespace rolmena {

struct GuideOrigin {
    enum class Kind { File, Address };
    Kind kind = Kind::File;
    QString file;  // an absolute path, when kind is File
    QUrl address;  // http or https, when kind is Address

    friend bool operator==(const GuideOrigin&, const GuideOrigin&) = default;

    // What the user typed or chose: an http:// or https:// address, or a path
    // to a file. Nothing for an address of another scheme, or without a host.
    static std::optional<GuideOrigin> FromText(const QString& text);
    // How the window and the boxes name it: the file's path, or the address.
    QString Describe() const;
};

// The origin chosen last, if any (the program's settings).
std::optional<GuideOrigin> SavedGuideOrigin();
void SaveGuideOrigin(const GuideOrigin& origin);

}  // namespace rolmena
