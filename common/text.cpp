#include "common/text.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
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

// What the text needs of the system: open a file by name for reading, the
// size to read, reads and the close. On Windows a narrow name would be read
// in the ANSI code page, so the UTF-8 name is opened as a wide one; elsewhere
// the name's bytes are the name.
#ifdef _WIN32
int openForReading(const std::string& name) {
    const int length = static_cast<int>(std::min<std::size_t>(name.size(), INT_MAX));
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
    if (wideLength <= 0) return -1;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, wide.data(), wideLength);
    return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// The size of an open file, or 0 when it cannot be told in advance (a pipe,
// most of /proc). False for a directory, which opens but cannot be read and
// must not pass for an empty file.
bool sizeToRead(int fd, std::size_t& size) {
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) return false;
    size = (info.st_mode & _S_IFMT) == _S_IFREG ? static_cast<std::size_t>(info.st_size) : 0;
    return true;
}

long long readSome(int fd, char* out, std::size_t size) {
    return ::_read(fd, out, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

void closeFile(int fd) { ::_close(fd); }
#else
int openForReading(const std::string& name) { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); }

bool sizeToRead(int fd, std::size_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return false;
    size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    return true;
}

long long readSome(int fd, char* out, std::size_t size) { return ::read(fd, out, size); }

void closeFile(int fd) { ::close(fd); }
#endif

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) closeFile(fd_);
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
        const long long n = readSome(fd, out + got, size - got);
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
    const Descriptor file(openForReading(filename));
    if (file.get() < 0) throw fail();

    std::size_t size = 0;
    if (!sizeToRead(file.get(), size)) throw fail();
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
