/*
 * Streams a guide file's bytes to the reader, either as stored or through zlib when the file
 * starts with the gzip signature. The constructor checks the file's kind before and after a
 * non-blocking open, reads the first two bytes into input_ and, for gzip, sets up the inflater
 * with those bytes as its first input. Read then hands out input_'s saved bytes before reading the
 * file further, or calls Inflate, which refills input_ from ReadFile in 128 KiB chunks. Any
 * failure is latched in failure_, and from then on Read gives 0.
 */
#include "guide/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/file_error.h"
#include "core/file_error_text.h"

namespace rolmena::guide {

namespace {

constexpr std::size_t kInputSize = 128 * 1024;

// Wraps the errno of a failed system call in an OpenFailure whose text comes from the program's
// shared file-error wording.
OpenFailure SystemFailure(const std::filesystem::path& file, int error) {
    return OpenFailure(FileProblemText(FileError::FromSystem(file, FileAccess::Read, error)));
}

// Why a file of this kind is not read; nothing for a regular file.
const char* NotRegular(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISDIR(mode)) {
        return "é uma pasta, não um arquivo";
    }
    if (S_ISFIFO(mode)) {
        return "é um pipe nomeado (FIFO), não um arquivo comum";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "é um dispositivo, não um arquivo comum";
    }
    if (S_ISSOCK(mode)) {
        return "é um socket, não um arquivo comum";
    }
    return "não é um arquivo comum";
}

}  // namespace

ByteSource::ByteSource(const std::filesystem::path& file, ReadLimits limits) : limits_(limits) {
    // Looked at before opening, since opening a device may do something of
    // its own; and again once open, for whatever took the name between the
    // two. Opening never waits: a FIFO with nobody at its other end would
    // block the open for ever.
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file passes this check.
    if (::stat(file.c_str(), &status) != 0) {
        throw SystemFailure(file, errno);
    }
    if (const char* reason = NotRegular(status.st_mode)) {
        throw OpenFailure(reason);
    }
    // O_NONBLOCK keeps the open of a FIFO from blocking, O_NOCTTY keeps a terminal from becoming
    // the controlling terminal, and O_CLOEXEC keeps the descriptor out of child processes.
    descriptor_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor_ < 0) {
        throw SystemFailure(file, errno);
    }
    // Every failure after the open closes descriptor_ here, because the destructor does not run
    // for a constructor that throws; errno is saved first since close may change it.
    if (::fstat(descriptor_, &status) != 0) {
        const int error = errno;
        ::close(descriptor_);
        throw SystemFailure(file, error);
    }
    if (const char* reason = NotRegular(status.st_mode)) {
        ::close(descriptor_);
        throw OpenFailure(reason);
    }
    ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
    // Taken from the opened descriptor, so the size belongs to the file actually read even if the
    // name was replaced.
    fileSize_ = static_cast<std::uint64_t>(status.st_size);
    ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);

    // The first two bytes tell a gzip file; they are kept for whichever
    // reading follows.
    input_.resize(kInputSize);
    std::size_t got = 0;
    // A read may give a single byte, hence the loop; a file of 0 or 1 bytes ends it with got below
    // 2 and is read as uncompressed.
    while (got < 2 && !fileEnded_) {
        got += ReadFile(input_.data() + got, 2 - got);
    }
    // input_ keeps only the bytes actually read: plain reading hands them out first, gzip reading
    // feeds them to zlib.
    input_.resize(got);
    compressed_ = got == 2 && static_cast<unsigned char>(input_[0]) == 0x1f &&
                  static_cast<unsigned char>(input_[1]) == 0x8b;
    if (compressed_) {
        // 15 + 16: gzip framing only, with the largest window.
        if (inflateInit2(&zlib_, 15 + 16) != Z_OK) {
            ::close(descriptor_);
            throw OpenFailure("falta memória para descompactá-lo");
        }
        // Tells the destructor that inflateEnd is due.
        zlibOpen_ = true;
        zlib_.next_in = reinterpret_cast<Bytef*>(input_.data());
        zlib_.avail_in = static_cast<uInt>(input_.size());
    }
}

