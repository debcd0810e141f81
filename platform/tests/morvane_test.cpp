// The calibration calculation library: load a sensor's buffer, recalculate
// its S-parameter device from a Touchstone and an uncertainty file, store it,
// and the status texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "morvane/Morvane.h"
#include "quorra/Quorra.h"
#include "quorra/QuorraUtil.h"

namespace fs = std::filesystem;

namespace {

// Joins a file name onto the test data folder given by MORVANE_TEST_DATA.
std::string Data(const std::string& name) { return std::string(MORVANE_TEST_DATA) + "/" + name; }

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string, because
// the failed stream makes the iterator range empty.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses the two-call form of MorvaneDLL_error_text: a zero length with a null buffer answers the
// size needed, terminator included, and the second call fills a buffer of exactly that size.
// Building the string from text.data() stops at the first NUL.
std::string ErrorText(int status) {
    const int length = MorvaneDLL_error_text(status, 0, nullptr);
    std::vector<char> text(static_cast<std::size_t>(length));
    MorvaneDLL_error_text(status, length, text.data());
    return text.data();
}

// Each test gets its own folder, named by process id and test name, so tests and parallel runs
// never share files. backup holds a copy of the simulated sensor's calibration buffer, and temp is
// where the held set is stored.
struct MorvaneFixture : ::testing::Test {
    fs::path dir;
    fs::path backup, temp;
    std::string s2p = Data("attenuator_10db.s2p");
    std::string unc = Data("attenuator_10db.txt");

