// The program's small system layer: child processes (how they end, being
// stopped, their output collected) and the checks on where outputs go.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/system/child_process.h"
#include "app/system/files.h"
#include "test_app_support.h"

TEST(ChildProcess, EndsWithItsCodeOrByASignal) {
    ChildProcess exits;
    ChildSetup onPath;
    onPath.searchPath = true;
    ASSERT_EQ(exits.start({"sh", "-c", "exit 3"}, onPath), 0);
    const ChildEnd code = exits.wait();
    EXPECT_TRUE(code.exited);
    EXPECT_EQ(code.code, 3);

    ChildProcess sleeper;
    ASSERT_EQ(sleeper.start({"/bin/sleep", "30"}), 0);
    ChildEnd end;
    EXPECT_FALSE(sleeper.ended(end)) << "still running";
    sleeper.stop();
    std::vector<ChildProcess> children = {sleeper};
    const std::vector<ChildEnd> ends = waitForChildren(children);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].exited) << "SIGTERM ended it";

    ChildProcess missing;
    EXPECT_NE(missing.start({"/nonexistent/program"}), 0);
    EXPECT_FALSE(missing.started());
}

TEST(ChildProcess, ToolOutputIsCollectedFromBothStreams) {
    std::string out;
    EXPECT_EQ(runTool({"sh", "-c", "echo one; echo two >&2; exit 5"}, out), 5);
    EXPECT_EQ(out, "one\ntwo\n");
    EXPECT_EQ(runTool({"lumivarre-no-such-tool"}, out), -1);
}

TEST(Files, OutputChecksNameTheProblem) {
    const std::string dir = testsupport::scratchDir("system_files");
    EXPECT_EQ(checkWritableFile(dir + "/a.png", "--output"), "");
    EXPECT_EQ(checkWritableFile(dir, "--output"), "--output " + dir + ": is a folder, not a file");
    EXPECT_EQ(checkWritableFile(dir + "/none/a.png", "--output"),
              "--output " + dir + "/none/a.png: the folder " + dir + "/none does not exist");
    EXPECT_EQ(prepareFolder(dir + "/x/y/z", "--render"), "");
    EXPECT_TRUE(isDir(dir + "/x/y/z"));
    EXPECT_EQ(checkWritableFile(dir + "/x/y/z/f", "--output"), "");
    EXPECT_EQ(parentDir("a.png"), ".");
    EXPECT_EQ(parentDir("/a.png"), "/");
    EXPECT_FALSE(programDir().empty());
    EXPECT_EQ(findOnPath("lumivarre-no-such-tool"), "");
    EXPECT_NE(findOnPath("sh"), "");
}

// What the Windows child sees is what CommandLineToArgvW makes of the line:
// blanks and quotes need quoting, and backslashes double only before a quote.
TEST(ChildProcess, WindowsCommandLineQuotesAsTheCRuntimeSplits) {
    struct Case {
        std::string arg, quoted;
    } const cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\file", "C:\\dir\\file"},
        {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"Z:\\r\xc3\xa9 s\xc3\xbc\\out.mkv", "\"Z:\\r\xc3\xa9 s\xc3\xbc\\out.mkv\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowsCommandLine({"C:\\Program Files\\x.exe", c.arg}), "\"C:\\Program Files\\x.exe\" " + c.quoted)
            << "argument [" << c.arg << "]";
    }
}
