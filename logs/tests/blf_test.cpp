// BLF: every frame kind, containers compressed or not, objects split between
// containers, padding, timestamps, and damage of every kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/tests/helpers.h"

namespace logs {
namespace {

using namespace blf;

// Chunks hold 1000 frames by default, so most tests read in one chunk; StoredContainers passes 3
// to cross chunk ends.
Read readBlf(const std::string& bytes, std::size_t chunk = 1000) { return readAll(bytes, Format::Blf, chunk); }

// One object alone in a container, and the one frame it must give.
struct ObjectCase {
    const char* name;
    std::string object;
    Frame frame;
};

const std::string k8 = "\x11\x22\x33\x44\x55\x66\x77\x88";
const std::string k12("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12);

// Timestamps here are nanoseconds: 1500000000 gives 1.5 s. The DLC sets the length: 3 keeps three
// of the eight bytes, 15 on a classic message still gives 8, and CAN FD's 9 and 10 give 12 and 16.
// The identifier's top bit marks it extended and is masked off, and flags 0x80 make a CanMessage
// remote.
const ObjectCase kObjectCases[] = {
        ObjectCase{"CanMessage", canMessage(1, 0, 8, 0x123, k8, 1500000000), can(0x123, k8).at(1.5).on(1)},
        ObjectCase{"CanMessageShort", canMessage(2, 0, 3, 0x7FF, k8), can(0x7FF, "\x11\x22\x33").on(2)},
        ObjectCase{"CanMessageDlcOver8", canMessage(1, 0, 15, 0x1, k8), can(0x1, k8).on(1)},
        ObjectCase{"CanMessageTx", canMessage(1, 1, 1, 0x10, "\x01"), can(0x10, "\x01").on(1).tx()},
        ObjectCase{"CanMessageExtended", canMessage(1, 0, 0, 0x80000000u | 0x18FEF100, ""),
                   can(0x18FEF100).on(1).extended()},
        ObjectCase{"CanMessageRemote", canMessage(1, 0x80, 4, 0x20, k8),
                   can(0x20).on(1).remote(4)},
        ObjectCase{"CanMessage2", canMessage(3, 0, 2, 0x321, "\xAB\xCD", 0, 86), can(0x321, "\xAB\xCD").on(3)},
        ObjectCase{"CanFdMessage", canFdMessage(1, 0, 9, 0x100, 0x1 | 0x2, k12),
                   can(0x100, k12).on(1).fd().brs()},
        ObjectCase{"CanFdMessageClassic", canFdMessage(1, 1, 2, 0x100, 0, "\x01\x02"),
                   can(0x100, "\x01\x02").on(1).tx()},
        ObjectCase{"CanFdMessageEsi", canFdMessage(2, 0, 8, 0x80000001u, 0x1 | 0x4, k8),
                   can(1, k8).on(2).extended().fd().esi()},
        ObjectCase{"CanFdMessage64", canFdMessage64(1, 9, 0x200, 0x1000 | 0x2000, 0, k12, 2000000000),
                   can(0x200, k12).at(2.0).on(1).fd().brs()},
        ObjectCase{"CanFdMessage64Tx", canFdMessage64(4, 2, 0x200, 0, 1, "\x05\x06"),
                   can(0x200, "\x05\x06").on(4).tx()},
        ObjectCase{"CanFdMessage64Remote", canFdMessage64(1, 3, 0x201, 0x10, 0, ""),
                   can(0x201).on(1).remote(3)},
        // Valid bytes beyond what the object holds read as 0, as CANoe shows them.
        ObjectCase{"CanFdMessage64Short", canFdMessage64(1, 10, 0x202, 0x1000, 0, "\x01\x02", 0, 16),
                   can(0x202, std::string("\x01\x02", 2) + std::string(14, '\0')).on(1).fd()},
        ObjectCase{"CanErrorExt", canErrorExt(1, 2, 0x55, "\x0a\x0b"),
                   can(0x55, "\x0a\x0b").on(1).error()},
};

TEST(Blf, EachFrameKindGivesItsFrame) {
    for (const ObjectCase& c : kObjectCases) {
        SCOPED_TRACE(c.name);
        const Read read = readBlf(file(container(c.object)));
        EXPECT_EQ(read.diagnostics.size(), 0u);
        ASSERT_EQ(read.frames.size(), 1u);
        EXPECT_EQ(read.frames[0], c.frame);
    }
}

TEST(Blf, TimestampsInTenMicrosecondsAndFromTheStartOfMeasurement) {
    // 2020-01-02 03:04:05.678 UTC is 1577934245.678.
    const std::string objects = canMessage(1, 0, 0, 1, "", 0) + object(1, canMessage(1, 0, 0, 2, "").substr(32), 12345, 1);
    const Read read = readBlf(file(container(objects), {2020, 1, 2, 3, 4, 5, 678}));
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(read.frames[0].timestamp, 1577934245.678);
    EXPECT_DOUBLE_EQ(read.frames[1].timestamp, 1577934245.678 + 0.12345);
}

TEST(Blf, ObjectHeadersOfVersionTwo) {
    // substr(32) drops CanMessage's 32-byte header, keeping the body that object() wraps in a
    // header of version 2; its 3000000000 reads as 3.0 s.
    std::string body = canMessage(1, 0, 1, 0x42, "\x07").substr(32);
    const Read read = readBlf(file(container(object(1, body, 3000000000, 2, 2))));
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.frames[0], Frame(can(0x42, "\x07").at(3.0).on(1)));
}

TEST(Blf, StoredContainersAndObjectsSplitBetweenContainers) {
    std::string objects;
    for (std::uint32_t id = 0; id < 10; ++id) objects += canMessage(1, 0, 1, id, std::string(1, static_cast<char>(id)));
    // Cut in the middle of the fourth object and of the eighth's header.
    const std::string file1 = file(container(objects.substr(0, 170)) + container(objects.substr(170, 180), false) +
                                   container(objects.substr(350)));
    // Each CanMessage here is 48 bytes. The cut at 170 falls in the fourth (144 to 192), and the
    // cut at 350 is 14 bytes into the eighth (336 to 384), inside its 32-byte header. The middle
    // container is stored, not compressed.
    const Read read = readBlf(file1, 3);
    EXPECT_TRUE(read.diagnostics.empty());
    ASSERT_EQ(read.frames.size(), 10u);
    for (std::uint32_t id = 0; id < 10; ++id) EXPECT_EQ(read.frames[id].frameId, id);
    EXPECT_EQ(read.chunks, 4u);  // 3 + 3 + 3 + 1
}

TEST(Blf, OtherObjectsAreSkippedAndCounted) {
    const std::string marker = object(96, std::string(45, 'm'));                 // GLOBAL_MARKER, padded
    const std::string large = object(65, std::string(200000, 'x'));              // larger than a frame object
    const std::string objects = marker + canMessage(1, 0, 0, 1, "") + large + canMessage(1, 0, 0, 2, "");
    // The 200000-byte object runs across the container boundary at 1000 and must still be skipped
    // whole; it and the marker are the two skipped.
    const Read read = readBlf(file(container(objects.substr(0, 1000)) + container(objects.substr(1000))));
    EXPECT_TRUE(read.diagnostics.empty());
    EXPECT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.skipped, 2u);
}

TEST(Blf, ObjectsOutsideContainers) {
    // The first message stands outside any container, before the container that holds the second.
    const Read read = readBlf(file(canMessage(1, 0, 0, 5, "") + container(canMessage(1, 0, 0, 6, ""))));
    EXPECT_TRUE(read.diagnostics.empty());
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[1].frameId, 6u);
}

