// ASC: the header's forms, CAN and CAN FD lines, remote and error frames,
// lines that are skipped, and lines that do not parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/tests/helpers.h"

namespace logs {
namespace {

// One ASC text, with the frames it must give in order, the diagnostic messages expected in line
// order, and how many lines are skipped as other events.
struct AscCase {
    const char* name;
    std::string text;
    std::vector<Frame> frames;
    std::vector<std::string> messages = {};  // each found in the diagnostic of its place
    std::uint64_t skipped = 0;
};

// k8 fills a classic frame; k12 holds the 12 bytes that a CAN FD DLC of 9 stands for, as the CanFd
// cases expect.
const std::string k8 = "\x11\x22\x33\x44\x55\x66\x77\x88";
const std::string k12("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12);

// Classic shows that the Length, BitCount and ID fields after the data bytes are ignored.
// ShortDlcAndDlcOver8 shows that a DLC of F on a classic line still gives 8 bytes. Remote shows
// that 'r' without a length gives a remote frame of length 0.
const AscCase kCases[] = {
    {"Classic",
     "   0.001000 1  123             Rx   d 8 11 22 33 44 55 66 77 88  Length = 227000 BitCount = 117 ID = 291\n",
     {can(0x123, k8).at(0.001).on(1)}},
    {"ExtendedTx", "0.002 2  1ABCDEFx        Tx   d 2 AA BB\n", {can(0x1ABCDEF, "\xAA\xBB").at(0.002).on(2).extended().tx()}},
    {"ShortDlcAndDlcOver8", "1.0 1 10 Rx d 0\n2.0 1 11 Rx d F 01 02 03 04 05 06 07 08\n",
     {can(0x10).at(1.0).on(1), can(0x11, "\x01\x02\x03\x04\x05\x06\x07\x08").at(2.0).on(1)}},
    {"Remote", "0.003 1  100  Rx   r\n0.004 1  100x  Tx   r 4\n",
     {can(0x100).at(0.003).on(1).remote(0), can(0x100).at(0.004).on(1).extended().tx().remote(4)}},
    {"ErrorFrames", "0.004 1  ErrorFrame\n0.005 2  ErrorFrame ECC: 10100010\n",
     {can(0).at(0.004).on(1).error(), can(0).at(0.005).on(2).error()}},
    {"CanFd",
     "0.005 CANFD   1 Rx        123  Name  1 0 9 12 00 01 02 03 04 05 06 07 08 09 0A 0B   133000  130 203000 7c3f0 0 0 0 0\n",
     {can(0x123, k12).at(0.005).on(1).fd().brs()}},
    {"CanFdWithoutNameExtendedTx", "0.006 CANFD 2 Tx 1ABx 0 1 8 8 11 22 33 44 55 66 77 88 0 0 5000 0 0 0 0 0\n",
     {can(0x1AB, k8).at(0.006).on(2).extended().fd().esi().tx()}},
    {"CanFdLineOfAClassicFrame", "0.007 CANFD 1 Rx 7FF 0 0 2 2 AA BB 0 0 0 0 0 0 0 0\n",
     {can(0x7FF, "\xAA\xBB").at(0.007).on(1)}},
    {"CanFdRemoteRequest", "0.008 CANFD 1 Rx 55 0 0 3 0 0 0 10 0 0 0 0 0\n", {can(0x55).at(0.008).on(1).remote(3)}},
    {"CanFdLineWithoutFlags", "0.009 CANFD 1 Rx 66 1 0 9 12 00 01 02 03 04 05 06 07 08 09 0A 0B\n",
     {can(0x66, k12).at(0.009).on(1).fd().brs()}},
    {"CanFdError", "0.010 CANFD 1 Rx ErrorFrame 0 0 0 0 0\n", {can(0).at(0.010).on(1).error()}},
    {"OtherEventsAreSkipped",
     "0.008 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%\n0.009 CAN 1 Status:chip status error active\n"
     "0.010 1  100  TxRq d 0\n0.011 SV: 1 0 1 ::Sys::Var = 1\n0.000000 Start of measurement\n"
     "0.012 1  Chip status: ...\n",
     {},
     {},
     6},
    {"HeaderWordsAreRead",
     "date Wed Sep 30 10:06:16.123 am 2020\nbase hex  timestamps absolute\ninternal events logged\n"
     "// version 13.0.0\nBegin Triggerblock Wed Sep 30 10:06:16.123 am 2020\n  0.5 1 1 Rx d 0\nEnd TriggerBlock\n"
     "no internal events logged\n\n",
     {can(1).at(1601460376.0 + 0.123 + 0.5).on(1)}},
    {"DecimalBase", "base dec  timestamps absolute\n0.1 1 256 Rx d 2 10 255\n0.2 1 536870911x Rx d 1 7\n",
     {can(256, "\x0a\xff").at(0.1).on(1), can(0x1FFFFFFF, "\x07").at(0.2).on(1).extended()}},
    {"RelativeTimestampsAddUp",
     "base hex  timestamps relative\n 0.5 1 1 Rx d 0\n 0.25 1 2 Rx d 0\n 0.25 1  Statistic: D 0\n 0.1 1 3 Rx d 0\n",
     {can(1).at(0.5).on(1), can(2).at(0.75).on(1), can(3).at(1.1).on(1)},
     {},
     1},
    {"LinesThatDoNotParse",
     "0.013 1  12Z  Rx d 1 00\n0.014 1 100 Rx d 8 11 22\n0.015 1 800 Rx d 0\n0.016 1 100 Rx q 1\n"
     "garbage\n0.017 CANFD 1 Rx 1 0 0 F 65\n0.018 1 1 Rx d 1 123\n0.019x 1 1 Rx d 0\n0.020 1 7FF Rx d 0\n",
     {can(0x7FF).at(0.020).on(1)},
     {"Expected a frame identifier", "Expected 8 data bytes, found 2", "A standard identifier beyond 11 bits",
      "Expected 'd' or 'r'", "Not a line of an ASC log", "Expected a data length of 0 to 64",
      "Expected 1 data bytes, found 0", "Expected a time in seconds"}},
    {"CrLfAndAByteOrderMark", "\xEF\xBB\xBF" "date Wed Sep 30 10:06:16 2020\r\n1.0 1 1 Rx d 1 05\r\n",
     {can(1, "\x05").at(1601460376.0 + 1.0).on(1)}},
    {"LastLineWithoutLineEnd", "1.0 1 2 Rx d 1 06", {can(2, "\x06").at(1.0).on(1)}},
};

// In RelativeTimestampsAddUp, each time adds onto the last: 0.5, then 0.75, and the skipped
// Statistic line's 0.25 still counts, so the third frame lands at 0.75 + 0.25 + 0.1 = 1.1.
// LinesThatDoNotParse has eight bad lines and eight messages; 800 fails as beyond 11 bits, while
// 7FF gives the only frame.
TEST(Asc, Lines) {
    for (const AscCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Read read = readAll(c.text, Format::Asc);
        EXPECT_EQ(read.frames, c.frames);
        expectMessages(read.diagnostics, c.messages);
        EXPECT_EQ(read.skipped, c.skipped);
    }
}

TEST(Asc, DiagnosticsAreAtTheirLineAndColumn) {
    const Read read = readAll("0.1 1 1 Rx d 0\n\n0.2 1 1 Rx d 2 01 ZZ\n", Format::Asc);
    ASSERT_EQ(read.diagnostics.size(), 1u);
    EXPECT_EQ(read.diagnostics[0].line, 3u);
    EXPECT_EQ(read.diagnostics[0].column, 19u);
}

struct DateCase {
    const char* line;
    double start;  // 0: not read
};

TEST(Asc, DatesInTheToolsForms) {
    // Each start is the wall time in Unix seconds taken as UTC: pm adds 43200 (1601503576 against
    // 1601460376), 12:06:16 am is hour 0, and fractions such as .5 are added. German day and month
    // names read too, and the two Do lines spell the month in different bytes yet give the same
    // start.
    const DateCase cases[] = {
        {"date Wed Sep 30 10:06:16.123 pm 2020", 1601503576.0 + 0.123},
        {"date Wed Sep 30 12:06:16 am 2020", 1601424376.0},
        {"date Mi Okt 7 08:00:00 2020", 1602057600.0},
        {"date Do M\xc3\xa4r 21 00:27:56.5 2019", 1553128076.0 + 0.5},
        {"date Do M\xe4r 21 00:27:56 2019", 1553128076.0},
        {"date Sep 30 10:06:16 2020", 1601460376.0},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Each date line is followed by a frame at time 0, so that frame's timestamp is the start
        // itself.
        const Read read = readAll(std::string(c.line) + "\n0 1 1 Rx d 0\n", Format::Asc);
        EXPECT_TRUE(read.diagnostics.empty());
        ASSERT_EQ(read.frames.size(), 1u);
        EXPECT_DOUBLE_EQ(read.frames[0].timestamp, c.start);
    }
    // Bad forms: an unknown month, hour 25, no seconds, hour 13 with pm, and no date at all.
    for (const char* bad : {"date Wed Foo 30 10:06:16 2020", "date Wed Sep 30 25:06:16 2020", "date Wed Sep 30 10:06 2020",
                            "date Wed Sep 30 13:06:16 pm 2020", "date"}) {
        SCOPED_TRACE(bad);
        const Read read = readAll(std::string(bad) + "\n0.5 1 1 Rx d 0\n", Format::Asc);
        ASSERT_EQ(read.diagnostics.size(), 1u);
        EXPECT_NE(read.diagnostics[0].message.find("Cannot read the date"), std::string::npos);
        // A date that cannot be read adds nothing to the start, so the frame keeps its own 0.5.
        EXPECT_EQ(read.frames.at(0).timestamp, 0.5);
    }
}

TEST(Asc, TheTriggerBlocksDateIsTheStart) {
    // The header's date may be when the file was written (python-can writes so).
    const Read read = readAll(
        "date Wed Sep 30 10:06:16 2020\nBegin Triggerblock Wed Oct 7 08:00:00 2020\n1.0 1 1 Rx d 0\n", Format::Asc);
    ASSERT_EQ(read.frames.size(), 1u);
    // 1602057600 is the start the 'Mi Okt 7 08:00:00' case gives, not the header date's
    // 1601460376.
    EXPECT_DOUBLE_EQ(read.frames[0].timestamp, 1602057600.0 + 1.0);
}

}  // namespace
}  // namespace logs
