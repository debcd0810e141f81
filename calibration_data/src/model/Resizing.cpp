// The resizing setters. Each keeps the first entries of every list it
// changes, cuts at the end and appends zeros, so that the coupled sizes of the
// tables always agree. Lists are resized on copies and swapped in at the end:
// a set whose resize runs out of memory stays as it was.

#include <algorithm>

#include "model/TableIndex.h"
#include "quorra/Quorra.h"

using namespace quorra_error;

namespace {

const CQuorra::Pair zeroPair(0.0, 0.0);
const CQuorra::Triple zeroTriple(0.0, 0.0, 0.0);

// Callers reject negative counts first; a negative value would wrap around to a huge size.
std::size_t Size(std::int32_t nonNegativeCount) { return static_cast<std::size_t>(nonNegativeCount); }

CQuorra::LinPoint NewLinPoint(std::int32_t degree) {
    // A polynomial of degree d has d + 1 coefficients; degree 2 gives three zeros.
    return CQuorra::LinPoint{std::vector<double>(Size(degree) + 1, 0.0), 0.0};
}

void SizeLinChannel(CQuorra::LinChannel& channel, std::int32_t points, std::int32_t degree) {
    channel.levels.resize(Size(points), 0.0);
    // Only points that are added get coefficients of the given degree; existing points keep their
    // coefficient vectors as they are.
    channel.points.resize(Size(points), NewLinPoint(degree));
}

// Sizes every row of a table to 'entries', new entries copies of 'fresh'.
template <typename Row, typename Entry>
void SizeRows(std::vector<Row>& rows, std::size_t entries, const Entry& fresh) {
    for (auto& row : rows) {
        // Existing entries stay; rows only grow with copies of fresh or lose entries at the end.
        row.resize(entries, fresh);
    }
}

// Sizes a table with a frequency and a level axis (absolute, reflection):
// one row per frequency, one entry per level, one entry while there are no
// levels. Either count negative: no change.
template <typename Entry>
void ResizeLevelTable(std::vector<double>& freqAxis, std::vector<double>& levelAxis,
                      std::vector<std::vector<Entry>>& table, std::int32_t freqs, std::int32_t levels,
                      const Entry& fresh) {
    // A negative count is a silent no-op here, while SetChannelNumber throws on one.
    if (freqs < 0 || levels < 0) {
        return;
    }
    ReportingHeapExhaustion([&] {
        auto newFreqs = freqAxis;
        newFreqs.resize(Size(freqs), 0.0);
        auto newLevels = levelAxis;
        newLevels.resize(Size(levels), 0.0);
        auto newTable = table;
        newTable.resize(Size(freqs));
        // The row width follows the new level axis. Example: 3 frequencies and 0 levels give 3
        // rows of one entry each.
        SizeRows(newTable, quorra_table::LevelCount(newLevels), fresh);

        // The swaps come only after every copy is resized, and vector swaps do not throw, so the
        // three lists change together or not at all.
        freqAxis.swap(newFreqs);
        levelAxis.swap(newLevels);
        table.swap(newTable);
    });
}

}  // namespace

void CQuorra::SetChannelNumber(std::int32_t channels) {
    if (channels < 0) {
        Throw(indexOutOfRange);
    }
    ReportingHeapExhaustion([&] {
        const std::size_t n = Size(channels);
        auto zeroDefaults = m_zeroDefaults;
        SizeRows(zeroDefaults, n, zeroPair);
        auto diodeParams = m_diodeParams;
        diodeParams.resize(n, DiodeParam{});
        auto modelParams = m_perChannelModelParams;
        modelParams.resize(n, PerChannelModelParam{});
        auto dither = m_dither;
        dither.resize(n, 0.0);
        auto absoCF = m_absoCF;
        // Each absolute entry is a per-channel list of pairs, resized to the new channel count.
        for (auto& row : absoCF) {
            SizeRows(row, n, zeroPair);
        }
        auto tempCF = m_tempCF;
        // Each added channel in a temperature entry gets one zero pair per entry of m_tempLevels.
        const std::vector<Pair> newTempChannel(m_tempLevels.size(), zeroPair);
        for (auto& row : tempCF) {
            SizeRows(row, n, newTempChannel);
        }
        auto linChannels = m_linChannels;
        linChannels.resize(n);
        for (auto& channel : linChannels) {
            // Every channel, old ones included, is brought to the current point count and
            // polynomial degree.
            SizeLinChannel(channel, m_linCalPointNumber, m_intPolyDegree);
        }

        // Assigned inside the lambda after all copies succeed, so a failed resize leaves the count
        // unchanged too.
        m_channelNumber = channels;
        m_zeroDefaults.swap(zeroDefaults);
        m_diodeParams.swap(diodeParams);
        m_perChannelModelParams.swap(modelParams);
        m_dither.swap(dither);
        m_absoCF.swap(absoCF);
        m_tempCF.swap(tempCF);
        m_linChannels.swap(linChannels);
    });
}