    void SetUp() override {
        dir = fs::temp_directory_path() / ("morvane_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        backup = dir / "sensor.bak";
        temp = dir / "$temp.bin";
        // copy_file throws if the copy fails, which fails SetUp before any test body runs.
        fs::copy_file(std::string(SUITE_SOURCE) + "/platform/simsensor/data/calibration.bin", backup);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Resets size first so that a failing load cannot leave an earlier value behind; on success
    // the library writes the buffer size into it.
    int Load(int& size) {
        size = 0;
        return MorvaneDLL_load_buf(backup.c_str(), &size);
    }
    // Reads back what store_buf wrote into a fresh set with UTF-8 support on, so that a lab name
    // such as "Lab Süd" compares equal.
    CQuorra Stored() {
        CQuorra set;
        set.EnableUtf8Support(true);
        CQuorraUtil::LoadQorFromFile2(set, temp.c_str());
        return set;
    }
};

// Load, recalculate, store, then read the stored file back and compare it field by field with the
// untouched backup.
TEST_F(MorvaneFixture, RecalculatedDeviceCarriesTouchstoneValuesLimitsNamesAndDate) {
    int size = 0;
    ASSERT_EQ(Load(size), 0);
    // The size the load reports is the byte length of the buffer file.
    EXPECT_EQ(size, static_cast<int>(fs::file_size(backup)));
    float lower = 1e-9f, upper = 0.5f;
    int active = 1;
    ASSERT_EQ(MorvaneDLL_recal_s_para_buf(s2p.c_str(), unc.c_str(), "Lab Süd", "Eng", &lower, &upper, &active,
                                          "ATT10"),
              0);
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);

    CQuorra set = Stored();
    CQuorra original;
    CQuorraUtil::LoadQorFromFile2(original, backup.c_str());
    EXPECT_EQ(set.GetVersionAndRevision(), original.GetVersionAndRevision());
    EXPECT_EQ(set.GetSerialNumber(), original.GetSerialNumber());
    // A new mnemonic appends one device, so d is the index of that new last device.
    ASSERT_EQ(set.GetSParaDeviceNumber(), original.GetSParaDeviceNumber() + 1);
    const std::int32_t d = set.GetSParaDeviceNumber() - 1;
    EXPECT_EQ(set.GetSPDMnemonic(d), "ATT10");
    EXPECT_FLOAT_EQ(static_cast<float>(set.GetSParaMinPower(d)), lower);
    EXPECT_FLOAT_EQ(static_cast<float>(set.GetSParaMaxPower(d)), upper);
    ASSERT_EQ(set.GetSParaFreqNumber(d), 3);
    EXPECT_NEAR(set.GetSParaFreq(d, 1), 1e9, 1);
    // Row 2 (6 GHz): S21 = 0.3120 - 0.080j, its uncertainty 0.009 (file column 2).
    const auto s21 = set.GetSParaValue(d, 2, &SParaType::S21);
    EXPECT_NEAR(std::get<0>(s21), 0.3120, 1e-6);
    EXPECT_NEAR(std::get<1>(s21), -0.080, 1e-6);
    EXPECT_NEAR(std::get<2>(s21), 0.009, 1e-6);
    // Row 0's S11 uncertainty comes from the uncertainty file, not from the Touchstone file.
    EXPECT_NEAR(std::get<2>(set.GetSParaValue(d, 0, &SParaType::S11)), 0.002, 1e-6);
    EXPECT_EQ(set.GetCalLab(&CMeasurement::SPara), "Lab Süd");
    EXPECT_EQ(set.GetCalEng(&CMeasurement::SPara), "Eng");
    // The calibration date is the local date of the recalculation, written as YYYY-MM-DD.
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
    EXPECT_EQ(set.GetCalDate(&CMeasurement::SPara), today);
    // active = 1 sets the active-after-reset bit, and the new device also becomes the default
    // device.
    EXPECT_TRUE(set.GetSParaCorrDef() & CQuorra::sParaCorr_activeAfterReset);
    EXPECT_EQ(set.GetSParaDefaultDevice(), d);

    // A second run under the same mnemonic replaces that device.
    ASSERT_EQ(MorvaneDLL_load_buf(temp.c_str(), &size), 0);
    // The uncertainty file, lab and engineer are null here; because the mnemonic "ATT10" already
    // exists, that device is replaced and the count stays at d + 1.
    ASSERT_EQ(
        MorvaneDLL_recal_s_para_buf(s2p.c_str(), nullptr, nullptr, nullptr, &lower, &upper, &active, "ATT10"),
        0);
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);
    EXPECT_EQ(Stored().GetSParaDeviceNumber(), d + 1);
}

// With every argument null except active, no device is read or added; only the correction flags
// gain the active-after-reset bit.
TEST_F(MorvaneFixture, KeepCurrentChangesOnlyTheActiveFlag) {
    int size = 0;
    ASSERT_EQ(Load(size), 0);
    int active = 1;
    ASSERT_EQ(
        MorvaneDLL_recal_s_para_buf(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &active, nullptr),
        0);
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);
    CQuorra original;
    CQuorraUtil::LoadQorFromFile2(original, backup.c_str());
    CQuorra set = Stored();
    EXPECT_EQ(set.GetSParaDeviceNumber(), original.GetSParaDeviceNumber());
    EXPECT_EQ(set.GetSParaCorrDef(), original.GetSParaCorrDef() | CQuorra::sParaCorr_activeAfterReset);
}

