/*
 * Checks that loadText returns a non-empty content unchanged and otherwise reads the named file
 * whole, with a NUL after its bytes. Each failure to open or read throws OpenError whose message
 * is "Cannot open file " plus the name as given. Text keeps its owner alive through copies and
 * tells by address whether a view lies in its bytes. Arena copies lists that stay valid and
 * aligned after the arena is moved, and takes a long Gathering's storage over.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/arena.h"
#include "common/diagnostic.h"
#include "common/tests/files.h"

namespace common {
namespace {

TEST(LoadText, ContentWinsOverTheFile) {
    // A non-empty content returns before the file is opened, so a missing file does not matter; an
    // empty name with empty content returns empty without any open.
    EXPECT_EQ(loadText("no/such/file", "text").bytes(), "text");
    EXPECT_EQ(loadText("", "").bytes(), "");
}

TEST(LoadText, ReadsTheWholeFileAsBytes) {
    const std::string path = ::testing::TempDir() + "load_text_test.bin";
    // The length is given so the embedded NUL is kept: CR LF, a NUL and a UTF-8 BOM must come back
    // byte for byte, and the 200000 bytes go through the sized one-read path.
    std::string bytes("a\r\nb\0c\xEF\xBB\xBF", 9);
    bytes += std::string(200000, 'x');
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    const Text text = loadText(path, "");
    EXPECT_EQ(text.bytes(), bytes);
    // The buffer holds size + 1 bytes, so reading the byte after the last is in bounds.
    EXPECT_EQ(text.bytes().data()[bytes.size()], '\0');  // where the scans stop
    std::remove(path.c_str());
}

// open would open the file named by the part before the NUL byte.
TEST(LoadText, NameWithANulByteNamesNoFile) {
    const std::string path = ::testing::TempDir() + "load_text_nul_test.dbc";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // The expected message shows the whole name, NUL and suffix included.
    const std::string name = path + std::string("\0.dbc", 5);
    try {
        loadText(name, "");
        ADD_FAILURE() << "no exception";
    } catch (const OpenError& error) {
        EXPECT_EQ(error.message(), "Cannot open file " + name);
    }
    std::remove(path.c_str());
}

TEST(LoadText, UnreadableFileThrows) {
    // A missing file and a directory both fail, and OpenError is caught here as std::runtime_error
    // with the same text in what().
    for (const std::string& name : {std::string("no/such/file.dbc"), ::testing::TempDir()}) {
        SCOPED_TRACE(name);
        try {
            loadText(name, "");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + name);
        }
    }
}

// The name as given is the name of the file, in UTF-8 on Windows too, and the
// message names it as given.
TEST(LoadText, OpensNamesBeyondAscii) {
    const std::string path = test::nonAsciiPath(".dbc");
    test::writeFile(path, "BU_: A\n");
    EXPECT_EQ(loadText(path, "").bytes(), "BU_: A\n");
    test::removeFile(path);
    // Once the file is removed, the same name fails and the message repeats the non-ASCII name
    // unchanged.
    try {
        loadText(path, "");
        ADD_FAILURE() << "no exception";
    } catch (const OpenError& error) {
        EXPECT_EQ(error.message(), "Cannot open file " + path);
    }
}

// Bytes that are not UTF-8 name a file on POSIX systems, and nothing on
// Windows, whose names are Unicode.
TEST(LoadText, NameThatIsNotUtf8) {
    const std::string path = ::testing::TempDir() + "latin1-\xE4.dbc";
#ifdef _WIN32
    EXPECT_THROW(loadText(path, ""), OpenError);
#else
    test::writeFile(path, "x");
    EXPECT_EQ(loadText(path, "").bytes(), "x");
    test::removeFile(path);
#endif
}

// A file whose size the system does not tell is read to its end all the same.
TEST(LoadText, ReadsAFileOfUnknownSize) {
#ifdef _WIN32
    GTEST_SKIP() << "no /proc";
#endif
    // /proc files report no size, so the text comes through readRest's chunked reads; the NUL
    // after it is the one std::string keeps.
    const Text text = loadText("/proc/self/status", "");
    EXPECT_NE(text.bytes().find("VmRSS"), std::string_view::npos);
    EXPECT_EQ(text.bytes().data()[text.bytes().size()], '\0');
}

TEST(Text, LentBytesLiveWithTheOwnerAndTellWhatTheyHold) {
    auto released = std::make_shared<bool>(false);
    {
        static const char kBytes[] = "abc";
        Text text(std::string_view(kBytes, 3),
                  std::shared_ptr<const void>(kBytes, [released](const void*) { *released = true; }));
        // The copy shares the owner, so resetting the original must not release it.
        const Text copy = text;
        text = Text();
        EXPECT_FALSE(*released);
        EXPECT_TRUE(copy.holds(copy.bytes().substr(1, 2)));
        // An empty view at the very end still counts as held, because the end may equal the end of
        // the bytes.
        EXPECT_TRUE(copy.holds(copy.bytes().substr(3)));
        // Equal bytes elsewhere (not a literal: a compiler may place an equal
        // literal at the constant array's address).
        const std::string elsewhere = "abc";
        EXPECT_FALSE(copy.holds(elsewhere));
    }
    EXPECT_TRUE(*released);
}

TEST(Arena, CopiesListsAtTheirExactLengthAndKeepsThemWhereTheyAre) {
    Arena arena;
    std::vector<List<std::int64_t>> lists;
    // Lengths cycle through 0 to 6 and each list holds its own index, so any mixed-up storage
    // shows.
    for (std::int64_t n = 0; n < 2000; ++n) lists.push_back(arena.copy(std::vector<std::int64_t>(n % 7, n)));
    const std::vector<std::int64_t> big(100000, 5);
    const List<std::int64_t> bigList = arena.copy(big);
    const std::string_view text = arena.copy(std::string_view("built"));
    // The lists must keep their addresses when the arena moves.
    const Arena moved = std::move(arena);
    for (std::int64_t n = 0; n < 2000; ++n) {
        ASSERT_EQ(lists[n].size(), static_cast<std::size_t>(n % 7));
        for (const std::int64_t value : lists[n]) {
            ASSERT_EQ(value, n);
        }
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lists[n].begin()) % alignof(std::int64_t), 0u);
    }
    EXPECT_EQ(bigList, big);
    EXPECT_EQ(text, "built");
    EXPECT_TRUE(Arena().copy(std::vector<int>()).empty());
    EXPECT_THROW(bigList.at(big.size()), std::out_of_range);
}

TEST(Arena, TakesALongGatheredListOverAndCopiesAShortOne) {
    Arena arena;
    Gathering<std::int64_t> gathered;
    for (std::int64_t n = 0; n < 100000; ++n) gathered.push_back(n);
    const std::int64_t* const first = &*gathered.begin();
    const List<std::int64_t> longList = arena.take(gathered);
    // The address is compared only when kEachAllocationAlone is false.
    if (!kEachAllocationAlone) {
        EXPECT_EQ(longList.begin(), first);  // not copied
    }
    // take empties the gathering, so it can be filled again.
    EXPECT_EQ(gathered.size(), 0u);
    gathered.push_back(7);
    const List<std::int64_t> shortList = arena.take(gathered);
    // A short list is copied, so a later push_back must not change it.
    gathered.push_back(8);
    EXPECT_EQ(shortList, std::vector<std::int64_t>{7});
    ASSERT_EQ(longList.size(), 100000u);
    for (std::int64_t n = 0; n < 100000; ++n) {
        ASSERT_EQ(longList[n], n);
    }
}

}  // namespace
}  // namespace common
