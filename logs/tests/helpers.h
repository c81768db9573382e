// What the log readers' tests share: reading a log whole from memory, frames
// made and shown briefly, and BLF files built object by object.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "logs/reader.h"

namespace logs {

// Frames compare by what a log says of them; shown in one line when a test fails.
inline bool operator==(const Frame& a, const Frame& b) {
    const auto sameTime = [](double x, double y) { return (x != x && y != y) || x == y; };  // NaN is NaN
    return sameTime(a.timestamp, b.timestamp) && a.channel == b.channel && a.frameId == b.frameId &&
           a.length == b.length && a.extended == b.extended && a.remote == b.remote && a.error == b.error &&
           a.fd == b.fd && a.bitrateSwitch == b.bitrateSwitch && a.errorStateIndicator == b.errorStateIndicator &&
           a.rx == b.rx && std::memcmp(a.data, b.data, kFdWidth) == 0;
}

inline void PrintTo(const Frame& frame, std::ostream* out) {
    *out << "{t=" << frame.timestamp << " ch=" << frame.channel << " id=0x" << std::hex << frame.frameId << std::dec
         << " len=" << int{frame.length} << (frame.extended ? " ext" : "") << (frame.remote ? " rtr" : "")
         << (frame.error ? " err" : "") << (frame.fd ? " fd" : "") << (frame.bitrateSwitch ? " brs" : "")
         << (frame.errorStateIndicator ? " esi" : "") << (frame.rx ? " rx" : " tx") << " data=";
    for (int i = 0; i < frame.length && i < 64; ++i) *out << std::hex << int{frame.data[i]} << std::dec << ' ';
    *out << "}";
}

inline void PrintTo(const Diagnostic& diagnostic, std::ostream* out) {
    *out << diagnostic.line << ":" << diagnostic.column << "@" << diagnostic.offset << " " << diagnostic.message;
}

// A frame as the tests write them: an id and data, then what differs from a
// received classic standard frame on channel 0 at time 0, as in
// can(0x123, "\x01").at(1.5).on(2).tx().
struct CanFrame {
    Frame frame;

    CanFrame& at(double timestamp) { return frame.timestamp = timestamp, *this; }
    CanFrame& on(std::int32_t channel) { return frame.channel = channel, *this; }
    CanFrame& extended() { return frame.extended = true, *this; }
    CanFrame& remote(std::uint8_t length) { return frame.remote = true, frame.length = length, *this; }
    CanFrame& error() { return frame.error = true, *this; }
    CanFrame& fd() { return frame.fd = true, *this; }
    CanFrame& brs() { return frame.bitrateSwitch = true, *this; }
    CanFrame& esi() { return frame.errorStateIndicator = true, *this; }
    CanFrame& tx() { return frame.rx = false, *this; }
    operator Frame() const { return frame; }
};

inline CanFrame can(std::uint32_t id, const std::string& data = "") {
    CanFrame made;
    made.frame.frameId = id;
    made.frame.length = static_cast<std::uint8_t>(data.size());
    std::memcpy(made.frame.data, data.data(), data.size() < kFdWidth ? data.size() : kFdWidth);
    return made;
}

// All a reader gave, read in chunks of `chunk` frames.
struct Read {
    std::vector<Frame> frames;
    std::vector<Diagnostic> diagnostics;
    std::uint64_t skipped = 0;
    std::vector<std::string> channelNames;
    std::size_t chunks = 0;
    bool opened = false;

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Diagnostic& d : diagnostics) out.push_back(d.message);
        return out;
    }
};

// As many diagnostics as texts, each holding its text, in order.
inline void expectMessages(const std::vector<Diagnostic>& found, const std::vector<std::string>& texts) {
    ASSERT_EQ(found.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NE(found[i].message.find(texts[i]), std::string::npos) << found[i].message;
    }
}

inline Read readAll(const std::string& bytes, std::optional<Format> format, std::size_t chunk = 1000,
                    ReadOptions options = {}) {
    Read result;
    auto reader = openLog(std::make_unique<MemorySource>(bytes), format, options);
    if (!reader) return result;
    result.opened = true;
    for (bool more = true; more;) {
        FrameBatch batch;
        more = reader->read(batch, chunk);
        EXPECT_LE(batch.size(), chunk);
        ++result.chunks;
        for (std::size_t row = 0; row < batch.size(); ++row) result.frames.push_back(batch.frame(row));
        for (Diagnostic& d : batch.diagnostics) result.diagnostics.push_back(std::move(d));
        result.skipped += batch.skipped;
    }
    result.channelNames = reader->channelNames();
    return result;
}

// ----- BLF, written as the tools write it -----

