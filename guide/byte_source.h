#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <zlib.h>

namespace rolmena::guide {

// How far a guide file may go before reading stops.
struct ReadLimits {
    // Bytes of guide (after decompressing) read at most.
    std::uint64_t maxGuideBytes = std::uint64_t{16} << 30;
    // A compressed file may expand to this many times the bytes it has
    // consumed, once it has given expansionCheckedFrom bytes: a real guide
    // compresses some ten to forty times, a bomb a thousand.
    std::uint64_t maxExpansionRatio = 200;
    std::uint64_t expansionCheckedFrom = std::uint64_t{4} << 20;
};

// A guide file that cannot be opened; what() says why in Portuguese, to
// follow a colon: "o arquivo não existe", "é uma pasta, não um arquivo".
class OpenFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of a guide file as they stream from the disk: a gzip file
// (recognised by its first bytes, whatever its name) through zlib, any other
// file as it is. Never holds more than one read's worth. Only a regular file
// is read (a symbolic link to one too): a FIFO with nobody writing, a device
// or a folder is refused at once, without waiting.
class ByteSource {
  public:
    enum class Failure {
        None,
        Damaged,      // the compressed data is not valid
        Truncated,    // the compressed data stops before its end
        TooExpanded,  // it expands past maxExpansionRatio
        TooLarge,     // past maxGuideBytes
        ReadError,
    };

    // Throws OpenFailure when the file cannot be opened or is no regular
    // file.
    ByteSource(const std::filesystem::path& file, ReadLimits limits);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Fills `buffer` with up to `size` bytes of guide; 0 at the end or on a
    // failure (see GetFailure).
    std::size_t Read(char* buffer, std::size_t size);

    Failure GetFailure() const { return failure_; }
    bool Compressed() const { return compressed_; }
    // Bytes of the file consumed so far, and its size: the fraction read.
    std::uint64_t FileBytesRead() const { return fileBytesRead_; }
    std::uint64_t FileSize() const { return fileSize_; }
    std::uint64_t GuideBytesRead() const { return guideBytesRead_; }

  private:
    std::size_t ReadFile(char* buffer, std::size_t size);
    std::size_t Inflate(char* buffer, std::size_t size);

    int descriptor_ = -1;
    ReadLimits limits_;
    bool compressed_ = false;
    bool fileEnded_ = false;
    bool streamEnded_ = false;
    Failure failure_ = Failure::None;
    std::uint64_t fileBytesRead_ = 0;
    std::uint64_t fileSize_ = 0;
    std::uint64_t guideBytesRead_ = 0;
    z_stream zlib_{};
    bool zlibOpen_ = false;
    std::string input_;
};

}  // namespace rolmena::guide
