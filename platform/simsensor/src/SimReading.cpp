/*
 * Turns a stored reading into measurement blocks, skipping replies while missingReplies lasts and
 * adding seeded normal noise before the gain is applied.
 */
#include "simsensor/SimReading.h"

#include <limits>

void SimReadingSource::Set(const SimReading& reading) {
    m_reading = reading;
    // Reseeding on each Set makes equal seeds give equal noise sequences.
    m_generator.seed(reading.seed);
}

bool SimReadingSource::Next(double gain, replyblock::Block& block) {
    if (m_reading.missingReplies > 0) {
        --m_reading.missingReplies;
        return false;
    }
    double watts = m_reading.invalidCal ? std::numeric_limits<double>::quiet_NaN() : m_reading.powerW;
    if (m_reading.noiseW > 0.0) watts += std::normal_distribution<double>(0.0, m_reading.noiseW)(m_generator);
    block = replyblock::Measurement(0, m_reading.error, static_cast<float>(watts * gain));
    return true;
}