TEST_F(MorvaneFixture, FailuresAnswerTheirStatusAndKeepTheHeldSetAndTarget) {
    int size = 0;
    // A missing buffer file answers status 1.
    ASSERT_EQ(MorvaneDLL_load_buf((dir / "missing.bak").c_str(), &size), 1);
    std::ofstream(dir / "garbage.bak") << "not a calibration buffer";
    // A file that is not a calibration buffer answers a status of 200 or above.
    EXPECT_GE(MorvaneDLL_load_buf((dir / "garbage.bak").c_str(), &size), 200);

    ASSERT_EQ(Load(size), 0);
    // inverted equals lower (both 0), so an upper limit that is not above the lower one is refused
    // as an argument error.
    float lower = 0.0f, upper = 0.1f, inverted = 0.0f;
    int active = 0;
    const struct {
        const char* s2p;
        const char* unc;
        float* upper;
        int expected;
    } cases[] = {
        {unc.c_str(), nullptr, &upper, 402},      // an uncertainty file given as Touchstone
        {s2p.c_str(), s2p.c_str(), &upper, 402},  // a Touchstone file given as uncertainties
        {"/nonexistent.s2p", nullptr, &upper, 1},
        {s2p.c_str(), nullptr, &inverted, MORVANE_ERR_ARGUMENT},
    };
    // Every case uses mnemonic "X"; any case that was wrongly accepted would add a device and fail
    // the count check at the end.
    for (const auto& c : cases)
        EXPECT_EQ(MorvaneDLL_recal_s_para_buf(c.s2p, c.unc, nullptr, nullptr, &lower, c.upper, &active, "X"),
                  c.expected)
            << c.s2p;

    // The held set is unchanged: storing it gives the original data set.
    std::ofstream(temp) << "old";
    // Storing into a folder that does not exist fails, and temp must still hold "old", so a
    // failing store writes nothing to temp.
    EXPECT_NE(MorvaneDLL_store_buf((dir / "no/such/folder/x.bin").c_str(), size), 0);
    EXPECT_EQ(ReadBytes(temp), "old");
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);
    CQuorra original;
    CQuorraUtil::LoadQorFromFile2(original, backup.c_str());
    // None of the refused cases reached the held set, so the device count matches the original.
    EXPECT_EQ(Stored().GetSParaDeviceNumber(), original.GetSParaDeviceNumber());
}

// Hostile files: every value that would reach the device must be usable.
// A refusal names the file and the line, and the held set stays as it was.
TEST_F(MorvaneFixture, UnusableFileValuesAreRefusedByFileAndLine) {
    const std::string head =
        "! hostile file\n# GHz S RI R 50\n\n 0.1  0.010 0.002  0.3160 -0.010  0.3160 -0.010  0.012 0.001\n";
    const std::string goodUnc = "# HZ U\n 1e8 0.002 0.003 0.003 0.002\n";
    const struct {
        const char* name;
        std::string s2p;
        std::string unc;      // empty: none
        std::string refusal;  // empty: accepted
    } cases[] = {
        {"nan S21", head + " 1.0  0.020 0.004  nan -0.030  0.3155 -0.030  0.018 0.003\n", "",
         "line 5: the S21 value nan is not a finite number."},
        {"infinite S22", head + " 1.0  0.020 0.004  0.3155 -0.030  0.3155 -0.030  0.018 -inf\n", "",
         "line 5: the S22 value -inf is not a finite number."},
        {"nan frequency", head + " nan  0.020 0.004  0.3155 -0.030  0.3155 -0.030  0.018 0.003\n", "",
         "line 5: the frequency nan GHz is not a finite number."},
        {"negative frequency", head + " -1  0.020 0.004  0.3155 -0.030  0.3155 -0.030  0.018 0.003\n", "",
         "line 5: the frequency -1 GHz is negative."},
        {"dB beyond a double", "# MHz S DB R 50\n 1 -20 0 400 0 -20 0 7000 0\n", "",
         "line 2: the S22 value 7000 0 is too large."},
        {"negative uncertainty", head, goodUnc + " 1e9 0.004 -5 0.005 0.004\r\n",
         "line 3: the S21 uncertainty -5 is negative."},
        {"nan uncertainty", head, "! u\r\n# HZ U\r\n 1e8 nan 0.003 0.003 0.002\r\n",
         "line 3: the S11 uncertainty nan is not a finite number."},
        {"0 Hz, the DC point", "# HZ S RI R 50\n 0 0 0 1 0 1 0 0 0\n 1e9 0 0 1 0 1 0 0 0\n",
         "# HZ U\n 0 0 0 0 0\n", ""},
    };
    int size = 0;
    ASSERT_EQ(Load(size), 0);
    float lower = 0.0f, upper = 0.1f;
    int active = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are rewritten for every case; an empty uncertainty text is still written, but
        // a null path is passed in its place.
        const fs::path s2pFile = dir / "hostile.s2p", uncFile = dir / "hostile.txt";
        std::ofstream(s2pFile, std::ios::binary) << c.s2p;
        std::ofstream(uncFile, std::ios::binary) << c.unc;
        const int status =
            MorvaneDLL_recal_s_para_buf(s2pFile.c_str(), c.unc.empty() ? nullptr : uncFile.c_str(), nullptr,
                                        nullptr, &lower, &upper, &active, "HOSTILE");
        if (c.refusal.empty()) {
            EXPECT_EQ(status, 0);
            continue;
        }
        EXPECT_EQ(status, MORVANE_ERR_UNUSABLE_VALUE);
        // The file that the refusal must name is chosen by whether the expected text mentions an
        // uncertainty.
        const fs::path& named = c.refusal.find("uncertainty") != std::string::npos ? uncFile : s2pFile;
        // The detailed text is the quoted path, a comma and the refusal; only the DC-point case is
        // accepted, and it adds one device of 2 points.
        EXPECT_EQ(ErrorText(status), "\"" + named.string() + "\", " + c.refusal);
    }
    // Only the accepted file reached the held set: one device more than the sensor had.
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);
    CQuorra original;
    CQuorraUtil::LoadQorFromFile2(original, backup.c_str());
    const CQuorra stored = Stored();
    ASSERT_EQ(stored.GetSParaDeviceNumber(), original.GetSParaDeviceNumber() + 1);
    EXPECT_EQ(stored.GetSParaFreqNumber(stored.GetSParaDeviceNumber() - 1), 2);
}

