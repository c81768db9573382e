// What all formats share: telling the format, chunks, the first problem
// stopping a strict read, the cap on reports, long and last lines, gzip, the
// sources, the batch and the number fields.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/tests/files.h"
#include "logs/fields.h"
#include "logs/text_reader.h"
#include "logs/tests/helpers.h"

namespace logs {
namespace {

// Compresses text into one gzip member, so tests can check that readers see through gzip and read
// joined members as one stream.
std::string gzipped(const std::string& text) {
    z_stream stream{};
    // A window of 16 + MAX_WBITS asks zlib for the gzip header and trailer instead of the zlib
    // ones.
    deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus a margin gives room enough for the single Z_FINISH call below to finish
    // the member.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // total_out is how many bytes deflate wrote, so the spare room is cut off.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The start of a log and the format detectFormat should tell from it, or nullopt when none fits.
struct DetectCase {
    std::string head;
    std::optional<Format> format;
};

TEST(Detect, FormatsByTheirFirstLines) {
    // Each format is told by its opening bytes or its first whole line. Text that fits none, an
    // empty head, and a head whose first line has no end yet all give nullopt.
    const DetectCase cases[] = {
        {"LOGG\x90", Format::Blf},
        {"date Wed Sep 30 10:06:16 2020\n", Format::Asc},
        {"BASE hex timestamps absolute\n", Format::Asc},
        {"// version 9\n", Format::Asc},
        {"   0.001000 1  123  Rx d 0\n", Format::Asc},
        {"0.001 CANFD 1 Rx 1 0 0 0 0\n", Format::Asc},
        {";$FILEVERSION=2.1\n", Format::Trc},
        {"     1)      1841  0001    8  00\n", Format::Trc},
        {"      1      1059.900 DT     0300 Rx 8 00\n", Format::Trc},
        {"(1436509052.249713) can0 123#11\n", Format::Candump},
        {"  can0  123   [1]  11\n", Format::Candump},
        {"can0 123#11\n", Format::Candump},
        {"\n\n  vcan0  RX - -  123  [1]  11\n", Format::Candump},
        {"hello world\n", std::nullopt},
        {"", std::nullopt},
        {"date Wed", std::nullopt},  // no whole line yet
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(detectFormat(c.head), c.format);
    }
}

TEST(Detect, OpenLogTellsTheFormatOfPlainAndGzipText) {
    const std::string text = "(0.5) can0 1#\n";
    // The same candump line must open as candump as plain text, gzipped, and without its final
    // newline; at the end of the input, a last line with no newline is enough to tell the format.
    for (const std::string& bytes : {text, gzipped(text), std::string("(0.5) can0 1#")}) {
        auto reader = openLog(std::make_unique<MemorySource>(bytes), std::nullopt);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->format(), Format::Candump);
    }
    // Bytes of no known format open no reader.
    EXPECT_FALSE(openLog(std::make_unique<MemorySource>("no log"), std::nullopt));
    // Each format's name maps back to that format, and a name of no format maps to nullopt.
    for (const Format format : {Format::Blf, Format::Asc, Format::Candump, Format::Trc}) {
        EXPECT_EQ(formatNamed(formatName(format)), format);
    }
    EXPECT_EQ(formatNamed("mf4"), std::nullopt);
}

// read returns false with the batch that reaches the end, but a batch that fills exactly is
// followed by one more, empty batch. With 25 lines, a chunk of 7 gives batches of 7, 7, 7 and 4,
// that is 25 / 7 + 1 = 4; a chunk of 25 gives one full batch and one empty one; a chunk of 26
// gives one batch.
TEST(Reader, ChunksHoldAtMostWhatIsAsked) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "(" + std::to_string(i) + ") can0 " + std::to_string(100 + i) + "#\n";
    for (const std::size_t chunk : {1, 7, 25, 26, 1000}) {
        SCOPED_TRACE(chunk);
        const Read read = readAll(text, Format::Candump, chunk);
        ASSERT_EQ(read.frames.size(), 25u);
        for (int i = 0; i < 25; ++i) EXPECT_EQ(read.frames[i].timestamp, i);
        EXPECT_EQ(read.chunks, 25 / chunk + 1);
    }
}

TEST(Reader, AStrictReadStopsAtTheFirstProblem) {
    const std::string text = "(1) can0 1#\n(2) can0 bad\n(3) can0 3#\n(4) can0 bad\n";
    const Read read = readAll(text, Format::Candump, 1000, ReadOptions{true});
    EXPECT_EQ(read.frames.size(), 1u);
    ASSERT_EQ(read.diagnostics.size(), 1u);
    EXPECT_EQ(read.diagnostics[0].line, 2u);
}

TEST(Reader, ReportsAreCapped) {
    std::string text;
    // Every one of these kMaxDiagnostics + 50 lines fails as ASC. The reader keeps kMaxDiagnostics
    // reports and adds one closing note for the rest.
    for (std::size_t i = 0; i < LogReader::kMaxDiagnostics + 50; ++i) text += "x\n";
    const Read read = readAll(text, Format::Asc);
    ASSERT_EQ(read.diagnostics.size(), LogReader::kMaxDiagnostics + 1);
    EXPECT_EQ(read.diagnostics.back().message, "Too many problems; further problems are not reported");
}

TEST(Reader, ALineLongerThanTheWindowIsSkipped) {
    const std::string text =
        "(1) can0 1#\n(2) can0 2#" + std::string(TextLogReader::kWindow + 10, '1') + "\n(3) can0 3#\n";
    const Read read = readAll(text, Format::Candump);
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[1].frameId, 3u);
    ASSERT_EQ(read.diagnostics.size(), 1u);
    EXPECT_EQ(read.diagnostics[0].line, 2u);
    EXPECT_NE(read.diagnostics[0].message.find("longer than 1 MiB"), std::string::npos);
}

