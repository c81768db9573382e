// Vector BLF (binary logging format), little-endian throughout.
//
// The file: a header ("LOGG", its size, statistics, the start of measurement
// as a Windows SYSTEMTIME at byte 40), then objects, each starting with
// "LOBJ", its header's size, the header's version, the object's size and its
// kind, and followed by padding to 4 bytes. At the top level the objects are
// LOG_CONTAINERs: a 16-byte part of their own (the compression method, 0 for
// none or 2 for zlib, and the inflated size), then the data. The containers'
// inflated data, read one after another, are again objects, which may be
// split between two containers. Their headers (version 1 or 2) hold the
// timestamp's unit (10 us or 1 ns) and the timestamp from the start of
// measurement. Frames come from CAN_MESSAGE, CAN_MESSAGE2, CAN_FD_MESSAGE,
// CAN_FD_MESSAGE_64 and CAN_ERROR_EXT; other kinds are skipped and counted.
//
// Damage is found by the signature: where "LOBJ" is not where an object must
// start (allowing padding of up to 7 bytes), the reader reports it and looks
// for the next "LOBJ". Sizes are checked before they are used: an object
// smaller than its header (a size of 0 among them) is damage; a frame object
// is read only when whole, an object of another kind is passed over without
// being held, and a container holds at most kMaxContainer bytes, inflated at
// most to what deflate can make of its size.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logs/dates.h"
#include "logs/formats.h"
#include "logs/inflate.h"
#include "logs/window.h"

