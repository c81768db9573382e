#include "busdb/native/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

namespace busdb::codec {
namespace {

using Frame = std::array<std::uint8_t, kPaddedFrameBytes>;

Frame frameOf(std::initializer_list<std::uint8_t> bytes) {
    Frame f{};
    std::copy(bytes.begin(), bytes.end(), f.begin());
    return f;
}

SignalFormat format(std::int64_t start, int length, bool big_endian, ValueKind kind = ValueKind::Unsigned) {
    SignalFormat s;
    s.start = start;
    s.length = length;
    s.big_endian = big_endian;
    s.kind = kind;
    return s;
}

// Reads a signal bit by bit, the way the byte orders are defined: little
// endian climbs from the start bit; big endian starts at the MSB and goes
// down through the byte, then on at the next byte's bit 7.
std::uint64_t referenceBits(const std::uint8_t* frame, std::size_t bytes, const SignalFormat& s) {
    std::uint64_t value = 0;
    std::int64_t bit = s.start;
    for (int i = 0; i < s.length; ++i) {
        const bool inside = bit >= 0 && bit < static_cast<std::int64_t>(8 * bytes);
        const int b = inside ? (frame[bit / 8] >> (bit % 8)) & 1 : 0;
        if (s.big_endian) {
            value = (value << 1) | static_cast<std::uint64_t>(b);
            bit = bit % 8 == 0 ? bit + 15 : bit - 1;
        } else {
            value |= static_cast<std::uint64_t>(b) << i;
            ++bit;
        }
    }
    return value;
}

struct Case {
    const char* what;
    SignalFormat format;
    Frame frame;
    std::uint64_t bits;  // sign-extended
};

TEST(LayoutTest, ExtractsHandDerivedValues) {
    const Case cases[] = {
        {"little endian byte", format(8, 8, false), frameOf({0x00, 0xAB}), 0xAB},
        {"little endian across bytes", format(4, 8, false), frameOf({0xF0, 0x0A}), 0xAF},
        {"little endian signed", format(0, 4, false, ValueKind::Signed), frameOf({0x0E}), ~std::uint64_t{1}},
        {"big endian byte", format(7, 8, true), frameOf({0x12}), 0x12},
        // MSB at bit 3 of byte 0, down to bit 0, then byte 1 bits 7..4.
        {"big endian across bytes", format(3, 8, true), frameOf({0x0A, 0xB0}), 0xAB},
        {"big endian 16 bit", format(7, 16, true), frameOf({0x12, 0x34}), 0x1234},
        {"big endian signed", format(7, 8, true, ValueKind::Signed), frameOf({0x80}), ~std::uint64_t{0x7F}},
        {"little endian 64 bit unaligned (nine bytes)", format(4, 64, false),
         frameOf({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x0F}), 0xFFEDCBA987654321},
        {"big endian 64 bit unaligned (nine bytes)", format(3, 64, true),
         frameOf({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xF0}), 0x123456789ABCDEFF},
    };
    for (const Case& c : cases) {
        Layout layout;
        LayoutError error;
        ASSERT_TRUE(layout.build(9, {c.format}, error)) << c.what << ": " << error.text;
        std::uint64_t bits = 0;
        bool selected = false;
        layout.decodeFrame(c.frame.data(), &bits, &selected);
        EXPECT_EQ(bits, c.bits) << c.what;
        EXPECT_TRUE(selected) << c.what;
    }
}

// Every start, length and byte order against the bit-by-bit reading, on
// random frames of several lengths, and encoding as its inverse.
TEST(LayoutTest, MatchesBitByBitReadingEverywhere) {
    std::mt19937_64 random(14);
    for (std::size_t bytes : {1u, 3u, 8u, 64u}) {
        for (bool big_endian : {false, true}) {
            for (int length = 1; length <= 64; ++length) {
                for (std::int64_t start = 0; start < static_cast<std::int64_t>(8 * bytes) + 16; ++start) {
                    const SignalFormat s = format(start, length, big_endian);
                    Frame frame{};
                    for (std::size_t i = 0; i < bytes; ++i) frame[i] = static_cast<std::uint8_t>(random());
                    const Field f = makeField(s, bytes);
                    const std::uint64_t expected = referenceBits(frame.data(), bytes, s);
                    ASSERT_EQ(extractBits(frame.data(), f), expected)
                        << "bytes " << bytes << " start " << start << " length " << length << " big " << big_endian;
                    Frame written{};
                    insertBits(written.data(), f, expected);
                    ASSERT_EQ(extractBits(written.data(), f), expected);
                    for (std::size_t i = bytes; i < written.size(); ++i) ASSERT_EQ(written[i], 0) << "wrote outside";
                }
            }
        }
    }
}

TEST(LayoutTest, RejectsLayoutsItCannotDecode) {
    struct Bad {
        std::size_t bytes;
        SignalFormat format;
        int signal;
        const char* text;
    };
    SignalFormat self_mux = format(0, 8, false);
    self_mux.multiplexer = 0;
    const Bad cases[] = {
        {65, format(0, 8, false), -1, "a frame of 65 bytes is longer than 64 bytes"},
        {8, format(0, 0, false), 0, "length 0 is not between 1 and 64 bits"},
        {8, format(0, 65, false), 0, "length 65 is not between 1 and 64 bits"},
        {8, format(0, 16, false, ValueKind::Float32), 0, "a single-precision float needs 32 bits"},
        {8, format(-1, 8, false), 0, "start bit -1 is negative"},
        {8, self_mux, 0, "its multiplexer is not another signal of the frame"},
    };
    for (const Bad& c : cases) {
        Layout layout;
        LayoutError error;
        EXPECT_FALSE(layout.build(c.bytes, {c.format}, error));
        EXPECT_EQ(error.signal, c.signal);
        EXPECT_EQ(error.text, c.text);
    }
    SignalFormat a = format(0, 8, false), b = format(8, 8, false);
    a.multiplexer = 1;
    b.multiplexer = 0;
    Layout layout;
    LayoutError error;
    EXPECT_FALSE(layout.build(8, {a, b}, error));
    EXPECT_EQ(error.text, "its multiplexers select each other in a cycle");
}

// Signal 3 (byte 0) is the top multiplexer: it selects 1 (byte 1) with value
// 1 and 2 (byte 1) with values 2 and 3; 2 selects 0 (byte 2) with value 5.
// Signal 0 comes before its multiplexers, so the order must reorder it.
Layout nestedMultiplexing() {
    std::vector<SignalFormat> formats = {format(16, 8, false), format(8, 8, false), format(8, 8, false), format(0, 8, false)};
    formats[0].multiplexer = 2;
    formats[0].selectors = {5};
    formats[1].multiplexer = 3;
    formats[1].selectors = {1};
    formats[2].multiplexer = 3;
    formats[2].selectors = {3, 2};
    Layout layout;
    LayoutError error;
    EXPECT_TRUE(layout.build(8, formats, error)) << error.text;
    return layout;
}

TEST(LayoutTest, SelectsByNestedMultiplexers) {
    const Layout layout = nestedMultiplexing();
    struct Row {
        Frame frame;
        std::array<bool, 4> selected;
    };
    const Row rows[] = {
        {frameOf({1, 5, 9}), {false, true, false, true}},
        {frameOf({2, 5, 9}), {true, false, true, true}},
        {frameOf({3, 4, 9}), {false, false, true, true}},
        {frameOf({7, 5, 9}), {false, false, false, true}},
    };
    for (const Row& row : rows) {
        std::uint64_t bits[4];
        bool selected[4];
        layout.decodeFrame(row.frame.data(), bits, selected);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(selected[i], row.selected[i]) << "signal " << i;
    }
}

TEST(LayoutTest, ColumnsMatchFramesIncludingTailRowsAndGathers) {
    const Layout layout = nestedMultiplexing();
    // Three-byte rows: every row's 8-byte window reaches past the row, and
    // the last rows' past the matrix.
    const std::size_t n = 300, width = 3;
    std::vector<std::uint8_t> matrix(n * width);
    std::mt19937 random(1);
    for (auto& b : matrix) b = static_cast<std::uint8_t>(random() % 8);
    std::vector<std::int64_t> rows = {299, 0, 150, 298};
    for (bool gathered : {false, true}) {
        RowSource source{matrix.data(), n, width, width, gathered ? rows.data() : nullptr,
                         gathered ? rows.size() : n};
        std::vector<std::vector<std::uint64_t>> data(4, std::vector<std::uint64_t>(source.count));
        std::vector<std::vector<std::uint8_t>> unselected(4, std::vector<std::uint8_t>(source.count));
        std::vector<Column> columns(4);
        for (int i = 0; i < 4; ++i) columns[i] = {data[i].data(), unselected[i].data(), 1.0, 0.0};
        ASSERT_TRUE(decodeColumns(layout, source, false, columns.data()));
        for (std::size_t j = 0; j < source.count; ++j) {
            const std::size_t r = gathered ? static_cast<std::size_t>(rows[j]) : j;
            Frame frame{};
            std::memcpy(frame.data(), matrix.data() + r * width, width);
            std::uint64_t bits[4];
            bool selected[4];
            layout.decodeFrame(frame.data(), bits, selected);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(data[i][j], selected[i] ? bits[i] : 0) << "row " << r << " signal " << i;
                EXPECT_EQ(unselected[i][j], selected[i] ? 0 : 1) << "row " << r << " signal " << i;
            }
        }
    }
    std::vector<std::int64_t> bad = {0, 300};
    RowSource source{matrix.data(), n, width, width, bad.data(), bad.size()};
    std::vector<double> column(2);
    std::vector<Column> columns(4, Column{column.data(), nullptr, 1.0, 0.0});
    EXPECT_FALSE(decodeColumns(layout, source, true, columns.data()));
}

TEST(LayoutTest, GroupsFramesByMessageInLogOrder) {
    // 0x7FF and 0x18FF0000 go to messages 0 and 1; 0x100 is claimed twice and
    // the first message keeps it.
    const FrameTable table({0x7FF, 0x18FF0000, 0x100, 0x100});
    const std::int64_t ids[] = {0x100, 0x7FF, 5, 0x18FF0000, 0x100, -1, 0x7FF};
    const FrameGroups groups = classifyFrames(table, 4, ids, 7);
    EXPECT_EQ(groups.unknown, 2u);
    EXPECT_EQ(groups.counts, (std::vector<std::size_t>{2, 1, 2, 0}));
    std::vector<std::int64_t> order(5);
    orderFrames(groups, order.data());
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 6, 3, 0, 4}));
}

}  // namespace
}  // namespace busdb::codec