TEST(Reader, LinesAcrossWindows) {
    // Lines that straddle the window's end are read whole.
    std::string text;
    std::size_t lines = 0;
    // Lines are added until the text spans three windows, so several lines cross a window's end;
    // the timestamps check that none of them is lost or read twice.
    for (; text.size() < 3 * TextLogReader::kWindow; ++lines) {
        text += "(" + std::to_string(lines) + ") can0 7FF#11223344\n";
    }
    const Read read = readAll(text, Format::Candump, 1000000);
    EXPECT_TRUE(read.diagnostics.empty());
    ASSERT_EQ(read.frames.size(), lines);
    for (std::size_t i = 0; i < lines; ++i) ASSERT_EQ(read.frames[i].timestamp, static_cast<double>(i));
}

TEST(Gzip, MembersInARowAndDamage) {
    const std::string one = "(1) can0 1#\n";
    const std::string two = "(2) can0 2#\n";
    // Two gzip members, one after the other, read as one stream with no diagnostic.
    const Read joined = readAll(gzipped(one) + gzipped(two), Format::Candump);
    EXPECT_EQ(joined.frames.size(), 2u);
    EXPECT_TRUE(joined.diagnostics.empty());

    std::string long_text;
    for (int i = 0; i < 2000; ++i) long_text += "(" + std::to_string(i) + ") can0 1#11\n";
    const std::string packed = gzipped(long_text);
    // Half of the compressed data yields some frames, then one cut short report.
    const Read cut = readAll(packed.substr(0, packed.size() / 2), Format::Candump);
    EXPECT_GT(cut.frames.size(), 0u);
    EXPECT_LT(cut.frames.size(), 2000u);
    ASSERT_EQ(cut.diagnostics.size(), 1u);
    // Each line holds one frame, so the report falls on the line after the last frame read.
    EXPECT_EQ(cut.diagnostics[0].line, cut.frames.size() + 1);
    EXPECT_NE(cut.diagnostics[0].message.find("cut short"), std::string::npos);

    std::string damaged = packed;
    // Sixteen bytes in the middle are inverted with ~, which must end the read with a damaged
    // report as the last diagnostic.
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i) damaged[i] = static_cast<char>(~damaged[i]);
    const Read bad = readAll(damaged, Format::Candump);
    EXPECT_LT(bad.frames.size(), 2000u);
    ASSERT_FALSE(bad.diagnostics.empty());
    EXPECT_NE(bad.diagnostics.back().message.find("damaged"), std::string::npos) << bad.diagnostics.back().message;

    // Bytes that are not gzip after a whole member keep the member's frame and add one not gzip
    // data report.
    const Read trailing = readAll(gzipped(one) + "garbage", Format::Candump);
    EXPECT_EQ(trailing.frames.size(), 1u);
    ASSERT_EQ(trailing.diagnostics.size(), 1u);
    EXPECT_NE(trailing.diagnostics[0].message.find("not gzip data"), std::string::npos);
}

