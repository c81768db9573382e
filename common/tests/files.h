// Files for the tests, named as the readers are given names: in UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace common::test {

// Writes `bytes` to the file of the UTF-8 name `path`. The name goes through
// std::filesystem, which opens the wide name it spells on Windows.
inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
    ASSERT_TRUE(out) << path;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void removeFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

// A name beyond ASCII as users have them: "Zündung<suffix>" in a temporary
// folder named "Jürgen", which is made.
inline std::string nonAsciiPath(const std::string& suffix) {
    const std::string folder = ::testing::TempDir() + "J\xC3\xBCrgen";
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::u8path(folder), ignored);
    return folder + "/Z\xC3\xBCndung" + suffix;
}

}  // namespace common::test
