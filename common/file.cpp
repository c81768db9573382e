/*
 * Reads a named file through a descriptor, over one layer per platform: on Windows the UTF-8 name
 * becomes UTF-16 for _wopen, elsewhere the bytes go to open. InputFile holds the descriptor until
 * destruction, and readUpTo loops over readSome until the buffer fills or the file ends.
 */
#include "common/file.h"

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
#include <string>

namespace common {

namespace {

#ifdef _WIN32
int openForReading(const std::string& name) {
    const int length = static_cast<int>(std::min<std::size_t>(name.size(), INT_MAX));
    // A first call without a buffer gives the UTF-16 length; a name that is not valid UTF-8 gives
    // 0 and opens nothing. The explicit length counts no terminator; c_str adds one.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
    if (wideLength <= 0) return -1;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, wide.data(), wideLength);
    // Binary mode keeps line ends as they are; like O_CLOEXEC, no-inherit keeps the descriptor out
    // of child processes.
    return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool sizeOf(int fd, std::size_t& size) {
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) return false;
    // A pipe or device reports 0: its size cannot be told in advance.
    size = (info.st_mode & _S_IFMT) == _S_IFREG ? static_cast<std::size_t>(info.st_size) : 0;
    return true;
}

long long readSome(int fd, char* out, std::size_t size) {
    return ::_read(fd, out, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

void closeFile(int fd) { ::_close(fd); }
#else
int openForReading(const std::string& name) { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); }

bool sizeOf(int fd, std::size_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return false;
    size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    return true;
}

long long readSome(int fd, char* out, std::size_t size) { return ::read(fd, out, size); }

void closeFile(int fd) { ::close(fd); }
#endif

}  // namespace

// open would stop at a NUL byte and open the file named by what comes before
// it.
InputFile::InputFile(const std::string& name)
    : fd_(name.find('\0') == std::string::npos ? openForReading(name) : -1) {}

InputFile::~InputFile() {
    if (fd_ >= 0) closeFile(fd_);
}

bool InputFile::sizeToRead(std::size_t& size) const { return sizeOf(fd_, size); }

bool InputFile::readUpTo(char* out, std::size_t size, std::size_t& got) const {
    got = 0;
    while (got < size) {
        const long long n = readSome(fd_, out + got, size - got);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace common
