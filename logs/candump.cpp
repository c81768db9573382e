// candump (Linux can-utils), in both of its forms.
//
// The log form, `candump -l` (or -L), one frame per line:
//
//    (1436509052.249713) can0 123#11223344          classic CAN, 3 hex digits: standard
//    (1436509052.249713) can0 12345678#1122 R       8 hex digits: extended; a direction at the end
//    (1436509052.249713) can0 123##3112233          CAN FD: flags digit (1 BRS, 2 ESI), then data
//    (1436509052.249713) can0 123#R5                remote request (optional length)
//    (1436509052.249713) can0 20000080#0000...      error frame (CAN_ERR_FLAG; the id is the error class)
//
// The console form candump prints, with or without a time (-t a, z or d
// in seconds, -t A as a date) and -x's direction and flags:
//
//      can0  123   [8]  11 22 33 44 55 66 77 88
//      can0  123  [12]  11 22 ...                   two digits in brackets: CAN FD
//      can0  123   [4]  remote request
//     (1436509052.249713)  can0  RX B -  12345678   [2]  11 22
//
// Channels are numbered by their interface names in the order they come.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "logs/dates.h"
#include "logs/fields.h"
#include "logs/formats.h"
#include "logs/text_reader.h"

namespace logs {

namespace {

using namespace fields;

constexpr std::uint64_t kErrorFlag = 0x20000000;
constexpr unsigned kFdBitrateSwitch = 1;
constexpr unsigned kFdErrorStateIndicator = 2;
// More names than any machine has interfaces; a log with more is hostile.
constexpr std::size_t kMostChannels = 1 << 16;

class CandumpReader final : public TextLogReader {
public:
    CandumpReader(std::unique_ptr<ByteSource> source, ReadOptions options)
        : TextLogReader(Format::Candump, std::move(source), options) {}

private:
    void readLine(const char* begin) override {
        const char* p = skipBlanks(begin);
        if (isLineEnd(*p)) return;
        Frame frame;
        frame.timestamp = std::numeric_limits<double>::quiet_NaN();  // the console form may have no time
        if (*p == '(' && !readTime(p, frame)) return;
        const std::string_view name = token(p);
        if (name.empty()) return reportAt(p, "Expected an interface name");
        // An identifier and '#': the log form; anything else: the console form.
        const char* const next = skipBlanks(p);
        p = next;
        std::uint64_t id = 0;
        bool read = false;
        if (readHex(p, id, 8) > 0 && *p == '#') {
            read = readLogFrame(p = next, frame);
        } else if (endsToken(*next)) {
            return reportAt(next, "Expected a frame after the interface");
        } else {
            read = readConsoleFrame(p = next, frame);
        }
        // The interface is numbered once its line has given a frame.
        if (!read) return;
        frame.channel = channelNamed(name);
        if (frame.channel < 0) return reportAt(name.data(), "More than 65536 interface names; line skipped");
        add(frame, p);
    }

    // "(seconds)" or "(YYYY-MM-DD hh:mm:ss.ffffff)".
    bool readTime(const char*& p, Frame& frame) {
        const char* const start = ++p;
        double seconds = 0.0;
        if (!readDecimalFraction(p, seconds)) return expected(start, "a time in seconds");
        if (*p == '-') {
            p = start;
            if (!readDateTime(p, seconds)) return expected(start, "a date and time");
        }
        if (*p++ != ')') return expected(p - 1, "')' after the time");
        frame.timestamp = seconds;
        return true;
    }

    static bool readDateTime(const char*& p, double& out) {
        std::uint64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (readDecimal(p, year, 4) != 4 || *p++ != '-' || readDecimal(p, month, 2) != 2 || *p++ != '-' ||
            readDecimal(p, day, 2) != 2 || *p++ != ' ' || readDecimal(p, hour, 2) != 2 || *p++ != ':' ||
            readDecimal(p, minute, 2) != 2 || *p++ != ':' || readDecimal(p, second, 2) != 2)
            return false;
        CivilTime time{static_cast<std::int64_t>(year), static_cast<unsigned>(month), static_cast<unsigned>(day),
                       static_cast<unsigned>(hour),     static_cast<unsigned>(minute), static_cast<unsigned>(second)};
        if (*p == '.' && !readFraction(++p, time.fraction)) return false;
        if (!time.valid()) return false;
        out = time.unixTime();
        return true;
    }