ByteSource::~ByteSource() {
    if (zlibOpen_) {
        inflateEnd(&zlib_);
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// Retries on EINTR and returns 0 only once fileEnded_ is set, at end of file or after a read
// error, which is recorded as ReadError; every later call returns 0 at once.
std::size_t ByteSource::ReadFile(char* buffer, std::size_t size) {
    while (!fileEnded_) {
        const ssize_t got = ::read(descriptor_, buffer, size);
        if (got > 0) {
            fileBytesRead_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (got == 0) {
            fileEnded_ = true;
        } else if (errno != EINTR) {
            failure_ = Failure::ReadError;
            fileEnded_ = true;
        }
    }
    return 0;
}

std::size_t ByteSource::Read(char* buffer, std::size_t size) {
    // With a latched failure the caller sees only the end of data and must ask GetFailure why.
    if (failure_ != Failure::None || size == 0) {
        return 0;
    }
    std::size_t got = 0;
    if (compressed_) {
        got = Inflate(buffer, size);
    } else {
        // The bytes looked at to tell the kind of file come first.
        if (!input_.empty()) {
            got = std::min(size, input_.size());
            std::copy_n(input_.data(), got, buffer);
            input_.erase(0, got);
        }
        // Whatever the saved bytes leave unfilled comes straight from the file in the same call.
        if (got < size) {
            got += ReadFile(buffer + got, size - got);
        }
    }
    guideBytesRead_ += got;
    // The call that crosses maxGuideBytes returns 0, so the bytes it has just put in the buffer
    // are never counted as given.
    if (guideBytesRead_ > limits_.maxGuideBytes) {
        failure_ = Failure::TooLarge;
        return 0;
    }
    return got;
}

std::size_t ByteSource::Inflate(char* buffer, std::size_t size) {
    zlib_.next_out = reinterpret_cast<Bytef*>(buffer);
    // avail_out is a uInt, so one call asks for at most 1 GiB.
    zlib_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    const uInt wanted = zlib_.avail_out;
    // avail_out equals wanted only while nothing has been produced, so the loop ends as soon as
    // this call has any output or a failure is latched.
    while (zlib_.avail_out == wanted && failure_ == Failure::None) {
        if (zlib_.avail_in == 0) {
            // At end of file, a gzip member not closed by Z_STREAM_END is Truncated; a closed one
            // ends the data cleanly with nothing produced.
            if (fileEnded_) {
                if (!streamEnded_) {
                    failure_ = Failure::Truncated;
                }
                break;
            }
            input_.resize(kInputSize);
            const std::size_t got = ReadFile(input_.data(), input_.size());
            input_.resize(got);
            zlib_.next_in = reinterpret_cast<Bytef*>(input_.data());
            zlib_.avail_in = static_cast<uInt>(got);
            continue;
        }
        // Input left after Z_STREAM_END begins another member.
        if (streamEnded_) {
            // Another gzip member follows (files joined with cat): read on.
            if (inflateReset(&zlib_) != Z_OK) {
                failure_ = Failure::Damaged;
                break;
            }
            streamEnded_ = false;
        }
        const int result = inflate(&zlib_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            streamEnded_ = true;
        } else if (result == Z_BUF_ERROR) {
            // Z_BUF_ERROR means no progress, so the loop goes round and the empty-input branch
            // fetches more bytes.
            continue;  // needs more input
        } else if (result != Z_OK) {
            failure_ = Failure::Damaged;
        }
    }
    const std::size_t produced = wanted - zlib_.avail_out;
    const std::uint64_t expanded = guideBytesRead_ + produced;
    // Compressed bytes consumed are those read from the file minus those zlib still holds; the
    // floor of 1 avoids dividing by zero. With the default limits, 8 MiB given for 20 KiB consumed
    // is 8388608 / 20480 = 409, above 200, so TooExpanded.
    const std::uint64_t consumed = std::max<std::uint64_t>(fileBytesRead_ - zlib_.avail_in, 1);
    if (expanded > limits_.expansionCheckedFrom &&
        expanded / consumed > limits_.maxExpansionRatio) {
        failure_ = Failure::TooExpanded;
        return 0;
    }
    return produced;
}

}  // namespace rolmena::guide