std::string tenFrames() {
    std::string objects;
    // Ten 48-byte messages with ids 0 to 9 and timestamps of id × 1000 ns.
    for (std::uint32_t id = 0; id < 10; ++id) objects += canMessage(1, 0, 8, id, k8, id * 1000);
    return objects;
}

// A file cut anywhere gives every frame before the cut, and says so.
TEST(Blf, ATruncatedFileGivesEveryFrameBeforeTheCut) {
    const std::string objects = tenFrames();
    // The first container holds bytes 0 to 240 of the objects, five whole messages, so more than
    // five frames below means some came from the second container.
    const std::string whole = file(container(objects.substr(0, 240)) + container(objects.substr(240)));
    // Sizes start at 145, one past the 144-byte file header, and go in steps of 7, so cuts land at
    // many points in both containers.
    for (std::size_t size = 145; size < whole.size(); size += 7) {
        const Read read = readBlf(whole.substr(0, size));
        ASSERT_FALSE(read.diagnostics.empty()) << size;
        EXPECT_NE(read.diagnostics.back().message.find("truncated"), std::string::npos) << size;
        // Whatever survives is a prefix: frame i must have id i.
        for (std::size_t i = 0; i < read.frames.size(); ++i) EXPECT_EQ(read.frames[i].frameId, i) << size;
    }
    // Cut in the second container: the first's frames and some of the second's.
    EXPECT_GT(readBlf(whole.substr(0, whole.size() - 40)).frames.size(), 5u);
}