namespace logs {

namespace {

constexpr std::size_t kFileHeaderMinimum = 72;  // up to the end of the start time
constexpr std::size_t kFileHeaderMaximum = std::size_t{1} << 16;
constexpr std::size_t kFileSizeAt = 16;
constexpr std::size_t kObjectCountAt = 32;
constexpr std::size_t kStartTimeAt = 40;
constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 22;
constexpr std::size_t kObjectBase = 16;   // signature, header size, header version, object size, kind
constexpr std::size_t kObjectHeader = 32;  // the base and version 1's part; version 2 has 8 bytes more
constexpr std::size_t kContainerHeader = 32;
constexpr std::size_t kMaxContainer = std::size_t{64} << 20;
constexpr std::size_t kDeflateMostRatio = 1032;  // the most deflate makes of a byte
constexpr std::size_t kMaxFrameObject = 4096;    // a frame object has at most a few hundred bytes
constexpr std::size_t kSmallestFrameObject = 48;
constexpr std::size_t kPaddingMost = 7;
constexpr char kObjectSignature[] = "LOBJ";
constexpr std::uint16_t kStored = 0;  // container compression methods
constexpr std::uint16_t kZlib = 2;

enum Kind : std::uint32_t {
    kCanMessage = 1,
    kLogContainer = 10,
    kCanErrorExt = 73,
    kCanMessage2 = 86,
    kCanFdMessage = 100,
    kCanFdMessage64 = 101,
};

constexpr std::uint32_t kExtendedFlag = 0x80000000;
constexpr std::uint32_t kIdMask = 0x1FFFFFFF;
constexpr std::uint32_t kTimeTenMicroseconds = 1;
constexpr std::uint32_t kTimeOneNanosecond = 2;
// CAN_MESSAGE and CAN_FD_MESSAGE flags.
constexpr std::uint8_t kFlagTx = 0x01;
constexpr std::uint8_t kFlagRemote = 0x80;
// CAN_FD_MESSAGE's FD flags.
constexpr std::uint8_t kFdEdl = 0x01;
constexpr std::uint8_t kFdBrs = 0x02;
constexpr std::uint8_t kFdEsi = 0x04;
// CAN_FD_MESSAGE_64's flags and directions.
constexpr std::uint32_t kFd64Remote = 0x0010;
constexpr std::uint32_t kFd64Edl = 0x1000;
constexpr std::uint32_t kFd64Brs = 0x2000;
constexpr std::uint32_t kFd64Esi = 0x4000;
constexpr std::uint8_t kFd64Tx = 1;
constexpr std::uint8_t kFd64TxRequest = 2;


// Little-endian values, loaded as they are where the machine is
// little-endian too, byte by byte elsewhere.
template <class T>
T little(const char* p) {
    T value = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&value, p, sizeof value);
#else
    for (std::size_t i = sizeof value; i-- > 0;) value = static_cast<T>(value << 8 | static_cast<unsigned char>(p[i]));
#endif
    return value;
}
std::uint8_t u8(const char* p) { return static_cast<std::uint8_t>(*p); }
std::uint16_t u16(const char* p) { return little<std::uint16_t>(p); }
std::uint32_t u32(const char* p) { return little<std::uint32_t>(p); }
std::uint64_t u64(const char* p) { return little<std::uint64_t>(p); }

bool isSignature(const char* p) { return std::memcmp(p, kObjectSignature, 4) == 0; }

// The first "LOBJ" in [p, p + size), or null.
const char* findSignature(const char* p, std::size_t size) {
    const char* const end = p + size;
    while (size >= 4) {
        const void* found = std::memchr(p, 'L', size - 3);
        if (!found) return nullptr;
        p = static_cast<const char*>(found);
        if (isSignature(p)) return p;
        ++p;
        size = static_cast<std::size_t>(end - p);
    }
    return nullptr;
}


// Bytes that grow without being zeroed first (a container is inflated into
// its room, which zeroing would cost as much time as a fifth of inflating),
// in a block of the pool, whose pages are in place for the next log.
class Bytes {
public:
    char* data() { return static_cast<char*>(block_.data()); }
    const char* data() const { return static_cast<const char*>(block_.data()); }
    std::size_t size() const { return size_; }
    // New bytes are left as they are.
    void resize(std::size_t size) {
        if (size > block_.bytes()) {
            PooledBlock grown(std::max(size, 2 * block_.bytes()));
            if (size_) std::memcpy(grown.data(), block_.data(), size_);
            block_ = std::move(grown);
        }
        size_ = size;
    }
    void append(const char* bytes, std::size_t count) {
        const std::size_t at = size_;
        resize(size_ + count);
        if (count) std::memcpy(data() + at, bytes, count);
    }
    void dropFront(std::size_t count) {
        if (count < size_) std::memmove(data(), data() + count, size_ - count);
        size_ -= std::min(count, size_);
    }

private:
    PooledBlock block_;
    std::size_t size_ = 0;
};

class BlfReader final : public LogReader {
public:
    BlfReader(std::unique_ptr<ByteSource> source, ReadOptions options)
        : LogReader(Format::Blf, std::move(source), options), file_(this->source(), std::size_t{1} << 20) {}

private:
    struct ObjectHeader {
        std::size_t headerSize;
        std::uint16_t version;
        std::uint32_t size;
        std::uint32_t kind;
    };

    // Where inflated data came from: the container whose data starts at
    // `index` of stream_.
    struct Segment {
        std::size_t index;
        std::uint64_t container;
    };

    bool fill(std::size_t maxFrames) override {
        if (!started_) {
            started_ = true;
            if (!readFileHeader()) return false;
        }
        reserve(maxFrames);
        for (;;) {
            readStream(maxFrames);
            if (batch().size() >= maxFrames || stopped()) return true;
            if (!nextContainer()) {
                finishStream();
                return false;
            }
        }
    }

    // ----- the file -----

    bool readFileHeader() {
        const std::size_t available = file_.want(kFileHeaderMinimum);
        if (available < 4 || std::memcmp(file_.data(), "LOGG", 4) != 0) {
            reportFile(0, "Not a BLF file: no 'LOGG' at the start");
            return false;
        }
        if (available < kFileHeaderMinimum) {
            reportFile(available, "The file ends inside its header (a truncated file)");
            return false;
        }
        std::size_t size = u32(file_.data() + 4);
        if (size < kFileHeaderMinimum || size > kFileHeaderMaximum) {
            reportFile(4, "A file header of " + std::to_string(size) + " bytes; read as 144");
            size = 144;
        }
        start_ = startTime(file_.data() + kStartTimeAt);
        objectsDeclared_ = u32(file_.data() + kObjectCountAt);
        sizeDeclared_ = u64(file_.data() + kFileSizeAt);
        skipFile(size);
        return true;
    }

