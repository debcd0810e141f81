#pragma once
// What the simulated sensor measures: a power with normal noise, the error
// byte its measurement blocks carry, and measurements that get no reply.
#include <cstdint>
#include <random>

#include "usbio/ReplyBlock.h"

struct SimReading {
    double powerW = 1e-3;
    double noiseW = 0.0;      // standard deviation of the noise
    std::uint8_t error = 0;   // error byte of every measurement block
    int missingReplies = 0;   // the next n measurements send no block
    bool invalidCal = false;  // the blocks carry NaN, as from a sensor without usable calibration
    std::uint32_t seed = 1;   // noise generator start, so runs repeat
};

class SimReadingSource {
public:
    SimReadingSource() { Set(SimReading{}); }
    // Also restarts the noise generator from the reading's seed.
    void Set(const SimReading& reading);
    const SimReading& Get() const { return m_reading; }
    void SetPower(double watts) { m_reading.powerW = watts; }
    // The block of one finished measurement (the power times `gain`), or
    // false when this measurement is left without a reply.
    bool Next(double gain, replyblock::Block& block);

private:
    SimReading m_reading;
    std::mt19937 m_generator;
};
