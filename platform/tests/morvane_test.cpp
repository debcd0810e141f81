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

std::string Data(const std::string& name) { return std::string(MORVANE_TEST_DATA) + "/" + name; }

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ErrorText(int status) {
    const int length = MorvaneDLL_error_text(status, 0, nullptr);
    std::vector<char> text(static_cast<std::size_t>(length));
    MorvaneDLL_error_text(status, length, text.data());
    return text.data();
}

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
        fs::copy_file(std::string(SUITE_SOURCE) + "/platform/simsensor/data/calibration.bin", backup);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Load(int& size) {
        size = 0;
        return MorvaneDLL_load_buf(backup.c_str(), &size);
    }
    CQuorra Stored() {
        CQuorra set;
        set.EnableUtf8Support(true);
        CQuorraUtil::LoadQorFromFile2(set, temp.c_str());
        return set;
    }
};

TEST_F(MorvaneFixture, RecalculatedDeviceCarriesTouchstoneValuesLimitsNamesAndDate) {
    int size = 0;
    ASSERT_EQ(Load(size), 0);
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
    EXPECT_NEAR(std::get<2>(set.GetSParaValue(d, 0, &SParaType::S11)), 0.002, 1e-6);
    EXPECT_EQ(set.GetCalLab(&CMeasurement::SPara), "Lab Süd");
    EXPECT_EQ(set.GetCalEng(&CMeasurement::SPara), "Eng");
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
    EXPECT_EQ(set.GetCalDate(&CMeasurement::SPara), today);
    EXPECT_TRUE(set.GetSParaCorrDef() & CQuorra::sParaCorr_activeAfterReset);
    EXPECT_EQ(set.GetSParaDefaultDevice(), d);

    // A second run under the same mnemonic replaces that device.
    ASSERT_EQ(MorvaneDLL_load_buf(temp.c_str(), &size), 0);
    ASSERT_EQ(
        MorvaneDLL_recal_s_para_buf(s2p.c_str(), nullptr, nullptr, nullptr, &lower, &upper, &active, "ATT10"),
        0);
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);
    EXPECT_EQ(Stored().GetSParaDeviceNumber(), d + 1);
}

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
    ASSERT_EQ(MorvaneDLL_load_buf((dir / "missing.bak").c_str(), &size), 1);
    std::ofstream(dir / "garbage.bak") << "not a calibration buffer";
    EXPECT_GE(MorvaneDLL_load_buf((dir / "garbage.bak").c_str(), &size), 200);

    ASSERT_EQ(Load(size), 0);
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
    for (const auto& c : cases)
        EXPECT_EQ(MorvaneDLL_recal_s_para_buf(c.s2p, c.unc, nullptr, nullptr, &lower, c.upper, &active, "X"),
                  c.expected)
            << c.s2p;

    // The held set is unchanged: storing it gives the original data set.
    std::ofstream(temp) << "old";
    EXPECT_NE(MorvaneDLL_store_buf((dir / "no/such/folder/x.bin").c_str(), size), 0);
    EXPECT_EQ(ReadBytes(temp), "old");
    ASSERT_EQ(MorvaneDLL_store_buf(temp.c_str(), size), 0);
    CQuorra original;
    CQuorraUtil::LoadQorFromFile2(original, backup.c_str());
    EXPECT_EQ(Stored().GetSParaDeviceNumber(), original.GetSParaDeviceNumber());
}

TEST(MorvaneErrorText, LengthFirstThenTextAlwaysTerminated) {
    const int length = MorvaneDLL_error_text(402, 0, nullptr);
    ASSERT_GT(length, 1);
    EXPECT_EQ(static_cast<int>(ErrorText(402).size()) + 1, length);
    EXPECT_EQ(ErrorText(12345), "An unknown error occured!");
    char small[5];
    EXPECT_EQ(MorvaneDLL_error_text(402, sizeof small, small), length);
    EXPECT_EQ(std::string(small).size(), 4u);
}

}  // namespace
