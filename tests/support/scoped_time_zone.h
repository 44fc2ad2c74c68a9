#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace rolmena::testing {

// The process's time zone set to `zone` (a tz database name) for as long as
// this lives; the one found before is given back afterwards.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* found = std::getenv("TZ")) {
            previous_ = found;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> previous_;
};

}  // namespace rolmena::testing
