#pragma once

#include <QTranslator>

namespace rolmena {

// Qt's own texts (the file box, the text boxes' and scroll bars' context
// menus, the print dialogs) in Brazilian Portuguese, like the rest of the
// program, whatever the system's language. Installed while the object lives;
// where the translations are not installed, Qt's English stays.
class QtTranslations {
  public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    bool Loaded() const { return loaded_; }

  private:
    QTranslator translator_;
    bool loaded_ = false;
};

}  // namespace rolmena
