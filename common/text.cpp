#include "common/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "common/arena.h"
#include "common/diagnostic.h"

namespace common {

Text::Text(std::string content) {
    if (content.empty()) return;
    auto owned = std::make_shared<const std::string>(std::move(content));
    bytes_ = *owned;
    owner_ = std::move(owned);
}

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `size` bytes into `out`; false on a read error.
bool readUpTo(int fd, char* out, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A file whose size cannot be told in advance (a pipe, most of /proc), or
// that grew while it was read: the rest is read in chunks after `start`.
bool readRest(int fd, std::string& text) {
    constexpr std::size_t kChunk = 65536;
    for (;;) {
        const std::size_t old = text.size();
        text.resize(old + kChunk);
        std::size_t got = 0;
        if (!readUpTo(fd, text.data() + old, kChunk, got)) return false;
        text.resize(old + got);
        if (got < kChunk) return true;
    }
}

}  // namespace

Text loadText(const std::string& filename, Text content) {
    if (!content.empty() || filename.empty()) return content;

    const auto fail = [&] { return OpenError(filename); };
    // open would stop at a NUL byte and open the file named by what comes
    // before it; a name holding one names no file.
    if (filename.find('\0') != std::string::npos) throw fail();
    const Descriptor file(::open(filename.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) throw fail();

    // A directory opens but cannot be read, and must not pass for an empty
    // file.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) throw fail();
    const std::size_t size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    if (size > 0) {
        // One read into the buffer the text keeps: no zero fill, no copy. The
        // buffer comes from the BlockPool, whose pages are mostly in place.
        std::shared_ptr<char> buffer(static_cast<char*>(BlockPool::take(size + 1)),
                                     [size](char* block) { BlockPool::give(block, size + 1); });
        std::size_t got = 0;
        if (!readUpTo(file.get(), buffer.get(), size, got)) throw fail();
        char probe = 0;
        std::size_t more = 0;
        if (got < size || !readUpTo(file.get(), &probe, 1, more)) throw fail();
        if (more == 0) {
            buffer.get()[size] = '\0';
            const std::string_view bytes(buffer.get(), size);
            return Text(bytes, std::move(buffer));
        }
        // The file grew while it was read: take what is there now.
        std::string text(buffer.get(), size);
        text += probe;
        if (!readRest(file.get(), text)) throw fail();
        return Text(std::move(text));
    }
    std::string text;
    if (!readRest(file.get(), text)) throw fail();
    return Text(std::move(text));
}

}  // namespace common