struct DamageCase {
    const char* name;
    std::string file;
    std::size_t frames;
    const char* message;
};

// Zeroes bytes 8 to 11 of the message, its object header's size field.
std::string withSizeZero() {
    std::string bad = canMessage(1, 0, 0, 99, "");
    bad[8] = bad[9] = bad[10] = bad[11] = 0;  // object size 0
    return bad;
}

// Inverts up to 8 bytes from `at`, stopping at the end of the data.
std::string damaged(std::string bytes, std::size_t at) {
    for (std::size_t i = at; i < at + 8 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
    return bytes;
}

// frames counts what still comes. With a zero-sized object between two messages, both messages
// come. DeclaredSizeTooSmall inflates only 100 of the 480 bytes of tenFrames(), which is two whole
// 48-byte messages, and its message is Inflater's case of output full before the stream ends.
const DamageCase kDamageCases[] = {
        DamageCase{"SizeZeroInContainer", file(container(canMessage(1, 0, 0, 1, "") + withSizeZero() + canMessage(1, 0, 0, 2, ""))),
                   2, "An object of 0 bytes"},
        DamageCase{"SizeZeroAtTopLevel", file(withSizeZero() + container(canMessage(1, 0, 0, 2, ""))), 1,
                   "An object of 0 bytes"},
        DamageCase{"GarbageBetweenObjects",
                   file(container(canMessage(1, 0, 0, 1, "") + std::string(40, 'g') + canMessage(1, 0, 0, 2, ""))), 2,
                   "No object where one must start"},
        DamageCase{"GarbageBetweenContainers",
                   file(container(canMessage(1, 0, 0, 1, "")) + std::string(13, 'g') + container(canMessage(1, 0, 0, 2, ""))),
                   2, "No object where one must start"},
        DamageCase{"UnknownCompression",
                   [] {
                       std::string c = container(canMessage(1, 0, 0, 1, ""));
                       // Byte 16 of the container holds its compression method, as the expected
                       // 'compressed by method 5' shows; only the second container's frame comes.
                       c[16] = 5;
                       return file(c + container(canMessage(1, 0, 0, 2, "")));
                   }(),
                   1, "compressed by method 5"},
        DamageCase{"DeclaredSizeBeyondWhatDeflateMakes",
                   file(container(canMessage(1, 0, 0, 1, ""), true, 0x7FFFFFFF) + container(canMessage(1, 0, 0, 2, ""))),
                   1, "more than its data can hold"},
        DamageCase{"DeclaredSizeTooSmall", file(container(tenFrames(), true, 100)), 2, "more than the 100 bytes"},
        DamageCase{"StoredSizeMismatch", file(container(canMessage(1, 0, 0, 1, ""), false, 1000)), 1, "not the 1000"},
        DamageCase{"ObjectRunsPastItsContainerAtTheEnd", file(container(canMessage(1, 0, 0, 1, "").substr(0, 40))), 0,
                   "ends inside an object"},
        DamageCase{"CanObjectTooShort", file(container(object(1, "\x01\x00"))), 0, "too short for its kind"},
        DamageCase{"UnknownHeaderVersion", file(container(object(1, canMessage(1, 0, 0, 1, "").substr(32), 0, 2, 3))), 0,
                   "version 3"},
        DamageCase{"NotBlf", std::string("LOGX") + std::string(200, '\0'), 0, "no 'LOGG'"},
        DamageCase{"HeaderCut", std::string("LOGG\x90\x00\x00\x00", 8), 0, "ends inside its header"},
};

TEST(Blf, DamageIsReportedAndReadingGoesOn) {
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        const Read read = readBlf(c.file);
        // Only the first diagnostic's message is checked, and its line must be 0, since BLF is
        // binary and has no lines.
        EXPECT_EQ(read.frames.size(), c.frames);
        ASSERT_FALSE(read.diagnostics.empty());
        EXPECT_NE(read.diagnostics.front().message.find(c.message), std::string::npos) << read.diagnostics.front().message;
        EXPECT_EQ(read.diagnostics.front().line, 0u);
    }
}

