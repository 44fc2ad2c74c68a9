#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/byte_source.h"
#include "guide/guide.h"

// Reads an XMLTV guide file (.xml or .xml.gz) as it streams from the disk,
// leniently, as real files are written, and safely, as hostile ones may be:
// no DTD or external entity is ever loaded; entity expansion, decompression,
// the elements' depth and the length of a name, an attribute or a comment are
// bounded, so that a file costs memory and time in proportion to its size;
// and whatever stops the reading leaves what was read before it.
namespace rolmena::guide {

enum class ReadStatus {
    Clean,         // every programme read
    WithProblems,  // read, but something was left out or the file stops short
    Unreadable,    // not opened, or not an XMLTV guide: nothing was read
};

// A number as Portuguese writes it, whatever the process's locale:
// "1.234.567".
std::string PortugueseNumber(std::uint64_t number);

// Things left out of the guide for one reason. Messages are Portuguese.
struct Skipped {
    std::string reason;  // "programa sem título"
    std::size_t count = 0;
    std::uint64_t firstLine = 0;
    // Programmes the file gives twice are not a problem of the file.
    bool problem = true;
};

struct GuideReport {
    ReadStatus status = ReadStatus::Clean;
    // What stopped the reading before the end of the file, naming the file
    // and the line: "\"guia.xml\", linha 40: o arquivo termina antes do fim
    // do guia."
    std::optional<std::string> failure;
    // The same problem alone, without the file, the line or a final period,
    // to be set inside a sentence of the caller's: "não é um guia XMLTV: o
    // elemento principal é <html>, e não <tv>"; and its line, 0 when it has
    // none (a file that could not be opened).
    std::string failureReason;
    std::uint64_t failureLine = 0;
    std::vector<Skipped> skipped;
    // Each problem as one line naming the file and the line: the failure, if
    // any, then each reason for leaving things out.
    std::vector<std::string> ProblemLines(const std::filesystem::path& file) const;
};

// Reads a guide a part at a time, so that a caller on another thread can show
// progress and use the programmes read so far between parts.
class GuideReader {
  public:
    static constexpr std::size_t kDefaultPart = std::size_t{1} << 20;

    explicit GuideReader(std::filesystem::path file, ReadLimits limits = {});
    ~GuideReader();
    GuideReader(const GuideReader&) = delete;
    GuideReader& operator=(const GuideReader&) = delete;

    // Reads about `bytes` more of the guide (after decompressing) and adds
    // what they hold to the guide, in order. False once there is nothing more
    // to read: the end of the file, or what stopped the reading.
    bool ReadSome(std::size_t bytes = kDefaultPart);
    bool Done() const;
    // The fraction of the file's bytes read, 0 to 1.
    double Progress() const;

    const Guide& CurrentGuide() const;
    GuideReport Report() const;
    // The guide read, leaving the reader empty.
    Guide TakeGuide();

  private:
    class Parser;
    std::unique_ptr<Parser> parser_;
};

struct GuideRead {
    Guide guide;
    GuideReport report;
};

// Called after each part with the guide so far, the number of the first
// programme that part added, and the fraction of the file read; the guide
// does not change while it runs. Returning false stops the reading there.
using PartRead =
    std::function<bool(const Guide& guide, std::size_t firstNewProgramme, double progress)>;

// Reads the whole file.
GuideRead ReadGuideFile(const std::filesystem::path& file, const PartRead& onPart = {},
                        ReadLimits limits = {});

}  // namespace rolmena::guide
