/*
 * Test helpers shared by the data set model tests: an error-expectation macro, a peer that reads
 * CQuorra's members directly, a refusal checker and a filled sample set. CQuorraTestPeer::Dump
 * writes every member and the property tree into one string, so two sets count as equal when their
 * dumps match. ExpectRefusedWithoutChange relies on Dump to show that a failing call leaves no
 * trace on a copy of its start set. FilledSet sizes every table before writing any value, because
 * setters refuse indexes beyond the current sizes.
 */
#pragma once
// Shared helpers of the data set model tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "quorra/Quorra.h"

// Expects the statement to throw MorvaneDLLError with the code and no text.
#define EXPECT_QUORRA_ERROR(expectedCode, statement)                              \
    do {                                                                          \
        try {                                                                     \
            statement;                                                            \
            ADD_FAILURE() << "no error thrown, expected code " << (expectedCode); \
        } catch (const MorvaneDLLError& error_) {                                 \
            EXPECT_EQ(error_.code, (expectedCode));                               \
            EXPECT_EQ(error_.text, nullptr);                                      \
        }                                                                         \
    } while (false)

// Reads every member of a set, so tests can compare two sets member by member.
class CQuorraTestPeer {
public:
    // Dump reads members by their own names, so a member added to CQuorra is not compared until it
    // is added here; separators and element counts keep tables of different shapes from printing
    // alike, and floats print with the stream's default six significant digits.
    static std::string Dump(const CQuorra& q) {
        std::ostringstream out;
        // The two clip flags print as bare digits, followed by the version and revision
        // characters.
        out << q.m_clipInsteadOfFailForFixedPointConversions
            << q.m_clipInsteadOfFailForFloatingPointConversions << std::get<0>(q.m_versionAndRevision)
            << std::get<1>(q.m_versionAndRevision) << '|' << q.m_charset << '|' << q.m_sensorName << '|'
            << q.m_stockNumber << '|' << q.m_attribute << '|' << q.m_serialNumber << '|'
            << q.m_serialNumberInternal << '|' << q.m_calInfo.size();
        // The calibration info count printed just before lets a missing entry differ from an empty
        // one.
        for (const auto& info : q.m_calInfo) {
            out << '[' << info.calDate << ',' << info.calLab << ',' << info.calEng << ']';
        }
        out << q.m_expiryDate << '|' << q.m_certificateNo << "|zero";
        for (const auto& config : q.m_zeroDefaults) {
            out << '[';
            for (const auto& pair : config) out << Pair(pair);
            out << ']';
        }
        // Each validity flag is printed before its table, so a filled table marked invalid still
        // shows in the comparison.
        out << "|diode" << q.m_diodeParamsValid;
        for (const auto& d : q.m_diodeParams) {
            out << '[' << d.r_null_ref << ',' << d.r_ser_ref << ',' << d.n_ref << ',' << d.a_therm << ','
                << d.tc_r_null << ',' << d.c_therm << ',' << d.d_therm << ',' << d.c_j << ']';
        }
        out << "|model" << q.m_modelParamsValid;
        for (const auto& m : q.m_perChannelModelParams) {
            out << '[' << m.c_a << ',' << m.c_b << ',' << m.c_c << ',' << m.r_a << ',' << m.r_b << ']';
        }
        const auto& g = q.m_globalModelParam;
        const auto& misc = q.m_miscNum;
        out << '[' << g.c_k << ',' << g.a_lin << ',' << g.b_lin << "]|misc[" << misc.ditherSlope << ','
            << misc.refTemperature << ',' << misc.refFrequency << ',' << misc.lowerPowerLimit << ','
            << misc.upperPowerLimit << "]|noise[" << q.m_noise.voltage << ',' << q.m_noise.cornerFrequency
            << "]|dither" << q.m_channelDependentDither << List(q.m_dither) << "|temp offset "
            << q.m_tempOffset << "|channels " << q.m_channelNumber << "|abso" << List(q.m_absoFreqs)
            << List(q.m_absoLevels);
        // Rows end in ';' and entries are bracketed, so the shape of the absolute table shows, not
        // only its values.
        for (const auto& row : q.m_absoCF) {
            for (const auto& entry : row) {
                out << '[';
                for (const auto& pair : entry) out << Pair(pair);
                out << ']';
            }
            out << ';';
        }
        out << "|refl" << List(q.m_reflFreqs) << List(q.m_reflLevels);
        for (const auto& row : q.m_reflCoeffs) {
            for (const auto& t : row) out << Triple(t);
            out << ';';
        }
        out << "|temp" << List(q.m_tempFreqs) << List(q.m_tempTemps) << List(q.m_tempLevels);
        // The temperature table is nested three levels deep before its pairs; ',' and ';' mark
        // where each of the outer two levels ends.
        for (const auto& row : q.m_tempCF) {
            for (const auto& entry : row) {
                for (const auto& channel : entry) {
                    out << '[';
                    for (const auto& pair : channel) out << Pair(pair);
                    out << ']';
                }
                out << ',';
            }
            out << ';';
        }
        out << "|lin " << q.m_intPolyType << ' ' << q.m_intPolyDegree << ' ' << q.m_linCalPointNumber;
        // Each linearity channel prints its levels, then per point its coefficients and sigma.
        for (const auto& channel : q.m_linChannels) {
            out << List(channel.levels);
            for (const auto& point : channel.points) out << List(point.coeffs) << point.sigma;
            out << ';';
        }
        out << "|spara " << q.m_sParaCorrDef << ' ' << q.m_sParaDefaultDevice;
        for (const auto& d : q.m_sParaDevices) {
            out << '[' << d.flags << ',' << d.minPower << ',' << d.maxPower << ',' << d.mnemonic
                << List(d.freqs);
            for (const auto& point : d.values) {
                for (const auto& t : point) out << Triple(t);
            }
            out << ']';
        }
        out << "|tree ";
        // The property tree enters as XML, so node order, repeated keys and empty values are
        // compared; m_properties is dereferenced and must point to a tree.
        boost::property_tree::write_xml(out, *q.m_properties);
        return out.str();
    }