    // Room in the batch for the frames the header's count of objects says are
    // still to come (most objects of a log are frames), so that the columns
    // do not move as they grow; never more than the file's size can hold (the
    // count is the file's word, not a fact).
    void reserve(std::size_t maxFrames) {
        const std::uint64_t left = objectsDeclared_ > objectsSeen_ ? objectsDeclared_ - objectsSeen_ : 0;
        const std::uint64_t most = source().size() / kSmallestFrameObject * kDeflateMostRatio;
        batch().reserve(static_cast<std::size_t>(std::min<std::uint64_t>({left, maxFrames, most, kMostReserved})));
    }

    // The start of measurement (a SYSTEMTIME: year, month, weekday, day, hour,
    // minute, second, millisecond) in Unix time, or 0 where none is given.
    static double startTime(const char* p) {
        CivilTime time{u16(p), u16(p + 2), u16(p + 6), u16(p + 8), u16(p + 10), u16(p + 12)};
        const std::uint16_t milliseconds = u16(p + 14);
        if (!time.valid() || milliseconds > 999) return 0.0;
        // One division of exact integers, rounded once (as Python's datetime rounds).
        return static_cast<double>(static_cast<std::int64_t>(time.unixTime()) * 1000 + milliseconds) / 1000.0;
    }

    void skipFile(std::size_t count) {
        while (count > 0) {
            const std::size_t step = std::min(file_.want(std::min(count, file_.capacity())), count);
            if (step == 0) return;
            file_.skip(step);
            count -= step;
        }
    }

    // The next top-level object: a container's data, or an object outside
    // any container, onto the stream. False at the end of the file.
    bool nextContainer() {
        for (;;) {
            if (!atObject()) return false;
            const std::uint64_t at = file_.offset();
            const ObjectHeader header = objectHeader(file_.data());
            if (header.size < header.headerSize || header.headerSize < kObjectBase) {
                reportFile(at, badSizeMessage(header));
                file_.skip(4);
                lostTrack_ = true;
                continue;
            }
            if (header.kind != kLogContainer) return readLooseObject(at, header);
            if (header.size < kContainerHeader || header.size - kContainerHeader > kMaxContainer) {
                reportFile(at, "A container of " + std::to_string(header.size) + " bytes; looking for the next object");
                file_.skip(4);
                lostTrack_ = true;
                continue;
            }
            readContainer(at, header);
            return true;
        }
    }

    // Whether an object starts at the cursor, after padding or, where the
    // file is damaged, further on.
    bool atObject() {
        for (;;) {
            // want() stops short of what it is asked for only at the end.
            const std::size_t available = file_.want(kObjectBase + kPaddingMost);
            if (available == 0) return false;
            const char* const p = file_.data();
            if (!lostTrack_) {
                const std::size_t padding = paddingBefore(p, available);
                if (padding <= kPaddingMost && available - padding >= kObjectBase) {
                    file_.skip(padding);
                    return true;
                }
                if (padding <= kPaddingMost) {
                    truncated_ = true;
                    reportFile(file_.offset(), "The file ends inside an object's header (a truncated file)");
                    file_.skipAll();
                    return false;
                }
                if (available <= kPaddingMost && isPadding(p, available)) {  // after the last object
                    file_.skipAll();
                    return false;
                }
                reportFile(file_.offset(), "No object where one must start; looking for the next");
                lostTrack_ = true;
            }
            if (const char* found = findSignature(p, available)) {
                file_.skip(static_cast<std::size_t>(found - p));
                lostTrack_ = false;
            } else if (file_.ended()) {
                file_.skipAll();
                return false;
            } else {
                file_.skip(available - 3);
            }
        }
    }

    static bool isPadding(const char* p, std::size_t size) {
        return std::all_of(p, p + size, [](char c) { return c == 0; });
    }

