// The measurement display's display-free presentation: simulated readings,
// log lines and the log file, the refresh period's limits, the analog bar.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CIniFile.h"
#include "lumetra/CMeasurementLog.h"
#include "lumetra/CSimulateMeas.h"
#include "lumetra/DisplayLayout.h"
#include "lumetra/DisplayPresentation.h"

namespace {

// Same setup as the measurement-state store fixture: a temporary folder whose Tessaly.ini backs
// the store, removed after each test.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-pres-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        const std::string ini = m_folder + "/Tessaly.ini";
        SetIniPathProvider([ini] { return ini; });
    }
    void TearDown() override {
        DeleteIniStore();
        SetIniPathProvider(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    std::string m_folder;
};

// Readings alternate between value 1 and value 2, so the third equals the first. With jitter, the
// default 0.1 is added to the first and taken from the second (2.1, 1.9). In dBm, 2 and 3 dBm
// become 10^0.2 and 10^0.3 mW, that is 1.5849e-3 and 1.9953e-3 W.
TEST(LumetraSimulation, AlternatesJittersAndConvertsDbm) {
    struct Case {
        bool jitter, inDbm;
        double first, second;
    } cases[] = {
        {false, false, 2.0, 3.0},
        {true, false, 2.1, 1.9},
        {false, true, 1.5848931924611134e-3, 1.9952623149688796e-3},
    };
    for (const auto& c : cases) {
        CSimulateMeas simulation;
        simulation.SetJitter(c.jitter);
        simulation.SetInDbm(c.inDbm);
        // ParseTexts turns the value and jitter texts into numbers; NextWatts works from the
        // parsed values.
        simulation.ParseTexts();
        // The three initializers of one declaration run in order, so a, b and again are the first
        // three readings.
        const double a = simulation.NextWatts(), b = simulation.NextWatts(), again = simulation.NextWatts();
        EXPECT_NEAR(a, c.first, 1e-12) << c.jitter << c.inDbm;
        EXPECT_NEAR(b, c.second, 1e-12) << c.jitter << c.inDbm;
        EXPECT_EQ(again, a);
    }
}

// The first block loads from an empty store, so it sees the defaults.
TEST_F(TempFolder, SimulationSettingsSurviveTheStoreAndLoadDefaults) {
    {
        CSimulateMeas loaded;
        CArchive load(CArchive::kLoad);
        loaded.Serialize(load);
        EXPECT_FALSE(loaded.IsActive());
        EXPECT_EQ(loaded.value1Text, "2.0");
        EXPECT_EQ(loaded.value2Text, "3.0");
        EXPECT_EQ(loaded.jitterText, "0.1");
        EXPECT_EQ(loaded.GetInterval(), 200u);
    }
    CSimulateMeas saved;
    saved.SetActivate(true);
    saved.SetJitter(true);
    saved.SetOpenOnStartup(true);
    saved.SetInDbm(true);
    saved.SetInterval(350);
    saved.value1Text = "-10";
    saved.jitterText = "0.5";
    CArchive store(CArchive::kStore);
    saved.Serialize(store);
    ASSERT_TRUE(DeleteIniStore());

    CSimulateMeas loaded;
    CArchive load(CArchive::kLoad);
    loaded.Serialize(load);
    EXPECT_TRUE(loaded.IsActive());
    EXPECT_TRUE(loaded.GetJitter());
    EXPECT_TRUE(loaded.GetOpenOnStartup());
    EXPECT_TRUE(loaded.GetInDbm());
    EXPECT_EQ(loaded.GetInterval(), 350u);
    // -10 dBm + 0.5 dB, parsed on load.
    EXPECT_NEAR(loaded.NextWatts(), std::pow(10.0, -0.95) * 1e-3, 1e-15);
}

// tm_isdst = -1 lets mktime decide whether daylight saving applies to that local date. The
// milliseconds are added afterwards because std::tm has no field for them.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int h, int m, int s, int ms) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(ms);
}