    // The number of an interface's name, a new one for a new name; -1 past
    // kMostChannels. A log has a few interfaces: they are compared one by one
    // (the last first), and looked up by hash only when there are many.
    std::int32_t channelNamed(std::string_view name) {
        const std::size_t count = channelNames_.size();
        if (count > 0 && channelNames_[last_] == name) return static_cast<std::int32_t>(last_);
        if (count <= kFewChannels) {
            for (std::size_t i = 0; i < count; ++i) {
                if (channelNames_[i] == name) return static_cast<std::int32_t>(last_ = i);
            }
        } else if (const auto found = channels_.find(std::string(name)); found != channels_.end()) {
            return static_cast<std::int32_t>(last_ = found->second);
        }
        if (count == kMostChannels) return -1;
        channelNames_.emplace_back(name);
        if (count + 1 > kFewChannels) {
            if (channels_.empty()) {
                for (std::size_t i = 0; i < count; ++i) channels_.emplace(channelNames_[i], i);
            }
            channels_.emplace(channelNames_.back(), count);
        }
        return static_cast<std::int32_t>(last_ = count);
    }

    // id#data, id##<flags>data, id#R[length], then R or T for the direction.
    bool readLogFrame(const char*& p, Frame& frame) {
        p = skipBlanks(p);
        if (!readId(p, frame)) return false;
        ++p;  // the '#'
        if (*p == '#') {
            ++p;
            const unsigned flags = hexValue(*p);
            if (flags >= 16) return expected(p, "a CAN FD flags digit after '##'");
            ++p;
            frame.fd = true;
            frame.bitrateSwitch = (flags & kFdBitrateSwitch) != 0;
            frame.errorStateIndicator = (flags & kFdErrorStateIndicator) != 0;
            if (!readPackedData(p, frame, kFdWidth)) return false;
        } else if (*p == 'R' || *p == 'r') {
            ++p;
            frame.remote = true;
            if (!endsToken(*p)) {
                const unsigned length = hexValue(*p++);
                if (length > kClassicWidth || !endsToken(*p)) return expected(p - 1, "a length of 0 to 8 after 'R'");
                frame.length = static_cast<std::uint8_t>(length);
            }
        } else if (!readPackedData(p, frame, kClassicWidth)) {
            return false;
        }
        if (!frame.error && !frame.remote && !frame.fd && !skipLongDlc(p, frame)) return false;
        p = skipBlanks(p);
        if ((*p == 'T' || *p == 't') && endsToken(p[1])) frame.rx = false;
        return true;
    }

    // An identifier: 3 hex digits for a standard frame, 8 for an extended one
    // or an error frame (CAN_ERR_FLAG), ending at the byte that ends `p`'s
    // part of the token ('#' or a blank).
    bool readId(const char*& p, Frame& frame) {
        const char* const start = p;
        std::uint64_t id = 0;
        const int digits = readHex(p, id, 8);
        if (digits == 0 || digits > 8 || (*p != '#' && !endsToken(*p))) return expected(start, "a hexadecimal frame identifier");
        frame.extended = digits > 3;
        if (frame.extended && (id & kErrorFlag)) {
            frame.error = true;
            frame.extended = false;
            id &= kLargestExtendedId;
        } else if (const char* problem = idProblem(id, frame.extended)) {
            reportAt(start, problem);
            return false;
        }
        frame.frameId = static_cast<std::uint32_t>(id);
        return true;
    }