    // How many bytes lie before the signature (0 when it is right there),
    // or more than kPaddingMost when it is not near.
    static std::size_t paddingBefore(const char* p, std::size_t available) {
        for (std::size_t padding = 0; padding <= kPaddingMost && padding + 4 <= available; ++padding) {
            if (isSignature(p + padding)) return padding;
        }
        return kPaddingMost + 1;
    }

    static ObjectHeader objectHeader(const char* p) { return {u16(p + 4), u16(p + 6), u32(p + 8), u32(p + 12)}; }

    static std::string badSizeMessage(const ObjectHeader& header) {
        return "An object of " + std::to_string(header.size) + " bytes with a header of " +
               std::to_string(header.headerSize) + "; looking for the next object";
    }

    void readContainer(std::uint64_t at, const ObjectHeader& header) {
        const std::size_t packedSize = header.size - kContainerHeader;
        if (file_.want(kContainerHeader) < kContainerHeader) {
            truncated_ = true;
            reportFile(at, "The file ends inside a container's header (a truncated file)");
            file_.skipAll();
            return;
        }
        const std::uint16_t method = u16(file_.data() + kObjectBase);
        const std::uint32_t declared = u32(file_.data() + kObjectBase + 8);
        file_.skip(kContainerHeader);
        const std::string_view packed = readPacked(packedSize);
        const bool cut = packed.size() < packedSize;
        if (cut) {
            truncated_ = true;
            reportFile(at, "The file ends inside this container (a truncated file); its data up to there is read");
        }
        if (method != kStored && method != kZlib) {
            reportFile(at, "A container compressed by method " + std::to_string(method) + "; skipped");
            return loseTrack();
        }
        compactStream();
        segments_.push_back({stream_.size(), at});
        const std::size_t before = stream_.size();
        std::string problem;
        if (method == kStored) {
            stream_.append(packed.data(), packed.size());
            if (packed.size() != declared) {
                problem = "it holds " + std::to_string(packed.size()) + " bytes, not the " +
                          std::to_string(declared) + " it declares";
            }
        } else {
            const std::size_t most = std::min(kMaxContainer, packed.size() * kDeflateMostRatio + 64);
            if (declared > most) {
                reportFile(at, "A container declares " + std::to_string(declared) +
                                   " bytes, more than its data can hold; skipped");
                return loseTrack();
            }
            stream_.resize(before + declared);
            Inflater::Result result = inflater_.inflate(packed.data(), packed.size(), stream_.data() + before, declared);
            stream_.resize(before + result.size);
            problem = std::move(result.problem);
        }
        if (!problem.empty() && !cut) reportFile(at, "A container's data cannot be read whole: " + problem);
        // What follows in the next container does not continue these bytes.
        if (!problem.empty() || cut) endOfData_ = stream_.size();
    }

    // The next `count` bytes of the file (fewer where it ends), read: in the
    // window where they fit (valid until the window is read again), otherwise
    // copied out of it.
    std::string_view readPacked(std::size_t count) {
        if (file_.want(count) >= count) {
            const std::string_view bytes(file_.data(), count);
            file_.skip(count);
            return bytes;
        }
        packed_.resize(0);
        while (packed_.size() < count) {
            const std::size_t available = file_.want(std::min(count - packed_.size(), file_.capacity()));
            if (available == 0) break;
            const std::size_t step = std::min(available, count - packed_.size());
            packed_.append(file_.data(), step);
            file_.skip(step);
        }
        return {packed_.data(), packed_.size()};
    }

    // An object outside any container: onto the stream as it is, when whole
    // and not too large; otherwise passed over.
    bool readLooseObject(std::uint64_t at, const ObjectHeader& header) {
        if (header.size > kMaxFrameObject) {
            skipOne();
            skipFile(header.size);
            return true;
        }
        const std::string_view object = readPacked(header.size);
        if (object.size() < header.size) {
            truncated_ = true;
            reportFile(at, "The file ends inside an object (a truncated file)");
        }
        compactStream();
        segments_.push_back({stream_.size(), at});
        stream_.append(object.data(), object.size());
        return true;
    }

    // After damage the stream's next object may start anywhere.
    void loseTrack() {
        compactStream();
        streamAt_ = stream_.size();
        skipping_ = 0;
        streamLost_ = true;
    }

