#pragma once

#include <zlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "guide/guide.h"
#include "support/temp_dir.h"

// Guide files for the tests: written into a test's temporary directory,
// plain or gzipped, and the real ones kept in tests/guide/data.
namespace rolmena::testing {

inline std::filesystem::path RealGuide(std::string_view name) {
    return std::filesystem::path(ROLMENA_GUIDE_DATA) / name;
}

// A guide whose <tv> holds `body`, in UTF-8.
inline std::string GuideXml(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n" + std::string(body) + "</tv>\n";
}

// The bytes as one gzip member.
inline std::string Gzipped(std::string_view bytes, int level = Z_DEFAULT_COMPRESSION) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::int64_t Utc(int year, unsigned month, unsigned day, int hour, int minute,
                        int second = 0) {
    using namespace std::chrono;
    return (sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) +
            seconds(second))
        .time_since_epoch()
        .count();
}

inline std::int64_t Seconds(guide::Instant instant) {
    return instant.time_since_epoch().count();
}

}  // namespace rolmena::testing