void CQuorra::SetAbsoCalPointNumber(std::int32_t freqs, std::int32_t levels) {
    ResizeLevelTable(m_absoFreqs, m_absoLevels, m_absoCF, freqs, levels,
                     std::vector<Pair>(Size(m_channelNumber), zeroPair));
}

void CQuorra::SetReflCalPointNumber(std::int32_t freqs, std::int32_t levels) {
    // Reflection entries are single triples, with no per-channel dimension.
    ResizeLevelTable(m_reflFreqs, m_reflLevels, m_reflCoeffs, freqs, levels, zeroTriple);
}

void CQuorra::SetTempCalPointNumber(std::int32_t freqs, std::int32_t temps, std::int32_t levels) {
    if (freqs < 0 || temps < 0 || levels < 0) {
        return;
    }
    ReportingHeapExhaustion([&] {
        auto tempFreqs = m_tempFreqs;
        tempFreqs.resize(Size(freqs), 0.0);
        auto tempTemps = m_tempTemps;
        tempTemps.resize(Size(temps), 0.0);
        auto tempLevels = m_tempLevels;
        tempLevels.resize(Size(levels), 0.0);
        auto tempCF = m_tempCF;
        tempCF.resize(Size(freqs));
        // The table nests frequency, then temperature, then channel, then level.
        const std::size_t levelEntries = quorra_table::LevelCount(tempLevels);
        for (auto& row : tempCF) {
            row.resize(Size(temps));
            for (auto& entry : row) {
                // New channel slots start empty, and SizeRows then fills each of them to the level
                // count.
                entry.resize(Size(m_channelNumber));
                SizeRows(entry, levelEntries, zeroPair);
            }
        }

        m_tempFreqs.swap(tempFreqs);
        m_tempTemps.swap(tempTemps);
        m_tempLevels.swap(tempLevels);
        m_tempCF.swap(tempCF);
    });
}

void CQuorra::SetIntPolyDegree(std::int32_t degree) {
    if (degree < 0) {
        Throw(indexOutOfRange);
    }
    ReportingHeapExhaustion([&] {
        auto linChannels = m_linChannels;
        for (auto& channel : linChannels) {
            for (auto& point : channel.points) {
                // Existing coefficients are kept. Lowering the degree drops the highest-index
                // ones, and raising it appends zeros.
                point.coeffs.resize(Size(degree) + 1, 0.0);
            }
        }
        m_intPolyDegree = degree;
        m_linChannels.swap(linChannels);
    });
}

void CQuorra::SetLinCalPointNumber(std::int32_t points) {
    // A negative point count is ignored silently, unlike a negative degree.
    if (points < 0) {
        return;
    }
    ReportingHeapExhaustion([&] {
        auto linChannels = m_linChannels;
        for (auto& channel : linChannels) {
            SizeLinChannel(channel, points, m_intPolyDegree);
        }
        m_linChannels.swap(linChannels);
        m_linCalPointNumber = points;
    });
}

void CQuorra::SetZeroDefaultConfigNumber(std::int32_t configs) {
    if (configs < 0) {
        Throw(indexOutOfRange);
    }
    // Only whole configurations are added or removed; existing ones keep their length, and each
    // new one gets a zero pair per current channel.
    ReportingHeapExhaustion(
        [&] { m_zeroDefaults.resize(Size(configs), std::vector<Pair>(Size(m_channelNumber), zeroPair)); });
}
