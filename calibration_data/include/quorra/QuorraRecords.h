#pragma once
// Plain records that cross Quorra's interface: the sensor's narrow value forms
// (fixed point with 30 fraction bits, single-precision floats) and the scalar
// parameter blocks of a data set. Their sizes match the sensor's fields.

#include <cstdint>
#include <ostream>

#include "quorra/QuorraExport.h"

// A calibration value with its uncertainty.
template <typename T, typename U>
struct Sclr {
    T value;
    U unc;
};

// A complex coefficient with its uncertainty.
template <typename T, typename U>
struct Cplx {
    T re;
    T im;
    U unc;
};

// Signed fixed point (1.0 = 2^30) with a float uncertainty.
typedef Sclr<std::int32_t, float> KAtt;
// Unsigned fixed point (1.0 = 2^30) with a float uncertainty.
typedef Sclr<std::uint32_t, float> UKAtt;
// Float value with a float uncertainty.
typedef Sclr<float, float> FKAtt;
typedef Cplx<float, float> ComplexFloat;

// One zero default pair in signed fixed point.
struct ZeroOffset {
    std::int32_t first;
    std::int32_t second;
};

struct DiodeParam {
    float r_null_ref;  // Ohm
    float r_ser_ref;   // Ohm
    float n_ref;
    float a_therm;
    float tc_r_null;
    float c_therm;
    float d_therm;
    float c_j;  // F
};

struct PerChannelModelParam {
    float c_a;  // F
    float c_b;  // F
    float c_c;  // F
    float r_a;  // Ohm
    float r_b;  // Ohm
};

struct GlobalModelParam {
    float c_k;  // coupling capacitance, F
    float a_lin;
    float b_lin;
};

struct MiscNum {
    std::int32_t ditherSlope;  // signed fixed point
    float refTemperature;      // K
    float refFrequency;        // Hz
    float lowerPowerLimit;     // W
    float upperPowerLimit;     // W
};

struct Noise {
    float voltage;          // V
    float cornerFrequency;  // 1/f noise corner, Hz
};

static_assert(sizeof(KAtt) == 8, "KAtt is an 8-byte sensor field");
static_assert(sizeof(UKAtt) == 8, "UKAtt is an 8-byte sensor field");
static_assert(sizeof(FKAtt) == 8, "FKAtt is an 8-byte sensor field");
static_assert(sizeof(ComplexFloat) == 12, "complex float is a 12-byte sensor field");
static_assert(sizeof(ZeroOffset) == 8, "ZeroOffset is an 8-byte sensor field");
static_assert(sizeof(DiodeParam) == 32, "DiodeParam is a 32-byte sensor field");
static_assert(sizeof(PerChannelModelParam) == 20, "PerChannelModelParam is a 20-byte sensor field");
static_assert(sizeof(GlobalModelParam) == 12, "GlobalModelParam is a 12-byte sensor field");
static_assert(sizeof(MiscNum) == 20, "MiscNum is a 20-byte sensor field");
static_assert(sizeof(Noise) == 8, "Noise is an 8-byte sensor field");

// Text forms: complex "{%12.4e, %12.4e, %6.4f}", fixed-point values scaled by
// 2^-30 and floats as "{%8.6f, %6.4f}".
QUORRA_API std::ostream& operator<<(std::ostream& out, const Cplx<float, float>& v);
QUORRA_API std::ostream& operator<<(std::ostream& out, const Sclr<std::int32_t, float>& v);
QUORRA_API std::ostream& operator<<(std::ostream& out, const Sclr<std::uint32_t, float>& v);
QUORRA_API std::ostream& operator<<(std::ostream& out, const Sclr<float, float>& v);
