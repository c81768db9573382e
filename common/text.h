// The text a reader works on, and what keeps it alive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace common {

// The bytes of one input and their owner. The records of a parse view their
// names and strings in these bytes and share the owner, so the text lives as
// long as the parser or any result of it. The owner is opaque: a string the
// text took over, a buffer a file was read into, or whatever a caller lends
// (an extension module lends an immutable object of its interpreter and
// releases it in the deleter). The bytes are always followed by a NUL byte,
// where the lexers' scans may stop.
class Text {
public:
    Text() = default;
    // Takes the content over, without copying its bytes.
    Text(std::string content);
    Text(const char* content) : Text(std::string(content)) {}
    // `bytes` must stay unchanged, with a NUL byte after the last one, for as
    // long as `owner` lives.
    Text(std::string_view bytes, std::shared_ptr<const void> owner) : bytes_(bytes), owner_(std::move(owner)) {}

    std::string_view bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    const std::shared_ptr<const void>& owner() const { return owner_; }

    // Whether `part` lies within the bytes, so that a view of it stays valid
    // with the owner.
    bool holds(std::string_view part) const {
        const std::less_equal<const char*> notAfter;
        return notAfter(bytes_.data(), part.data()) &&
               notAfter(part.data() + part.size(), bytes_.data() + bytes_.size());
    }

private:
    std::string_view bytes_{"", 0};
    std::shared_ptr<const void> owner_;
};

// The text a lexer works on: `content` when it is not empty, otherwise the
// whole named file as bytes (read once into a buffer of its size when the
// size is known), otherwise nothing. A file that cannot be opened or read, or
// a name holding a NUL byte, throws OpenError.
Text loadText(const std::string& filename, Text content);

}  // namespace common
