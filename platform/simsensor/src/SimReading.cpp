#include "simsensor/SimReading.h"

#include <limits>

void SimReadingSource::Set(const SimReading& reading) {
    reading_ = reading;
    generator_.seed(reading.seed);
}

bool SimReadingSource::Next(double gain, replyblock::Block& block) {
    if (reading_.missingReplies > 0) {
        --reading_.missingReplies;
        return false;
    }
    double watts = reading_.invalidCal ? std::numeric_limits<double>::quiet_NaN() : reading_.powerW;
    if (reading_.noiseW > 0.0) watts += std::normal_distribution<double>(0.0, reading_.noiseW)(generator_);
    block = replyblock::Measurement(0, reading_.error, static_cast<float>(watts * gain));
    return true;
}
