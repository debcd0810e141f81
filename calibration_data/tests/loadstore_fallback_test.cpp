// Load with version fallback by error code, the older load forms, store by
// version and the file operations with their error records.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "loadstore_test_support.h"

namespace {

using lstest::PortableSet;
using lstest::Stored;
using lstest::TempFolder;

// Expects {code, text} with the text pointer itself.
#define EXPECT_QUORRA_ERROR_TEXT(expectedCode, expectedText, statement)           \
    do {                                                                          \
        try {                                                                     \
            statement;                                                            \
            ADD_FAILURE() << "no error thrown, expected code " << (expectedCode); \
        } catch (const MorvaneDLLError& error_) {                                 \
            EXPECT_EQ(error_.code, (expectedCode));                               \
            EXPECT_EQ(error_.text, (expectedText));                               \
        }                                                                         \
    } while (false)

// Returns a copy with bit 6 of the byte at 'at' inverted; XOR with 0x40 always changes the byte,
// and 'at' must lie inside the buffer.
std::string Flipped(std::string buffer, std::size_t at) {
    buffer[at] = static_cast<char>(buffer[at] ^ 0x40);
    return buffer;
}

// Each buffer fails with the code of its own header check rather than a later fallback's code, and
// the set keeps every value it had before the load.
TEST(LoadStoreFallback, FailuresAreNotTriedAsAnotherVersion) {
    const CQuorra before = FilledSet();
    struct Case {
        const char* what;
        std::string buffer;
        std::int32_t code;
    };
    // Stored gives the bytes a store in the named version yields, so each case starts from a
    // well-formed buffer and breaks one thing.
    const std::string v30 = Stored(PortableSet(), '3', '0');
    const std::string v2 = Stored(PortableSet(), '2', 'x');
    // Byte 15 holds the 2.x revision character, here replaced with '5'; the 64 bytes of 'x' end in
    // the archive reader, whose failures are all 101.
    const Case cases[] = {
        {"3.0 with a wrong checksum", Flipped(v30, 40), 208},
        {"31 bytes of a 2.x buffer", v2.substr(0, 31), 203},
        {"2.x with a wrong byte sum", Flipped(v2, 300), 208},
        {"2.x of revision 5", v2.substr(0, 15) + "5" + v2.substr(16), 206},
        {"neither signature nor archive", std::string(64, 'x'), 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the filled set, so a load that wrote anything before failing would show in the
        // dump.
        CQuorra set(before);
        EXPECT_QUORRA_ERROR(c.code, CQuorraUtil::LoadQorFromBuffer2(set, c.buffer));
        // Every parser tried stopped in its header checks.
        EXPECT_EQ(CQuorraTestPeer::Dump(set), CQuorraTestPeer::Dump(before));
    }
}

// The older boolean form returns true for a 3.0 buffer and false for 2.x (read as revision 4);
// with the first flag false both give 205, and 3.1 gives 206 with any flags.
TEST(LoadStoreFallback, OlderFormsTry3And2Only) {
    const std::string v2 = Stored(PortableSet(), '2', 'x');
    const std::string v30 = Stored(PortableSet(), '3', '0');
    const std::string v31 = Stored(PortableSet(), '3', '1');
    CQuorra set;
    EXPECT_FALSE(CQuorraUtil::LoadQorFromBuffer(set, v2, true, true));
    EXPECT_EQ(set.GetVersionAndRevision(), std::make_tuple('2', '4'));
    EXPECT_QUORRA_ERROR(205, CQuorraUtil::LoadQorFromBuffer(set, v2, false, true));
    EXPECT_TRUE(CQuorraUtil::LoadQorFromBuffer(set, v30.data(), v30.size(), true, false));
    EXPECT_QUORRA_ERROR(205, CQuorraUtil::LoadQorFromBuffer(set, v30, false, false));
    EXPECT_QUORRA_ERROR(206, CQuorraUtil::LoadQorFromBuffer(set, v31, true, true));
    EXPECT_QUORRA_ERROR(206, CQuorraUtil::LoadQorFromBuffer(set, v31, false, true));
}

TEST(LoadStoreFallback, StoreByVersionCharacters) {
    const CQuorra set = PortableSet();
    std::string buffer;
    // A revision the version lacks gives 206, an unknown version 205; the string is still left at
    // the 3.0 maximum size after the failure.
    EXPECT_QUORRA_ERROR(206, CQuorraUtil::StoreQorToBuffer2(set, buffer, '3', '2'));
    EXPECT_EQ(buffer.size(), CQuorraUtil::maxQorFileSizeV3);
    EXPECT_QUORRA_ERROR(205, CQuorraUtil::StoreQorToBuffer2(set, buffer, '5', '0'));
    std::vector<char> room(100000);
    EXPECT_QUORRA_ERROR(206, CQuorraUtil::StoreQorToBuffer2(set, room.data(), room.size(), '3', 'x'));
    EXPECT_QUORRA_ERROR(205, CQuorraUtil::StoreQorToBuffer2(set, room.data(), room.size(), '1', '0'));

    // Version '2' ignores the revision character; the older form means 3.0 or 2.x.
    CQuorraUtil::StoreQorToBuffer2(set, buffer, '2', 'z');
    // Revision 'z' writes the same bytes as 2.4; the older store writes those bytes again with
    // false and the 3.0 bytes with true.
    EXPECT_EQ(buffer, Stored(set, '2', '4'));
    std::string older;
    CQuorraUtil::StoreQorToBuffer(set, older, false);
    EXPECT_EQ(older, buffer);
    CQuorraUtil::StoreQorToBuffer(set, older, true);
    EXPECT_EQ(older, Stored(set, '3', '0'));
    // The pointer form returns how many bytes it wrote, which the check uses to cut the room down.
    const std::size_t written = CQuorraUtil::StoreQorToBuffer(set, room.data(), room.size(), true);
    EXPECT_EQ(std::string(room.data(), written), older);

    std::string empty;
    // An empty string gives 202, the same code as a set too large for version 2 below.
    EXPECT_QUORRA_ERROR(202, set.FormatBuffer_3_0(empty));
}

// The pointer form offers the formatter at most its version's maximum size.
TEST(LoadStoreFallback, PointerFormOffersAtMostTheVersionsMaximum) {
    CQuorra large = PortableSet();
    // 3000 points of 52 bytes: more than the 131072 bytes of version 2.
    large.SetSParaFreqNumber(0, 3000);
    for (int p = 0; p < 3000; ++p) large.SetSParaFreq(0, p, 1e6 * (p + 1));
    std::vector<char> room(1000000);
    // The million bytes of room do not help: version 2 is offered at most its 131072 bytes and
    // fails with 202, while version 4 fits.
    EXPECT_QUORRA_ERROR(202, CQuorraUtil::StoreQorToBuffer2(large, room.data(), room.size(), '2', '0'));
    EXPECT_GT(CQuorraUtil::StoreQorToBuffer2(large, room.data(), room.size(), '4', '0'), 0u);
    std::string buffer;
    // The string form sizes the string to the version's maximum itself and fails the same way.
    EXPECT_QUORRA_ERROR(202, CQuorraUtil::StoreQorToBuffer2(large, buffer, '2', '4'));
}

// Names in the folder other than . and .., in readdir order; a folder that cannot be opened gives
// an empty list.
std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

TEST(LoadStoreFiles, StoreAndLoadThroughFiles) {
    TempFolder folder;
    const std::string path = folder.File("sensor.cal");
    // Each version is stored to the same path, so every store replaces the previous file.
    for (const auto& version : {std::make_pair('2', '4'), std::make_pair('3', '0'), std::make_pair('3', '1'),
                                std::make_pair('4', '0')}) {
        CQuorra set = PortableSet();
        CQuorraUtil::StoreQorToFile2(set, path.c_str(), version.first, version.second);
        EXPECT_EQ(lstest::ReadBytes(path), Stored(set, version.first, version.second));
        CQuorra loaded;
        // Loading reports the version it found, and the dumps compare everything but the version
        // fields.
        EXPECT_EQ(CQuorraUtil::LoadQorFromFile2(loaded, path.c_str()),
                  std::make_tuple(version.first, version.second));
        EXPECT_EQ(lstest::DumpWithoutVersion(loaded), lstest::DumpWithoutVersion(set));
    }
    CQuorra set = PortableSet();
    CQuorraUtil::StoreQorToFile(set, path.c_str(), false);
    CQuorra loaded;
    // The older load returns false for the 2.x file just written, and afterwards the folder holds
    // only the target, no leftover file.
    EXPECT_FALSE(CQuorraUtil::LoadQorFromFile(loaded, path.c_str(), true, true));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"sensor.cal"});
}

