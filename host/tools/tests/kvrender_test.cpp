// The kvrender command as a user runs it: exit codes and messages.
#include "kvrender_command.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "image_buffer.h"
#include "testing/png_bytes.h"

namespace {

using kvt::test::CommandResult;
using kvt::test::built;
using kvt::test::kvrender;
using kvt::test::writeScene;

// Every malformed command line must end with exit status 2 and a stderr that holds both its own
// complaint and the usage line, whereas --help succeeds with status 0 and prints the usage on
// stdout. The --size cases reject a zero width, a width of 16385 and a value with no 'x' alike.
TEST(Kvrender, BadCommandLinesShowUsage) {
    // Pairs one command line with a substring that its stderr must contain.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"", "no scene file given"},
        {"scenes/gooch.json", "no output file given"},
        {"scenes/gooch.json -o", "-o needs a value"},
        {"scenes/gooch.json -o x.png --size 0x10", "--size expects WxH"},
        {"scenes/gooch.json -o x.png --size 16385x10", "--size expects WxH"},
        {"scenes/gooch.json -o x.png --size 64", "--size expects WxH"},
        {"scenes/gooch.json -o x.png --spp -3", "--spp expects a number"},
        {"scenes/gooch.json -o x.png --threads many", "--threads expects a number"},
        {"scenes/gooch.json -o x.png --fast", "unknown option '--fast'"},
        {"a.json b.json -o x.png", "more than one scene file"},
        {"--list tepidon.kv scenes/gooch.json", "--list takes no scene file"},
    };
    for (const Case& c : cases) {
        CommandResult r = kvrender(c.args);
        // Status 2 keeps usage errors apart from the status 1 that the scene, file and plug-in
        // failures get in the tests below.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("usage: kvrender"), std::string::npos) << c.args;
    }
    // --help is the only command line here that succeeds, and its text goes to out, not err.
    CommandResult help = kvrender("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--list PLUGIN.kv"), std::string::npos);
}