// The padding is stripped from the value. In watts the exponent is written as e-3 and the unit as
// plain W, even though the unit text says mW. With exponent 0 no suffix is added, and for dBm the
// -3 is ignored. The time follows as yy/mm/dd hh:mm:ss.mmm.
TEST(LumetraLog, LineCarriesSignValueExponentUnitAndTime) {
    const auto when = LocalTime(2026, 3, 7, 14, 5, 9, 42);
    CZulMeasState state;
    std::string text, unit;
    state.FormatValue(text, 5e-3);
    state.GetUnitText(unit);
    EXPECT_EQ(CMeasurementLog::FormatLine(state.GetSignChar(), text, state.GetUnit(), state.GetExponent(),
                                          unit, when),
              "+5.000e-3 W (26/03/07 14:05:09.042)\n");
    EXPECT_EQ(CMeasurementLog::FormatLine('+', "   2.500", 0, 0, "W", when),
              "+2.500 W (26/03/07 14:05:09.042)\n");
    EXPECT_EQ(CMeasurementLog::FormatLine('-', "    35.200", 1, -3, "dBm", when),
              "-35.200 dBm (26/03/07 14:05:09.042)\n");
}

TEST_F(TempFolder, LogWritesLinesAndStopsOnceItCannotWrite) {
    CMeasurementLog log;
    std::string error;
    ASSERT_TRUE(log.Open(m_folder + "/run.log", error)) << error;
    // GetFileName gives the name without its folder.
    EXPECT_EQ(log.GetFileName(), "run.log");
    ASSERT_TRUE(log.Write("+1 W (x)\n", error));
    log.Close();
    std::ifstream in(m_folder + "/run.log");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "+1 W (x)\n");

    // A folder that does not exist makes Open fail and leave a message in error.
    EXPECT_FALSE(log.Open(m_folder + "/missing/run.log", error));
    EXPECT_NE(error.find("Cannot create the log file"), std::string::npos);

    // A FIFO that nobody reads is refused at once instead of holding the window.
    const std::string fifo = m_folder + "/pipe.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    error.clear();
    EXPECT_FALSE(log.Open(fifo, error));
    EXPECT_NE(error.find("Cannot create the log file " + fifo), std::string::npos) << error;

    // A full device: the first failing line reports and closes the log.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full opens but every write fails with no space left, so the first Write reports. After
    // that the log is closed, and a further Write returns false with no message.
    ASSERT_TRUE(log.Open("/dev/full", error));
    error.clear();
    EXPECT_FALSE(log.Write("+1 W (x)\n", error));
    EXPECT_NE(error.find("Logging has stopped"), std::string::npos);
    EXPECT_FALSE(log.IsOpen());
    error.clear();
    EXPECT_FALSE(log.Write("+1 W (x)\n", error));
    EXPECT_TRUE(error.empty());
}

// An entry below 40, or one that is not a number, is refused with the minimum as value and
// message. One above 5000 is refused with the maximum.
TEST(LumetraRefreshRate, KeepsTheEntryBetweenFortyAndFiveThousand) {
    struct Case {
        const char* text;
        bool accepted;
        int value;
        const char* message;
    } cases[] = {
        {"39", false, 40, "Minimum: 40 ms"},
        {"40", true, 40, ""},
        {"5000", true, 5000, ""},
        {"5001", false, 5000, "Maximum: 5000 ms"},
        {"abc", false, 40, "Minimum: 40 ms"},
    };
    for (const auto& c : cases) {
        const RefreshRateCheck check = CheckRefreshRate(c.text);
        EXPECT_EQ(check.accepted, c.accepted) << c.text;
        EXPECT_EQ(check.value, c.value) << c.text;
        EXPECT_EQ(check.message, c.message) << c.text;
    }
}

