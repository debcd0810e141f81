// CSensorDB: mapping, error codes, getters, parsing twice and copies.

#include "db_test_support.h"

#include <gmock/gmock.h>

#include <filesystem>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::StartsWith;
using vellix_test::FixturePath;
using vellix_test::ParseText;
using vellix_test::TempDatabaseFile;

// The tests expect this fixture to hold the sensors ZS-10 and ZS-20 and two device descriptor
// templates in database format 3, one of them DDT_FS with ep0ps 16.
const std::string kSmall = FixturePath("small_valid.xml");
// An empty callback, so Parse has nowhere to send messages.
const auto kNoMessages = std::function<void(const std::string&)>();

// Returns the error that action throws; if none is thrown it records a failure and returns code 0
// with no text, so the caller's checks fail as well.
template <typename Action>
MorvaneDLLError ErrorOf(Action action) {
    try {
        action();
    } catch (const MorvaneDLLError& error) {
        return error;
    }
    ADD_FAILURE() << "no MorvaneDLLError thrown";
    return {0, nullptr};
}

// A minimal sensor with only a name; more is inserted before "</sensor>".
std::string SensorWith(const std::string& name, const std::string& more = "") {
    return "<sensor><identity><name>" + name + "</name></identity>" + more + "</sensor>";
}

std::string Database(const std::string& sensors) {
    return "<?x?><sensordb><sensorlist>" + sensors + "</sensorlist></sensordb>";
}

// The first line of the dump holds the duration of the last parse.
std::string ParseTimeLine(const CSensorDB& db) {
    const std::string text = db.Visualize();
    // With no '\r', find gives npos and the whole dump is returned.
    return text.substr(0, text.find('\r'));
}

TEST(Mapping, NullPathIs501) {
    EXPECT_EQ(ErrorOf([] { CSensorDB db(nullptr); }).code, 501);
    // The full constructor fails the same way and leaves the error text null.
    const MorvaneDLLError error =
        ErrorOf([] { CSensorDB db(nullptr, kNoMessages, nullptr, nullptr, nullptr, false); });
    EXPECT_EQ(error.code, 501);
    EXPECT_EQ(error.text, nullptr);
}

TEST(Mapping, UnreadableFileIs1WithTheCallersPath) {
    // Five unreadable paths: a missing file, an empty file, a directory, a FIFO and /dev/zero;
    // each must give code 1.
    const std::string missing = (std::filesystem::temp_directory_path() / "vellix_no_such_file.xml").string();
    const TempDatabaseFile empty("");
    const std::string directory = std::filesystem::temp_directory_path().string();
    // A FIFO is refused at once instead of waiting for a writer.
    const TempDatabaseFile pipe("");
    // The placeholder regular file is removed so mkfifo can create the FIFO under its name.
    std::filesystem::remove(pipe.path());
    ASSERT_EQ(::mkfifo(pipe.path(), 0600), 0);
    for (const char* path : {missing.c_str(), empty.path(), directory.c_str(), pipe.path(), "/dev/zero"}) {
        const MorvaneDLLError error = ErrorOf([&] { CSensorDB db(path); });
        EXPECT_EQ(error.code, 1) << path;
        // EXPECT_EQ on two const char* compares addresses, so the error must carry the caller's
        // own pointer.
        EXPECT_EQ(error.text, path) << "the very pointer passed";
    }
}

// The file is opened by name once and mapped through that descriptor: a
// second open by name could meet a FIFO swapped in after the first and wait
// for a writer for ever.
TEST(Mapping, TheFileIsOpenedByNameOnce) {
    const TempDatabaseFile file(Database(SensorWith("a")));
    // IN_NONBLOCK makes read fail once the queue is drained, which ends the loop below instead of
    // blocking.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too: the queue merges two opens in a row into one.
    ASSERT_GE(::inotify_add_watch(watch, file.path(), IN_OPEN | IN_CLOSE), 0);
    const CSensorDB db(file.path());
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
            // Each event is the fixed header followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(opens, 1);
}