    // Pairs of hex digits, '.' allowed between bytes, up to the end of the
    // token or the '_' of a DLC.
    bool readPackedData(const char*& p, Frame& frame, std::size_t most) {
        std::size_t count = 0;
        for (;;) {
            if (*p == '.') ++p;
            const unsigned high = hexValue(p[0]);
            if (high >= 16) break;
            const unsigned low = hexValue(p[1]);
            if (low >= 16) return expected(p, "two hexadecimal digits per data byte");
            if (count == most) return expected(p, "at most " + std::to_string(most) + " data bytes");
            frame.data[count++] = static_cast<std::uint8_t>(high * 16 + low);
            p += 2;
        }
        if (!endsToken(*p) && *p != '_') return expected(p, "hexadecimal data bytes");
        frame.length = static_cast<std::uint8_t>(count);
        return true;
    }

    // "_<dlc>" after 8 bytes: the DLC of 9 to 15 that classic CAN may send
    // for 8 bytes. The frame keeps its 8.
    bool skipLongDlc(const char*& p, const Frame& frame) {
        if (*p != '_') return true;
        if (frame.length == kClassicWidth && hexValue(p[1]) < 16 && hexValue(p[1]) > 8 && endsToken(p[2])) {
            p += 2;
            return true;
        }
        return expected(p, "a DLC of 9 to F after '_' and 8 data bytes");
    }

    // [RX|TX [flags]] id [length] data | "remote request"
    bool readConsoleFrame(const char*& p, Frame& frame) {
        const char* cursor = p;
        const std::string_view word = token(cursor);
        if (isPair(word, 'R', 'X') || isPair(word, 'T', 'X')) {
            frame.rx = word == "RX";
            readConsoleFlags(cursor, frame);
            p = cursor;
        }
        p = skipBlanks(p);
        if (!readId(p, frame)) return false;
        p = skipBlanks(p);
        const char* const bracket = p;
        std::uint64_t length = 0;
        int digits = 0;
        if (*p++ != '[' || (digits = readDecimal(p, length, 2)) == 0 || digits > 2 || *p++ != ']')
            return expected(bracket, "the length in brackets, as [8]");
        frame.fd = frame.fd || digits == 2;  // candump writes a CAN FD frame's length with two digits
        if (length > (frame.fd ? kFdWidth : kClassicWidth)) return expected(bracket, "a length of at most 8, or 64 for CAN FD");
        frame.length = static_cast<std::uint8_t>(length);
        const char* words = p;
        if (token(words) == "remote" && token(words) == "request") {
            // CAN FD has no remote frames: a classic one asks for at most 8 bytes.
            if (length > kClassicWidth) return expected(bracket, "a remote request of at most 8 bytes");
            frame.remote = true;
            frame.fd = false;
            return true;
        }
        std::size_t read = 0;
        if (!readDataBytes(p, 16, frame.data, length, read))
            return expected(p, std::to_string(length) + " data bytes, found " + std::to_string(read));
        return true;
    }

    // -x's flags after the direction: '-' or B (bit rate switch), '-' or E
    // (error state indicator); either makes the frame CAN FD.
    static void readConsoleFlags(const char*& p, Frame& frame) {
        for (int i = 0; i < 2; ++i) {
            const char* cursor = p;
            const std::string_view flag = token(cursor);
            if (flag != "-" && flag != "B" && flag != "E") return;
            frame.bitrateSwitch = frame.bitrateSwitch || flag == "B";
            frame.errorStateIndicator = frame.errorStateIndicator || flag == "E";
            frame.fd = frame.fd || flag != "-";
            p = cursor;
        }
    }

    bool expected(const char* at, const std::string& what) {
        reportAt(at, "Expected " + what);
        return false;
    }

    static constexpr std::size_t kFewChannels = 16;
    std::unordered_map<std::string, std::size_t> channels_;  // once there are more than a few
    std::size_t last_ = 0;
};

}  // namespace

std::unique_ptr<LogReader> openCandump(std::unique_ptr<ByteSource> source, ReadOptions options) {
    return std::make_unique<CandumpReader>(std::move(source), options);
}

}  // namespace logs