    static void CheckMonotonicity(const CQuorra& q) { q.CheckMonotonicity(); }
    // A mutable reference to the raw tree lets tests clear it or add repeated keys, shaping it
    // through no public setter.
    static boost::property_tree::ptree& Tree(CQuorra& q) { return *q.m_properties; }

private:
    // Each value is followed by a space inside parentheses, so an empty vector prints as "()".
    static std::string List(const std::vector<double>& values) {
        std::ostringstream out;
        out << '(';
        for (double v : values) out << v << ' ';
        out << ')';
        return out.str();
    }
    // The two tuple elements print in parentheses, separated by a space.
    static std::string Pair(const CQuorra::Pair& p) {
        std::ostringstream out;
        out << '(' << std::get<0>(p) << ' ' << std::get<1>(p) << ')';
        return out.str();
    }
    // As Pair, for the three tuple elements.
    static std::string Triple(const CQuorra::Triple& t) {
        std::ostringstream out;
        out << '(' << std::get<0>(t) << ' ' << std::get<1>(t) << ' ' << std::get<2>(t) << ')';
        return out.str();
    }
};

// One operation on a set, named for the failure trace.
struct NamedChange {
    // Shown by SCOPED_TRACE when the change fails.
    const char* name;
    std::function<void(CQuorra&)> call;
};

// Every operation, applied to a fresh copy of 'start', is refused with the
// code and leaves the set exactly as it was.
inline void ExpectRefusedWithoutChange(std::int32_t code, const CQuorra& start,
                                       const std::vector<NamedChange>& changes) {
    // Each change runs on its own copy of start, so one change can never affect the next, and
    // dumps from before and after the refused call must match exactly.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        CQuorra q(start);
        const std::string before = CQuorraTestPeer::Dump(q);
        EXPECT_QUORRA_ERROR(code, change.call(q));
        EXPECT_EQ(CQuorraTestPeer::Dump(q), before);
    }
}

