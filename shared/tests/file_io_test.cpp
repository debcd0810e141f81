/*
 * Tests the suite's file helpers on real temporary folders: reading whole files into strings or
 * byte vectors, checking, opening and mapping regular files, and replacing files atomically. Each
 * test makes its own Folder, whose destructor restores the owner's permissions and removes
 * everything, so tests that change modes still clean up. Refusals that depend on permissions run
 * inside AsOrdinaryUser, and the file size limit is set in a forked child so it never holds for
 * the test process. Most writing tests end by listing the folder to show that no temporary file is
 * left behind.
 */
#include "suite/FileIO.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/AsOrdinaryUser.h"

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    // mkdtemp replaces the XXXXXX in the pattern's own buffer, so the pattern becomes the created
    // folder's path; without a folder no test could run, hence the throw.
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "file-io-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        m_path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        // Owner permissions are added first because some tests leave the folder at 0555, where
        // remove_all could not delete its entries; errors are ignored so the destructor never
        // throws.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(File(name), std::ios::binary) << content;
        return File(name);
    }
    // Sorted, so tests can compare against a fixed list whatever order the directory yields.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Bytes come back unchanged, embedded NULs and CR LF included.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using testsupport::AsOrdinaryUser;

// Masking with 07777 drops the file type bits, leaving permission and special bits to compare with
// values such as 0640.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// ---------------------------------------------------------------- reading

struct ReadCase {
    const char* name;
    suite::FileFailure expected;
};

// Lets gtest print a case by its name.
void PrintTo(const ReadCase& readCase, std::ostream* out) { *out << readCase.name; }

class ReadWholeFileTable : public ::testing::TestWithParam<ReadCase> {};

// Returns the path of the named case, made inside 'folder'.
std::string MakeCase(const Folder& folder, const std::string& name) {
    // A NUL and a CR LF followed by 70000 bytes, 70005 in all, so both readers must keep every
    // byte of a file that is not tiny.
    if (name == "regular")
        return folder.Write("data.bin", std::string("a\0b\r\n", 5) + std::string(70000, 'x'));
    if (name == "empty") return folder.Write("empty.bin", "");
    if (name == "folder") return folder.Path();
    // A named pipe with no writer: opening it for reading in the usual way would wait for a
    // writer, so this case shows that the refusal comes without blocking.
    if (name == "fifo") {
        const std::string path = folder.File("pipe");
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    // A character device that never ends; it must be refused as notRegular, not read.
    if (name == "device") return "/dev/zero";
    // The path runs through a folder that does not exist, which still counts as notFound.
    if (name == "missing") return folder.File("missing/none.bin");
    // An unknown case name gives an empty path.
    return {};
}

TEST_P(ReadWholeFileTable, ReadsOrMapsRegularFilesAndRefusesTheRestWithoutBlocking) {
    const Folder folder;
    const std::string path = MakeCase(folder, GetParam().name);
    // Both outputs start out non-empty, so the test shows that a refusal leaves them empty and a
    // success replaces their contents rather than appending.
    std::string text = "left over";
    std::vector<std::uint8_t> bytes{1, 2, 3};
    const suite::FileResult asText = suite::ReadWholeFile(path.c_str(), text);
    const suite::FileResult asBytes = suite::ReadWholeFile(path.c_str(), bytes);
    EXPECT_EQ(asText.failure, GetParam().expected) << asText.Text();
    EXPECT_EQ(asBytes.failure, GetParam().expected);
    const std::string expected = GetParam().expected == suite::FileFailure::none ? Read(path) : "";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    // CheckRegularFile converts to true exactly for the cases that expect no failure.
    EXPECT_EQ(bool(suite::CheckRegularFile(path.c_str())), GetParam().expected == suite::FileFailure::none);

    suite::MappedFile mapped;
    EXPECT_EQ(mapped.Open(path.c_str()).failure, GetParam().expected);
    // A failed or empty mapping may give a null Data, which is swapped for "" so the string is
    // built from a valid pointer with Size 0.
    EXPECT_EQ(std::string(mapped.Data() == nullptr ? "" : mapped.Data(), mapped.Size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadWholeFileTable,
                         ::testing::Values(ReadCase{"regular", suite::FileFailure::none},
                                           ReadCase{"empty", suite::FileFailure::none},
                                           ReadCase{"folder", suite::FileFailure::notRegular},
                                           ReadCase{"fifo", suite::FileFailure::notRegular},
                                           ReadCase{"device", suite::FileFailure::notRegular},
                                           ReadCase{"missing", suite::FileFailure::notFound}),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder is 0755, so an ordinary user can reach the file, but the file is 0200, write only;
// the read must fail as accessDenied and keep EACCES as its error.
TEST(ReadWholeFile, AFileWithoutReadPermissionIsAccessDenied) {
    const Folder folder;
    const std::string path = folder.Write("secret.bin", "secret");
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        std::string content;
        const suite::FileResult result = suite::ReadWholeFile(path.c_str(), content);
        return result.failure == suite::FileFailure::accessDenied && result.error == EACCES;
    }));
}

// A successful open must give a blocking descriptor, with O_NONBLOCK cleared; a refused open sets
// fd to -1 and gives a text for each kind of refusal, and a null path counts as notFound.
TEST(OpenRegularFile, GivesABlockingDescriptorAndTextsForRefusals) {
    const Folder folder;
    int fd = -1;
    ASSERT_TRUE(suite::OpenRegularFile(folder.Write("a.txt", "abc").c_str(), fd));
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
    const suite::FileResult missing = suite::OpenRegularFile(folder.File("none").c_str(), fd);
    EXPECT_EQ(fd, -1);
    EXPECT_STREQ(missing.Text(), "No such file or directory");
    EXPECT_STREQ(suite::OpenRegularFile(folder.Path().c_str(), fd).Text(), "Is a directory");
    EXPECT_STREQ(suite::OpenRegularFile("/dev/null", fd).Text(), "Not a regular file");
    EXPECT_EQ(suite::OpenRegularFile(nullptr, fd).failure, suite::FileFailure::notFound);
}

// ---------------------------------------------------------------- writing

TEST(WriteFileAtomically, ReplacesAFileAndKeepsItsMode) {
    const Folder folder;
    const std::string path = folder.Write("sensor.cal", "previous contents");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The new content holds a NUL, so its length of 9 is given explicitly; the mode 0640 and a
    // folder holding only the target show that the old file's mode was kept and the temporary is
    // gone.
    ASSERT_TRUE(suite::WriteFileAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(Read(path), std::string("new\0bytes", 9));
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"sensor.cal"});
}