// A scene that loads but is wrong must exit 1 with the dotted path of the offending key and the
// scene file's name in the message. The test is skipped without tepidon.kv because most cases load
// that plug-in.
TEST(Kvrender, BadScenesFailWithTheirKey) {
    if (!built("tepidon.kv")) GTEST_SKIP() << "tepidon.kv not built";
    // Closes a materials-only prefix with an empty camera and a sphere using material "m", so each
    // case differs only in its materials block.
    const std::string tail = R"(, "camera": {}, "objects": [{"shape": "sphere", "material": "m"}]})";
    struct Case {
        std::string scene, message;
    } cases[] = {
        {R"({"materials": {"m": {"plugin": "missing.kv", "server": "gooch"}})" + tail,
         "materials.m.plugin: plug-in 'missing.kv' not found"},
        {R"({"materials": {"m": {"plugin": "tepidon.kv", "server": "toon"}})" + tail,
         "materials.m.server: unknown material 'toon' in tepidon.kv"},
        {R"({"materials": {"m": {"plugin": "tepidon.kv", "server": "gooch", "channels": {"warmth": 1}}})" + tail,
         "no channel 'warmth'"},
        {R"({"materials": {}, "camera": {}, "objects": [{"shape": "sphere", "material": "m"}]})",
         "objects[0].material: unknown material 'm'"},
        {R"({"objects": [{"shape": "sphere"}]})", "camera: the scene has no camera"},
        {R"({"materials": {"m": {"plugin": "tepidon.kv", "server": "gooch"}}, "camera": {})", "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string path = writeScene("bad-scene.json", c.scene);
        // The output name carries the process id, so parallel runs of the test do not share a
        // file.
        CommandResult r = kvrender("'" + path + "' -o '" + ::testing::TempDir() + "/" + std::to_string(getpid()) + "-bad.png' --quiet");
        EXPECT_EQ(r.status, 1) << c.scene;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.scene << "\n  gave: " << r.err;
        EXPECT_NE(r.err.find("bad-scene.json"), std::string::npos) << r.err;
    }
    // A scene path that cannot be opened also gives status 1, with the path quoted ahead of the
    // message.
    CommandResult missing = kvrender("no/such/scene.json -o x.png");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no/such/scene.json: cannot open the scene file"), std::string::npos) << missing.err;
}

// Control bytes taken from a JSON string, a JSON key, a PNG chunk type or a file name must reach
// stderr as \xNN text. Valid UTF-8 that is no control, such as "Kühl", passes unchanged, while the
// C1 control U+009B (bytes c2 9b) and the invalid byte 0xff are escaped byte by byte.
TEST(Kvrender, ControlBytesQuotedFromInputsAreShownEscaped) {
    // A clip picture whose chunk type clears the screen.
    const std::string picture = writeScene("clear.png", kvt::test::pngFile(4, 4, 8, 2) +
                                                            kvt::test::pngChunk("\x1b[2J", "") +
                                                            kvt::test::pngChunk("IEND", ""));
    // An unfinished JSON prefix; each case appends the rest of the object list and any extra keys.
    const std::string sphere = R"({"camera": {}, "objects": [{"shape": "sphere")";
    struct Case {
        std::string sceneFile, message;
    } cases[] = {
        // A material name that sets the terminal's title, or in UTF-8 as it stands.
        {writeScene("title.json", sphere + R"(, "material": "\u001b]0;owned\u0007"}]})"),
         "objects[0].material: unknown material '\\x1b]0;owned\\x07'"},
        {writeScene("kuehl.json", sphere + R"(, "material": "K\u00fchl"}]})"), "unknown material 'K\u00fchl'"},
        // A key with a colour sequence and a C1 control (U+009B, a CSI of its own).
        {writeScene("key.json", sphere + R"(}], "\u001b[31m\u009b": 1})"), "scene.\\x1b[31m\\xc2\\x9b: unknown key"},
        {writeScene("chunk.json", sphere + R"(}], "items": [{"name": "c", "type": "videoClip", "image": ")" +
                                      picture + R"("}]})"),
         "items[0].image: cannot read image '" + picture + "': \\x1b[2J PNG chunk not known"},
        // A file name, with a byte that is no UTF-8.
        {"no\x1b[2J\xffscene.json", "no\\x1b[2J\\xffscene.json: cannot open the scene file"},
    };
    for (const Case& c : cases) {
        CommandResult r = kvrender("'" + c.sceneFile + "' -o '" + kvt::test::tempPath("escaped.png") + "' --quiet");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("kvrender: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Scans every byte of stderr: only a newline or bytes at 0x20 and above may appear, so an
        // ESC or a tab fails the case.
        for (char ch : r.err) EXPECT_TRUE(ch == '\n' || uint8_t(ch) >= 0x20) << "raw control byte in " << r.err;
    }
}

TEST(Kvrender, RendersAPngAndAFloatDump) {
    if (!built("kvtest.kv")) GTEST_SKIP() << "kvtest.kv not built";
    const std::string base = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-kvtest-small";
    const std::string png = base + ".png", pfm = base + ".pfm";
    // Removes any earlier PNG so that readPng cannot pass on a file this run did not write.
    std::remove(png.c_str());
    CommandResult r = kvrender("scenes/kvtest.json -o '" + png + "' --size 32x24 --spp 1 --threads 3 --dump-float '" + pfm + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, png + "\n");
    kvr::ImageBuffer a, b;
    std::string error;
    ASSERT_TRUE(kvr::ImageBuffer::readPng(png, a, error)) << error;
    ASSERT_TRUE(kvr::ImageBuffer::readFloatMap(pfm, b, error)) << error;
    EXPECT_EQ(a.width(), 32u);
    EXPECT_EQ(a.height(), 24u);
    kvr::ImageDifference d = kvr::compareImages(a, b, 1.0);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.fractionAbove, 0.0);
    // An output directory that does not exist gives status 1 and names the path; --size 8x8 keeps
    // that run short.
    CommandResult unwritable = kvrender("scenes/kvtest.json -o /no/such/dir/x.png --size 8x8 --quiet");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write PNG file '/no/such/dir/x.png'"), std::string::npos) << unwritable.err;
}