    void reportFile(std::uint64_t offset, std::string message) { report(0, 0, offset, std::move(message)); }

    // ----- the stream of objects in the containers -----

    void readStream(std::size_t maxFrames) {
        while (batch().size() < maxFrames && !stopped()) {
            std::size_t available = stream_.size() - streamAt_;
            if (skipping_ > 0) {
                const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(skipping_, available));
                streamAt_ += step;
                skipping_ -= step;
                if (skipping_ > 0) return;
                continue;
            }
            if (available == 0) return;
            if (streamLost_) {
                if (!findInStream()) return;
                continue;
            }
            const char* p = stream_.data() + streamAt_;
            const std::size_t padding = paddingBefore(p, available);
            if (padding > kPaddingMost) {
                if (available < kObjectBase + kPaddingMost) return waitOrDrop();
                reportStream(streamAt_, "No object where one must start; looking for the next");
                streamLost_ = true;
                continue;
            }
            if (available - padding < kObjectBase) return waitOrDrop();
            streamAt_ += padding;
            available -= padding;
            p += padding;
            const ObjectHeader header = objectHeader(p);
            if (header.size < header.headerSize || header.headerSize < kObjectBase) {
                reportStream(streamAt_, badSizeMessage(header));
                streamAt_ += 4;
                streamLost_ = true;
            } else if (!isFrameKind(header.kind)) {
                skipOne();
                ++objectsSeen_;
                skipping_ = header.size;
            } else if (header.size > kMaxFrameObject) {
                reportStream(streamAt_, "A CAN object of " + std::to_string(header.size) + " bytes; skipped");
                skipping_ = header.size;
            } else if (available < header.size) {
                return waitOrDrop();
            } else {
                readFrameObject(p, header);
                ++objectsSeen_;
                streamAt_ += header.size;
            }
        }
    }

    // An object not whole yet: the next container brings the rest, unless
    // these bytes end at damage (reported with its container), after which
    // the next object is looked for.
    void waitOrDrop() {
        if (endOfData_ != stream_.size()) return;
        streamAt_ = stream_.size();
        streamLost_ = true;
    }

    // After damage: on to the next signature in the stream. False when there
    // is none yet (more may come with the next container).
    bool findInStream() {
        const std::size_t available = stream_.size() - streamAt_;
        if (const char* found = findSignature(stream_.data() + streamAt_, available)) {
            streamAt_ = static_cast<std::size_t>(found - stream_.data());
            streamLost_ = false;
            return true;
        }
        streamAt_ += available - std::min<std::size_t>(available, 3);
        return false;
    }

    static bool isFrameKind(std::uint32_t kind) {
        return kind == kCanMessage || kind == kCanMessage2 || kind == kCanFdMessage || kind == kCanFdMessage64 ||
               kind == kCanErrorExt;
    }

    // Drops what the stream has read, and moves the rest to the front.
    void compactStream() {
        if (streamAt_ == 0) return;
        stream_.dropFront(streamAt_);
        std::vector<Segment> kept;
        for (const Segment& segment : segments_) {
            // The last segment that starts before the cut starts the stream now.
            if (segment.index <= streamAt_) {
                kept.assign(1, {0, segment.container});
            } else {
                kept.push_back({segment.index - streamAt_, segment.container});
            }
        }
        segments_ = std::move(kept);
        endOfData_ = endOfData_ != kNoEnd && endOfData_ >= streamAt_ ? endOfData_ - streamAt_ : kNoEnd;
        streamAt_ = 0;
    }

    // A problem in the stream, placed at its container.
    void reportStream(std::size_t index, const std::string& message) {
        std::uint64_t container = 0;
        std::size_t start = 0;
        for (const Segment& segment : segments_) {
            if (segment.index <= index) {
                container = segment.container;
                start = segment.index;
            }
        }
        report(0, 0, container,
               message + " (at byte " + std::to_string(index - start) + " of the container's inflated data)");
    }