// Refusals whose status is the reader's or the data set's own code carry a
// text of their own that names the file and the line, or the limit, instead
// of the status's plain text; the next call answers the plain text again.
TEST_F(MorvaneFixture, SyntaxErrorsAndOversizedDataSetsAreRefusedByFileLineOrLimit) {
    const std::string head =
        "# GHz S RI R 50\n 0.1  0.010 0.002  0.3160 -0.010  0.3160 -0.010  0.012 0.001\n";
    std::string manyPoints = "# HZ S RI R 50\n";
    // 90000 points at 1 to 90000 Hz, each in its own line after the header.
    for (int f = 1; f <= 90000; ++f) manyPoints += std::to_string(f) + " 0 0 1 0 1 0 0 0\n";
    const struct {
        const char* name;
        std::string s2p;
        int status;
        std::string refusal;  // after "\"<path>\""
    } cases[] = {
        {"last line cut to five numbers", head + " 1.0  0.020 0.004  0.3155 -0.030\n", 301,
         ", line 3: the line holds 5 numbers where a data line holds 9; noise data may only start at a "
         "frequency not above the last S-parameter frequency."},
        {"number beyond a double", head + " 1.0  0.020 0.004  1e400 -0.030  0.3155 -0.030  0.018 0.003\n",
         301, ", line 3: the number 1e400 is out of range."},
        {"S21 beyond a float", head + " 1.0  0.020 0.004  1e39 -0.030  0.3155 -0.030  0.018 0.003\n",
         MORVANE_ERR_UNUSABLE_VALUE, ", line 3: the S21 value 1e+39 -0.03 is too large."},
        {"more points than the sensor holds", manyPoints, 202,
         ": the data set with its 90000 points does not fit the sensor, whose calibration data buffer "
         "(version 3.1) holds at most 4194304 bytes."},
    };
    int size = 0;
    ASSERT_EQ(Load(size), 0);
    float lower = 0.0f, upper = 0.1f;
    int active = 0;
    const fs::path s2pFile = dir / "hostile.s2p";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // trunc makes sure that a shorter case does not keep the tail of the longer file written
        // before it.
        std::ofstream(s2pFile, std::ios::binary | std::ios::trunc) << c.s2p;
        const int status = MorvaneDLL_recal_s_para_buf(s2pFile.c_str(), nullptr, nullptr, nullptr, &lower,
                                                       &upper, &active, "HOSTILE");
        EXPECT_EQ(status, c.status);
        // Read right after the refusing call, the status text carries the path together with the
        // line or the limit.
        EXPECT_EQ(ErrorText(status), "\"" + s2pFile.string() + "\"" + c.refusal);
    }
    // A successful call in between; afterwards status 301 gives its plain text again, so the
    // detail lasts only until the next call.
    ASSERT_EQ(
        MorvaneDLL_recal_s_para_buf(s2p.c_str(), nullptr, nullptr, nullptr, &lower, &upper, &active, "X"), 0);
    EXPECT_EQ(ErrorText(301), "Syntax error in the Touchstone or uncertainty file.");
    // The refused files never reached the held set.
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);
    CQuorra original;
    CQuorraUtil::LoadQorFromFile2(original, backup.c_str());
    // Only the accepted "X" run added a device.
    EXPECT_EQ(Stored().GetSParaDeviceNumber(), original.GetSParaDeviceNumber() + 1);
}

