// The program without a display, as a script starts it: the unattended
// firmware update on the simulated sensor, with the settings file in the
// ways a user's folder may hold it and with arguments that hold blanks,
// quotes and '='.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "program_support.h"

namespace {

using namespace programtest;

std::string Payload(const std::string& file) { return ReadText(file).substr(236); }

class UnattendedRun : public ::testing::Test {
protected:
    // UPDATE=<file> AUTOCLOSE (or the arguments given) without a display;
    // answers the exit status.
    int Update(const std::vector<std::string>& arguments) {
        ProgramRun run;
        if (!run.Start(arguments, folder.Environment(), folder.Root() / "run", false)) return -1;
        const int status = run.Wait();
        out = run.Out();
        err = run.Err();
        return status;
    }

    ProgramFolder folder;
    std::string out;
    std::string err;
};

// The exit status is the update's, and the sensor keeps exactly what was
// written into it: the payload of the image (of a container, its last one),
// or nothing after a failure.
TEST_F(UnattendedRun, EndsWithTheUpdatesStatusAndTheSensorKeepsWhatWasWritten) {
    const struct {
        const char* name;
        const char* file;  // "": the folder of the samples
        bool succeeds;
        const char* flashed;  // the sample whose payload the sensor holds; nullptr: none
    } cases[] = {
        {"plain", "sample.zul", true, "sample.zul"},
        {"container", "container3.zul", true, "part3.zul"},
        {"wrong product", "wrong_product.zul", false, nullptr},
        {"container without image", "container_empty.zul", false, nullptr},
        {"folder", "", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.Sensor());
        fs::create_directories(folder.Sensor());
        fs::remove(folder.Settings());
        const int status = Update({"UPDATE=" + FirmwareSample(c.file), "AUTOCLOSE"});
        if (c.succeeds)
            EXPECT_EQ(status, 0) << err;
        else
            EXPECT_GT(status, 0) << err;
        EXPECT_EQ(folder.Flashed(), c.flashed ? Payload(FirmwareSample(c.flashed)) : std::string());
        if (*c.file) continue;
        // A folder is refused as the header check refuses an unreadable
        // file; the run changed no setting, so it writes no settings file.
        EXPECT_NE((out + err).find("Unable to open file !"), std::string::npos) << out << err;
        EXPECT_EQ((out + err).find("Unhandled"), std::string::npos) << out << err;
        EXPECT_FALSE(fs::exists(folder.Settings()));
    }
}

TEST_F(UnattendedRun, ASettingsFileThatCannotBeRewrittenLeavesTheStatusToTheSensor) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> unchanged;
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"a dangling link", [](const fs::path& p) { fs::create_symlink("gone/Tessaly.ini", p); },
         [](const fs::path& p) { return fs::is_symlink(p) && !fs::exists(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.Settings());
        fs::remove_all(folder.Sensor());
        fs::create_directories(folder.Sensor());
        c.make(folder.Settings());
        EXPECT_EQ(Update({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}), 0) << err;
        EXPECT_EQ(folder.Flashed(), Payload(FirmwareSample("sample.zul")));
        EXPECT_NE(out.find("Programming finished!"), std::string::npos) << out;
        EXPECT_TRUE(c.unchanged(folder.Settings()));
    }
}

TEST_F(UnattendedRun, ASettingsFileIsLeftAloneWhenNoSettingChanged) {
    // As an editor of another system saves it: a byte-order mark, CRLF.
    const std::string stored =
        "\xEF\xBB\xBF[Ardeno]\r\nBackupPath=/srv/backups\r\n[UpdateSParam]\r\nDefault=1\r\n";
    WriteText(folder.Settings(), stored);
    ASSERT_EQ(Update({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}), 0) << err;
    EXPECT_EQ(ReadText(folder.Settings()), stored);
}

TEST_F(UnattendedRun, AnUnreadableSettingsFileIsKeptAsideNotEmptied) {
    const std::string cases[] = {
        std::string("binary\0data\x01\x02", 13),
        "BackupPath=/srv/backups\nno section at all\n",
    };
    for (const std::string& content : cases) {
        fs::remove_all(folder.Home() / "Tessaly");
        fs::create_directories(folder.Home() / "Tessaly");
        WriteText(folder.Settings(), content);
        EXPECT_EQ(Update({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}), 0) << err;
        const fs::path aside = folder.Settings().string() + ".unreadable";
        EXPECT_EQ(ReadText(aside), content);
        EXPECT_NE(err.find("It was kept as '" + aside.string() + "'"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(folder.Settings()));  // nothing changed, nothing written
    }
}

TEST_F(UnattendedRun, FileNamesWithBlanksQuotesAndEqualSignsRunUnattended) {
    const struct {
        const char* fileName;
        bool separate;  // UPDATE and the file as two arguments
    } cases[] = {
        {"my \"new\" fw.zul", false},
        {"a\"b.zul", false},
        {"=x \" y.zul", true},
        {"autoclose \"debug.zul", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        fs::remove_all(folder.Sensor());
        fs::create_directories(folder.Sensor());
        const fs::path file = folder.Root() / c.fileName;
        fs::copy_file(FirmwareSample("sample.zul"), file, fs::copy_options::overwrite_existing);
        const std::vector<std::string> arguments =
            c.separate ? std::vector<std::string>{"update", file.string(), "AUTOCLOSE"}
                       : std::vector<std::string>{"UPDATE=" + file.string(), "autoclose"};
        EXPECT_EQ(Update(arguments), 0) << err;
        EXPECT_EQ(err.find("needs a display"), std::string::npos) << err;
        EXPECT_EQ(err.find("Unknown command line switch"), std::string::npos) << err;
        EXPECT_EQ(folder.Flashed(), Payload(FirmwareSample("sample.zul")));
    }
}

}  // namespace