// A set with every table filled with distinct values: 2 channels, absolute
// table 3 x 2 levels, reflection table 2 frequencies without levels,
// temperature table 2 x 2 x 2, linearity 2 points of degree 2, one zero
// configuration, two S-parameter devices of 3 points.
inline CQuorra FilledSet() {
    // Channels, table sizes, degree, point counts, zero configurations and devices are all set
    // first; the loops below then write only in-range indexes.
    CQuorra q;
    q.SetChannelNumber(2);
    q.SetAbsoCalPointNumber(3, 2);
    q.SetReflCalPointNumber(2, 0);
    q.SetTempCalPointNumber(2, 2, 2);
    q.SetIntPolyDegree(2);
    q.SetLinCalPointNumber(2);
    q.SetZeroDefaultConfigNumber(1);
    q.SetSParaDeviceNumber(2);
    for (std::int32_t f = 0; f < 3; ++f) {
        // Absolute factors encode their indexes, e.g. f = 2, l = 1, c = 1 gives 2.11, with
        // uncertainty 0.5.
        q.SetAbsoFreq(f, 1e6 * (f + 1));
        for (std::int32_t l = 0; l < 2; ++l)
            for (std::int32_t c = 0; c < 2; ++c)
                q.SetAbsoCF(f, l, c, CQuorra::Pair(f + 0.1 * l + 0.01 * c, 0.5));
    }
    q.SetAbsoLevel(0, 1e-6);
    q.SetAbsoLevel(1, 1e-3);
    for (std::int32_t f = 0; f < 2; ++f) {
        q.SetReflFreq(f, 2e6 * (f + 1));
        q.SetReflCoeff(f, 0, CQuorra::Triple(0.1 * f, -0.2, 0.01));
        q.SetTempFreq(f, 3e6 * (f + 1));
        q.SetTempTemp(f, 273.0 + 20 * f);
        q.SetTempLevel(f, 0.001 * (f + 1));
        for (std::int32_t t = 0; t < 2; ++t)
            for (std::int32_t c = 0; c < 2; ++c)
                for (std::int32_t l = 0; l < 2; ++l)
                    q.SetTempCF(f, t, c, l, CQuorra::Pair(f + t + c + l, 0.25));
    }
    for (std::int32_t c = 0; c < 2; ++c) {
        q.SetZeroDefault(0, c, CQuorra::Pair(-0.5 * c, 0.5 * c));
        q.SetDiodeParam(c, DiodeParam{1.0f + c, 2, 3, 4, 5, 6, 7, 8});
        q.SetPerChannelModelParam(c, PerChannelModelParam{1, 2, 3, 4.0f + c, 5});
        q.SetDitherParam(c, 0.25 * c);
        for (std::int32_t p = 0; p < 2; ++p) {
            q.SetLinLevel(c, p, 0.1 * (p + 1));
            q.SetLinSigma(c, p, 0.01);
            // Coefficient 10c + p + 0.1k, e.g. channel 1, point 1, k = 2 gives 11.2; k runs to the
            // polynomial degree 2, so each point has three coefficients.
            for (std::int32_t k = 0; k <= 2; ++k) q.SetLinCoeff(c, p, k, 10.0 * c + p + 0.1 * k);
        }
    }
    q.SetGlobalModelParam(GlobalModelParam{1e-12f, 0.5f, 0.25f});
    for (std::int32_t d = 0; d < 2; ++d) {
        // Each device grows to three points; only S21 is written, e.g. device 1, point 2 gives
        // (0.9, -0.2, 0.02), and the other selectors keep what the resize gave.
        q.SetSParaFreqNumber(d, 3);
        q.SetSPDMnemonic(d, "device " + std::to_string(d));
        for (std::int32_t p = 0; p < 3; ++p) {
            q.SetSParaFreq(d, p, 1e9 * (p + 1));
            q.SetSParaValue(d, p, &SParaType::S21, CQuorra::Triple(0.9, -0.1 * p, 0.02 * d));
        }
    }
    // One calibration date, for the absolute kind, and one property, "owner.name", which the copy
    // test reads back.
    q.SetSensorName("sensor");
    q.SetCalDate(&CMeasurement::Abso, "2024-01-02");
    q.SetPropertyValue("owner.name", "lab 7");
    return q;
}
