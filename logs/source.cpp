#include "logs/source.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace logs {

std::size_t MemorySource::read(char* out, std::size_t size) {
    const std::size_t count = std::min(size, bytes_.size() - position_);
    std::memcpy(out, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

std::unique_ptr<FileSource> FileSource::open(const std::string& name) {
    std::unique_ptr<FileSource> source(new FileSource(name));
    std::size_t size = 0;
    if (!source->file_.isOpen() || !source->file_.sizeToRead(size)) return nullptr;
    source->size_ = size;
    return source;
}

std::size_t FileSource::read(char* out, std::size_t size) {
    std::size_t got = 0;
    if (!file_.readUpTo(out, size, got)) problem_ = "the file cannot be read";
    return got;
}

std::size_t Replay::read(char* out, std::size_t size) {
    if (position_ < head_.size()) {
        const std::size_t count = std::min(size, head_.size() - position_);
        std::memcpy(out, head_.data() + position_, count);
        position_ += count;
        return count;
    }
    const std::size_t count = source_->read(out, size);
    if (count == 0) problem_ = source_->problem();
    return count;
}

std::string readHead(ByteSource& source, std::size_t size) {
    std::string head(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const std::size_t count = source.read(head.data() + got, size - got);
        if (count == 0) break;
        got += count;
    }
    head.resize(got);
    return head;
}

bool isGzip(std::string_view head) { return head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x8b'; }

namespace {

// zlib's streaming inflate over a source, member after member. Output is
// asked for a piece at a time, so memory stays that of zlib's window and one
// input block whatever the size of the data.
class GzipSource : public ByteSource {
public:
    explicit GzipSource(std::unique_ptr<ByteSource> compressed) : compressed_(std::move(compressed)) {
        // 16 + 15: gzip framing, the largest window.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) fail("zlib cannot start");
    }
    ~GzipSource() override { inflateEnd(&stream_); }
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    std::size_t read(char* out, std::size_t size) override {
        if (ended_) return 0;
        stream_.next_out = reinterpret_cast<Bytef*>(out);
        stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        while (stream_.next_out == reinterpret_cast<Bytef*>(out) && !ended_) step();
        return static_cast<std::size_t>(stream_.next_out - reinterpret_cast<Bytef*>(out));
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;

    // One call of inflate, with more input first when it has none.
    void step() {
        if (stream_.avail_in == 0 && !refill()) {
            if (inMember_) fail("the gzip data is cut short (the file ends inside it)");
            ended_ = true;
            return;
        }
        inMember_ = true;
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            // Another member may follow; anything else after one ends the data.
            inMember_ = false;
            if (stream_.avail_in == 0 && !refill()) {
                ended_ = true;
                return;
            }
            if (!startsMember()) return fail("the data after the end of the gzip data is not gzip data");
            inflateReset(&stream_);
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            fail(std::string("the gzip data is damaged (") + (stream_.msg ? stream_.msg : "zlib error") + ")");
        }
    }

    bool refill() {
        input_.resize(kBlock);
        const std::size_t count = compressed_->read(input_.data(), input_.size());
        if (count == 0) {
            if (!compressed_->problem().empty()) fail(compressed_->problem());
            return false;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(count);
        return true;
    }

    // At the first byte after a member: whether a member starts there (its
    // second byte is looked at once it has come).
    bool startsMember() {
        if (stream_.next_in[0] != 0x1f) return false;
        if (stream_.avail_in >= 2) return stream_.next_in[1] == 0x8b;
        return true;
    }

    void fail(std::string why) {
        if (problem_.empty()) problem_ = std::move(why);
        ended_ = true;
    }

    std::unique_ptr<ByteSource> compressed_;
    std::vector<char> input_;
    z_stream stream_{};
    bool inMember_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> inflateGzip(std::unique_ptr<ByteSource> compressed) {
    return std::make_unique<GzipSource>(std::move(compressed));
}

}  // namespace logs
