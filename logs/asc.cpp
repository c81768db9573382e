// Vector ASC: a header of keyword lines (date, base, timestamps, comments,
// trigger blocks), then one event per line, each starting with its time in
// seconds:
//
//    date Wed Sep 30 10:06:16.123 am 2020
//    base hex  timestamps absolute
//    Begin Triggerblock Wed Sep 30 10:06:16.123 am 2020
//       0.001000 1  123             Rx   d 8 11 22 33 44 55 66 77 88  Length = 0 ...
//       0.002000 1  1ABCDEFx        Tx   r 4
//       0.003000 1  ErrorFrame
//       0.004000 CANFD   1 Rx      123  Name  1 0 d 12 11 22 ... <duration> <bits> <flags> ...
//       0.005000 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%
//    End TriggerBlock
//
// Events other than frames (status, statistics, markers, transmit requests,
// other buses) are skipped and counted.
#include <cstring>
#include <string>
#include <string_view>

#include "logs/dates.h"
#include "logs/fields.h"
#include "logs/formats.h"
#include "logs/text_reader.h"

namespace logs {

namespace {

using namespace fields;

// The message flags of a CAN FD line: the frame is CAN FD (EDL), or a remote
// request.
constexpr std::uint64_t kFdFlagEdl = 0x1000;
constexpr std::uint64_t kFdFlagRemote = 0x10;

// A month's name in English or German, by its first letters.
unsigned monthNamed(std::string_view word) {
    static constexpr std::string_view kEnglish[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                    "jul", "aug", "sep", "oct", "nov", "dec"};
    for (unsigned month = 0; month < 12; ++month) {
        if (startsFolded(word, kEnglish[month])) return month + 1;
    }
    if (startsFolded(word, "mai")) return 5;
    if (startsFolded(word, "okt")) return 10;
    if (startsFolded(word, "dez")) return 12;
    // März, in UTF-8 or in Windows-1252.
    if (startsFolded(word, "m\xc3\xa4r") || startsFolded(word, "m\xe4r")) return 3;
    return 0;
}

// "10:06:16" or "10:06:16.123" (a token of the line: the scans stop at its end).
bool readTimeOfDay(std::string_view word, CivilTime& time) {
    const char* p = word.data();
    std::uint64_t hour = 0, minute = 0, second = 0;
    const int hourDigits = readDecimal(p, hour, 2);
    if (hourDigits < 1 || hourDigits > 2 || *p++ != ':' || readDecimal(p, minute, 2) != 2 || *p++ != ':' ||
        readDecimal(p, second, 2) != 2)
        return false;
    time.hour = static_cast<unsigned>(hour);
    time.minute = static_cast<unsigned>(minute);
    time.second = static_cast<unsigned>(second);
    if (*p == '.' && !readFraction(++p, time.fraction)) return false;
    return p == word.data() + word.size();
}

// The date of the tools: "Wed Sep 30 10:06:16.123 am 2020", in English or
// German, with or without the weekday, am/pm and the fraction of a second.
bool readDate(const char* p, double& out) {
    std::string_view word = token(p);
    unsigned month = monthNamed(word);
    if (month == 0) month = monthNamed(word = token(p));  // after the weekday
    std::uint64_t day = 0;
    const char* digits = skipBlanks(p);
    if (month == 0 || !readNumber(digits, 10, day, 2)) return false;
    p = digits;
    CivilTime time;
    time.month = month;
    time.day = static_cast<unsigned>(day);
    if (!readTimeOfDay(token(p), time)) return false;
    word = token(p);
    const bool am = equalsFolded(word, "am");
    const bool pm = equalsFolded(word, "pm");
    if (am || pm) {
        if (time.hour == 0 || time.hour > 12) return false;
        time.hour = time.hour % 12 + (pm ? 12 : 0);
        word = token(p);
    }
    std::uint64_t year = 0;
    const char* yearDigits = word.data();
    if (!readNumber(yearDigits, 10, year, 4)) return false;
    time.year = static_cast<std::int64_t>(year);
    if (!time.valid()) return false;
    out = time.unixTime();
    return true;
}

class AscReader final : public TextLogReader {
public:
    AscReader(std::unique_ptr<ByteSource> source, ReadOptions options)
        : TextLogReader(Format::Asc, std::move(source), options) {}

private:
    void readLine(const char* begin) override {
        const char* p = skipBlanks(begin);
        if (!isDigit(*p)) return readKeywordLine(p, lineEnd());
        double written = 0.0;
        if (!readDecimalFraction(p, written) || !endsToken(*p)) return reportAt(p, "Expected a time in seconds");
        // Relative times count from the event before.
        time_ = relative_ ? time_ + written : written;
        p = skipBlanks(p);
        if (isDigit(*p)) return readClassic(p);
        const char* const word = p;
        if (token(p) == "CANFD") return readFd(p);
        if (p == word) return reportAt(p, "Expected an event after the time");
        skipOne();
    }