TEST(WriteFileAtomically, ANewFileGetsTheUsualMode) {
    const Folder folder;
    // With umask 022, a new file's default 0666 becomes 0644; the old mask is restored before any
    // assertion, so a failure cannot leave it changed.
    const mode_t mask = ::umask(022);
    const std::string path = folder.File("new.cfg");
    const suite::FileResult result = suite::WriteFileAtomically(path, "x");
    ::umask(mask);
    ASSERT_TRUE(result) << result.Text();
    EXPECT_EQ(ModeOf(path), 0644u);
}

TEST(WriteFileAtomically, FollowsSymbolicLinksAndKeepsThem) {
    const Folder folder;
    const std::string target = folder.Write("sensor.cal", "previous contents");
    // chain.cal leads to current.cal and then to sensor.cal, while dangling.cal points to
    // later.cal, which does not exist yet; the writes must reach sensor.cal, create later.cal, and
    // leave all three links as links.
    ASSERT_EQ(::symlink("sensor.cal", folder.File("current.cal").c_str()), 0);
    ASSERT_EQ(::symlink("current.cal", folder.File("chain.cal").c_str()), 0);
    ASSERT_EQ(::symlink("later.cal", folder.File("dangling.cal").c_str()), 0);

    ASSERT_TRUE(suite::WriteFileAtomically(folder.File("chain.cal"), "through two links"));
    ASSERT_TRUE(suite::WriteFileAtomically(folder.File("dangling.cal"), "created"));

    EXPECT_EQ(Read(target), "through two links");
    EXPECT_EQ(Read(folder.File("later.cal")), "created");
    for (const char* link : {"current.cal", "chain.cal", "dangling.cal"}) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.File(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"chain.cal", "current.cal", "dangling.cal",
                                                          "later.cal", "sensor.cal"}));
}

