// tessaly S-PARAMETER=<s2p> S-UNCERTAINTIES=<txt> MINP= MAXP= MNEMONIC= AUTOCLOSE
// on the simulated sensor, without a display: the program ends by itself,
// with exit status 0 once the sensor holds the recalculated data set and 1
// after a failure that left the sensor's data as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "program_support.h"
#include "quorra/Quorra.h"
#include "quorra/QuorraUtil.h"
#include "simsensor/SimFlash.h"

namespace {

using namespace programtest;

std::string Data(const std::string& name) { return std::string(SPARAMETER_TEST_DATA) + "/" + name; }

class UnattendedSParameterUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        SimFlash flash(folder.Sensor().string());
        flash.Load();  // a new sensor: the real data set it comes with
        original.assign(flash.calibrationData.begin(), flash.calibrationData.end());
    }
    // Runs the program without a display; answers its exit status and keeps
    // what it wrote to its two streams in `out` and `err`.
    int Tessaly(const std::vector<std::string>& arguments) {
        ProgramRun run;
        if (!run.Start(arguments, folder.Environment(), folder.Root() / "run", false)) return -1;
        const int status = run.Wait(nullptr, 120);
        out = run.Out();
        err = run.Err();
        return status;
    }
    std::string File(const char* name) const { return (folder.Root() / name).string(); }
    std::string SensorBytes() const { return ReadText(folder.Sensor() / "calibration.bin"); }
    std::vector<fs::path> Backups() const {
        std::vector<fs::path> found;
        const fs::path dir = folder.Home() / "Tessaly" / "Backup";
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path());
        return found;
    }

    ProgramFolder folder;
    std::string original;
    std::string out;
    std::string err;
};

TEST_F(UnattendedSParameterUpdate, EndsWithZeroAndTheSensorHoldsTheNewDataSet) {
    ASSERT_EQ(Tessaly({"S-PARAMETER=" + Data("attenuator_10db.s2p"),
                       "S-UNCERTAINTIES=" + Data("attenuator_10db.txt"), "MINP=1.2345678e-6", "MAXP=0.2",
                       "MNEMONIC=ATT 10", "AUTOCLOSE"}),
              0);
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadText(backups[0]), original);

    const std::string stored = SensorBytes();
    CQuorra set;
    set.EnableUtf8Support(true);
    CQuorraUtil::LoadQorFromBuffer2(set, stored.data(), stored.size());
    const std::int32_t d = set.GetSParaDeviceNumber() - 1;
    ASSERT_GE(d, 0);
    EXPECT_EQ(set.GetSPDMnemonic(d), "ATT 10");
    // As given, not as a window would show it ("1.23457e-06").
    EXPECT_NEAR(set.GetSParaMinPower(d), 1.2345678e-6, 2e-13);
    EXPECT_NEAR(set.GetSParaMaxPower(d), 0.2, 1e-7);
    ASSERT_EQ(set.GetSParaFreqNumber(d), 3);
    EXPECT_NEAR(std::get<0>(set.GetSParaValue(d, 2, &SParaType::S21)), 0.3120, 1e-6);
    EXPECT_NEAR(std::get<2>(set.GetSParaValue(d, 2, &SParaType::S21)), 0.009, 1e-6);
    EXPECT_EQ(set.GetCalLab(&CMeasurement::SPara), "user lab");
    EXPECT_EQ(set.GetCalEng(&CMeasurement::SPara), "user");
    EXPECT_EQ(set.GetCalDate(&CMeasurement::SPara).size(), 10u);
}

TEST_F(UnattendedSParameterUpdate, FailuresEndWithOneAndKeepTheSensorData) {
    const std::vector<std::vector<std::string>> runs{
        {"S-PARAMETER=" + Data("attenuator_10db.txt"), "MINP=0", "MAXP=0.1", "AUTOCLOSE"},
        {"S-PARAMETER=" + Data("attenuator_10db.s2p"), "MINP=0.1", "MAXP=0.1", "AUTOCLOSE"},
        {"S-PARAMETER=" + File("missing.s2p"), "MINP=0", "MAXP=0.1", "AUTOCLOSE"},
        {"S-PARAMETER=" + Data("attenuator_10db.s2p"), "MINP=0", "MAXP=200000", "AUTOCLOSE"},
    };
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments[0] + " " + arguments[2]);
        EXPECT_EQ(Tessaly(arguments), 1);
        EXPECT_EQ(SensorBytes(), original);
    }
}