    void readKeywordLine(const char* p, const char* end) {
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        const char* cursor = p;
        const std::string_view word = token(cursor);
        if (rest.empty() || rest.substr(0, 2) == "//") return;
        if (equalsFolded(word, "date")) return readDateLine(cursor);
        if (equalsFolded(word, "base")) return readBaseLine(cursor);
        if (equalsFolded(word, "begin")) {
            if (!equalsFolded(token(cursor), "triggerblock")) return reportAt(p, "Expected 'Begin Triggerblock'");
            // The trigger's date is when its measurement started (the header's
            // may be when the file was written).
            double start = 0.0;
            if (readDate(cursor, start)) start_ = start;
            return;
        }
        if (equalsFolded(word, "end") && equalsFolded(token(cursor), "triggerblock")) return;
        if (startsFolded(rest, "internal events logged") || startsFolded(rest, "no internal events logged")) return;
        reportAt(p, "Not a line of an ASC log; skipped");
    }

    void readDateLine(const char* p) {
        double start = 0.0;
        if (!readDate(p, start)) return reportAt(skipBlanks(p), "Cannot read the date; times count from the start");
        start_ = start;
    }

    // "base hex|dec", "timestamps absolute|relative", on one line or two.
    void readBaseLine(const char* p) {
        const std::string_view base = token(p);
        if (equalsFolded(base, "hex") || equalsFolded(base, "dec")) {
            base_ = equalsFolded(base, "hex") ? 16 : 10;
        } else {
            reportAt(base.data(), "Expected 'hex' or 'dec' after 'base'");
        }
        const std::string_view word = token(p);
        if (!equalsFolded(word, "timestamps")) return;
        const std::string_view kind = token(p);
        if (equalsFolded(kind, "absolute") || equalsFolded(kind, "relative")) {
            relative_ = equalsFolded(kind, "relative");
        } else {
            reportAt(kind.data(), "Expected 'absolute' or 'relative' after 'timestamps'");
        }
    }

    Frame startFrame() const {
        Frame frame;
        frame.timestamp = start_ + time_;
        return frame;
    }

    //   <channel> <id>[x] Rx|Tx d <dlc> <bytes...> ...   or   <channel> <id>[x] Rx|Tx r [<dlc>]
    //   <channel> ErrorFrame ...
    void readClassic(const char* p) {
        Frame frame = startFrame();
        if (!readChannel(p, frame)) return;
        const char* const idStart = skipBlanks(p);
        if (startsFolded(token(p), "errorframe")) return addError(frame, p);
        if (!readDirection(p, frame)) return skipOne();
        const char* id = idStart;
        if (!readId(id, frame)) return;
        const char* const kindStart = skipBlanks(p);
        const std::string_view kind = token(p);
        std::uint64_t dlc = 0;
        if (equalsFolded(kind, "r")) {
            const char* digits = skipBlanks(p);
            if (!endsToken(*digits) && !readNumber(digits, base_, dlc, 2)) return reportAt(digits, "Expected a DLC");
            frame.remote = true;
            frame.length = dlcLength(static_cast<unsigned>(dlc), false);
            return add(frame, digits);
        }
        if (!equalsFolded(kind, "d")) return reportAt(kindStart, "Expected 'd' or 'r' after the direction");
        const char* digits = skipBlanks(p);
        if (!readNumber(digits, base_, dlc, 2) || dlc > 15) return reportAt(digits, "Expected a DLC");
        frame.length = dlcLength(static_cast<unsigned>(dlc), false);
        if (readData(digits, frame, frame.length)) add(frame, digits);
    }

