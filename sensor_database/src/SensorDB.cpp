// CSensorDB: the mapped database file, the parse with its selection and
// timing, and the getters. The dump members live with the dump.

#include "vellix/SensorDB.h"

#include "check/ConsistencyCheck.h"
#include "filter/SensorFilter.h"
#include "grammar/SensorDBGrammar.h"
#include "grammar/SensorDBSkipper.h"

#include "MorvaneDLLError.h"
#include "suite/FileIO.h"

#include <boost/regex/pattern_except.hpp>
#include <boost/spirit/include/qi_parse.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace {

constexpr std::int32_t kCannotMapFile = 1;
constexpr std::int32_t kNullPath = 501;
constexpr std::int32_t kSyntaxError = 502;
constexpr std::int32_t kNoSensorKept = 503;
constexpr std::int32_t kRegexError = 901;
constexpr std::int32_t kRegexStackExhausted = 902;

// Resolutions of the ranges: frequencies to whole hertz, levels to 0.1 dB.
constexpr double kCalfreqsResolution = 1.0;
constexpr double kLinlevelsResolution = 10.0;

[[noreturn]] void Fail(std::int32_t code, const char* text = nullptr) { throw MorvaneDLLError{code, text}; }

std::shared_ptr<const suite::MappedFile> MapWholeFile(const char* path) {
    if (path == nullptr) {
        Fail(kNullPath);
    }
    try {
        // Opened once and mapped through that descriptor: only a regular file
        // is taken, so a FIFO swapped in cannot make the caller wait for a
        // writer, and a device (no size to map) is refused.
        auto file = std::make_shared<suite::MappedFile>();
        // An empty file has nothing to map.
        if (!file->Open(path) || file->Size() == 0) {
            Fail(kCannotMapFile, path);
        }
        return file;
    } catch (const std::bad_alloc&) {
        Fail(kCannotMapFile, path);
    }
}

// Room for every sensor the text may hold when all are kept, so that the
// list is not moved while it grows. Each "<sensor" counts (an upper bound);
// the room is capped by what a plausible sensor takes in the text.
void ReserveForEverySensor(const char* first, const char* last, std::vector<sensor_data_t>& list) {
    constexpr std::size_t kSmallestLikelySensor = 512;
    static constexpr char kOpening[] = "<sensor";
    constexpr std::size_t kOpeningLength = sizeof kOpening - 1;
    // memmem skips along the text; a search that stops at every '<' (one in
    // every few bytes here) costs more than the count is worth.
    std::size_t count = 0;
    const void* found = nullptr;
    for (const char* at = first;
         (found = ::memmem(at, static_cast<std::size_t>(last - at), kOpening, kOpeningLength)) != nullptr;
         at = static_cast<const char*>(found) + kOpeningLength) {
        ++count;
    }
    const auto size = static_cast<std::size_t>(last - first);
    list.reserve(list.size() + std::min(count, size / kSmallestLikelySensor + 1));
}

}  // namespace

CSensorDB::CSensorDB(const char* path) : m_mappedFile(MapWholeFile(path)) {}

CSensorDB::CSensorDB(const char* path, const std::function<void(const std::string&)>& messageCallback,
                     const char* name, const char* stocknumber, const char* attribute, bool useRegex)
    : CSensorDB(path) {
    Parse(messageCallback, name, stocknumber, attribute, useRegex);
}

// The mapping is shared; it is unmapped when the last object using it goes.
CSensorDB::CSensorDB(const CSensorDB& other) = default;
CSensorDB& CSensorDB::operator=(const CSensorDB& other) = default;
CSensorDB::~CSensorDB() = default;

void CSensorDB::Parse(const std::function<void(const std::string&)>& messageCallback, const char* name,
                      const char* stocknumber, const char* attribute, bool useRegex) {
    using namespace vellix::grammar;
    bool parsed = false;
    try {
        const MessageCallback callback = messageCallback;
        const vellix::is_match_impl filter(name, stocknumber, attribute, useRegex);
        const double calfreqsResolution = kCalfreqsResolution;
        const double linlevelsResolution = kLinlevelsResolution;
        sensordb_grammar grammar(callback, filter, calfreqsResolution, linlevelsResolution);
        const sensordb_skipper skipper;

        Iterator first = m_mappedFile->Data();
        const Iterator last = first + m_mappedFile->Size();
        grammar.passedText.Enable(first, last);
        if (name == nullptr && stocknumber == nullptr && attribute == nullptr) {
            ReserveForEverySensor(first, last, m_data.sensorlist);
        }
        const auto start = std::chrono::steady_clock::now();
        parsed = boost::spirit::qi::phrase_parse(first, last, grammar, skipper,
                                                 boost::spirit::qi::skip_flag::postskip, m_data);
        const auto stop = std::chrono::steady_clock::now();
        m_parseTime =
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count()) /
            1e9;
    } catch (const boost::regex_error& error) {
        Fail(error.code() == boost::regex_constants::error_stack ? kRegexStackExhausted : kRegexError);
    }
    if (!parsed) {
        Fail(kSyntaxError);
    }
    if (m_data.sensorlist.empty()) {
        Fail(kNoSensorKept);
    }
    vellix::CheckSensorConsistency(m_data.sensorlist.front());
}

const ddt_def_t& CSensorDB::GetDeviceDescriptorTemplate(const std::string& key) { return m_data.ddtmap[key]; }

std::map<std::string, ddt_def_t>& CSensorDB::GetDeviceDescriptorTemplateMap() { return m_data.ddtmap; }

const std::string& CSensorDB::GetSensorDBDate() const { return m_data.version.date; }

int CSensorDB::GetSensorDBFormat() const { return m_data.version.format; }

// Without a kept sensor there is nothing to hand out.
const sensor_data_t& CSensorDB::GetSensorData() const {
    if (m_data.sensorlist.empty()) {
        Fail(kNoSensorKept);
    }
    return m_data.sensorlist.front();
}

const std::vector<sensor_data_t>& CSensorDB::GetSensorDataVector() const { return m_data.sensorlist; }