// The length answered includes the terminator: a 5-byte buffer gets 4 characters and a NUL, and
// the call still answers the full length.
TEST(MorvaneErrorText, LengthFirstThenTextAlwaysTerminated) {
    const int length = MorvaneDLL_error_text(402, 0, nullptr);
    ASSERT_GT(length, 1);
    EXPECT_EQ(static_cast<int>(ErrorText(402).size()) + 1, length);
    // A status without a text of its own gets the general unknown-error text.
    EXPECT_EQ(ErrorText(12345), "An unknown error occured!");
    char small[5];
    EXPECT_EQ(MorvaneDLL_error_text(402, sizeof small, small), length);
    EXPECT_EQ(std::string(small).size(), 4u);
}

}  // namespace

// A failure the status alone cannot explain carries its detail in the text
// of that status, until the next call.
TEST_F(MorvaneFixture, FileFailuresAndOversizedDataSetsSayWhy) {
    int size = 0;
    // A missing file reports the system's reason after the plain text.
    ASSERT_EQ(MorvaneDLL_load_buf((dir / "missing.bak").c_str(), &size), MORVANE_ERR_FILE_READ);
    EXPECT_EQ(ErrorText(MORVANE_ERR_FILE_READ), "The file could not be read: No such file or directory.");

    ASSERT_EQ(Load(size), 0);
    EXPECT_EQ(MorvaneDLL_store_buf((dir / "no/such/folder/x.bin").c_str(), size), MORVANE_ERR_FILE_WRITE);
    EXPECT_EQ(ErrorText(MORVANE_ERR_FILE_WRITE), "The file could not be written: No such file or directory.");
    // The next call's failure of the same status is not explained by the last one's detail.
    float lower = 0.0f, upper = 0.1f;
    int active = 0;
    // This failure has the same status, but its text must not carry the earlier detail.
    ASSERT_EQ(MorvaneDLL_recal_s_para_buf("/nonexistent.s2p", nullptr, nullptr, nullptr, &lower, &upper,
                                          &active, "X"),
              MORVANE_ERR_FILE_READ);
    EXPECT_EQ(ErrorText(MORVANE_ERR_FILE_READ), "The file could not be read.");

    // Devices of many points until the data set outgrows its buffer.
    const fs::path big = dir / "big.s2p";
    {
        std::ofstream out(big);
        out << "# HZ S RI R 50\n";
        // 20000 points, from 1 MHz in steps of 1 kHz.
        for (int p = 0; p < 20000; ++p) out << (1e6 + p * 1000.0) << " 0.01 0 0.3 0 0.3 0 0.01 0\n";
    }
    int status = 0;
    // Each pass adds a device under a new name (BIG0, BIG1, …), so nothing is replaced and the set
    // grows until the recalculation or the store answers 202; at most 20 devices are tried.
    for (int d = 0; d < 20 && status == 0; ++d) {
        // The recalculation refuses a data set that would not fit; storing checks again.
        const std::string name = "BIG" + std::to_string(d);
        status = MorvaneDLL_recal_s_para_buf(big.c_str(), nullptr, nullptr, nullptr, &lower, &upper, &active,
                                             name.c_str());
        if (status == 0) status = MorvaneDLL_store_buf(temp.c_str(), size);
    }
    ASSERT_EQ(status, 202);
    // The size refusal names the buffer limit in bytes.
    EXPECT_NE(ErrorText(202).find("4194304 bytes"), std::string::npos) << ErrorText(202);
}
