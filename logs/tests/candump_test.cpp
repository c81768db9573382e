// candump: the log form and the console form, with every kind of frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "logs/tests/helpers.h"

namespace logs {
namespace {

// The time expected of console lines that show none. NaN never equals itself, so the test helpers'
// operator== counts two NaN times as equal.
constexpr double kNoTime = std::numeric_limits<double>::quiet_NaN();

// One candump text and all it must yield: the frames in order, one diagnostic per listed text
// (each text found within its message, in order), and the interface names by channel number. By
// default a case has no diagnostics and only can0.
struct CandumpCase {
    const char* name;
    std::string text;
    std::vector<Frame> frames;
    std::vector<std::string> messages = {};
    std::vector<std::string> channels = {"can0"};
};

const std::string k8 = "\x11\x22\x33\x44\x55\x66\x77\x88";
// Built with an explicit length because the first byte is zero, and the C-string constructor would
// stop there.
const std::string k12("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12);

// What the cases show: an 8-digit id is extended and a trailing T marks a transmitted frame; R
// with a digit gives a remote frame of that length; after ## the flags digit 1 sets BRS and 2 sets
// ESI; id 20000080 becomes an error frame with id 0x80; console lines carry no time unless one is
// shown, and a length of 12, or one written with two digits, marks FD; the dated console time
// becomes 1436516252.249713 seconds. The last case's 13 lines give 12 reports in order and one
// frame, from 7FF#.
const CandumpCase kCases[] = {
    {"Classic", "(1436509052.249713) can0 123#1122334455667788\n", {can(0x123, k8).at(1436509052.249713)}},
    {"ExtendedAndDirection", "(1.5) can0 12345678#1122 T\n(1.6) can0 00000001# R\n",
     {can(0x12345678, "\x11\x22").at(1.5).extended().tx(), can(1).at(1.6).extended()}},
    {"DotsBetweenBytes", "(0.1) can0 123#11.22.33\n", {can(0x123, "\x11\x22\x33").at(0.1)}},
    {"Remote", "(0.1) can0 123#R\n(0.2) can0 123#R5\n(0.3) can0 1FFFFFFF#r R\n",
     {can(0x123).at(0.1).remote(0), can(0x123).at(0.2).remote(5), can(0x1FFFFFFF).at(0.3).extended().remote(0)}},
    {"CanFd", "(0.1) can0 123##1000102030405060708090A0B\n(0.2) can0 123##2\n(0.3) can0 123##0AA T\n",
     {can(0x123, k12).at(0.1).fd().brs(), can(0x123).at(0.2).fd().esi(), can(0x123, "\xAA").at(0.3).fd().tx()}},
    {"ErrorFrame", "(0.1) can0 20000080#0000000000000000\n",
     {can(0x80, std::string(8, '\0')).at(0.1).error()}},
    {"LongDlc", "(0.1) can0 123#1122334455667788_E\n", {can(0x123, k8).at(0.1)}},
    {"Interfaces", "(0.1) can1 1#\n(0.2) vcan0 2#\n(0.3) can1 3#\n",
     {can(1).at(0.1), can(2).at(0.2).on(1), can(3).at(0.3)},
     {},
     {"can1", "vcan0"}},
    {"Console", "  can0  123   [8]  11 22 33 44 55 66 77 88\n  can0  12345678   [0] \n",
     {can(0x123, k8).at(kNoTime), can(0x12345678).at(kNoTime).extended()}},
    {"ConsoleFdRemoteAndError",
     "  can0  123  [12]  00 01 02 03 04 05 06 07 08 09 0A 0B\n  can0  123  [08]  11 22 33 44 55 66 77 88\n"
     "  can0  321   [4]  remote request\n  can0  20000004   [8]  00 04 00 00 00 00 00 00   ERRORFRAME\n",
     {can(0x123, k12).at(kNoTime).fd(), can(0x123, k8).at(kNoTime).fd(), can(0x321).at(kNoTime).remote(4),
      can(4, std::string("\x00\x04\x00\x00\x00\x00\x00\x00", 8)).at(kNoTime).error()}},
    {"ConsoleWithTimeAndFlags",
     " (1436509052.249713)  can0  RX B -  12345678   [2]  11 22\n (000.000100)  can0  TX - E  123  [01]  AA\n"
     " (2015-07-10 08:17:32.249713)  can0  123   [1]  05\n",
     {can(0x12345678, "\x11\x22").at(1436509052.249713).extended().fd().brs(), can(0x123, "\xAA").at(0.0001).fd().esi().tx(),
      can(0x123, "\x05").at(1436516252.0 + 0.249713)}},
    {"LinesThatDoNotParse",
     "(0.1) can0 123#1\n(0.2) can0 123#112233445566778899\n(0.3) can0 800#\n(0.4 can0 1#\n(x) can0 1#\n"
     "(0.5) can0\n(0.6) can0 123##Z\n(0.7) can0 123#R9\n  can0  123   [9]  00\n  can0  123   [2]  00\n"
     "(0.8) can0 123#1122_E\n  can0  123  [12]  remote request\n(0.9) can0 7FF#\n",
     {can(0x7FF).at(0.9)},
     {"two hexadecimal digits", "at most 8 data bytes", "A standard identifier beyond 11 bits", "')' after the time",
      "a time in seconds", "a frame after the interface", "a CAN FD flags digit", "a length of 0 to 8 after 'R'",
      "a length of at most 8", "2 data bytes, found 1", "a DLC of 9 to F", "a remote request of at most 8 bytes"}},
};

TEST(Candump, Lines) {
    for (const CandumpCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Read read = readAll(c.text, Format::Candump);
        EXPECT_EQ(read.frames, c.frames);
        expectMessages(read.diagnostics, c.messages);
        EXPECT_EQ(read.channelNames, c.channels);
    }
}

// The interface of a line that fails is not numbered, so can7, the first interface on a good line,
// gets channel 0.
TEST(Candump, ALineThatFailsNamesNoInterface) {
    const Read read = readAll("(0.1) bad line\n(0.2) can7 1#\n", Format::Candump);
    EXPECT_EQ(read.channelNames, std::vector<std::string>{"can7"});
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.frames[0].channel, 0);
}

// 40 lines name if0 to if19 twice over. Each name is numbered when first seen and reused after, so
// 20 names result and frame i is on channel i % 20.
TEST(Candump, ManyInterfacesAreNumberedInTheirOrder) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "(0) if" + std::to_string(i % 20) + " 1#\n";
    const Read read = readAll(text, Format::Candump);
    ASSERT_EQ(read.channelNames.size(), 20u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(read.frames[i].channel, i % 20);
}

}  // namespace
}  // namespace logs