// Watts: min 1e-10 and max 0.2 widen to whole decades, 100 pW to 1 W, which is 10 decades. 1e-5 W
// lies 5 decades above the left end, at position 50.
TEST(LumetraAnalogBar, ScaleAndMarkerForEachUnit) {
    CZulMeasState state;
    state.SetMinPower(1e-10);
    state.SetMaxPower(0.2);
    AnalogBarScale bar = ComputeAnalogBar(state, 1e-5);
    EXPECT_EQ(bar.count, 10);
    EXPECT_EQ(bar.decades, 10);
    EXPECT_NEAR(bar.position, 50.0, 1e-9);
    EXPECT_EQ(bar.right, "+1 W");
    EXPECT_EQ(bar.left, "+100 pW");

    // Below the range and non-positive readings keep the marker in the bar.
    EXPECT_EQ(ComputeAnalogBar(state, 0.0).position, 0.0);
    EXPECT_EQ(ComputeAnalogBar(state, 50.0).position, 100.0);

    // dBm: 1e-10 W is -70 dBm and 0.2 W is 10*log10(200) = 23.01 dBm, a span of 93.01 dB. The
    // count is floor(9.301) = 9 and 0 dBm lies at 70/93.01*100 = 75.26.
    state.SetUnit(CZulMeasState::kDbm);
    bar = ComputeAnalogBar(state, 1e-3);
    EXPECT_EQ(bar.left, "-70 dBm");
    EXPECT_EQ(bar.count, static_cast<int>(std::floor((10 * std::log10(200.0) + 70) / 10)));
    EXPECT_NEAR(bar.position, 70.0 * 100 / (10 * std::log10(200.0) + 70), 1e-9);

    // dB around a 1e-3 W reference: the reading is +0.05 dB on a -0.1 to +0.1 dB scale, so
    // (0.05+0.1)/0.2*100 = 75.
    state.SetUnit(CZulMeasState::kDb);
    state.SetReference(1e-3);
    bar = ComputeAnalogBar(state, 1e-3 * std::pow(10.0, 0.005));
    EXPECT_EQ(bar.left, "-0.1 dB");
    EXPECT_EQ(bar.right, "+0.1 dB");
    EXPECT_EQ(bar.count, 20);
    EXPECT_NEAR(bar.position, 75.0, 1e-6);

    // 0.95e-3 W against the 1e-3 W reference is -5 %. On the -10 to +10 % scale that gives
    // (−5+10)/20*100 = 25.
    state.SetUnit(CZulMeasState::kPercent);
    bar = ComputeAnalogBar(state, 0.95e-3);
    EXPECT_EQ(bar.left, "-10 %");
    EXPECT_EQ(bar.right, "+10 %");
    EXPECT_NEAR(bar.position, 25.0, 1e-6);
}

}  // namespace

namespace {

// A rectangle counts as inside when it lies wholly within the layout's width and height, starting
// at zero.
bool Inside(const DisplayRect& r, const DisplayLayout& layout) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= layout.width && r.y + r.height <= layout.height;
}
// Rectangles are treated as half-open, so two that only share an edge do not overlap.
bool Overlap(const DisplayRect& a, const DisplayRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Fields are only checked to lie on the picture. The frequency, offset and count controls and
// every button are also checked pairwise for overlap.
TEST(LumetraLayout, EverythingLiesOnThePictureAndNoControlsOverlap) {
    for (const bool alternative : {false, true}) {
        const DisplayLayout& layout = GetDisplayLayout(alternative);
        EXPECT_EQ(layout.width, alternative ? 325 : 640);
        EXPECT_EQ(layout.height, alternative ? 384 : 280);
        std::vector<DisplayRect> controls{layout.frequency, layout.offset, layout.count};
        for (const auto& b : layout.buttons) controls.push_back(b.rect);
        for (const auto& f : layout.fields) EXPECT_TRUE(Inside(f.rect, layout)) << f.control;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(Inside(controls[i], layout)) << alternative << " control " << i;
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(Overlap(controls[i], controls[j])) << alternative << " " << i << "/" << j;
        }
    }
}

}  // namespace
