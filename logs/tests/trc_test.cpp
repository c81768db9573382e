// TRC: a file of each version as PCAN-View writes it, $COLUMNS of any order,
// and lines that do not parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/tests/helpers.h"

namespace logs {
namespace {

// One TRC text and what reading it must give: the frames in order, the diagnostics expected and
// the count of events skipped as no frame.
struct TrcCase {
    const char* name;
    std::string text;
    std::vector<Frame> frames;
    // Defaults to none, for the cases whose text holds no problem.
    std::vector<std::string> messages = {};
    // Events whose type makes no frame, each counted once: the Warng line of 1.1, the ST line of
    // 2.0 and the EC line of 2.1 each make the count 1. An ER line is an error frame and is not
    // counted.
    std::uint64_t skipped = 0;
};

// 41727.6312159838 days after 1899-12-30, in Unix time, as the reader reckons it.
const double kStart = (41727.6312159838 - 25569.0) * 86400.0;
// Cases with this line expect times of kStart plus the offset: 4096.1 ms gives kStart + 4.0961.
// Without it, times count from zero, as in Version1_1WithoutItsVersionLine.
const std::string kStartLine = ";$STARTTIME=41727.6312159838\n";
// Built with an explicit length because the first byte is zero, which the const char* constructor
// alone would stop at.
const std::string k8("\x00\x11\x22\x33\x44\x55\x66\x77", 8);
// 2.0 gives these twelve bytes as a length of 12. 2.1 gives them as DLC 9 of an FD frame.
const std::string k12("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12);
const std::string kBytes12 = "00 01 02 03 04 05 06 07 08 09 0A 0B";

// In ColumnsInAnotherOrder the letters put the bus after the direction, so "2.000 1 0300 DT Tx 4 2
// 05 06" gives 2 ms, bus 4, Tx and two bytes. In LinesThatDoNotParse each of the first seven
// events fails in one column and reports it. Only event 8, at 2.0 ms, becomes a frame.
const TrcCase kCases[] = {
    {"Version1_0",
     ";##########################################################################\n"
     ";   C:\\test.trc\n;    Start time: 12.03.2014 14:57:35.345\n"
     ";----+-   ---+---  ----+---  +  -+ -- -- ...\n"
     "     1)      1841  0001    8  00 11 22 33 44 55 66 77\n     2)      1842  0008    4  RTR\n"
     "     3)      1843  18EFFF00 2  AA BB\n",
     {can(1, k8).at(1.841).on(1), can(8).at(1.842).on(1).remote(4),
      can(0x18EFFF00, "\xAA\xBB").at(1.843).on(1).extended()}},
    {"Version1_1",
     ";$FILEVERSION=1.1\n" + kStartLine +
         ";   Message Number\n"
         "     1)      4096.1  Rx         0300  8  00 11 22 33 44 55 66 77\n"
         "     2)      4096.5  Tx     18EFFF00  2  01 02\n"
         "     3)      4097.0  Warng  FFFFFFFF  4  00 00 00 08  BUSHEAVY\n"
         "     4)      4098.2  Rx         0100  4  RTR\n"
         "     5)      4099.0  Error      0000  5  04 00 00 08 00\n",
     {can(0x300, k8).at(kStart + 4.0961).on(1), can(0x18EFFF00, "\x01\x02").at(kStart + 4.0965).on(1).extended().tx(),
      can(0x100).at(kStart + 4.0982).on(1).remote(4),
      can(0, std::string("\x04\x00\x00\x08\x00", 5)).at(kStart + 4.099).on(1).error()},
     {},
     1},
    {"Version1_1WithoutItsVersionLine", "     1)      4096.1  Rx         0300  1  05\n", {can(0x300, "\x05").at(4.0961).on(1)}},
    {"Version1_2", ";$FILEVERSION=1.2\n     1)      1059.900 2  Rx        0300  1  05\n",
     {can(0x300, "\x05").at(1.0599).on(2)}},
    {"Version1_3", ";$FILEVERSION=1.3\n" + kStartLine + "     1)      1059.900 1  Tx        0300 -  2    05 06\n",
     {can(0x300, "\x05\x06").at(kStart + 1.0599).on(1).tx()}},
    {"Version2_0",
     ";$FILEVERSION=2.0\n" + kStartLine + ";$COLUMNS=N,O,T,I,d,l,D\n"
         "      1      1059.900 DT     0300 Rx 8  00 11 22 33 44 55 66 77\n"
         "      2      1060.000 FD     0100 Tx 12 " + kBytes12 + "\n"
         "      3      1061.000 ST              Rx    00 00 00 08\n",
     {can(0x300, k8).at(kStart + 1.0599).on(1), can(0x100, k12).at(kStart + 1.06).on(1).fd().tx()},
     {},
     1},
    {"Version2_1",
     ";$FILEVERSION=2.1\n" + kStartLine + ";$COLUMNS=N,O,T,B,I,d,R,L,D\n"
         "      1      1059.900 DT  1     0300 Rx -  8    00 11 22 33 44 55 66 77\n"
         "      2      1060.000 FB  2     0100 Tx -  9    " + kBytes12 + "\n"
         "      3      1061.000 RR  1     0123 Rx -  4\n"
         "      4      1062.000 BI  1 18EFFF00 Rx -  1    AA\n"
         "      5      1063.000 FE  1     0001 Rx -  0\n"
         "      6      1064.000 EC  1                Rx -  2    00 00\n"
         "      7      1065.000 ER  1        - Rx -  5    04 00 08 00 00\n",
     {can(0x300, k8).at(kStart + 1.0599).on(1), can(0x100, k12).at(kStart + 1.06).on(2).fd().brs().tx(),
      can(0x123).at(kStart + 1.061).on(1).remote(4), can(0x18EFFF00, "\xAA").at(kStart + 1.062).on(1).extended().fd().brs().esi(),
      can(1).at(kStart + 1.063).on(1).fd().esi(),
      can(0, std::string("\x04\x00\x08\x00\x00", 5)).at(kStart + 1.065).on(1).error()},
     {},
     1},
    {"Version2_1WithoutColumns", ";$FILEVERSION=2.1\n      1      1.000 DT  3     0300 Rx -  1    05\n",
     {can(0x300, "\x05").at(0.001).on(3)}},
    {"ColumnsInAnotherOrder", ";$FILEVERSION=2.1\n;$COLUMNS=O,N,I,T,d,B,L,D\n 2.000 1 0300 DT Tx 4 2 05 06\n",
     {can(0x300, "\x05\x06").at(0.002).on(4).tx()}},
    {"UnknownVersion", ";$FILEVERSION=3.0\n      1      1.000 DT  1     0300 Rx -  0\n", {can(0x300).at(0.001).on(1)},
     {"Unknown TRC version"}},
    {"LinesThatDoNotParse",
     ";$FILEVERSION=2.1\n;$COLUMNS=N,O,T,B,I,d,R,L,D\n"
     "      1      x DT  1     0300 Rx -  0\n      2      1.0 DT  1     030G Rx -  0\n"
     "      3      1.0 DT  1     0300 Up -  0\n      4      1.0 DT  1     0300 Rx -  8    00 11\n"
     "      5      1.0 DT  1     0800 Rx -  0\n      6      1.0 DT  1     0300 Rx -  16\n"
     "      7      1.0 DT  1     0300 Rx -  9    " + kBytes12 + "\n      8      2.0 DT  1     0300 Rx -  0\n",
     {can(0x300).at(0.002).on(1)},
     {"Expected a time offset", "Expected a hexadecimal frame identifier", "Expected Rx or Tx",
      "Expected 8 data bytes, found 2", "A standard identifier beyond 11 bits", "Expected a DLC", "beyond the frame's"}},
    {"BadColumnsAndStartTime", ";$FILEVERSION=2.1\n;$STARTTIME=abc\n;$COLUMNS=N,Q,D\n      1      1.000 DT  1     0300 Rx -  0\n",
     {can(0x300).at(0.001).on(1)},
     {"Cannot read the start time", "Cannot read the columns"}},
};

// Reads each case's text in full as TRC, then checks its frames, diagnostics and skipped count
// against the case.
TEST(Trc, Versions) {
    for (const TrcCase& c : kCases) {
        // Names the case in any failure reported below.
        SCOPED_TRACE(c.name);
        const Read read = readAll(c.text, Format::Trc);
        // ASSERT rather than EXPECT, so that the indexing below never passes the end of
        // read.frames; a mismatch ends the whole test, and later cases go unchecked.
        ASSERT_EQ(read.frames.size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            Frame expected = c.frames[i];
            // Compared within a few units in the last place: kStart plus the offset, reckoned
            // here, may round apart from the reader's sum.
            EXPECT_DOUBLE_EQ(read.frames[i].timestamp, expected.timestamp);
            // With the time already checked, the whole-frame comparison checks only the other
            // fields exactly.
            expected.timestamp = read.frames[i].timestamp;
            // The index tells which frame of the case differs.
            EXPECT_EQ(read.frames[i], expected) << i;
        }
        expectMessages(read.diagnostics, c.messages);
        EXPECT_EQ(read.skipped, c.skipped);
    }
}

}  // namespace
}  // namespace logs