TEST(Sources, FilesByTheirUtf8Names) {
    // The path holds non-ASCII characters, so the file is opened by its UTF-8 name.
    const std::string path = common::test::nonAsciiPath(".log");
    common::test::writeFile(path, "(1) can0 1#\n");
    {
        auto source = FileSource::open(path);
        ASSERT_TRUE(source);
        // 12 is the length of the line written.
        EXPECT_EQ(source->size(), 12u);
        auto reader = openLog(std::move(source), std::nullopt);
        ASSERT_TRUE(reader);
        FrameBatch batch;
        // read returns false on the call that reaches the end, and the one frame comes in that
        // same batch.
        EXPECT_FALSE(reader->read(batch, 10));
        EXPECT_EQ(batch.size(), 1u);
    }  // closed: Windows removes no open file
    common::test::removeFile(path);
    // A removed file, a directory, and a name with a NUL byte inside all fail to open.
    EXPECT_FALSE(FileSource::open(path));
    EXPECT_FALSE(FileSource::open(::testing::TempDir()));  // a directory
    EXPECT_FALSE(FileSource::open(std::string("a\0b", 3)));
}

TEST(Sources, ReplayGivesTheHeadThenTheRest) {
    auto source = std::make_unique<MemorySource>("abcdef");
    // readHead takes the first 2 bytes. Replay gives them back before the rest of the source, so
    // reading it again yields all 6 bytes, and its size is still that of the whole source.
    std::string head = readHead(*source, 2);
    Replay replay(head, std::move(source));
    EXPECT_EQ(readHead(replay, 100), "abcdef");
    EXPECT_EQ(replay.size(), 6u);
}

TEST(FrameBatch, RowsWidenAtTheFirstFdFrameAndAreTakenWhole) {
    FrameBatch batch;
    batch.append(can(1, "\x01\x02"));
    batch.append(can(2, "\x03").tx());
    // While it holds only classic frames, a batch keeps its rows at the classic width.
    EXPECT_EQ(batch.dataWidth(), kClassicWidth);
    // The first FD frame widens every row to kFdWidth, and the rows written before it keep their
    // data.
    batch.append(can(3, std::string(12, '\x05')).fd());
    EXPECT_EQ(batch.dataWidth(), kFdWidth);
    EXPECT_EQ(batch.frame(0), Frame(can(1, "\x01\x02")));
    EXPECT_EQ(batch.frame(1), Frame(can(2, "\x03").tx()));
    EXPECT_EQ(batch.frame(2), Frame(can(3, std::string(12, '\x05')).fd()));
    for (std::size_t i = 3; i < 20000; ++i) batch.append(can(static_cast<std::uint32_t>(i)));  // grows twice
    EXPECT_EQ(batch.frame(19999).frameId, 19999u);
    EXPECT_EQ(batch.frame(2), Frame(can(3, std::string(12, '\x05')).fd()));
    // takeColumns hands over the columns and leaves the batch empty and back at the classic width.
    auto columns = batch.takeColumns();
    EXPECT_EQ(batch.size(), 0u);
    EXPECT_EQ(batch.dataWidth(), kClassicWidth);
    EXPECT_EQ(static_cast<const std::uint32_t*>(columns[FrameBatch::FrameId].data())[19999], 19999u);
    // The Data column holds kFdWidth bytes per row, so row 2 starts at 2 * kFdWidth; its byte 11,
    // the last of its 12, is 5, and byte 12 is zero.
    EXPECT_EQ(static_cast<const std::uint8_t*>(columns[FrameBatch::Data].data())[2 * kFdWidth + 11], 5);
    EXPECT_EQ(static_cast<const std::uint8_t*>(columns[FrameBatch::Data].data())[2 * kFdWidth + 12], 0);
}

