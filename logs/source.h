// Where the bytes of a log come from: a file, memory, whatever a caller
// lends (busdb reads through a Python file object), and gzip inflated on the
// way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/file.h"

namespace logs {

// Bytes read in order, a piece at a time. A source that fails (a read error,
// damaged or cut compressed data) ends there and says why in problem().
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` (at least 1) bytes into `out`: fewer when no more are
    // ready yet (a pipe), 0 only at the end.
    virtual std::size_t read(char* out, std::size_t size) = 0;
    // How many bytes the source holds in all, where that is known (0 where
    // not): readers plan room for their frames by it.
    virtual std::uint64_t size() const { return 0; }
    const std::string& problem() const { return problem_; }

protected:
    std::string problem_;
};

// Bytes in memory, which must outlive the source.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* out, std::size_t size) override;
    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// A file by its UTF-8 name.
class FileSource : public ByteSource {
public:
    // Null when the file cannot be opened for reading (or is a directory).
    static std::unique_ptr<FileSource> open(const std::string& name);
    std::size_t read(char* out, std::size_t size) override;
    std::uint64_t size() const override { return size_; }

private:
    explicit FileSource(const std::string& name) : file_(name) {}
    common::InputFile file_;
    std::uint64_t size_ = 0;
};

// The bytes `head` read from `source` first, then the rest of `source`: what
// was looked at to tell the format is read again.
class Replay : public ByteSource {
public:
    Replay(std::string head, std::unique_ptr<ByteSource> source)
        : head_(std::move(head)), source_(std::move(source)) {}
    std::size_t read(char* out, std::size_t size) override;
    std::uint64_t size() const override { return source_->size(); }

private:
    std::string head_;
    std::size_t position_ = 0;
    std::unique_ptr<ByteSource> source_;
};

// Up to `size` bytes from the start of `source`, as few as it has.
std::string readHead(ByteSource& source, std::size_t size);

// Whether bytes start as gzip data does.
bool isGzip(std::string_view head);

// The inflated bytes of gzip data (one member or several in a row, as gzip
// and its tools write). Damaged data ends the bytes where the damage is, as
// does data cut short; problem() says which.
std::unique_ptr<ByteSource> inflateGzip(std::unique_ptr<ByteSource> compressed);

}  // namespace logs