namespace blf {

inline void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string padded(std::string object) {
    object.append(object.size() % 4, '\0');
    return object;
}

// An object: header of version 1 (or 2) with the timestamp in ns (flags 2) or
// 10 us (flags 1), then the body, then padding to its size % 4.
inline std::string object(std::uint32_t kind, const std::string& body, std::uint64_t ticks = 0,
                          std::uint32_t flags = 2, std::uint16_t version = 1) {
    const std::size_t header = version == 2 ? 40 : 32;
    std::string out = "LOBJ";
    put(out, header, 2);
    put(out, version, 2);
    put(out, header + body.size(), 4);
    put(out, kind, 4);
    put(out, flags, 4);
    put(out, 0, version == 2 ? 1 : 2);  // client index / timestamp status
    if (version == 2) put(out, 0, 1);
    put(out, 0, 2);  // object version
    put(out, ticks, 8);
    if (version == 2) put(out, 0, 8);
    return padded(out + body);
}

// CAN_MESSAGE (1) or CAN_MESSAGE2 (86): channel, flags (1 Tx, 0x80 remote), dlc, id (bit 31 extended), 8 bytes.
inline std::string canMessage(std::uint16_t channel, std::uint8_t flags, std::uint8_t dlc, std::uint32_t id,
                              std::string data, std::uint64_t ticks = 0, std::uint32_t kind = 1) {
    std::string body;
    put(body, channel, 2);
    put(body, flags, 1);
    put(body, dlc, 1);
    put(body, id, 4);
    data.resize(8, '\0');
    body += data;
    if (kind == 86) body.append(8, '\0');  // frame length, bit count, reserved
    return object(kind, body, ticks);
}

// CAN_FD_MESSAGE (100): channel, flags, dlc, id, frame length, bit count, FD flags (1 EDL, 2 BRS, 4 ESI), valid bytes, data[64].
inline std::string canFdMessage(std::uint16_t channel, std::uint8_t flags, std::uint8_t dlc, std::uint32_t id,
                                std::uint8_t fdFlags, std::string data, std::uint64_t ticks = 0) {
    std::string body;
    put(body, channel, 2);
    put(body, flags, 1);
    put(body, dlc, 1);
    put(body, id, 4);
    put(body, 0, 4);
    put(body, 0, 1);
    put(body, fdFlags, 1);
    put(body, data.size(), 1);
    body.append(5, '\0');
    data.resize(64, '\0');
    return object(100, body + data, ticks);
}

// CAN_FD_MESSAGE_64 (101): 40 bytes of fields, then the valid bytes.
inline std::string canFdMessage64(std::uint8_t channel, std::uint8_t dlc, std::uint32_t id, std::uint32_t flags,
                                  std::uint8_t direction, const std::string& data, std::uint64_t ticks = 0,
                                  std::uint8_t validBytes = 0xFF) {
    std::string body;
    put(body, channel, 1);
    put(body, dlc, 1);
    put(body, validBytes == 0xFF ? data.size() : validBytes, 1);
    put(body, 0, 1);
    put(body, id, 4);
    put(body, 0, 4);
    put(body, flags, 4);
    body.append(16, '\0');  // bit rates and time offsets
    put(body, 0, 2);        // bit count
    put(body, direction, 1);
    put(body, 0, 1);  // offset of extra data
    put(body, 0, 4);  // crc
    return object(101, body + data, ticks);
}

// CAN_ERROR_EXT (73).
inline std::string canErrorExt(std::uint16_t channel, std::uint8_t dlc, std::uint32_t id, std::string data,
                               std::uint64_t ticks = 0) {
    std::string body;
    put(body, channel, 2);
    put(body, 0, 2);
    put(body, 0, 4);
    put(body, 0, 1);
    put(body, 0, 1);
    put(body, dlc, 1);
    put(body, 0, 1);
    put(body, 0, 4);
    put(body, id, 4);
    put(body, 0, 2);
    put(body, 0, 2);
    data.resize(8, '\0');
    return object(73, body + data, ticks);
}

inline std::string deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

// A LOG_CONTAINER of `data`, zlib-compressed (method 2) or stored (0).
inline std::string container(const std::string& data, bool compressed = true,
                             std::optional<std::uint32_t> declared = std::nullopt) {
    const std::string packed = compressed ? deflated(data) : data;
    std::string out = "LOBJ";
    put(out, 16, 2);
    put(out, 1, 2);
    put(out, 32 + packed.size(), 4);
    put(out, 10, 4);
    put(out, compressed ? 2 : 0, 2);
    out.append(6, '\0');
    put(out, declared ? *declared : data.size(), 4);
    out.append(4, '\0');
    return padded(out + packed);
}

// The file header (144 bytes) with the start of measurement as year, month,
// day, hour, minute, second, millisecond (all 0: none), then the objects.
inline std::string file(const std::string& objects, std::vector<int> start = {}, std::uint32_t count = 0) {
    std::string out = "LOGG";
    put(out, 144, 4);
    out.append(8, '\0');  // application and binlog versions
    put(out, 144 + objects.size(), 8);
    put(out, 0, 8);
    put(out, count, 4);
    put(out, 0, 4);
    start.resize(7, 0);
    const int weekday = 0;
    for (const int value : {start[0], start[1], weekday, start[2], start[3], start[4], start[5], start[6]}) {
        put(out, static_cast<std::uint64_t>(value), 2);
    }
    out.append(144 - out.size(), '\0');
    return out + objects;
}

}  // namespace blf

}  // namespace logs