    // At the end of the file: an object left incomplete, or a file shorter
    // than its header says (a file cut between two containers; a logger that
    // stopped before it could write the header's statistics leaves a smaller
    // size there).
    void finishStream() {
        const std::size_t left = stream_.size() - streamAt_;
        const bool padding = left <= kPaddingMost && isPadding(stream_.data() + streamAt_, left);
        if (skipping_ > 0 || (!streamLost_ && left > 0 && !padding)) {
            reportStream(streamAt_, "The file ends inside an object (a truncated file)");
        } else if (!truncated_ && sizeDeclared_ > file_.offset()) {
            reportFile(file_.offset(), "The file ends here, before the " + std::to_string(sizeDeclared_) +
                                           " bytes its header gives (a truncated file)");
        }
        if (!file_.source().problem().empty()) reportFile(file_.offset(), file_.source().problem());
    }

    // ----- frames -----

    void readFrameObject(const char* p, const ObjectHeader& header) {
        if ((header.version != 1 && header.version != 2) || header.headerSize < kObjectHeader) {
            reportStream(streamAt_, "An object header of version " + std::to_string(header.version) + " and " +
                                        std::to_string(header.headerSize) + " bytes; skipped");
            return;
        }
        Frame frame;
        const std::uint32_t flags = u32(p + 16);
        const std::uint64_t ticks = u64(p + 24);
        const double unit = flags & kTimeOneNanosecond ? 1e9 : flags & kTimeTenMicroseconds ? 1e5 : 1e9;
        frame.timestamp = start_ + static_cast<double>(ticks) / unit;
        const char* const body = p + header.headerSize;
        const std::size_t bodySize = header.size - header.headerSize;
        bool known = false;
        switch (header.kind) {
            case kCanMessage:
            case kCanMessage2:
                known = readCanMessage(body, bodySize, frame);
                break;
            case kCanFdMessage:
                known = readCanFdMessage(body, bodySize, frame);
                break;
            case kCanFdMessage64:
                known = readCanFdMessage64(body, bodySize, header, frame);
                break;
            default:
                known = readCanErrorExt(body, bodySize, frame);
                break;
        }
        if (known) add(frame);
    }

    bool tooShort(std::size_t bodySize, std::size_t needed) {
        if (bodySize >= needed) return false;
        reportTooShort(bodySize);
        return true;
    }

    [[gnu::noinline, gnu::cold]] void reportTooShort(std::size_t bodySize) {
        reportStream(streamAt_,
                     "A CAN object too short for its kind (" + std::to_string(bodySize) + " bytes); skipped");
    }

    // A CAN FD object's frame kind and length; its bit rate switch and error
    // state indicator only where it is CAN FD.
    static void setKind(Frame& frame, bool remote, bool fd, bool brs, bool esi, unsigned dlc) {
        frame.remote = remote;
        frame.fd = fd;
        frame.bitrateSwitch = fd && brs;
        frame.errorStateIndicator = fd && esi;
        frame.length = dlcLength(dlc, fd);
    }

    static void setId(std::uint32_t id, Frame& frame) {
        frame.extended = (id & kExtendedFlag) != 0;
        frame.frameId = id & kIdMask;
    }

    // channel u16, flags u8, dlc u8, id u32, data[8]
    bool readCanMessage(const char* body, std::size_t size, Frame& frame) {
        if (tooShort(size, 16)) return false;
        frame.channel = u16(body);
        const std::uint8_t flags = u8(body + 2);
        frame.rx = !(flags & kFlagTx);
        frame.remote = (flags & kFlagRemote) != 0;
        frame.length = dlcLength(u8(body + 3), false);
        setId(u32(body + 4), frame);
        if (!frame.remote) copyClassicData(body + 8, frame);
        return true;
    }