// The form an unpacker uses: nothing outside its folder is written through a
// link, and a read-only file is replaced by a writable one.
TEST(WriteFileAtomically, WithoutFollowingLinksOrKeepingModesReplacesTheNameItself) {
    const Folder folder;
    const std::string outside = folder.Write("outside.bin", "untouched");
    ASSERT_EQ(::symlink("outside.bin", folder.File("item.bin").c_str()), 0);
    const std::string readOnly = folder.Write("old.bin", "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // With followLinks off, the link item.bin itself is replaced by a regular file and outside.bin
    // stays untouched; with keepMode off, both files get 0644 under umask 022, even the one that
    // was 0444; refuseWriteProtected off lets that read-only file be replaced.
    suite::AtomicWriteOptions options;
    options.followLinks = false;
    options.keepMode = false;
    options.refuseWriteProtected = false;
    const mode_t mask = ::umask(022);
    // The && skips the second write when the first fails.
    const bool written = suite::WriteFileAtomically(folder.File("item.bin"), "item", options) &&
                         suite::WriteFileAtomically(readOnly, "new", options);
    ::umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(Read(outside), "untouched");
    EXPECT_EQ(Read(folder.File("item.bin")), "item");
    EXPECT_EQ(ModeOf(folder.File("item.bin")), 0644u);
    EXPECT_EQ(Read(readOnly), "new");
    EXPECT_EQ(ModeOf(readOnly), 0644u);
}

TEST(WriteFileAtomically, RefusesWhatIsNoRegularFileWithoutBlocking) {
    // A FIFO and the folder itself are both notRegular, a missing parent folder is notFound, and
    // the listing shows that no temporary file was left.
    const Folder folder;
    const std::string pipe = folder.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(suite::WriteFileAtomically(pipe, "x").failure, suite::FileFailure::notRegular);
    EXPECT_EQ(suite::WriteFileAtomically(folder.Path(), "x").failure, suite::FileFailure::notRegular);
    EXPECT_EQ(suite::WriteFileAtomically(folder.File("no/such/folder.cfg"), "x").failure,
              suite::FileFailure::notFound);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"pipe"});
}

// First the file is 0444 in a 0777 folder, refused at the open step; then the file is writable but
// the folder is 0555, so the temporary cannot be created and the refusal comes at the create step;
// neither changes the file or leaves anything behind.
TEST(WriteFileAtomically, AReadOnlyFileOrFolderStaysAsItIs) {
    const Folder folder;
    const std::string path = folder.Write("sensor.cal", "previous contents");
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        const suite::FileResult result = suite::WriteFileAtomically(path, "new");
        return result.failure == suite::FileFailure::accessDenied && result.step == suite::FileStep::open;
    }));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        const suite::FileResult result = suite::WriteFileAtomically(path, "new");
        return result.failure == suite::FileFailure::accessDenied && result.step == suite::FileStep::create;
    }));
    EXPECT_EQ(Read(path), "previous contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"sensor.cal"});
}

TEST(WriteFileAtomically, AFileSizeLimitLeavesTheOldFileAndNoTemporaryFile) {
    const Folder folder;
    const std::string path = folder.Write("sensor.cal", "previous contents");
    // The limit holds in a child process only, which reports by its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        // Exit status 2 marks a limit that could not be set; _exit leaves the child without
        // running the test framework's exit handlers.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        const suite::FileResult result = suite::WriteFileAtomically(path, std::string(100000, 'n'));
        ::_exit(result.failure == suite::FileFailure::fileTooLarge && result.step == suite::FileStep::write
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(path), "previous contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"sensor.cal"});
}

// A writer that is opened and written to but destroyed without committing must leave the old
// content, and its temporary, which lies in the target's own folder, must be gone.
TEST(AtomicFileWriter, AWriterNotCommittedLeavesTheOldFile) {
    const Folder folder;
    const std::string path = folder.Write("Tessaly.ini", "previous contents");
    {
        suite::AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str()));
        ASSERT_TRUE(writer.Write("half", 4));
        EXPECT_EQ(writer.Target(), path);
        EXPECT_EQ(fs::path(writer.Temporary()).parent_path(), fs::path(folder.Path()));
    }
    EXPECT_EQ(Read(path), "previous contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Tessaly.ini"});
}

}  // namespace
