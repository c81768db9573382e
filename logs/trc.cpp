// PEAK TRC, as PCAN-View and PEAK's converter write it: comment lines
// starting with ';' (some of them keywords: $FILEVERSION, $STARTTIME in days
// since 1899-12-30, $COLUMNS), then one event per line in columns that the
// version fixes (1.x) or $COLUMNS names (2.x):
//
//    1.0  N) O I L D          1)      1841  0001    8  00 11 22 33 44 55 66 77
//    1.1  N) O T I L D        1)      4096.1  Rx         0300  8  00 11 22 33 44 55 66 77
//    1.2  N) O B T I L D      1)      4096.1  1  Rx      0300  4  RTR
//    1.3  N) O B T I R L D    1)      4096.1  1  Rx      0300 -  8  00 11 ...
//    2.0  N,O,T,I,d,l,D       1      4096.100 DT     0300 Rx 8  00 11 ...
//    2.1  N,O,T,B,I,d,R,L,D   1      4096.100 FD 1   0300 Rx -  9  00 11 ... (12 bytes)
//
// N message number, O time offset in ms, T type, B bus, I id (hex; more
// than 4 digits: extended), d direction, R reserved, L DLC, l data length,
// D data. Types of 1.x: Rx, Tx, Error (error frame), Warng (skipped); of 2.x:
// DT data, FD, FB (bit rate switch), FE (error state), BI (both), RR remote
// request, ER error frame; others (status, error counters, events) are
// skipped and counted.
#include <string>
#include <string_view>

#include "logs/fields.h"
#include "logs/formats.h"
#include "logs/text_reader.h"

namespace logs {

namespace {

using namespace fields;

constexpr double kUnixEpochInOleDays = 25569.0;  // 1970-01-01 in days since 1899-12-30

enum class Version { Unknown, V1_0, V1_1, V1_2, V1_3, V2_0, V2_1 };

// The columns of a version of 1.x, or the default of a version of 2.x.
std::string_view defaultColumns(Version version) {
    switch (version) {
        case Version::V1_0:
            return "NOILD";
        case Version::V1_1:
            return "NOTILD";
        case Version::V1_2:
            return "NOBTILD";
        case Version::V1_3:
            return "NOBTIRLD";
        case Version::V2_0:
            return "NOTIdlD";
        case Version::Unknown:
        case Version::V2_1:
            break;
    }
    return "NOTBIdRLD";
}

// What a line's type makes of it.
enum class Kind { Frame, Remote, Error, Other };

struct Type {
    Kind kind = Kind::Other;
    bool fd = false;
    bool bitrateSwitch = false;
    bool errorStateIndicator = false;
    bool rx = true;
};

[[gnu::always_inline]] inline Type typeNamed(std::string_view word, bool version2) {
    if (!version2) {
        if (isPair(word, 'R', 'x') || isPair(word, 'T', 'x')) return {Kind::Frame, false, false, false, word[0] == 'R'};
        if (word == "Error") return {Kind::Error};
        return {};
    }
    if (word.size() != 2) return {};
    switch (static_cast<unsigned char>(word[0]) << 8 | static_cast<unsigned char>(word[1])) {
        case 'D' << 8 | 'T':
            return {Kind::Frame};
        case 'F' << 8 | 'D':
            return {Kind::Frame, true};
        case 'F' << 8 | 'B':
            return {Kind::Frame, true, true};
        case 'F' << 8 | 'E':
            return {Kind::Frame, true, false, true};
        case 'B' << 8 | 'I':
            return {Kind::Frame, true, true, true};
        case 'R' << 8 | 'R':
            return {Kind::Remote};
        case 'E' << 8 | 'R':
            return {Kind::Error};
        default:
            return {};
    }
}

class TrcReader final : public TextLogReader {
public:
    TrcReader(std::unique_ptr<ByteSource> source, ReadOptions options)
        : TextLogReader(Format::Trc, std::move(source), options) {}

private:
    void readLine(const char* begin) override {
        const char* p = skipBlanks(begin);
        if (*p == ';') return readComment(p + 1, lineEnd());
        if (isLineEnd(*p)) return;
        if (columns_.empty()) chooseColumns(p);
        (this->*readEvent_)(p);
    }

    void readComment(const char* p, const char* end) {
        const std::string_view text(p, static_cast<std::size_t>(end - p));
        const auto value = [&](std::string_view keyword) {
            return text.substr(0, keyword.size()) == keyword ? text.substr(keyword.size()) : std::string_view();
        };
        if (const std::string_view version = value("$FILEVERSION="); !version.empty()) {
            versionGiven_ = true;
            version_ = versionNamed(version);
            if (version_ == Version::Unknown) {
                reportAt(version.data(), "Unknown TRC version; read as 2.1");
                version_ = Version::V2_1;
            }
        } else if (const std::string_view start = value("$STARTTIME="); !start.empty()) {
            const char* digits = start.data();
            double days = 0.0;
            if (!readDecimalFraction(digits, days) || !endsToken(*digits))
                return reportAt(start.data(), "Cannot read the start time; times count from the start");
            start_ = (days - kUnixEpochInOleDays) * 86400.0;
        } else if (const std::string_view columns = value("$COLUMNS="); !columns.empty()) {
            readColumnNames(columns);
        }
    }

