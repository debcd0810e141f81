#pragma once
// Helpers of the grammar and database tests: database texts written to
// temporary files, parsed through CSensorDB, with the messages and the error
// code collected.

#include "MorvaneDLLError.h"
#include "vellix/SensorDB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellix_test {

// A file that is removed again when the test is done with it.
class TempDatabaseFile {
public:
    explicit TempDatabaseFile(const std::string& text) {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string stem = info != nullptr ? info->name() : "db";
        for (char& c : stem) {
            if (c == '/') c = '_';
        }
        m_path =
            (std::filesystem::temp_directory_path() /
             ("vellix_" + stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".xml"))
                .string();
        std::ofstream out(m_path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~TempDatabaseFile() { std::filesystem::remove(m_path); }
    TempDatabaseFile(const TempDatabaseFile&) = delete;
    TempDatabaseFile& operator=(const TempDatabaseFile&) = delete;

    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

struct Filter {
    const char* name = nullptr;
    const char* stocknumber = nullptr;
    const char* attribute = nullptr;
    bool useRegex = false;
};

// What one Parse did: the error code (0 for success), every message sent to
// the callback and the object afterwards.
struct ParseOutcome {
    int code = 0;
    std::vector<std::string> messages;
    std::unique_ptr<CSensorDB> db;

    std::string message() const { return messages.empty() ? std::string() : messages.front(); }
    const std::vector<sensor_data_t>& sensors() const { return db->GetSensorDataVector(); }
    const sensor_data_t& first() const { return sensors().at(0); }
};

inline ParseOutcome ParseText(const std::string& text, const Filter& filter = {}) {
    TempDatabaseFile file(text);
    ParseOutcome outcome;
    outcome.db = std::make_unique<CSensorDB>(file.path());
    try {
        outcome.db->Parse([&](const std::string& m) { outcome.messages.push_back(m); }, filter.name,
                          filter.stocknumber, filter.attribute, filter.useRegex);
    } catch (const MorvaneDLLError& error) {
        outcome.code = error.code;
    }
    return outcome;
}

constexpr const char* kDocumentHead = "<?xml version=\"1.0\"?>\n<sensordb>\n<sensorlist>\n";
constexpr const char* kDocumentTail = "</sensorlist>\n</sensordb>\n";

// A database with one sensor made of the given sections.
inline std::string SensorDocument(const std::string& sections) {
    return std::string(kDocumentHead) + "<sensor>" + sections + "</sensor>\n" + kDocumentTail;
}

// A database whose one sensor holds the given sections, parsed.
inline ParseOutcome ParseSections(const std::string& sections) { return ParseText(SensorDocument(sections)); }

// The first line of a syntax error report and the start of its quoted text.
inline std::string ReportStart(const std::string& expected, const std::string& textAtError) {
    return "Expecting " + expected + " here:\n\"" + textAtError;
}

// A parse that failed on a syntax error with one report whose description
// starts with `expected` (a long permutation is checked by its start) and
// whose quote starts with `textAtError`.
inline void ExpectSyntaxError(const ParseOutcome& outcome, const std::string& expected,
                              const std::string& textAtError, const std::string& input) {
    SCOPED_TRACE(input);
    EXPECT_EQ(outcome.code, 502);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_THAT(outcome.message(), ::testing::StartsWith("Expecting " + expected));
    EXPECT_THAT(outcome.message(), ::testing::HasSubstr(" here:\n\"" + textAtError));
}

inline std::string FixturePath(const std::string& name) {
    const char* root = std::getenv("VELLIX_TEST_DATA");
    return std::string(root ? root : "sensor_database/tests/data") + "/db/" + name;
}

}  // namespace vellix_test
