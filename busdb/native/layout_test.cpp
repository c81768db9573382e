/*
 * Tests the signal codec: a Layout is built from SignalFormats for a frame length, and
 * decodeFrame, decodeColumns and decodeTable then read signals from single frames or row matrices.
 * Each bulk path is checked row by row against decodeFrame. extractBits and insertBits are checked
 * against a bit-by-bit reference reader, and build's refusals against their exact error texts.
 * Multiplexing uses one shared four-signal layout, in which a signal is selected by the value of
 * another signal. The last tests cover J1939 parameter groups, KeyTable lookups, and grouping and
 * ordering of log frames by message.
 */
#include "busdb/native/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <random>

namespace busdb::codec {
namespace {

using Frame = std::array<std::uint8_t, kPaddedFrameBytes>;

// Copies the given bytes to the front of a zero-filled padded frame, so every byte not listed
// reads as 0.
Frame frameOf(std::initializer_list<std::uint8_t> bytes) {
    Frame f{};
    std::copy(bytes.begin(), bytes.end(), f.begin());
    return f;
}

// Sets only start, length, byte order and kind; the multiplexer and selectors keep SignalFormat's
// own defaults.
SignalFormat format(std::int64_t start, std::int64_t length, bool big_endian, ValueKind kind = ValueKind::Unsigned) {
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
    // Bits outside the first `bytes` bytes count as 0, so a field hanging past the frame gives its
    // inside bits and zeros. The result is never sign-extended. Example, big endian from bit 3
    // with length 8: bits 3, 2, 1, 0 and then 15, 14, 13, 12.
    std::uint64_t value = 0;
    std::int64_t bit = s.start;
    for (int i = 0; i < s.length; ++i) {
        const bool inside = bit >= 0 && bit < static_cast<std::int64_t>(8 * bytes);
        const int b = inside ? (frame[bit / 8] >> (bit % 8)) & 1 : 0;
        if (s.big_endian) {
            value = (value << 1) | static_cast<std::uint64_t>(b);
            // A big endian field leaves byte k at bit 8k and goes on at bit 8k+15, the top bit of
            // byte k+1; for example, bit 0 is followed by bit 15.
            bit = bit % 8 == 0 ? bit + 15 : bit - 1;
        } else {
            // For a little endian field, the i-th bit read becomes bit i of the value, so the
            // start bit is the least significant bit.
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
    // Signed kinds are expected sign-extended to 64 bits: 4 bits 1110 read as -2, which is ~1.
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
        // The layout is built for 9-byte frames, so both nine-byte 64-bit cases lie wholly inside
        // the frame.
        ASSERT_TRUE(layout.build(9, {c.format}, error)) << c.what << ": " << error.text;
        std::uint64_t bits = 0;
        bool selected = false;
        layout.decodeFrame(c.frame.data(), &bits, &selected);
        EXPECT_EQ(bits, c.bits) << c.what;
        // A signal with no multiplexer is expected to be selected in every frame.
        EXPECT_TRUE(selected) << c.what;
    }
}

// Every start, length and byte order against the bit-by-bit reading, on
// random frames of several lengths, and encoding as its inverse.
TEST(LayoutTest, MatchesBitByBitReadingEverywhere) {
    // A fixed seed keeps the random frames, and so any failure, the same on every run.
    std::mt19937_64 random(14);
    for (std::size_t bytes : {1u, 3u, 8u, 64u}) {
        for (bool big_endian : {false, true}) {
            for (int length = 1; length <= 64; ++length) {
                // Start bits run 16 past the frame's end, so fields partly and wholly outside the
                // frame are covered too; the reference reads their outside bits as 0.
                for (std::int64_t start = 0; start < static_cast<std::int64_t>(8 * bytes) + 16; ++start) {
                    const SignalFormat s = format(start, length, big_endian);
                    Frame frame{};
                    for (std::size_t i = 0; i < bytes; ++i) frame[i] = static_cast<std::uint8_t>(random());
                    const Field f = makeField(s, bytes);
                    const std::uint64_t expected = referenceBits(frame.data(), bytes, s);
                    ASSERT_EQ(extractBits(frame.data(), f), expected)
                        << "bytes " << bytes << " start " << start << " length " << length << " big " << big_endian;
                    Frame written{};
                    // Writing into a zeroed frame and reading back must give the value again. The
                    // next loop checks that no byte at or past `bytes` was touched.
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
        std::int64_t bytes;
        SignalFormat format;
        // The index of the rejected signal, or -1 when the frame length itself is refused.
        int signal;
        const char* text;
    };
    // Names itself as its own multiplexer.
    SignalFormat self_mux = format(0, 8, false);
    self_mux.multiplexer = 0;
    const Bad cases[] = {
        {65, format(0, 8, false), -1, "a length of 65 bytes is not between 0 and 64"},
        {-1, format(0, 8, false), -1, "a length of -1 bytes is not between 0 and 64"},
        {8, format(0, 0, false), 0, "length 0 is not between 1 and 64 bits"},
        {8, format(0, 65, false), 0, "length 65 is not between 1 and 64 bits"},
        {8, format(0, std::int64_t{1} << 40, false), 0, "length 1099511627776 is not between 1 and 64 bits"},
        {8, format(0, 16, false, ValueKind::Float32), 0, "a single-precision float needs 32 bits, not 16"},
        {8, format(0, 64, false, ValueKind::Float32), 0, "a single-precision float needs 32 bits, not 64"},
        {8, format(0, 32, false, ValueKind::Float64), 0, "a double-precision float needs 64 bits, not 32"},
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
    // a is multiplexed by b and b by a, so neither can be decoded first.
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
    // Signals 1 and 2 both sit in byte 1. The multiplexer decides which of them a frame carries.
    std::vector<SignalFormat> formats = {format(16, 8, false), format(8, 8, false), format(8, 8, false),
                                         format(0, 8, false)};
    formats[0].multiplexer = 2;
    formats[0].selectors = {5};
    formats[1].multiplexer = 3;
    formats[1].selectors = {1};
    formats[2].multiplexer = 3;
    formats[2].selectors = {3, 2};
    Layout layout;
    LayoutError error;
    // A failed build is reported here, but the layout is still returned and used by the caller.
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
    // Bytes stay in 0..7, so the multiplexer values 1, 2, 3 and 5 all turn up often.
    for (auto& b : matrix) b = static_cast<std::uint8_t>(random() % 8);
    // Gathered rows come out of order and include the last two rows, whose windows reach past the
    // matrix's end.
    std::vector<std::int64_t> rows = {299, 0, 150, 298};
    for (bool gathered : {false, true}) {
        RowSource source{matrix.data(), n, width, width, gathered ? rows.data() : nullptr,
                         gathered ? rows.size() : n};
        std::vector<std::vector<std::uint64_t>> data(4, std::vector<std::uint64_t>(source.count));
        std::vector<std::vector<std::uint8_t>> unselected(4, std::vector<std::uint8_t>(source.count));
        std::vector<Column> columns(4);
        // With 1.0 and 0.0 the decoded data equals the raw bits, as the loop below checks.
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
                // An unselected signal must be written as 0, and its unselected flag set to 1.
                EXPECT_EQ(data[i][j], selected[i] ? bits[i] : 0) << "row " << r << " signal " << i;
                EXPECT_EQ(unselected[i][j], selected[i] ? 0 : 1) << "row " << r << " signal " << i;
            }
        }
    }
    // Rows of no bytes, with no memory behind them: every signal reads zero.
    RowSource empty_rows{nullptr, 3, 0, 0, nullptr, 3};
    // Prefilled with 1, so a zero proves decodeColumns wrote the value.
    std::vector<std::vector<std::uint64_t>> zeros(4, std::vector<std::uint64_t>(3, 1));
    std::vector<Column> zero_columns(4);
    for (int i = 0; i < 4; ++i) zero_columns[i] = {zeros[i].data(), nullptr, 1.0, 0.0};
    ASSERT_TRUE(decodeColumns(layout, empty_rows, false, zero_columns.data()));
    // Only signal 3 is checked, because as the root it is selected in every row.
    EXPECT_EQ(zeros[3], (std::vector<std::uint64_t>{0, 0, 0}));
    std::vector<std::int64_t> bad = {0, 300};
    RowSource source{matrix.data(), n, width, width, bad.data(), bad.size()};
    std::vector<double> column(2);
    std::vector<Column> columns(4, Column{column.data(), nullptr, 1.0, 0.0});
    // Row 300 lies past the last row, 299, so the whole call must fail.
    EXPECT_FALSE(decodeColumns(layout, source, true, columns.data()));
}

TEST(LayoutTest, NeededBytesCountToTheSignalsLastBitInFrameOrder) {
    struct Needed {
        SignalFormat format;
        std::size_t bytes;
    };
    const Needed cases[] = {
        {format(0, 8, false), 1},
        {format(7, 2, false), 2},
        {format(60, 4, false), 8},
        {format(7, 8, true), 1},  // MSB bit 7: the whole first byte
        {format(0, 1, true), 1},  // bit 0 is the first byte's last bit
        {format(0, 2, true), 2},
        {format(39, 16, true), 6},  // bytes 4 and 5
        {format(std::numeric_limits<std::int64_t>::max(), 64, false), std::numeric_limits<std::size_t>::max()},
        {format(std::numeric_limits<std::int64_t>::max(), 64, true), std::numeric_limits<std::size_t>::max()},
    };
    for (const Needed& c : cases)
        EXPECT_EQ(neededBytes(c.format), c.bytes) << c.format.start << "|" << c.format.length << c.format.big_endian;
}

// decodeTable against decodeFrame, row by row: every kind of column, nulls
// where the multiplexers do not select a signal and where a short frame cuts
// it (a cut switch takes its signals along), and gathered rows.
TEST(LayoutTest, TableColumnsMatchFramesWithTheirValidity) {
    const Layout layout = nestedMultiplexing();
    const std::size_t n = 600, width = 8;
    std::vector<std::uint8_t> matrix(n * width);
    std::vector<std::uint8_t> lengths(n);
    std::mt19937 random(3);
    // Values 0..7 again, so the multiplexers hit their selectors in some rows.
    for (auto& b : matrix) b = static_cast<std::uint8_t>(random() % 8);
    // About one row in four gets a random length 0..8; the rest are full 8-byte frames.
    for (auto& length : lengths) length = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 9 : 8);
    // Every 7th row gets byte 1 = 5. Whenever signal 3 also selects signal 2 in that row, signal 0
    // is selected.
    for (std::size_t r = 0; r < n; r += 7) matrix[r * width + 1] = 5;  // signal 0's switch selects it
    std::vector<std::int32_t> codes(256);
    // A code table that maps a raw value v to 1000 - v.
    for (std::size_t v = 0; v < codes.size(); ++v) codes[v] = static_cast<std::int32_t>(1000 - v);
    std::vector<std::int64_t> picked = {599, 0, 7, 14, 300, 298, 1};
    for (bool by_rows : {false, true}) {
        for (bool cut : {false, true}) {
            RowSource source{matrix.data(), n, width, width, by_rows ? picked.data() : nullptr,
                             by_rows ? picked.size() : n};
            const std::size_t count = source.count;
            std::vector<std::uint64_t> integer(count), raw(count);
            std::vector<double> real(count), identity(count);
            std::vector<std::int32_t> coded(count);
            // One validity bit per row, packed eight to a byte, with row j at bit j % 8 of byte j
            // / 8.
            std::vector<std::vector<std::uint8_t>> validity(5, std::vector<std::uint8_t>((count + 7) / 8));
            std::vector<TableColumn> columns(5);
            // Integer with 3 and -5 (wrapped to uint64): the check below expects bits * 3 - 5, so
            // raw 4 gives 7.
            columns[0] = {0, TableKind::Integer, 3, static_cast<std::uint64_t>(-5)};
            // Real: the check below expects bits * 0.5 + 1.0, so raw 6 gives 4.0.
            columns[1] = {1, TableKind::Real, 1, 0, 0.5, 1.0};
            columns[2] = {2, TableKind::Code};
            columns[2].codes = codes.data();
            columns[2].code_count = codes.size();
            columns[3] = {3, TableKind::Raw};
            // Signal 3 again, as a Real with default numbers: it is expected to equal its bits as
            // a double.
            columns[4] = {3, TableKind::Real};
            void* data[] = {integer.data(), real.data(), coded.data(), raw.data(), identity.data()};
            for (std::size_t c = 0; c < 5; ++c) {
                columns[c].data = data[c];
                columns[c].validity = validity[c].data();
            }
            ASSERT_TRUE(decodeTable(layout, source, cut ? lengths.data() : nullptr, columns.data(), columns.size()));
            std::size_t nulls[5] = {};
            for (std::size_t j = 0; j < count; ++j) {
                const std::size_t r = by_rows ? static_cast<std::size_t>(picked[j]) : j;
                Frame frame{};
                std::memcpy(frame.data(), matrix.data() + r * width, width);
                std::uint64_t bits[4];
                bool selected[4];
                layout.decodeFrame(frame.data(), bits, selected);
                bool present[4];
                // Walks signals in the layout's order, so a multiplexer's presence is known before
                // any signal it selects.
                for (std::uint32_t i : layout.order()) {
                    const std::int64_t m = layout.format(i).multiplexer;
                    const std::size_t needed = neededBytes(layout.format(i));
                    // A signal is present only if it is selected, its multiplexer is present, and
                    // the frame is not cut short of it. A full 8-byte frame never cuts. For
                    // example, at length 1 signal 3 stays present, signals 1 and 2 (needing 2
                    // bytes) are cut, and signal 0 is cut through its switch.
                    present[i] = selected[i] && (m < 0 || present[m]) &&
                                 !(cut && lengths[r] < 8 && lengths[r] < needed);
                }
                const std::size_t signal_of[5] = {0, 1, 2, 3, 3};
                for (std::size_t c = 0; c < 5; ++c) {
                    const bool valid = (validity[c][j / 8] >> (j % 8)) & 1;
                    EXPECT_EQ(valid, present[signal_of[c]]) << "row " << r << " column " << c;
                    nulls[c] += !valid;
                }
                // Null entries are expected to hold 0 in the data column.
                EXPECT_EQ(integer[j], present[0] ? bits[0] * 3 - 5 : 0) << "row " << r;
                EXPECT_EQ(real[j], present[1] ? static_cast<double>(bits[1]) * 0.5 + 1.0 : 0.0) << "row " << r;
                EXPECT_EQ(coded[j], present[2] ? 1000 - static_cast<std::int32_t>(bits[2]) : 0) << "row " << r;
                EXPECT_EQ(raw[j], present[3] ? bits[3] : 0) << "row " << r;
                EXPECT_EQ(identity[j], present[3] ? static_cast<double>(bits[3]) : 0.0) << "row " << r;
            }
            // Each column's null count must equal the validity bits left clear.
            for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(columns[c].nulls, nulls[c]) << "column " << c;
            if (cut && !by_rows) {
                EXPECT_GT(columns[3].nulls, 0u);  // frames of no bytes cut the root switch too
            }
            std::vector<std::uint32_t> items(n), gathered(count);
            for (std::size_t r = 0; r < n; ++r) items[r] = static_cast<std::uint32_t>(r * 10);
            // Copies each chosen row's 4-byte item in row order, so gathered[j] = 10 * (source row
            // of j).
            gatherRows(source, reinterpret_cast<const std::uint8_t*>(items.data()), 4,
                       reinterpret_cast<std::uint8_t*>(gathered.data()));
            for (std::size_t j = 0; j < count; ++j)
                EXPECT_EQ(gathered[j], (by_rows ? static_cast<std::size_t>(picked[j]) : j) * 10);
        }
    }
    std::vector<std::int64_t> bad = {0, 600};
    RowSource outside{matrix.data(), n, width, width, bad.data(), bad.size()};
    std::vector<std::uint64_t> values(2);
    std::vector<std::uint8_t> bits(1);
    TableColumn column{3, TableKind::Raw};
    column.data = values.data();
    column.validity = bits.data();
    // Row 600 is one past the end, so decodeTable must refuse the source.
    EXPECT_FALSE(decodeTable(layout, outside, nullptr, &column, 1));
}

// Start bits far beyond any frame (up to the largest a format can hold)
// leave the field outside: it reads as zero and writes nothing.
TEST(LayoutTest, StartBitsFarOutsideReadZero) {
    for (bool big_endian : {false, true}) {
        for (std::int64_t start : {std::int64_t{64}, std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::max()}) {
            Layout layout;
            LayoutError error;
            ASSERT_TRUE(layout.build(8, {format(start, 64, big_endian)}, error)) << error.text;
            Frame frame;
            frame.fill(0xFF);
            // Set to 1 so that a 0 afterwards shows the field was read as zero, not left
            // untouched.
            std::uint64_t bits = 1;
            bool selected = false;
            layout.decodeFrame(frame.data(), &bits, &selected);
            EXPECT_EQ(bits, 0u) << start;
            Frame written{};
            // Inserting all ones must leave the zeroed frame exactly as it was.
            insertBits(written.data(), layout.field(0), ~std::uint64_t{0});
            EXPECT_EQ(written, Frame{}) << start;
        }
    }
}

// A signed multiplexer selects by its sign-extended bits: -1 of a 4-bit
// switch is the selector 0xFFFF_FFFF_FFFF_FFFF, and the raw value 15 of an
// unsigned one is 15.
TEST(LayoutTest, SelectsBySignExtendedBits) {
    for (bool is_signed : {false, true}) {
        std::vector<SignalFormat> formats = {format(0, 4, false, is_signed ? ValueKind::Signed : ValueKind::Unsigned),
                                             format(8, 8, false)};
        formats[1].multiplexer = 0;
        // The unsigned switch reads 0x0F as 15, and the signed one reads it as -1, all ones
        // sign-extended. 0x0E (14 or -2) matches neither.
        formats[1].selectors = {is_signed ? ~std::uint64_t{0} : 15};
        Layout layout;
        LayoutError error;
        ASSERT_TRUE(layout.build(8, formats, error)) << error.text;
        std::uint64_t bits[2];
        bool selected[2];
        layout.decodeFrame(frameOf({0x0F, 1}).data(), bits, selected);
        EXPECT_TRUE(selected[1]) << is_signed;
        layout.decodeFrame(frameOf({0x0E, 1}).data(), bits, selected);
        EXPECT_FALSE(selected[1]) << is_signed;
    }
}

TEST(LayoutTest, ParameterGroupsOfFrameIds) {
    struct Group {
        std::uint32_t frame_id;
        std::uint32_t group;
    };
    const Group cases[] = {
        {0x18FEF100, 0xFEF1},   // PDU2 (PF 254): the PDU specific is the group extension
        {0x0CF00400, 0xF004},   // PF 240, the first PDU2 format
        {0x18EA00FE, 0xEA00},   // PDU1 (PF 234): the destination address is left out
        {0x18EA55FE, 0xEA00},   // another destination
        {0x1BEA55FE, 0x3EA00},  // reserved and data page bits belong to the group
        {0x1FFFFFFF, 0x3FFFF},  // every bit
        {0, 0},                 // none
    };
    // Each case fits taking bits 8 through 25 of the id and clearing their low byte when the PDU
    // format byte is below 240. For example, 0x1BEA55FE gives 0x3EA55 and, with PF 0xEA, 0x3EA00.
    for (const Group& c : cases) EXPECT_EQ(parameterGroup(c.frame_id), c.group) << std::hex << c.frame_id;
}

struct GroupCase {
    const char* what;
    std::vector<MessageKey> messages;
    std::vector<std::int64_t> ids;
    // One flag per row, nonzero for an extended-format id.
    std::vector<std::uint8_t> extended;  // empty: the frames give no format
    // The expected message index of each row, with -1 for a row that matches no message.
    std::vector<std::int32_t> message_of_row;
};

// A message's id, whether it is extended, and whether it takes J1939 parameter groups.
MessageKey key(std::int64_t frame_id, bool extended = false, bool j1939 = false) { return {frame_id, extended, j1939}; }

TEST(LayoutTest, GroupsFramesByMessageInLogOrder) {
    const GroupCase cases[] = {
        // 0x100 is claimed twice: the first message keeps it.
        {"exact ids",
         {key(0x7FF), key(0x18FF0000, true), key(0x100), key(0x100)},
         {0x100, 0x7FF, 5, 0x18FF0000, 0x100, -1, 0x7FF},
         {},
         {2, 0, -1, 1, 2, -1, 0}},
        {"a negative message id matches nothing", {key(-1), key(5)}, {5, -1}, {}, {1, -1}},
        // J1939: other priorities and source addresses go to the group's
        // message; PDU1 destinations too; an exact id wins; the first
        // message of a group keeps it; only J1939 messages take groups.
        {"J1939 groups",
         {key(0x18FEF1FE, true, true), key(0x18EA00FE, true, true), key(0x0CFEF100, true), key(0x18EA0000, true, true),
          key(0x18F00400, true)},
         {0x18FEF1FE, 0x0CFEF117, 0x18EA55FE, 0x0CFEF100, 0x1CEA0001, 0x18F00417, 0x18FEF1FE + 0x20000000},
         {},
         {0, 0, 1, 2, 1, -1, -1}},
        // By format: an id matches a message of its own format only.
        {"frame formats",
         {key(0x100), key(0x100, true), key(0x18FEF100, true, true)},
         {0x100, 0x100, 0x18FEF117, 0x18FEF117, 0x7FF},
         {0, 1, 1, 0, 1},
         {0, 1, 2, -1, -1}},
        {"one format throughout a run", {key(0x100), key(0x100, true)}, {0x100, 0x100, 0x100}, {1, 1, 0}, {1, 1, 0}},
    };
    for (const GroupCase& c : cases) {
        const bool by_format = !c.extended.empty();
        const FrameTable table(c.messages, by_format);
        const FrameGroups groups = classifyFrames(table, c.messages.size(), c.ids.data(),
                                                  by_format ? c.extended.data() : nullptr, c.ids.size());
        EXPECT_EQ(groups.message_of_row, c.message_of_row) << c.what;
        std::size_t unknown = 0;
        std::vector<std::size_t> counts(c.messages.size());
        // Counts each message's rows and the unmatched ones, which must agree with the counts and
        // unknown that classifyFrames returns.
        for (std::int32_t m : c.message_of_row) m < 0 ? ++unknown : ++counts[static_cast<std::size_t>(m)];
        EXPECT_EQ(groups.unknown, unknown) << c.what;
        EXPECT_EQ(groups.counts, counts) << c.what;
    }
}

TEST(LayoutTest, KeyTablesFindEveryKeyAndKeepTheFirstNumber) {
    // Keys of every shape: small, extended ids, the format bit, all ones,
    // and runs of neighbours (which land in neighbouring slots).
    std::vector<KeyTable::Entry> entries;
    std::map<std::uint64_t, std::int32_t> expected;
    std::mt19937_64 random(7);
    for (std::int32_t n = 0; n < 3000; ++n) {
        // Random 64-bit keys, runs of neighbouring extended ids, and small keys below 64 that
        // repeat many times, so duplicates are certain.
        std::uint64_t k = n % 3 == 0 ? random() : n % 3 == 1 ? 0x18FF0000u + static_cast<std::uint64_t>(n) : random() % 64;
        // Every 100th key has the top bit set.
        if (n % 100 == 0) k = (std::uint64_t{1} << 63) | static_cast<std::uint64_t>(n);
        if (n == 2999) k = ~std::uint64_t{0};
        entries.emplace_back(k, n);
        expected.emplace(k, n);  // the first number of a key stays
    }
    const KeyTable table(entries);
    for (const auto& [k, n] : expected) EXPECT_EQ(table.find(k), n) << std::hex << k;
    // Random probes mostly miss and must give -1, but a probe that happens to hit must still
    // return its key's first number.
    for (int probe = 0; probe < 3000; ++probe) {
        const std::uint64_t k = random();
        EXPECT_EQ(table.find(k), expected.count(k) ? expected.at(k) : -1) << std::hex << k;
    }
    const KeyTable none(std::vector<KeyTable::Entry>{});
    EXPECT_EQ(none.find(0), -1);
    // Both a table built from no entries and a default-constructed one are empty.
    EXPECT_TRUE(none.empty() && KeyTable().empty());
}

TEST(LayoutTest, OrdersFramesByMessageInLogOrder) {
    // Not by format, and the second 0x100 message is a duplicate that never receives rows.
    const FrameTable table({key(0x7FF), key(0x18FF0000), key(0x100), key(0x100)}, false);
    const std::int64_t ids[] = {0x100, 0x7FF, 5, 0x18FF0000, 0x100, -1, 0x7FF};
    const FrameGroups groups = classifyFrames(table, 4, ids, nullptr, 7);
    std::vector<std::int64_t> order(5);
    orderFrames(groups, order.data());
    // Rows grouped by message and in log order within each group: message 0 gets rows 1 and 6,
    // message 1 row 3, and message 2 rows 0 and 4. Unknown rows 2 and 5 are left out, so five
    // entries are filled.
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 6, 3, 0, 4}));
}

}  // namespace
}  // namespace busdb::codec
