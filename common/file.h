// Files opened for reading by their UTF-8 name: whole (loadText) or a piece
// at a time (the log readers).
#pragma once

#include <cstddef>
#include <string>

namespace common {

// A file open for reading, closed with the object. On Windows a narrow name
// would be read in the ANSI code page, so the UTF-8 name is opened as the
// wide name it spells; elsewhere the name's bytes are the name. A name holding
// a NUL byte names no file.
class InputFile {
public:
    explicit InputFile(const std::string& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // The size to read: the file's size, or 0 when it cannot be told in
    // advance (a pipe, most of /proc). False for a directory, which opens
    // but cannot be read and must not pass for an empty file.
    bool sizeToRead(std::size_t& size) const;

    // Reads up to `size` bytes into `out`, fewer only at the end of the
    // file; false on a read error.
    bool readUpTo(char* out, std::size_t size, std::size_t& got) const;

private:
    int fd_ = -1;
};

}  // namespace common