// kvrender with `args`, its PNG written to standard output: a pipe that holds
// one page, so that, the render drawn, it waits there with every thread it
// started, counted then as the system lists them.
struct ThreadsSeen {
    kvt::test::Ending ending;
    // Entries of /proc/<pid>/task counted once the first output bytes arrive; it stays 0 if the
    // pipe fails or nothing arrives in time.
    size_t threads = 0;
};
// Makes a close-on-exec pipe and shrinks it to 4096 bytes, then hands its write end to kvrender as
// stdout through "-o /dev/stdout". When the first bytes are readable it counts the child's tasks,
// then drains the pipe and collects the ending. If pipe2 fails it returns at once with a count of
// 0.
ThreadsSeen renderCountingThreads(const std::vector<std::string>& args) {
    ThreadsSeen seen;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return seen;
    ::fcntl(pipe[0], F_SETPIPE_SZ, 4096);
    const std::string errPath = kvt::test::tempPath("threads.err");
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", "/dev/stdout"});
    const pid_t child = kvt::test::startKvrender(all, errPath, pipe[1]);
    ::close(pipe[1]);
    pollfd ready{pipe[0], POLLIN, 0};
    // Waits up to 120000 ms for output; on a timeout or an error nothing is counted, so the
    // caller's EXPECT_GE fails.
    if (::poll(&ready, 1, 120000) == 1)
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/task"))
            ++seen.threads;
    char buffer[4096];
    // Drains until EOF or an error, so the child can finish writing and exit before endingOf
    // collects its status and stderr.
    while (::read(pipe[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipe[0]);
    seen.ending = kvt::test::endingOf(child, errPath);
    return seen;
}

// Asks in turn for 5, 12, 1 and 0 threads; 0 stands for cores(). With cores() at 2, a request of 0
// expects 2 threads and the stderr ending "on 2 threads\n".
TEST(Kvrender, RunsTheThreadsAskedAlsoBeyondTheCoresAndSaysHowMany) {
    if (!built("kvtest.kv")) GTEST_SKIP() << "kvtest.kv not built";
    kvt::test::FewCores two(2);
    const uint32_t cores = uint32_t(two.cores());
    for (uint32_t threads : {5u, 12u, 1u, 0u}) {
        const ThreadsSeen seen =
            renderCountingThreads({"scenes/kvtest.json", "--size", "160x120", "--spp", "1", "--threads",
                                   std::to_string(threads)});
        const kvt::test::Ending& e = seen.ending;
        ASSERT_EQ(e.code, 0) << e.err;
        // The threads that worked, the process's own among them: as many as
        // asked, beyond the cores too (the threading library keeps them).
        const uint32_t ran = threads == 0 ? cores : threads;
        // At least, not exactly, because the task list also holds the process's own thread and any
        // others it started.
        EXPECT_GE(seen.threads, ran) << threads << " threads asked";
        // One line, kvrender's own, with that count: nothing from the threading library.
        const std::string said = std::to_string(ran) + (ran == 1 ? " thread\n" : " threads\n");
        const std::string summary = "kvrender: 160x120, 1 samples per pixel, ";
        EXPECT_EQ(e.err.substr(0, summary.size()), summary) << e.err;
        // Exactly one newline means stderr is the summary line alone.
        EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
        // Compares the last said.size()+3 characters, the 3 covering "on ". For 12 threads, said
        // is "12 threads\n" (11 characters), so the last 14 must read "on 12 threads\n". std::min
        // keeps substr in range when stderr is shorter.
        EXPECT_EQ(e.err.substr(e.err.size() - std::min(e.err.size(), said.size() + 3)), "on " + said) << e.err;
    }
}

// --list on a built plug-in prints its servers, tags, channel count and packet layout with status
// 1 never reached. A missing plug-in and a file that is not a library both give status 1, each
// with its own message.
TEST(Kvrender, ListsServersTagsAndChannels) {
    if (!built("tepidon.kv")) GTEST_SKIP() << "tepidon.kv not built";
    CommandResult r = kvrender("--list tepidon.kv");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* text : {"server \"gooch\"", "server \"gooch.packet\"", "server \"GoochPFX\"",
                             "vpacket.category      sample", "channels of item type \"material.gooch\" (13)",
                             "warmColor.B", "packet size 48 bytes", "effect on packet \"gooch.packet\", 4 values"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    CommandResult missing = kvrender("--list nothing-here.kv");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("plug-in 'nothing-here.kv' not found"), std::string::npos) << missing.err;
    CommandResult notLib = kvrender("--list scenes/gooch.json");
    EXPECT_EQ(notLib.status, 1);
    EXPECT_NE(notLib.err.find("not a loadable library"), std::string::npos) << notLib.err;
}

TEST(Kvrender, ListsLongNamesApartFromTheirTypes) {
    if (!built("screenmoor.kv")) GTEST_SKIP() << "screenmoor.kv not built";
    CommandResult r = kvrender("--list screenmoor.kv");
    ASSERT_EQ(r.status, 0) << r.err;
    // A 22-letter value name once ran into its type ("halftone2SpecularLevelpercent").
    EXPECT_NE(r.out.find("  halftone2SpecularLevel  percent   flags 0x30\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  halftone2CellOffset     float     flags 0x30\n"), std::string::npos) << r.out;
}

// Light of intensity 1e30 on a surface of diffuse 1e30 (both within the
// scene's bounds) gives the stipple an infinite diffuse result in scratch
// mode: those samples are counted and drawn black, and none is held at the
// largest float instead.
TEST(Kvrender, InfiniteShadingFromTheHostIsCountedNotHeld) {
    // Needs dotmire.kv, whose stipple server meets the 1e30 light and diffuse values set below.
    if (!built("dotmire.kv")) GTEST_SKIP() << "dotmire.kv not built";
    const std::string scene = writeScene("infinite-light.json", R"({
        "materials": {"dots": {"plugin": "dotmire.kv", "server": "stipple", "channels": {"colorMode": 2}}},
        "camera": {"position": [0, 0, 5], "target": [0, 0, 0], "up": [0, 1, 0], "focalLen": 0.035},
        "objects": [{"shape": "sphere", "material": "dots", "surface": {"diffuse": [1e30, 1e30, 1e30]}}],
        "lights": [{"type": "distant", "direction": [0, 0, -1], "colour": [1, 1, 1], "intensity": 1e30}]})");
    const std::string base = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-infinite";
    const std::string png = base + ".png", pfm = base + ".pfm";
    // The render still succeeds with status 0; the non-finite samples only raise a warning on
    // stderr.
    CommandResult r = kvrender("'" + scene + "' -o '" + png + "' --size 64x64 --spp 1 --dump-float '" + pfm + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kvrender: warning: material 'dots': "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" samples not finite, drawn black (first at pixel "), std::string::npos) << r.err;
    kvr::ImageBuffer dump;
    std::string error;
    ASSERT_TRUE(kvr::ImageBuffer::readFloatMap(pfm, dump, error)) << error;
    // Counts, over every pixel, the colour components that are not finite and the finite ones at
    // 3.4e38 or beyond, which is about the largest float.
    int infinite = 0, held = 0;
    for (uint32_t y = 0; y < dump.height(); ++y)
        for (uint32_t x = 0; x < dump.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                // Only the first three channels of each pixel are read.
                const float v = dump.at(x, y)[c];
                infinite += !std::isfinite(v);
                held += std::isfinite(v) && std::fabs(v) >= 3.4e38f;
            }
    EXPECT_GT(infinite, 0);
    // The float dump keeps the infinite values while none was clamped to the largest float.
    EXPECT_EQ(held, 0);
}

}  // namespace