// Each error's text is the very pointer the caller passed, checked by address; code 1 marks a read
// failure, 2 a write failure, 208 a bad byte sum and 205 an unknown version.
TEST(LoadStoreFiles, FailuresCarryTheCallersPath) {
    TempFolder folder;
    const std::string missing = folder.File("missing.cal");
    const std::string inMissingFolder = folder.File("no/such/folder/x.cal");
    const std::string badSum = folder.File("bad.cal");
    lstest::WriteBytes(badSum, Flipped(Stored(PortableSet(), '2', 'x'), 300));
    CQuorra set = PortableSet();
    std::string content;

    EXPECT_QUORRA_ERROR_TEXT(1, missing.c_str(), CQuorraUtil::LoadQorFromFile2(set, missing.c_str()));
    EXPECT_QUORRA_ERROR_TEXT(1, missing.c_str(),
                             CQuorraUtil::LoadQorFromFile(set, missing.c_str(), true, true));
    EXPECT_QUORRA_ERROR_TEXT(1, missing.c_str(), CQuorraUtil::ReadFile(missing.c_str(), content));
    EXPECT_QUORRA_ERROR_TEXT(208, badSum.c_str(), CQuorraUtil::LoadQorFromFile2(set, badSum.c_str()));
    EXPECT_QUORRA_ERROR_TEXT(208, badSum.c_str(),
                             CQuorraUtil::LoadQorFromFile(set, badSum.c_str(), true, true));
    EXPECT_QUORRA_ERROR_TEXT(2, inMissingFolder.c_str(),
                             CQuorraUtil::StoreQorToFile2(set, inMissingFolder.c_str(), '3', '0'));
    // An unknown version still names the path in its error.
    EXPECT_QUORRA_ERROR_TEXT(205, badSum.c_str(),
                             CQuorraUtil::StoreQorToFile2(set, badSum.c_str(), '7', '0'));
    EXPECT_QUORRA_ERROR_TEXT(2, folder.Path().c_str(), CQuorraUtil::WriteFile(folder.Path().c_str(), "x"));
    // A folder opens like a file but cannot be read.
    EXPECT_QUORRA_ERROR_TEXT(1, folder.Path().c_str(), CQuorraUtil::ReadFile(folder.Path().c_str(), content));
    EXPECT_QUORRA_ERROR_TEXT(1, folder.Path().c_str(),
                             CQuorraUtil::LoadQorFromFile2(set, folder.Path().c_str()));
    // A FIFO is refused at once instead of waiting for a writer.
    const std::string pipe = folder.File("pipe.cal");
    // 0600 lets the owner read and write the FIFO; both load and store must fail at once instead
    // of blocking.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_QUORRA_ERROR_TEXT(1, pipe.c_str(), CQuorraUtil::LoadQorFromFile2(set, pipe.c_str()));
    EXPECT_QUORRA_ERROR_TEXT(2, pipe.c_str(), CQuorraUtil::StoreQorToFile2(set, pipe.c_str(), '3', '0'));
}

