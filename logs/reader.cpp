/*
 * Tells a log's format from its first bytes, opens the matching reader, and holds the chunking and
 * reporting that every reader shares. openLog() checks two bytes for gzip and puts them back with
 * a Replay. Without a given format, it reads up to 64 KiB until detectFormat() finds one, then
 * replays that head to the chosen reader. detectFormat() knows BLF by its signature and otherwise
 * asks formatOfLine() about each complete line in turn. read() lends the caller's batch to fill()
 * for one call, and report() adds diagnostics to that batch under a cap.
 */
#include "logs/reader.h"

#include <algorithm>

#include "logs/fields.h"
#include "logs/formats.h"

namespace logs {

namespace {

// How much of a log is looked at to tell its format: many header lines fit.
constexpr std::size_t kSniffBytes = std::size_t{1} << 16;

constexpr std::string_view kTooManyProblems = "Too many problems; further problems are not reported";

// What one line shows of its format, if anything. `p` is at the line's first
// byte and the line ends with '\n'.
std::optional<Format> formatOfLine(const char* p) {
    using namespace fields;
    p = skipBlanks(p);
    const std::string_view rest(p);  // up to the NUL of the line's copy
    if (*p == ';') return Format::Trc;
    if (*p == '(') return Format::Candump;
    for (const std::string_view word :
         {"date ", "base ", "begin triggerblock", "//", "internal events logged", "no internal events logged"}) {
        if (startsFolded(rest, word)) return Format::Asc;
    }
    const std::string_view first = token(p);
    const std::string_view second = token(p);
    const std::string_view third = token(p);
    const auto isDigits = [](std::string_view word) {
        return !word.empty() && std::all_of(word.begin(), word.end(), isDigit);
    };
    const auto isDecimal = [&](std::string_view word) {
        const std::size_t point = word.find('.');
        return point != std::string_view::npos && isDigits(word.substr(0, point)) &&
               (point + 1 == word.size() || isDigits(word.substr(point + 1)));
    };
    // The tests run in this order so each line meets its strongest sign first: '12)' is a TRC
    // message number; '0.002 2 ...' is a decimal time before a channel, so ASC; '1 0.5 x', with no
    // point in its first word, is TRC, but only with a third word; and candump is known by a '#'
    // in its second word, a '[' starting its third, or RX or TX as its second.
    if (first.size() > 1 && first.back() == ')' && isDigits(first.substr(0, first.size() - 1))) return Format::Trc;
    if (isDecimal(first) && (isDigits(second) || second == "CANFD")) return Format::Asc;
    if (isDigits(first) && (isDecimal(second) || isDigits(second)) && !third.empty()) return Format::Trc;
    if (second.find('#') != std::string_view::npos) return Format::Candump;
    if (!third.empty() && third.front() == '[') return Format::Candump;
    if (second == "RX" || second == "TX") return Format::Candump;
    return std::nullopt;
}

}  // namespace

std::string_view formatName(Format format) {
    switch (format) {
        case Format::Blf:
            return "blf";
        case Format::Asc:
            return "asc";
        case Format::Candump:
            return "candump";
        case Format::Trc:
            break;
    }
    return "trc";
}

std::optional<Format> formatNamed(std::string_view name) {
    for (const Format format : {Format::Blf, Format::Asc, Format::Candump, Format::Trc}) {
        if (formatName(format) == name) return format;
    }
    return std::nullopt;
}

std::optional<Format> detectFormat(std::string_view head) {
    if (head.substr(0, 4) == "LOGG") return Format::Blf;
    // Each complete line on its own copy, NUL bytes after its '\n' (as many
    // as the scans may look at).
    std::string line;
    for (std::size_t start = 0; start < head.size();) {
        const std::size_t end = head.find('\n', start);
        // A last line without '\n' is not judged here; openLog() adds one once the source has
        // ended.
        if (end == std::string_view::npos) break;
        line.assign(head.substr(start, end + 1 - start));
        line.append(fields::kReadAhead, '\0');
        // The first line that shows a format decides, and later lines are not looked at.
        if (const std::optional<Format> format = formatOfLine(line.c_str())) return format;
        start = end + 1;
    }
    return std::nullopt;
}

bool LogReader::read(FrameBatch& batch, std::size_t maxFrames) {
    if (ended_ || stopped_) return false;
    batch_ = &batch;
    // A request for 0 frames is served as 1. Once fill() reports the end, ended_ makes every later
    // call return false at once.
    ended_ = !fill(std::max<std::size_t>(maxFrames, 1));
    batch_ = nullptr;
    return !ended_ && !stopped_;
}

void LogReader::report(std::uint64_t line, std::uint64_t column, std::uint64_t offset, std::string message) {
    // Reports 1 to 10000 are kept as given, the 10001st is replaced by the kTooManyProblems
    // notice, and any after it are dropped, so a log gives at most 10001 diagnostics.
    if (reported_ > kMaxDiagnostics) return;
    if (++reported_ > kMaxDiagnostics) message = std::string(kTooManyProblems);
    batch_->diagnostics.push_back(Diagnostic{line, column, offset, std::move(message)});
    if (options_.stopAtFirstProblem) stopped_ = true;
}

std::unique_ptr<LogReader> openLog(std::unique_ptr<ByteSource> source, std::optional<Format> format,
                                   ReadOptions options) {
    // Two bytes are enough for the gzip check, and the Replay hands them back to whichever reader
    // follows.
    std::string magic = readHead(*source, 2);
    const bool gzip = isGzip(magic);
    std::unique_ptr<ByteSource> input = std::make_unique<Replay>(std::move(magic), std::move(source));
    if (gzip) input = inflateGzip(std::move(input));
    if (!format) {
        // Read until the lines so far show the format: a pipe is not waited
        // on for more than that.
        std::string head;
        std::string piece(kSniffBytes, '\0');
        bool ended = false;
        while (!format && !ended && head.size() < kSniffBytes) {
            // Each read asks only for the room left below kSniffBytes, so head never grows past 64
            // KiB.
            const std::size_t count = input->read(piece.data(), kSniffBytes - head.size());
            head.append(piece.data(), count);
            ended = count == 0;
            // Once the source has ended, a '\n' is added to the copy being judged, so a final line
            // without one still counts.
            format = detectFormat(ended ? head + '\n' : head);
        }
        input = std::make_unique<Replay>(std::move(head), std::move(input));
        if (!format) return nullptr;
    }
    switch (*format) {
        case Format::Blf:
            return openBlf(std::move(input), options);
        case Format::Asc:
            return openAsc(std::move(input), options);
        case Format::Candump:
            return openCandump(std::move(input), options);
        case Format::Trc:
            break;
    }
    return openTrc(std::move(input), options);
}

}  // namespace logs