    static Version versionNamed(std::string_view text) {
        text = text.substr(0, text.find_first_of(" \t"));
        if (text == "1.0") return Version::V1_0;
        if (text == "1.1") return Version::V1_1;
        if (text == "1.2") return Version::V1_2;
        if (text == "1.3") return Version::V1_3;
        if (text == "2.0") return Version::V2_0;
        if (text == "2.1") return Version::V2_1;
        return Version::Unknown;
    }

    // "N,O,T,B,I,d,R,L,D": one letter per column.
    void readColumnNames(std::string_view names) {
        std::string columns;
        for (std::size_t i = 0; i < names.size() && !isBlank(names[i]); i += 2) {
            if (std::string_view("NOTBIdRLlD").find(names[i]) == std::string_view::npos ||
                (i + 1 < names.size() && names[i + 1] != ',' && !isBlank(names[i + 1])))
                return reportAt(names.data() + i, "Cannot read the columns; the version's are used");
            columns += names[i];
        }
        namedColumns_ = columns;
    }

    // At the first event: the columns of its version. A log without a version
    // is 1.0, or 1.1 where its first event has a type after the time.
    void chooseColumns(const char* p) {
        if (!versionGiven_) {
            token(p);
            token(p);
            const std::string_view third = token(p);
            version_ = third == "Rx" || third == "Tx" || third == "Warng" || third == "Error" ? Version::V1_1 : Version::V1_0;
        }
        version2_ = version_ == Version::V2_0 || version_ == Version::V2_1;
        columns_ = version2_ && !namedColumns_.empty() ? namedColumns_ : std::string(defaultColumns(version_));
        readEvent_ = &TrcReader::readEventNamed;
        for (const Layout& layout : kLayouts) {
            if (layout.columns == columns_) readEvent_ = layout.read;
        }
    }

    // What the columns of an event give, as they are read.
    struct Event {
        const char* p = nullptr;
        Frame frame;
        Type type{Kind::Frame};
        std::uint64_t length = 0;
        bool lengthIsDlc = false;
    };

    Event startEvent(const char* p) const {
        Event event;
        event.p = p;
        event.frame.channel = 1;
        event.frame.timestamp = start_;
        return event;
    }

    // The column at event.p; false when the event ends there (reported, or
    // skipped as no frame).
    template <char Column>
    [[gnu::always_inline]] bool readColumn(Event& event) {
        // The position in a local: the bytes written to the frame could alias
        // event.p and force a load of it after each.
        const char* p = skipBlanks(event.p);
        const bool read = readColumnAt<Column>(p, event);
        event.p = p;
        return read;
    }

    template <char Column>
    [[gnu::always_inline]] bool readColumnAt(const char*& p, Event& event) {
        const char* const start = p;
        Frame& frame = event.frame;
        if constexpr (Column == 'O') {
            double milliseconds = 0.0;
            if (!readDecimalFraction(p, milliseconds) || !endsToken(*p))
                return fail(start, "Expected a time offset in milliseconds");
            frame.timestamp = start_ + milliseconds / 1000.0;
        } else if constexpr (Column == 'T') {
            event.type = typeNamed(token(p), version2_);
            if (event.type.kind == Kind::Other) {
                skipOne();
                return false;
            }
        } else if constexpr (Column == 'B') {
            std::uint64_t bus = 0;
            if (!readNumber(p, 10, bus, 9)) return fail(start, "Expected a bus number");
            frame.channel = static_cast<std::int32_t>(bus);
        } else if constexpr (Column == 'I') {
            return readId(p, frame);
        } else if constexpr (Column == 'd') {
            const std::string_view direction = token(p);
            // Both words compared, with no branch on which it is: Rx and Tx
            // follow in no order a branch could learn.
            const unsigned word = direction.size() == 2 ? static_cast<unsigned char>(direction[0]) << 8 |
                                                              static_cast<unsigned char>(direction[1])
                                                        : 0;
            const bool received = word == ('R' << 8 | 'x');
            if (!(received | (word == ('T' << 8 | 'x')))) return fail(start, "Expected Rx or Tx");
            frame.rx = received;
        } else if constexpr (Column == 'L' || Column == 'l') {
            if (!readNumber(p, 10, event.length, 2) || event.length > (Column == 'L' ? 15 : kFdWidth))
                return fail(start, Column == 'L' ? "Expected a DLC" : "Expected a data length");
            event.lengthIsDlc = Column == 'L';
        } else {  // N, R: nothing to keep
            p = tokenEnd(p);
        }
        return true;
    }

    bool fail(const char* at, const char* message) {
        reportAt(at, message);
        return false;
    }

    // An event of a layout known when compiled: its columns before the data,
    // read in order with no choice made per column.
    template <char... Columns>
    void readEventIn(const char* p) {
        Event event = startEvent(p);
        if ((readColumn<Columns>(event) && ...)) finishEvent(event);
    }