// ---- refusals of the unattended run: what went wrong goes to standard
// error, naming the value or the file, and the sensor keeps its data ----

TEST_F(UnattendedSParameterUpdate, RefusalsGoToStandardErrorAndKeepTheSensorData) {
    const std::string s2p = "S-PARAMETER=" + Data("attenuator_10db.s2p");
    const std::string missing = File("missing.s2p");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } runs[] = {
        {{s2p, "MINP=abc", "MAXP=0.1", "AUTOCLOSE"}, "MINP=abc is not a number"},
        {{s2p, "MINP=0", "MAXP=0.2W", "AUTOCLOSE"}, "MAXP=0.2W is not a number"},
        {{s2p, "MINP=0", "MAXP=0.1", "MNEMONIC=" + std::string(200, 'M'), "AUTOCLOSE"},
         "longer than the 127 bytes"},
        {{s2p, "MINP=0.1", "MAXP=0.1", "AUTOCLOSE"}, "Please check the Nominal Power Limits"},
        {{s2p, "MINP=0", "MAXP=200000", "AUTOCLOSE"}, "Please enter a number between 0 and 100000."},
        {{"S-PARAMETER=" + missing, "MINP=0", "MAXP=0.1", "AUTOCLOSE"}, "'" + missing + "'"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments[1] + " " + run.arguments[2]);
        EXPECT_EQ(Tessaly(run.arguments), 1);
        EXPECT_NE(err.find(run.message), std::string::npos) << err;
        EXPECT_EQ(out.find(run.message), std::string::npos) << out;
        EXPECT_EQ(SensorBytes(), original);
    }
}

}  // namespace

// ---- a file value that no device may hold ----
// A Touchstone or uncertainty file with NaN, a negative frequency or a
// negative uncertainty is refused before anything is sent: exit status 1, a
// message naming the file and the line, and the sensor's data set byte for
// byte as it was.