// zlib keeps what it inflated before the damage: the frames there come, the
// rest of that container is lost, and the next container is read.
TEST(Blf, ADamagedContainerGivesItsFramesBeforeTheDamage) {
    const std::string first = container(tenFrames());
    // Eight bytes are inverted from byte 60 of the first container; the diagnostic points at
    // offset 144, where that container starts after the file header.
    const Read read = readBlf(file(damaged(first, 60) + container(canMessage(1, 0, 0, 77, ""))));
    ASSERT_FALSE(read.frames.empty());
    // Fewer than 11 in all means the damaged container lost at least one of its ten frames, while
    // those before the damage still come in order.
    EXPECT_LT(read.frames.size(), 11u);
    for (std::size_t i = 0; i + 1 < read.frames.size(); ++i) EXPECT_EQ(read.frames[i].frameId, i);
    EXPECT_EQ(read.frames.back().frameId, 77u);
    ASSERT_EQ(read.diagnostics.size(), 1u);
    EXPECT_EQ(read.diagnostics[0].offset, 144u);
    EXPECT_NE(read.diagnostics[0].message.find("cannot be read whole"), std::string::npos);
}

TEST(Blf, DiagnosticsNameTheContainersOffset) {
    const std::string first = container(canMessage(1, 0, 0, 1, ""));
    // The first container starts at 144, so the second is at 144 + first.size(); inside it, the
    // zero-sized object follows one 48-byte message, at byte 48 of the inflated data.
    const Read read = readBlf(file(first + container(canMessage(1, 0, 0, 2, "") + withSizeZero())));
    ASSERT_EQ(read.diagnostics.size(), 1u);
    EXPECT_EQ(read.diagnostics[0].offset, 144 + first.size());
    EXPECT_NE(read.diagnostics[0].message.find("at byte 48 of the container's inflated data"), std::string::npos)
        << read.diagnostics[0].message;
}

TEST(Blf, AHugeObjectCountInTheHeaderReservesLittle) {
    // The count is only a hint; the reader must neither trust nor fail on it.
    const Read read = readBlf(file(container(canMessage(1, 0, 0, 1, "")), {}, 0xFFFFFFFF));
    EXPECT_EQ(read.frames.size(), 1u);
}

}  // namespace
}  // namespace logs
