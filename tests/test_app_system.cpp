// The program's small system layer: child processes (how they end, being
// stopped, their output collected) and the checks on where outputs go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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

// Writable or not is what making a file there says, whoever runs the test:
// root makes files in a folder without write bits (and the picture with
// them), a read-only mount refuses root too, and the refusal gives the
// system's reason.
TEST(Files, WritableIsWhatMakingAFileSays) {
    const std::string root = testsupport::scratchDir("system_writable");
    struct Case {
        const char* name;
        mode_t folderMode;
        bool fileThere;  // a.png exists, without write bits
    } const cases[] = {{"open", 0755, false}, {"no_write_bits", 0555, false}, {"read_only_file", 0755, true}};
    for (const Case& c : cases) {
        const std::string dir = root + "/" + c.name, file = dir + "/a.png";
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        if (c.fileThere) {
            ::close(::open(file.c_str(), O_WRONLY | O_CREAT, 0444));
            ::chmod(file.c_str(), 0444);
        }
        ::chmod(dir.c_str(), c.folderMode);
        // The write itself: a new file in the folder, or the file opened for writing.
        const std::string probe = c.fileThere ? file : dir + "/probe";
        const int fd = ::open(probe.c_str(), c.fileThere ? O_WRONLY : O_WRONLY | O_CREAT | O_EXCL, 0644);
        const std::string reason = fd < 0 ? std::strerror(errno) : "";
        if (fd >= 0) ::close(fd);
        if (!c.fileThere) ::unlink(probe.c_str());
        const std::string answer = checkWritableFile(file, "--output");
        if (reason.empty()) {
            EXPECT_EQ(answer, "") << c.name;
        } else {
            EXPECT_NE(answer.find("not writable (" + reason + ")"), std::string::npos) << c.name << ": " << answer;
        }
        EXPECT_EQ(prepareFolder(dir, "--render").empty(), c.fileThere || reason.empty()) << c.name;
        ::chmod(dir.c_str(), 0755);
    }
    // A read-only mount, where one can be made (root in a mount namespace of its own).
    const std::string ro = root + "/read_only_mount";
    ASSERT_EQ(::mkdir(ro.c_str(), 0755), 0);
    const std::string check = "unshare -m sh -c 'mount -t tmpfs -o ro none " + ro + " && exec timeout -k 5 60 \"" LUMIVARRE_BIN "\" " +
                              "--screenshot 0 --output " + ro + "/a.png' 2>&1; echo \"exit $?\"";
    if (testsupport::capture("unshare -m true 2>&1 && echo yes") != "yes\n") {
        std::printf("no mount namespace here: the read-only mount is not tried\n");
        return;
    }
    const std::string out = testsupport::capture(check);
    EXPECT_NE(out.find("the folder " + ro + " is not writable (Read-only file system)"), std::string::npos) << out;
    EXPECT_NE(out.find("exit 1"), std::string::npos) << out;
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
