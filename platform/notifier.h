#pragma once

#include <string>

namespace rolmena {

// One desktop notification. Texts are UTF-8.
struct Notification {
    std::string summary;
    std::string body;
    bool urgent = false;

    friend bool operator==(const Notification&, const Notification&) = default;
};

// Shows notifications on the desktop. Where the desktop has no notification
// service, a notification is dropped without a word: reminders are a help,
// never a reason to fail.
class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void Notify(const Notification& notification) = 0;
};

}  // namespace rolmena