    // An event in the columns $COLUMNS names, whatever their order.
    void readEventNamed(const char* p) {
        Event event = startEvent(p);
        for (const char column : columns_) {
            bool more = true;
            switch (column) {
                case 'O':
                    more = readColumn<'O'>(event);
                    break;
                case 'T':
                    more = readColumn<'T'>(event);
                    break;
                case 'B':
                    more = readColumn<'B'>(event);
                    break;
                case 'I':
                    more = readColumn<'I'>(event);
                    break;
                case 'd':
                    more = readColumn<'d'>(event);
                    break;
                case 'L':
                    more = readColumn<'L'>(event);
                    break;
                case 'l':
                    more = readColumn<'l'>(event);
                    break;
                case 'D':
                    return finishEvent(event);
                default:
                    more = readColumn<'N'>(event);
                    break;
            }
            if (!more) return;
        }
        finishEvent(event);
    }

    using EventReader = void (TrcReader::*)(const char*);
    struct Layout {
        std::string_view columns;
        EventReader read;
    };
    // The layouts of the versions (2.x: by default), each read by its own code.
    static constexpr Layout kLayouts[] = {
        {"NOILD", &TrcReader::readEventIn<'N', 'O', 'I', 'L'>},
        {"NOTILD", &TrcReader::readEventIn<'N', 'O', 'T', 'I', 'L'>},
        {"NOBTILD", &TrcReader::readEventIn<'N', 'O', 'B', 'T', 'I', 'L'>},
        {"NOBTIRLD", &TrcReader::readEventIn<'N', 'O', 'B', 'T', 'I', 'R', 'L'>},
        {"NOTIdlD", &TrcReader::readEventIn<'N', 'O', 'T', 'I', 'd', 'l'>},
        {"NOTBIdRLD", &TrcReader::readEventIn<'N', 'O', 'T', 'B', 'I', 'd', 'R', 'L'>},
    };

    [[gnu::always_inline]] bool readId(const char*& p, Frame& frame) {
        const char* const start = p;
        if (*p == '-' && endsToken(p[1])) {  // no identifier (an error frame)
            ++p;
            return true;
        }
        std::uint64_t id = 0;
        const int digits = readHex(p, id, 8);
        if (digits == 0 || digits > 8 || !endsToken(*p)) {
            reportAt(start, "Expected a hexadecimal frame identifier");
            return false;
        }
        frame.extended = digits > 4;
        // The largest identifier chosen with no branch (the standard one's
        // bits are within the extended one's): standard and extended
        // identifiers follow in no order a branch could learn.
        const std::uint64_t largest = kLargestStandardId | ((0 - std::uint64_t{frame.extended}) & kLargestExtendedId);
        if (id > largest) {
            reportAt(start, idProblem(id, frame.extended));
            return false;
        }
        frame.frameId = static_cast<std::uint32_t>(id);
        return true;
    }

    // The data column, after the others.
    void finishEvent(Event& event) {
        const char* p = event.p;
        Frame& frame = event.frame;
        const Type& type = event.type;
        const std::uint64_t length = event.lengthIsDlc && type.fd ? dlcLength(static_cast<unsigned>(event.length), true) : event.length;
        frame.rx = version2_ ? frame.rx : type.rx;
        frame.fd = type.fd;
        frame.bitrateSwitch = type.bitrateSwitch;
        frame.errorStateIndicator = type.errorStateIndicator;
        p = skipBlanks(p);
        if (type.kind == Kind::Remote || (p[0] == 'R' && p[1] == 'T' && p[2] == 'R' && endsToken(p[3]))) {
            frame.remote = true;
            frame.length = dlcLength(static_cast<unsigned>(length), false);
            return add(frame, p);
        }
        if (type.kind == Kind::Error) {
            frame.error = true;
            std::size_t count = 0;
            for (p = skipBlanks(p); count < kClassicWidth && readDataByte(p, 16, frame.data[count]); p = skipBlanks(p))
                ++count;
            frame.length = static_cast<std::uint8_t>(count);
            return add(frame, p);
        }
        if (length > (frame.fd ? kFdWidth : kClassicWidth)) return reportAt(p, "A data length beyond the frame's");
        std::size_t read = 0;
        if (!readDataBytes(p, 16, frame.data, length, read))
            return reportAt(p, "Expected " + std::to_string(length) + " data bytes, found " + std::to_string(read));
        frame.length = static_cast<std::uint8_t>(length);
        add(frame, p);
    }

    Version version_ = Version::Unknown;
    bool versionGiven_ = false;
    bool version2_ = false;
    std::string namedColumns_;
    std::string columns_;  // chosen at the first event
    EventReader readEvent_ = nullptr;
    double start_ = 0.0;
};

}  // namespace

std::unique_ptr<LogReader> openTrc(std::unique_ptr<ByteSource> source, ReadOptions options) {
    return std::make_unique<TrcReader>(std::move(source), options);
}

}  // namespace logs