namespace {

TEST_F(UnattendedSParameterUpdate, UnusableFileValuesEndWithOneAndTheSensorDataStays) {
    const std::string head =
        "! hostile\n# GHz S RI R 50\n 0.1 0.01 0.002 0.316 -0.01 0.316 -0.01 0.012 0.001\n";
    const struct {
        const char* name;
        std::string s2p;
        std::string unc;      // empty: none
        const char* refusal;  // behind the quoted path of the file it names
    } cases[] = {
        {"nan S21", head + " 1.0 0.02 0.004 nan -0.03 0.3155 -0.03 0.018 0.003\n", "",
         "line 4: the S21 value nan is not a finite number."},
        {"nan frequency", head + " nan 0.02 0.004 0.3155 -0.03 0.3155 -0.03 0.018 0.003\n", "",
         "line 4: the frequency nan GHz is not a finite number."},
        {"-1 GHz", head + " -1 0.02 0.004 0.3155 -0.03 0.3155 -0.03 0.018 0.003\n", "",
         "line 4: the frequency -1 GHz is negative."},
        {"uncertainty -5", head, "# HZ U\n 1e8 0.002 -5 0.003 0.002\n",
         "line 2: the S21 uncertainty -5 is negative."},
        {"uncertainty nan", head, "# HZ U\n 1e8 nan 0.003 0.003 0.002\n",
         "line 2: the S11 uncertainty nan is not a finite number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s2p = File("hostile.s2p"), unc = File("hostile.txt");
        std::ofstream(s2p, std::ios::binary) << c.s2p;
        std::ofstream(unc, std::ios::binary) << c.unc;
        std::vector<std::string> arguments{"S-PARAMETER=" + s2p, "MINP=1e-6", "MAXP=0.2", "AUTOCLOSE"};
        if (!c.unc.empty()) arguments.push_back("S-UNCERTAINTIES=" + unc);
        EXPECT_EQ(Tessaly(arguments), 1);
        const std::string output = err + out;
        EXPECT_NE(output.find("\"" + (c.unc.empty() ? s2p : unc) + "\", " + c.refusal), std::string::npos)
            << output;
        EXPECT_EQ(SensorBytes(), original);
    }
}

}  // namespace

// ---- files and values the update refuses before the sensor is asked ----
// Each refusal names what is refused on standard error, ends with status 1,
// leaves no backup behind and the sensor's data set as it was.

namespace {

const std::string kGoodS2p = "# GHz S RI R 50\n 0.1 0.01 0.002 0.316 -0.01 0.316 -0.01 0.012 0.001\n";
const std::string kGoodUnc = "# HZ U\n 1e8 0.002 0.003 0.003 0.002\n";

struct Refusal {
    const char* name;
    std::string s2p = kGoodS2p;         // the Touchstone file's text
    std::optional<std::string> unc;     // the uncertainty file's text, when one is given
    std::vector<std::string> switches;  // replace the limits "MINP=0 MAXP=0.2" or add to them
    std::string message;                // "%S" stands for the Touchstone file, "%U" for the uncertainty file
};

std::string Expand(std::string text, const std::string& s2p, const std::string& unc) {
    for (const auto& [mark, path] : {std::make_pair("%S", &s2p), std::make_pair("%U", &unc)})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, 2, *path);
    return text;
}

TEST_F(UnattendedSParameterUpdate, RefusedFilesAndValuesNameTheirCauseAndLeaveNoBackup) {
    const Refusal cases[] = {
        {"Touchstone version 2",
         "[Version] 2.0\n" + kGoodS2p + "[Number of Ports] 2\n",
         {},
         {},
         "'%S': The Touchstone file is in Touchstone version 2 format, which is not supported"},
        {"empty Touchstone file", "", {}, {}, "'%S': The Touchstone file is empty."},
        {"blank Touchstone file", "\n  \r\n", {}, {}, "'%S': The Touchstone file is empty."},
        {"byte-order mark",
         "\xEF\xBB\xBF" + kGoodS2p,
         {},
         {},
         "'%S': The Touchstone file starts with a byte-order mark"},
        {"no option line",
         " 0.1 0.01 0.002 0.316 -0.01 0.316 -0.01 0.012 0.001\n",
         {},
         {},
         "'%S': The option line of the Touchstone file is missing or corrupt."},
        {"syntax error in the uncertainties",
         kGoodS2p,
         "# HZ U\n 1e8 0.002 x 0.003 0.002\n",
         {},
         "'%U': Syntax error in the uncertainty file"},
        {"a line the reader cannot read",
         kGoodS2p + " 0.2 1.5 0.01 0.02 0.3\n",
         {},
         {},
         "'%S': Syntax error in the Touchstone file, line 3: the line holds 5 numbers where a data line "
         "holds 9; "
         "noise data may only start at a frequency not above the last S-parameter frequency."},
        {"repeated frequency",
         kGoodS2p + " 0.1 0.01 0.002 0.316 -0.01 0.316 -0.01 0.012 0.001\n",
         {},
         {},
         "\"%S\", line 3: the frequency 0.1 GHz is not above the frequency before it, 0.1 GHz."},
        {"falling uncertainty frequency",
         kGoodS2p,
         "# HZ U\n 2e8 0.002 0.003 0.003 0.002\n 1e8 0.002 0.003 0.003 0.002\n",
         {},
         "\"%U\", line 3: the frequency 1e+08 Hz is not above the frequency before it, 2e+08 Hz."},
        {"uncertainties without option line",
         kGoodS2p,
         " 1e8 0.002 0.003 0.003 0.002\n",
         {},
         "'%U': The option line of the uncertainty file is missing or corrupt."},
        {"uncertainties in Touchstone version 2",
         kGoodS2p,
         "[Version] 2.0\n" + kGoodUnc,
         {},
         "'%U': The uncertainty file is in Touchstone version 2 format"},
        {"empty uncertainty file", kGoodS2p, "", {}, "'%U': The uncertainty file is empty."},
        {"S-parameters as uncertainties", kGoodS2p, kGoodS2p, {}, "'%U': The file holds no uncertainties"},
        {"uncertainties as S-parameters", kGoodUnc, {}, {}, "'%S': The file holds no S-parameters"},
        {"lower limit below 0",
         kGoodS2p,
         {},
         {"MINP=-1"},
         "MINP=-1: Please enter a number between 0 and 100000."},
        {"upper limit too high",
         kGoodS2p,
         {},
         {"MAXP=1e6"},
         "MAXP=1e6: Please enter a number between 0 and 100000."},
        {"mnemonic outside Latin-1",
         kGoodS2p,
         {},
         {"MNEMONIC=\xE2\x82\xACuro"},
         "The mnemonic \"\xE2\x82\xACuro\" holds the character \"\xE2\x82\xAC\", which a calibration data "
         "set "
         "cannot store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s2p = File("device.s2p"), unc = File("device.txt");
        std::ofstream(s2p, std::ios::binary | std::ios::trunc) << c.s2p;
        std::vector<std::string> arguments{"S-PARAMETER=" + s2p, "MINP=0", "MAXP=0.2", "AUTOCLOSE"};
        if (c.unc) {
            std::ofstream(unc, std::ios::binary | std::ios::trunc) << *c.unc;
            arguments.push_back("S-UNCERTAINTIES=" + unc);
        }
        for (const std::string& given : c.switches) {
            const std::string name = given.substr(0, given.find('=') + 1);
            auto same = std::find_if(arguments.begin(), arguments.end(),
                                     [&](const std::string& a) { return a.rfind(name, 0) == 0; });
            if (same != arguments.end())
                *same = given;
            else
                arguments.push_back(given);
        }
        EXPECT_EQ(Tessaly(arguments), 1);
        EXPECT_NE(err.find(Expand(c.message, s2p, unc)), std::string::npos) << err;
        EXPECT_TRUE(Backups().empty());
        EXPECT_EQ(SensorBytes(), original);
    }
}

// A mnemonic with a character beyond ASCII names one device: a second run
// replaces it instead of adding another.
TEST_F(UnattendedSParameterUpdate, ASecondRunWithTheSameLatin1MnemonicReplacesItsDevice) {
    const std::vector<std::string> arguments{"S-PARAMETER=" + Data("attenuator_10db.s2p"), "MINP=0",
                                             "MAXP=0.2", "MNEMONIC=D\xC3\xA4mpfer", "AUTOCLOSE"};
    auto devices = [this] {
        const std::string stored = SensorBytes();
        CQuorra set;
        CQuorraUtil::LoadQorFromBuffer2(set, stored.data(), stored.size());
        std::vector<std::string> names;
        for (std::int32_t d = 0; d < set.GetSParaDeviceNumber(); ++d) names.push_back(set.GetSPDMnemonic(d));
        return names;
    };
    const auto before = devices();
    ASSERT_EQ(Tessaly(arguments), 0);
    const auto once = devices();
    ASSERT_EQ(once.size(), before.size() + 1);
    ASSERT_EQ(Tessaly(arguments), 0);
    EXPECT_EQ(devices(), once);
}

// The calculation library's own file failures say why, as the system says.
TEST_F(UnattendedSParameterUpdate, ATemporaryFileThatCannotBeWrittenIsRefusedWithTheReason) {
    // A folder that holds a file stands where the temporary file goes.
    const fs::path temp = folder.Home() / "Tessaly" / "$temp.bin";
    fs::create_directories(temp);
    std::ofstream(temp / "keep") << "x";
    EXPECT_EQ(Tessaly({"S-PARAMETER=" + Data("attenuator_10db.s2p"), "MINP=0", "MAXP=0.2", "AUTOCLOSE"}), 1);
    const std::string named = "'" + temp.string() + "': The file could not be written: ";
    const auto at = err.find(named);
    ASSERT_NE(at, std::string::npos) << err;
    // The reason follows, and it is the system's.
    EXPECT_GT(err.find('\n', at) - (at + named.size()), 2u) << err;
    EXPECT_EQ(SensorBytes(), original);
}

}  // namespace