    //   CANFD <channel> Rx|Tx <id>[x] [<name>] <brs> <esi> <dlc> <length> <bytes...> [<duration> <bits> <flags> ...]
    //   CANFD <channel> Rx|Tx ErrorFrame ...
    void readFd(const char* p) {
        Frame frame = startFrame();
        if (!readChannel(p, frame)) return;
        if (!readDirection(p, frame)) return skipOne();
        const char* id = skipBlanks(p);
        if (startsFolded(token(p), "errorframe")) return addError(frame, p);
        if (!readId(id, frame)) return;
        const char* field = skipBlanks(p);
        std::string_view word = token(p);
        if (!isNumber(word)) {  // the symbolic name
            field = skipBlanks(p);
            word = token(p);
        }
        const char* const esi = skipBlanks(p);
        std::uint64_t brs = 0, stateIndicator = 0, dlc = 0, length = 0;
        if (!readNumber(field, 10, brs, 1) || brs > 1) return reportAt(field, "Expected the bit rate switch (0 or 1)");
        p = esi;
        if (!readNumber(p, 10, stateIndicator, 1) || stateIndicator > 1)
            return reportAt(esi, "Expected the error state indicator (0 or 1)");
        p = skipBlanks(p);
        if (!readNumber(p, base_, dlc, 2) || dlc > 15) return reportAt(p, "Expected a DLC");
        p = skipBlanks(p);
        const char* const lengthStart = p;
        if (!readNumber(p, 10, length, 2) || length > kFdWidth)
            return reportAt(lengthStart, "Expected a data length of 0 to 64");
        if (!readData(p, frame, static_cast<std::size_t>(length))) return;
        // The flags after the duration and the bit count, where the line has them.
        const std::uint64_t flags = readFlags(p);
        frame.fd = (flags & kFdFlagEdl) != 0;
        frame.remote = (flags & kFdFlagRemote) != 0;
        if (frame.remote) length = dlcLength(static_cast<unsigned>(dlc), false);
        if (!frame.fd && length > kClassicWidth) return reportAt(lengthStart, "A CAN frame of more than 8 bytes");
        frame.length = static_cast<std::uint8_t>(length);
        frame.bitrateSwitch = frame.fd && brs == 1;
        frame.errorStateIndicator = frame.fd && stateIndicator == 1;
        add(frame, p);
    }

    static bool isNumber(std::string_view word) {
        for (const char c : word) {
            if (!isDigit(c)) return false;
        }
        return !word.empty();
    }

    // The message flags: the third field after the data, hexadecimal; all of
    // a CAN FD frame's (EDL) where the line ends before.
    static std::uint64_t readFlags(const char* p) {
        token(p);
        token(p);
        p = skipBlanks(p);
        std::uint64_t flags = 0;
        return readNumber(p, 16, flags, 8) ? flags : kFdFlagEdl;
    }

    bool readChannel(const char*& p, Frame& frame) {
        p = skipBlanks(p);
        const char* const start = p;
        std::uint64_t channel = 0;
        if (!readNumber(p, 10, channel, 9)) {
            reportAt(start, "Expected a channel number");
            return false;
        }
        frame.channel = static_cast<std::int32_t>(channel);
        return true;
    }

    // Rx or Tx; false for any other word (a transmit request, TxRq, is no frame).
    static bool readDirection(const char*& p, Frame& frame) {
        const std::string_view word = token(p);
        if (isPair(word, 'R', 'x') || isPair(word, 'T', 'x')) {
            frame.rx = word[0] == 'R';
            return true;
        }
        return false;
    }

    // An identifier in the log's base, 'x' after it for an extended one.
    bool readId(const char*& p, Frame& frame) {
        const char* const start = p;
        std::uint64_t id = 0;
        const int digits = base_ == 16 ? readHex(p, id, 8) : readDecimal(p, id, 10);
        frame.extended = *p == 'x' || *p == 'X';
        if (frame.extended) ++p;
        if (digits == 0 || digits > (base_ == 16 ? 8 : 10) || !endsToken(*p)) {
            reportAt(start, "Expected a frame identifier");
            return false;
        }
        if (const char* problem = idProblem(id, frame.extended)) {
            reportAt(start, problem);
            return false;
        }
        frame.frameId = static_cast<std::uint32_t>(id);
        return true;
    }

    bool readData(const char*& p, Frame& frame, std::size_t count) {
        std::size_t read = 0;
        if (readDataBytes(p, base_, frame.data, count, read)) return true;
        reportAt(p, "Expected " + std::to_string(count) + " data bytes, found " + std::to_string(read));
        return false;
    }

    void addError(Frame& frame, const char* stop) {
        frame.error = true;
        add(frame, stop);
    }

    int base_ = 16;
    bool relative_ = false;
    double start_ = 0.0;  // the start of measurement in Unix time, where the log names it
    double time_ = 0.0;   // the last event's time from the start
};

}  // namespace

std::unique_ptr<LogReader> openAsc(std::unique_ptr<ByteSource> source, ReadOptions options) {
    return std::make_unique<AscReader>(std::move(source), options);
}

}  // namespace logs