// A store through a link writes the file the link names and keeps the link;
// a file that may not be written is left as it is.
TEST(LoadStoreFiles, StoreFollowsLinksAndRespectsWriteProtection) {
    TempFolder folder;
    const std::string target = folder.File("sensor.cal");
    const std::string link = folder.File("current.cal");
    lstest::WriteBytes(target, "previous contents");
    // A relative link target resolves against the link's own folder, so it names sensor.cal beside
    // it.
    ASSERT_EQ(::symlink("sensor.cal", link.c_str()), 0);
    CQuorra set = PortableSet();
    CQuorraUtil::StoreQorToFile2(set, link.c_str(), '4', '0');
    struct stat info;
    // lstat looks at the link itself, where stat would follow it to the target.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(lstest::ReadBytes(target), Stored(set, '4', '0'));
    std::vector<std::string> entries = FolderEntries(folder.Path());
    // readdir order is unspecified, so the names are sorted before comparing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"current.cal", "sensor.cal"}));

    // The super-user may write any file, so the refusal shows only for others.
    if (::geteuid() == 0) return;
    // After 0444 the store through the link fails with code 2 and the link path, and the target
    // keeps the 4.0 bytes.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_QUORRA_ERROR_TEXT(2, link.c_str(), CQuorraUtil::StoreQorToFile2(set, link.c_str(), '2', '4'));
    EXPECT_EQ(lstest::ReadBytes(target), Stored(set, '4', '0'));
}

// A store that fails leaves the existing file as it was and no stray file.
TEST(LoadStoreFiles, FailedStoreKeepsTheExistingFile) {
    TempFolder folder;
    const std::string path = folder.File("sensor.cal");
    lstest::WriteBytes(path, "previous contents");
    CQuorra refused = PortableSet();
    refused.SetSParaDeviceNumber(2);  // version 2 holds one device
    // Code 214 for the device count comes with the path as text, and the old contents survive with
    // no other file beside them.
    EXPECT_QUORRA_ERROR_TEXT(214, path.c_str(),
                             CQuorraUtil::StoreQorToFile2(refused, path.c_str(), '2', '4'));
    EXPECT_EQ(lstest::ReadBytes(path), "previous contents");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"sensor.cal"});

    // The string built with an explicit size keeps the embedded NUL, so all 9 bytes must reach the
    // file.
    CQuorraUtil::WriteFile(path.c_str(), std::string("new\0bytes", 9));
    EXPECT_EQ(lstest::ReadBytes(path), std::string("new\0bytes", 9));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"sensor.cal"});
}

}  // namespace
