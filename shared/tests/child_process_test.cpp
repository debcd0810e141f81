// How a test starts another program: its exit status, its streams, the
// environment it gets, and a wait that ends at its limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using testprocess::ChildProcess;
using testprocess::ChildStreams;

// Reads the file as raw bytes, so the child's output is compared exactly, line ends included.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ChildProcess, StatusStreamsAndEnvironmentAreTheProgramsOwn) {
    TempDir dir;
    const char* display = std::getenv("DISPLAY");
    const std::string ownDisplay = display ? display : "";
    // DISPLAY gets a known value so the cases can tell whether the child received it; the caller's
    // value is saved above and put back after the loop.
    setenv("DISPLAY", ":4711", 1);
    const struct {
        const char* script;
        bool withDisplay;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"echo \"$GIVEN\"; echo oops >&2; exit 3", true, 3, "given\n", "oops\n"},
        {"echo \"${DISPLAY-none}\"", true, 0, ":4711\n", ""},
        {"echo \"${DISPLAY-none}\"", false, 0, "none\n", ""},
        {"read line; echo \"[$line]\"", true, 0, "[]\n", ""},  // standard input: /dev/null
    };
    // Each case runs its script through sh with GIVEN added to the environment; withDisplay
    // decides whether DISPLAY reaches the child, which the second and third cases show as ":4711"
    // against "none".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ChildStreams streams;
        // With standard input on the null device, the fourth case's read gets end of input at
        // once, so the empty line prints as "[]".
        streams.input = ChildStreams::Input::Null;
        streams.out = dir.Path() + "/out";
        streams.err = dir.Path() + "/err";
        ChildProcess child;
        ASSERT_TRUE(child.Start({"sh", "-c", c.script}, {"GIVEN=given"}, streams, c.withDisplay));
        EXPECT_EQ(child.Wait(), c.status);
        EXPECT_EQ(ReadText(streams.out), c.out);
        EXPECT_EQ(ReadText(streams.err), c.err);
    }
    if (display)
        setenv("DISPLAY", ownDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// A held input keeps cat's standard input open, so cat is still running until CloseInput ends its
// input; it then exits with status 0.
TEST(ChildProcess, AHeldInputEndsWhenClosed) {
    ChildStreams streams;
    streams.input = ChildStreams::Input::Held;
    ChildProcess child;
    ASSERT_TRUE(child.Start({"cat"}, {}, streams));
    EXPECT_FALSE(child.Ended());
    child.CloseInput();
    EXPECT_EQ(child.Wait(), 0);
}

// A sleep far longer than the limit of 1 shows that Wait gives -1, calls the callback at least
// once while waiting, and leaves the child ended.
TEST(ChildProcess, AProgramStillRunningAtTheLimitIsStopped) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"sleep", "600"}));
    int looks = 0;
    EXPECT_EQ(child.Wait(1, [&] { ++looks; }), -1);
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(child.Ended());
}

// A program that cannot be started makes Start fail, counts as ended, and Wait then gives -1.
TEST(ChildProcess, AProgramThatIsNotThereDoesNotStart) {
    ChildProcess child;
    EXPECT_FALSE(child.Start({"/nonexistent/program"}));
    EXPECT_TRUE(child.Ended());
    EXPECT_EQ(child.Wait(), -1);
}

}  // namespace
