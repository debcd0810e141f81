// The program without a display, as a script starts it: the unattended
// firmware update on the simulated sensor, with the settings file in the
// ways a user's folder may hold it, with arguments that hold blanks, quotes
// and '=', and with a container too large to unpack.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "program_support.h"
#include "run_mode_table.h"

namespace {

using namespace programtest;

std::string Payload(const std::string& file) { return ReadText(file).substr(236); }

// A container of a few hundred kilobytes whose second item unpacks to an
// image of 65 MiB behind its header, one MiB more than a sensor's largest
// image: the header of a container, then a zip archive of part1.zul and
// images/huge.zul. False when it could not be written.
bool WriteOversizedContainer(const fs::path& target) {
    const fs::path archive = target.string() + ".zip";
    const std::string part = ReadText(FirmwareSample("part1.zul"));
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    const auto add = [zip](const char* name, const std::string& head, std::size_t zeros) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) != ZIP_OK)
            return false;
        bool written = zipWriteInFileInZip(zip, head.data(), static_cast<unsigned>(head.size())) == ZIP_OK;
        const std::string block(std::size_t{1} << 20, '\0');
        for (std::size_t left = zeros; written && left > 0;) {
            const std::size_t piece = std::min(left, block.size());
            written = zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(piece)) == ZIP_OK;
            left -= piece;
        }
        return zipCloseFileInZip(zip) == ZIP_OK && written;
    };
    const bool added = add("part1.zul", part, 0) && add("images/huge.zul", part.substr(0, 236), 65u << 20);
    if (zipClose(zip, nullptr) != ZIP_OK || !added) return false;
    WriteText(target, ReadText(FirmwareSample("container3.zul")).substr(0, 236) + ReadText(archive));
    return fs::remove(archive);
}

// Any exit status but 0, of a program that ended by itself.
constexpr int kFails = -2;

// The program behind a bound on the size of every file it writes:
// bash's ulimit -f counts KiB.
std::vector<std::string> WithFileSizeLimit(std::uintmax_t kib) {
    return {"bash", "-c", "ulimit -f \"$1\" && shift && exec \"$@\"", "bash", std::to_string(kib)};
}

class UnattendedRun : public ::testing::Test {
protected:
    // UPDATE=<file> AUTOCLOSE (or the arguments given) without a display,
    // with the environment entries given, behind the launcher given;
    // answers the exit status.
    int Update(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
               const std::vector<std::string>& launcher = {}) {
        std::vector<std::string> entries = folder.Environment();
        entries.insert(entries.end(), environment.begin(), environment.end());
        ProgramRun run;
        if (!run.Start(arguments, entries, folder.Root() / "run", false, launcher)) return -1;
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
    const fs::path blanks = folder.Root() / "my files" / "sample copy.zul";
    fs::create_directories(blanks.parent_path());
    fs::copy_file(FirmwareSample("sample.zul"), blanks);
    const fs::path oversized = folder.Root() / "large.zul";
    ASSERT_TRUE(WriteOversizedContainer(oversized));
    const fs::path temporary = folder.Root() / "tmp";

    enum class Also {
        Nothing,
        // The run changed no setting, so it writes no settings file.
        NoSettingsFile,
        // The run may write no file much beyond the largest image (64 MiB:
        // a larger write ends it with SIGXFSZ), and its temporary folder
        // stays empty.
        BoundedWrites,
    };
    const struct {
        const char* name;
        std::vector<std::string> update;  // the switch and its file, as the caller passes them
        int status;                       // or kFails
        const char* flashed;              // the sample whose payload the sensor holds; nullptr: none
        std::vector<std::string> told;    // in what the run wrote to its streams
        Also also;
    } cases[] = {
        {"plain", {"UPDATE=" + FirmwareSample("sample.zul")}, 0, "sample.zul", {}, Also::Nothing},
        {"container", {"UPDATE=" + FirmwareSample("container3.zul")}, 0, "part3.zul", {}, Also::Nothing},
        {"wrong product",
         {"UPDATE=" + FirmwareSample("wrong_product.zul")},
         kFails,
         nullptr,
         {},
         Also::Nothing},
        {"container without image",
         {"UPDATE=" + FirmwareSample("container_empty.zul")},
         kFails,
         nullptr,
         {},
         Also::Nothing},
        // A path with blanks in the switch line's quoted form, as a caller
        // passes it that quotes the value itself: the file is the text
        // between the quotes.
        {"quoted argument", {"UPDATE=\"" + blanks.string() + "\""}, 0, "sample.zul", {}, Also::Nothing},
        {"quoted after keyword",
         {"UPDATE", "\"" + blanks.string() + "\""},
         0,
         "sample.zul",
         {},
         Also::Nothing},
        // A folder is refused as the header check refuses an unreadable file.
        {"folder",
         {"UPDATE=" + FirmwareSample("")},
         kFails,
         nullptr,
         {"Unable to open file !"},
         Also::NoSettingsFile},
        // Refused by the size its archive names, naming the container and
        // the item, before anything is unpacked or sent.
        {"oversized image",
         {"UPDATE=" + oversized.string()},
         1,
         nullptr,
         {"An image of the firmware container is too large !", oversized.string(), "Item: images/huge.zul",
          "Image: 68157440 bytes"},
         Also::BoundedWrites},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.Sensor());
        fs::create_directories(folder.Sensor());
        fs::remove(folder.Settings());
        std::vector<std::string> arguments = c.update;
        arguments.push_back("AUTOCLOSE");
        int status = -1;
        if (c.also == Also::BoundedWrites) {
            fs::remove_all(temporary);
            fs::create_directories(temporary);
            status = Update(arguments, {"TMPDIR=" + temporary.string()}, WithFileSizeLimit(64 * 1024 + 1));
        } else {
            status = Update(arguments);
        }
        if (c.status == kFails)
            EXPECT_GT(status, 0) << err;
        else
            EXPECT_EQ(status, c.status) << err;
        EXPECT_EQ(folder.Flashed(), c.flashed ? Payload(FirmwareSample(c.flashed)) : std::string());
        for (const std::string& text : c.told)
            EXPECT_NE((out + err).find(text), std::string::npos) << out << err;
        if (c.also == Also::NoSettingsFile) {
            EXPECT_EQ((out + err).find("Unhandled"), std::string::npos) << out << err;
            EXPECT_FALSE(fs::exists(folder.Settings()));
        }
        if (c.also == Also::BoundedWrites) {
            EXPECT_TRUE(fs::is_empty(temporary)) << "files left in TMPDIR";
        }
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

// The rows of the run-mode table without a display.
class RunModesWithoutADisplay : public ::testing::TestWithParam<RunModeRow> {};

TEST_P(RunModesWithoutADisplay, DecideTheStatusAndWhereTheTextsGo) {
    const RunModeRow& row = GetParam();
    ProgramFolder folder;
    ProgramRun run;
    ASSERT_TRUE(run.Start(Arguments(row), folder.Environment(), folder.Root() / "run", false));
    EXPECT_EQ(run.Wait(), row.status) << run.Err();
    ExpectTexts(row, run.Out(), run.Err());
    // An interactive run needs the display it does not have.
    EXPECT_EQ(run.Err().find(kNoDisplay) != std::string::npos, row.mode == Mode::Interactive) << run.Err();
    EXPECT_EQ(!folder.Flashed().empty(), row.flashed);
}

INSTANTIATE_TEST_SUITE_P(Table, RunModesWithoutADisplay, ::testing::ValuesIn(RunModeRows(false)), RowName);

}  // namespace
