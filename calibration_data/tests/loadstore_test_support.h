#pragma once
// Helpers of the version 2.x, 4.0 and load/store tests: a data set that every
// buffer version can hold without loss (all values are exact in fixed point,
// float and 6-digit text), temporary folders, and running outside tools.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "model_test_support.h"
#include "quorra/Quorra.h"
#include "v3_test_support.h"

namespace lstest {

// Two channels; absolute and reflection tables on the same three
// frequencies without levels; temperature table 2 x 2 x 2; linearity
// 2 points of degree 2; one zero configuration; one S-parameter device.
inline CQuorra PortableSet() {
    CQuorra q;
    q.SetChannelNumber(2);
    q.SetSensorName("PS-Z51");
    q.SetStockNumber("1234.5678.02");
    q.SetAttribute("B7");
    q.SetSerialNumber("100017");
    q.SetCalDate(&CMeasurement::Misc, "2026-03-01");
    q.SetCalLab(&CMeasurement::Misc, "Lab M\xFCnchen");
    q.SetCalEng(&CMeasurement::Abso, "A. Smith");
    q.SetCalDate(&CMeasurement::Refl, "2026-03-02");
    q.SetCalDate(&CMeasurement::Temp, "2026-03-03");
    q.SetCalLab(&CMeasurement::Lin, "Lin Lab");
    q.SetCalDate(&CMeasurement::SPara, "2026-03-06");
    q.SetCalEng(&CMeasurement::SPara, "B. Jones");
    q.SetExpiryDate("2027-03-01");
    q.SetCertificateNo("Cert 7");
    q.SetZeroDefaultConfigNumber(1);
    q.SetZeroDefault(0, 0, CQuorra::Pair(0.5, -0.25));
    q.SetZeroDefault(0, 1, CQuorra::Pair(0.125, 0.0625));
    q.SetDiodeParam(0, DiodeParam{50.0f, 1.5f, 1.0625f, 0.25f, 0.00390625f, 2.5f, 0.5f, -0.75f});
    q.SetDiodeParam(1, DiodeParam{48.0f, 2.0f, 1.125f, 0.5f, 0.0078125f, 3.0f, -1.5f, 0.125f});
    q.SetPerChannelModelParam(0, PerChannelModelParam{0.5f, 0.25f, 0.125f, 100.0f, 200.0f});
    q.SetPerChannelModelParam(1, PerChannelModelParam{1.5f, 1.25f, 1.125f, 110.0f, 220.0f});
    q.SetGlobalModelParam(GlobalModelParam{0.0625f, 1.5f, -0.5f});
    q.SetMiscNum(MiscNum{12345, 296.25f, 5e7f, 0.125f, 2.0f});

    const double freqs[] = {1e6, 1e9, 2e9};
    q.SetAbsoCalPointNumber(3, 0);
    q.SetReflCalPointNumber(3, 0);
    for (int f = 0; f < 3; ++f) {
        q.SetAbsoFreq(f, freqs[f]);
        q.SetReflFreq(f, freqs[f]);
        for (int c = 0; c < 2; ++c)
            q.SetAbsoCF(f, 0, c, CQuorra::Pair(1.0 - f / 8.0 + c / 16.0, 0.0078125 * (f + 1)));
        q.SetReflCoeff(f, 0, CQuorra::Triple(0.125 * f, -0.0625, 0.03125));
    }
    v3test::FillTemperatureTable(q);
    q.SetIntPolyType(3);
    q.SetIntPolyDegree(2);
    q.SetLinCalPointNumber(2);
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 2; ++p) {
            q.SetLinLevel(c, p, 0.25 * (p + 1) + c / 64.0);
            q.SetLinSigma(c, p, 0.015625);
            for (int k = 0; k <= 2; ++k) q.SetLinCoeff(c, p, k, 0.5 * c - 0.125 * p + k / 32.0);
        }
    q.SetSParaCorrDef(CQuorra::sParaCorr_activeAfterReset | CQuorra::sParaCorr_deviceLocked);
    q.SetSParaDeviceNumber(1);
    q.SetSParaFreqNumber(0, 2);
    q.SetSPDMnemonic(0, "ATT 10 dB");
    q.SetSParaMinPower(0, 0.25);
    q.SetSParaMaxPower(0, 4.0);
    for (int p = 0; p < 2; ++p) {
        q.SetSParaFreq(0, p, 1e9 * (p + 1));
        q.SetSParaValue(0, p, &SParaType::S11, CQuorra::Triple(0.03125, -0.0625 * p, 0.001953125));
        q.SetSParaValue(0, p, &SParaType::S21, CQuorra::Triple(0.5, 0.25, 0.0078125));
        q.SetSParaValue(0, p, &SParaType::S12, CQuorra::Triple(0.5, -0.25, 0.0078125));
        q.SetSParaValue(0, p, &SParaType::S22, CQuorra::Triple(-0.03125, 0.0, 0.001953125));
    }
    return q;
}

using v3test::DumpWithoutVersion;

// A firmware update header: "arhdr_01" and 228 further bytes.
inline std::string ArHeader() {
    std::string header = "arhdr_01";
    header.resize(236, '\x5A');
    return header;
}

inline std::string Stored(const CQuorra& set, char version, char revision) {
    std::string buffer;
    CQuorraUtil::StoreQorToBuffer2(set, buffer, version, revision);
    return buffer;
}

// A folder of its own below the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
            "/quorra-test-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "no temporary folder";
        m_path = pattern;
    }
    ~TempFolder() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command line of the test's own; answers its exit status and
// fills 'output' with what it printed.
inline int RunTool(const std::string& command, std::string* output = nullptr) {
    std::string text;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    std::size_t read;
    while ((read = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, read);
    const int status = ::pclose(pipe);
    if (output != nullptr) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lstest