// Times of the text logs convert as strtod does, whatever the locale.
TEST(Fields, DecimalsAsStrtodReadsThem) {
    // Times of several shapes: many digits after the point, integers past 2^53 such as
    // 9007199254740993 that a double cannot hold exactly, values of more than 20 digits, leading
    // zeros, and a point with nothing after it.
    const char* texts[] = {"0",          "0.001000",           "1436509052.249713", "4096.1",
                           "0.1",        "123456789.123456789", "99999999999999999999.5", "1.",
                           "00000000000000000000001.5", "9007199254740993", "12345678", "12345678.87654321",
                           "1234567812345678.9", "1234567890123456789", "0.0000000001234567890"};
    // The LC_NUMERIC name is saved so it can be set again at the end; if setlocale gives null, C
    // is used.
    const char* const old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Each text is followed by its newline and kReadAhead zero bytes, the room the field
        // readers are given after a line.
        const std::string line = std::string(text) + "\n" + std::string(fields::kReadAhead, '\0');
        const char* p = line.c_str();
        double value = -1;
        ASSERT_TRUE(fields::readDecimalFraction(p, value));
        // The reader must stop on the newline, having used the whole number.
        EXPECT_EQ(*p, '\n');
        EXPECT_EQ(value, std::strtod(text, nullptr));
    }
    // A line that starts with no digit fails.
    const std::string other = "x\n" + std::string(fields::kReadAhead, '\0');
    const char* p = other.c_str();
    double value = 0;
    EXPECT_FALSE(fields::readDecimalFraction(p, value));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// One call of readDataBytes: the line, the number base, how many bytes the frame should have,
// whether the call should succeed, and where it should leave the pointer.
struct DataBytesCase {
    std::string text;  // the line from the first byte's place, its line end included
    int base;
    std::size_t count;
    bool read;
    std::string bytes;     // what was read
    std::size_t stop;      // where the line is read to (or where reading failed)
};

// Data bytes as the formats write them (two digits and one space, read at
// once up to 8) and as they may be written otherwise (read one by one): the
// same bytes, the bytes of the frame only, zeros after them, and the line read
// up to the last of them.
TEST(Fields, DataBytesWhateverTheirSpacing) {
    // With a count of 2, 11 22 33 and a space reads 0x11 and 0x22 and stops at 5, just after the
    // second byte. 11 22 asked for 3 fails at its line end, 5, with 2 read. 112 33 fails at once
    // with nothing read, since 112 is not one byte. In base 10, 1 256 fails after reading 1, with
    // the pointer at 5.
    const DataBytesCase cases[] = {
        {"\n", 16, 0, true, "", 0},
        {"  \r\n", 16, 0, true, "", 2},
        {"11 22 33\r\n", 16, 3, true, "\x11\x22\x33", 8},
        {"aB cD ef\n", 16, 3, true, "\xAB\xCD\xEF", 8},
        {"  01 02 03 04 05 06 07 08\n", 16, 8, true, "\x01\x02\x03\x04\x05\x06\x07\x08", 25},
        {"01 02 03 04 05 06 07 08 09\n", 16, 8, true, "\x01\x02\x03\x04\x05\x06\x07\x08", 23},
        {"11 22 33 \n", 16, 2, true, "\x11\x22", 5},
        {"11 22 33\n", 16, 3, true, "\x11\x22\x33", 8},
        {"1 2 3\n", 16, 3, true, "\x01\x02\x03", 5},
        {"11  22\t33\n", 16, 3, true, "\x11\x22\x33", 9},
        {"11 2 33\n", 16, 3, true, "\x11\x02\x33", 7},
        {"11 22\n", 16, 3, false, "\x11\x22", 5},
        {"11 2G\n", 16, 2, false, "\x11", 3},
        {"11 22x\n", 16, 2, false, "\x11", 3},
        {"112 33\n", 16, 2, false, "", 0},
        {"11\x01" "22\n", 16, 2, false, "\x11", 2},
        {"11 22 33 44 55 66 77 88 99 AA BB CC\n", 16, 12, true,
         "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC", 35},
        {"1 22 255\n", 10, 3, true, "\x01\x16\xFF", 8},
        {"1 256\n", 10, 2, false, "\x01", 5},
    };
    for (const DataBytesCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = c.text + std::string(fields::kReadAhead, '\0');
        const char* p = line.c_str();
        // out starts zeroed, so the check of the bytes after those read shows that readDataBytes
        // writes nothing past them.
        std::uint8_t out[kFdWidth] = {};
        std::size_t read = 0;
        EXPECT_EQ(fields::readDataBytes(p, c.base, out, c.count, read), c.read);
        EXPECT_EQ(read, c.bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), read), c.bytes);
        const std::string after(reinterpret_cast<const char*>(out) + read, kFdWidth - read);
        EXPECT_EQ(after, std::string(kFdWidth - read, '\0'));
        // p must be left at stop, counted from the start of the line.
        EXPECT_EQ(static_cast<std::size_t>(p - line.c_str()), c.stop);
    }
}

}  // namespace
}  // namespace logs