TEST(Parse, SyntaxErrorIs502WithOneMessageOrNoneWithoutCallback) {
    // dec_hex_p accepts no sign, so "-1" is a syntax error inside usb.
    const TempDatabaseFile file(Database(SensorWith("a", "<usb><pid>-1</pid></usb>")));
    std::vector<std::string> messages;
    const MorvaneDLLError error = ErrorOf([&] {
        CSensorDB db(
            file.path(), [&](const std::string& m) { messages.push_back(m); }, nullptr, nullptr, nullptr,
            false);
    });
    EXPECT_EQ(error.code, 502);
    EXPECT_EQ(error.text, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // The message names the expected rule and quotes the text from where it failed.
    EXPECT_THAT(messages[0], StartsWith("Expecting <dec_hex_p> here:\n\"-1</pid>"));

    CSensorDB db(file.path());
    EXPECT_EQ(ErrorOf([&] { db.Parse(kNoMessages, nullptr, nullptr, nullptr, false); }).code, 502);
    EXPECT_NE(ParseTimeLine(db), "Sensor DB parse time:         0 ms") << "timed even when it fails";
}

TEST(Parse, NoKeptSensorIs503AndGetSensorDataThrowsThenToo) {
    // A database that is only constructed has kept no sensor, so GetSensorData gives 503 and the
    // parse time is still 0.
    CSensorDB fresh(kSmall.c_str());
    EXPECT_EQ(ErrorOf([&] { fresh.GetSensorData(); }).code, 503);
    EXPECT_EQ(ParseTimeLine(fresh), "Sensor DB parse time:         0 ms");

    // Selecting only "b" from a file with just "a" keeps nothing: 503.
    const auto outcome = ParseText(Database(SensorWith("a")), {"b"});
    EXPECT_EQ(outcome.code, 503);
    EXPECT_TRUE(outcome.sensors().empty());
    EXPECT_EQ(ErrorOf([&] { outcome.db->GetSensorData(); }).code, 503);
}

TEST(Parse, OnlyTheFirstKeptSensorIsCheckedFor504) {
    // Two paths with no tables makes the sensor inconsistent.
    const std::string inconsistent = "<hardware><paths>2</paths></hardware>";
    const auto first = ParseText(Database(SensorWith("bad", inconsistent) + SensorWith("good")));
    EXPECT_EQ(first.code, 504);
    ASSERT_EQ(first.sensors().size(), 2u) << "the data stay complete";
    EXPECT_EQ(first.db->GetSensorData().identity.name, "bad");

    // Placed second, the bad sensor is never checked.
    EXPECT_EQ(ParseText(Database(SensorWith("good") + SensorWith("bad", inconsistent))).code, 0);
    // The selection decides which sensor is first.
    EXPECT_EQ(ParseText(Database(SensorWith("bad", inconsistent) + SensorWith("good")), {"good"}).code, 0);
}

TEST(Parse, PatternThatDoesNotCompileIs901BeforeAnythingIsParsed) {
    CSensorDB db(kSmall.c_str());
    // An unbalanced "[" cannot compile, so 901 comes before any parse, and no sensors, the
    // placeholder date and a zero time remain.
    EXPECT_EQ(ErrorOf([&] { db.Parse(kNoMessages, "[", nullptr, nullptr, true); }).code, 901);
    EXPECT_TRUE(db.GetSensorDataVector().empty());
    EXPECT_EQ(db.GetSensorDBDate(), "xxxx-xx-xx");
    EXPECT_EQ(ParseTimeLine(db), "Sensor DB parse time:         0 ms");

    // The fourth argument is a pattern too; "(a" fails to compile the same way.
    EXPECT_EQ(ErrorOf([&] { db.Parse(kNoMessages, nullptr, nullptr, "(a", true); }).code, 901);
}

// A long field against a pattern that backtracks once per character: the
// regex library runs out of its stack and says so instead of crashing.
TEST(Parse, RegexStackExhaustionIs902) {
    // The short sensor comes first, so it is kept before the long name raises 902.
    const TempDatabaseFile file(Database(SensorWith("short") + SensorWith(std::string(200000, 'a'))));
    CSensorDB db(file.path());
    EXPECT_EQ(ErrorOf([&] { db.Parse(kNoMessages, "(a|b|s|h|o|r|t)*", nullptr, nullptr, true); }).code, 902);
    ASSERT_EQ(db.GetSensorDataVector().size(), 1u) << "what was kept before stays";
    EXPECT_EQ(db.GetSensorData().identity.name, "short");
}

TEST(Getters, MissingTemplateKeyInsertsADefaultTemplate) {
    CSensorDB db(kSmall.c_str(), kNoMessages, nullptr, nullptr, nullptr, false);
    // Asking for an absent key adds a default template with ep0ps 8, ep0pshs 64 and no usbtmc,
    // growing the map from 2 to 3.
    const ddt_def_t& t = db.GetDeviceDescriptorTemplate("NONE");
    EXPECT_EQ(t.ep0ps, 8);
    EXPECT_EQ(t.ep0pshs, 64);
    EXPECT_FALSE(t.usbtmc);
    EXPECT_EQ(db.GetDeviceDescriptorTemplateMap().size(), 3u);
    EXPECT_EQ(db.GetDeviceDescriptorTemplate("DDT_FS").ep0ps, 16);

    // The map is returned by non-const reference, so erasing through it changes the database.
    db.GetDeviceDescriptorTemplateMap().erase("NONE");
    EXPECT_EQ(db.GetDeviceDescriptorTemplateMap().size(), 2u);
}

TEST(Parse, ParsingTwiceAppendsTheSensorsAndKeepsTheFirstTemplates) {
    CSensorDB db(kSmall.c_str(), kNoMessages, nullptr, nullptr, nullptr, false);
    // Edited before a second parse to show that the parse leaves existing templates alone.
    db.GetDeviceDescriptorTemplateMap()["DDT_FS"].ep0ps = 99;
    db.Parse(kNoMessages, nullptr, nullptr, nullptr, false);
    // The second parse appends ZS-10 and ZS-20 behind the first pair, at 2 and 3.
    ASSERT_EQ(db.GetSensorDataVector().size(), 4u);
    EXPECT_EQ(db.GetSensorDataVector()[2].identity.name, "ZS-10");
    EXPECT_EQ(db.GetSensorDataVector()[3].identity.name, "ZS-20");
    EXPECT_EQ(db.GetDeviceDescriptorTemplateMap().at("DDT_FS").ep0ps, 99);
    EXPECT_EQ(db.GetSensorDBFormat(), 3);

    db.Parse(kNoMessages, "ZS-20", nullptr, nullptr, false);
    EXPECT_EQ(db.GetSensorDataVector().size(), 5u);
}

TEST(Copies, ShareTheMappingUntilTheLastOneGoes) {
    // A copy and an assignment both take the original's mapping; the assigned database drops its
    // own file.
    auto original = std::make_unique<CSensorDB>(kSmall.c_str());
    CSensorDB copy(*original);
    const TempDatabaseFile other(Database(SensorWith("other")));
    CSensorDB assigned(other.path());
    assigned = *original;
    original.reset();

    // Both still read the small database through the shared mapping.
    copy.Parse(kNoMessages, nullptr, nullptr, nullptr, false);
    assigned.Parse(kNoMessages, "ZS-20", nullptr, nullptr, false);
    EXPECT_EQ(copy.GetSensorDataVector().size(), 2u);
    EXPECT_EQ(assigned.GetSensorData().identity.name, "ZS-20");

    // A copy made after parsing carries the records, independent of the source.
    CSensorDB parsedCopy(copy);
    // Clearing the source's templates leaves the copy's two.
    copy.GetDeviceDescriptorTemplateMap().clear();
    EXPECT_EQ(parsedCopy.GetDeviceDescriptorTemplateMap().size(), 2u);
    EXPECT_EQ(parsedCopy.GetSensorDataVector().size(), 2u);
}

}  // namespace
