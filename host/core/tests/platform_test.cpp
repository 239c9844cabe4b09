// What the host asks of the operating system, checked the same on every
// platform: file identity, input files read as bytes, the plug-in search path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/input_file.h"
#include "core/session.h"
#include "platform/platform.h"

namespace kvh {
namespace {

namespace fs = std::filesystem;

// A folder of this test's own, removed with it.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(::testing::TempDir()) / (std::string(test->name()) + "-" +
                                                    std::to_string(platform::ProcessId()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return (folder_ / name).string();
    }
    fs::path folder_;
};

// Files are told apart by what they are, not by their paths or contents.
TEST_F(PlatformTest, FilesAreComparedByIdentity) {
    const std::string a = Write("a.txt", "same"), b = Write("b.txt", "same");
    EXPECT_FALSE(SameExistingFile(a, b));
    EXPECT_TRUE(SameExistingFile(a, (folder_ / "." / "a.txt").string()));
    fs::create_hard_link(a, folder_ / "a-link.txt");
    EXPECT_TRUE(SameExistingFile(a, (folder_ / "a-link.txt").string()));
    EXPECT_FALSE(SameExistingFile(a, (folder_ / "missing.txt").string()));
}

// No line ends are translated, and no byte ends the file early.
TEST_F(PlatformTest, InputFilesAreReadAsBytes) {
    const std::string bytes("line\r\nnext\n\x1a\0end\r", 17);
    const std::string path = Write("bytes.json", bytes);
    std::string text, why;
    ASSERT_TRUE(ReadInputFile(path, "the scene file", 1000, text, why)) << why;
    EXPECT_EQ(text, bytes);
}

// KV_PLUGIN_PATH lists folders with the system's separator (';' on Windows,
// whose paths hold ':' after the drive letter).
TEST_F(PlatformTest, PluginPathListsFoldersWithTheSystemSeparator) {
    const std::string built = Session::FindPluginFile("kvtest.kv");
    if (built.empty()) GTEST_SKIP() << "kvtest.kv not built";
    fs::create_directories(folder_ / "first");
    fs::create_directories(folder_ / "second");
    fs::copy_file(built, folder_ / "second" / "searched.kv");
    static std::string variable;  // putenv keeps the text itself
    variable = "KV_PLUGIN_PATH=" + (folder_ / "first").string() + platform::PathListSeparator() +
               (folder_ / "second").string();
    putenv(variable.data());
    const std::string found = Session::FindPluginFile("searched.kv");
    putenv(const_cast<char*>("KV_PLUGIN_PATH="));
    EXPECT_EQ(found, (folder_ / "second" / "searched.kv").string());
}

}  // namespace
}  // namespace kvh