    // The frame's bytes of the 8 the object holds, as one word with the bytes
    // beyond its length cleared (a copy of a varying size is a call, or a
    // loop that ends at a different byte each time).
    static void copyClassicData(const char* data, Frame& frame) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::uint64_t bytes;
        std::memcpy(&bytes, data, sizeof bytes);
        if (frame.length < kClassicWidth) bytes &= (std::uint64_t{1} << (8 * frame.length)) - 1;
        std::memcpy(frame.data, &bytes, sizeof bytes);
#else
        std::memcpy(frame.data, data, frame.length);
#endif
    }

    // channel u16, flags u8, dlc u8, id u32, frame length u32, bit count u8,
    // FD flags u8, valid bytes u8, 5 reserved, data[64]
    bool readCanFdMessage(const char* body, std::size_t size, Frame& frame) {
        if (tooShort(size, 84)) return false;
        frame.channel = u16(body);
        const std::uint8_t flags = u8(body + 2);
        const std::uint8_t fdFlags = u8(body + 13);
        frame.rx = !(flags & kFlagTx);
        setKind(frame, flags & kFlagRemote, fdFlags & kFdEdl, fdFlags & kFdBrs, fdFlags & kFdEsi, u8(body + 3));
        setId(u32(body + 4), frame);
        if (!frame.remote) std::memcpy(frame.data, body + 20, std::min<std::size_t>(u8(body + 14), frame.length));
        return true;
    }

    // channel u8, dlc u8, valid bytes u8, tx count u8, id u32, frame length
    // u32, flags u32, 2 bit rates u32, 2 time offsets u32, bit count u16,
    // direction u8, offset of extra data u8, crc u32, data[valid bytes]
    bool readCanFdMessage64(const char* body, std::size_t size, const ObjectHeader& header, Frame& frame) {
        if (tooShort(size, 40)) return false;
        const std::uint8_t direction = u8(body + 34);
        if (direction == kFd64TxRequest) {
            skipOne();
            return false;
        }
        frame.channel = u8(body);
        const std::uint32_t flags = u32(body + 12);
        frame.rx = direction != kFd64Tx;
        setKind(frame, flags & kFd64Remote, flags & kFd64Edl, flags & kFd64Brs, flags & kFd64Esi, u8(body + 1));
        setId(u32(body + 4), frame);
        // The data ends where extra data starts, or with the object; bytes the
        // object lacks read as 0.
        const std::size_t extra = u8(body + 35);
        const std::size_t end = extra != 0 ? std::min<std::size_t>(extra, header.size) : header.size;
        const std::size_t room = end > header.headerSize + 40 ? end - header.headerSize - 40 : 0;
        const std::size_t count = std::min({std::size_t{u8(body + 2)}, room, std::size_t{frame.length}});
        if (!frame.remote) std::memcpy(frame.data, body + 40, count);
        return true;
    }

    // channel u16, length u16, flags u32, ecc u8, position u8, dlc u8, 1
    // reserved, frame length u32, id u32, extended flags u16, 2 reserved,
    // data[8]
    bool readCanErrorExt(const char* body, std::size_t size, Frame& frame) {
        if (tooShort(size, 32)) return false;
        frame.channel = u16(body);
        frame.error = true;
        frame.length = dlcLength(u8(body + 10), false);
        setId(u32(body + 16), frame);
        copyClassicData(body + 24, frame);
        return true;
    }

    static constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

    ByteWindow file_;
    Inflater inflater_;
    Bytes packed_;  // a container too large for the window, as in the file
    Bytes stream_;  // inflated objects not yet read
    std::vector<Segment> segments_;
    std::size_t streamAt_ = 0;
    std::size_t endOfData_ = kNoEnd;  // where the stream's data stops at damage
    std::uint64_t skipping_ = 0;      // bytes of an object passed over, still to come
    bool streamLost_ = false;         // looking for the next object in the stream
    bool lostTrack_ = false;          // looking for the next object in the file
    bool started_ = false;
    double start_ = 0.0;
    std::uint64_t objectsDeclared_ = 0;  // by the header (its statistics)
    std::uint64_t sizeDeclared_ = 0;
    bool truncated_ = false;  // reported as such
    std::uint64_t objectsSeen_ = 0;
};

}  // namespace

std::unique_ptr<LogReader> openBlf(std::unique_ptr<ByteSource> source, ReadOptions options) {
    return std::make_unique<BlfReader>(std::move(source), options);
}

}  // namespace logs
