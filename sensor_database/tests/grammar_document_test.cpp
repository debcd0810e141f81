// The document level: declaration, root element, version, templates, the
// sensor list, what may stand between items, and the error report.

#include "db_test_support.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using vellix_test::ExpectSyntaxError;
using vellix_test::ParseText;
using vellix_test::ReportStart;

// Every accepted text in this file starts with this declaration;
// WithoutDeclarationFailsWithoutMessage shows that a text without a usable one ends in code 502
// and leaves no message at all.
constexpr const char* kDecl = "<?xml version=\"1.0\"?>";

// Nothing is put between the declaration, the root tags and the content, so a report quotes the
// content itself: Root("") ends in "<sensordb></sensordb>", and the first ExactReports case quotes
// "</sensordb>".
std::string Root(const std::string& content) {
    return std::string(kDecl) + "<sensordb>" + content + "</sensordb>";
}

// Key and value are pasted in as they are, so the value can carry whole elements such as
// "<ep0ps>9</ep0ps>", and an empty value leaves "<val></val>".
std::string OneTemplate(const std::string& key, const std::string& val) {
    return "<ddtdef><key>" + key + "</key><val>" + val + "</val></ddtdef>";
}

// The smallest list these tests see accepted with code 0: one sensor whose identity holds only a
// name.
const std::string kOneSensor =
    "<sensorlist><sensor><identity><name>a</name></identity></sensor></sensorlist>";

TEST(Document, DeclarationsAndVersionOnlyParseButKeepNoSensor) {
    // The instruction "<?b <!-- ?> --> ?>" ends only at its last "?>", because the comment inside
    // it is skipped as a whole; the padded " 12 " still reads as format 12.
    const auto outcome = ParseText(
        "  <!-- lead -->\n<?a?>\n<?b <!-- ?> --> ?>\n<sensordb>\n<version>"
        "<format> 12 </format></version>\n</sensordb>\n<!-- tail -->\n");
    // The version alone parses without any message, yet with no sensor the code is 503 rather than
    // 0, and the date keeps "xxxx-xx-xx" because none was given.
    EXPECT_EQ(outcome.code, 503);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(outcome.db->GetSensorDBFormat(), 12);
    EXPECT_EQ(outcome.db->GetSensorDBDate(), "xxxx-xx-xx");
}

TEST(Document, WithoutDeclarationFailsWithoutMessage) {
    // A missing declaration, blank text and a declaration hidden inside an unclosed comment all
    // end in 502 with an empty message list, unlike the syntax errors further down, which each
    // leave one report.
    for (const std::string& text : {"<sensordb>" + kOneSensor + "</sensordb>", std::string("  \n"),
                                    "<!-- never closed <?x?><sensordb>" + kOneSensor + "</sensordb>"}) {
        const auto outcome = ParseText(text);
        EXPECT_EQ(outcome.code, 502) << text;
        EXPECT_TRUE(outcome.messages.empty()) << text;
    }
}

TEST(Document, RootOpeningTagTakesAnyAttributeText) {
    // Whatever stands between "<sensordb" and ">" is taken, so a longer tag name, attributes over
    // two lines and a "<" inside a quoted value all give code 0.
    for (const char* open : {"<sensordb>", "<sensordbextra>", "<sensordb a=\"1\"\n b='<'>"}) {
        const auto outcome = ParseText(std::string(kDecl) + open + kOneSensor + "</sensordb>");
        EXPECT_EQ(outcome.code, 0) << open << outcome.message();
    }
}

// Each case: the text, then the whole message it must produce.
struct ReportCase {
    std::string text;
    std::string message;
};

TEST(Document, ExactReports) {
    // Each report reads "Expecting <item> here:" and a quote of the text where the parse stopped;
    // in the third case the quote "<version><format>2</format></ver" is cut at 32 bytes (9 + 8 + 1
    // + 9 + 5), and in the fourth, with only spaces left, it is empty.
    const ReportCase cases[] = {
        {Root(""), "Expecting <permutation><version><ddtmap><sensorlist> here:\n\"</sensordb>\""},
        {Root(kOneSensor) + "\n x", "Expecting <eoi> here:\n\"x\""},
        // the quote holds 32 bytes at most
        {Root("<version><format>1</format></version><version><format>2</format></version>"),
         "Expecting \"</sensordb>\" here:\n\"<version><format>2</format></ver\""},
        // at the end of the text nothing is left to quote
        {std::string(kDecl) + "<sensordb><ddtmap></ddtmap>  ", "Expecting \"</sensordb>\" here:\n\"\""},
        {Root("<ddtmap><ddtdef><key></key></ddtdef></ddtmap>"),
         "Expecting <non_empty_string_p> here:\n\"</key></ddtdef></ddtmap></sensor\""},
        {Root("<version><date>2024-1-05</date></version>"),
         "Expecting <digit> here:\n\"-05</date></version></sensordb>\""},
        {Root("<version><date>2024/01/05</date></version>"),
         "Expecting \"-\" here:\n\"/01/05</date></version></sensord\""},
        {Root("<sensorlist><sensor/></sensorlist>"),
         "Expecting <permutation><identity><hardware><usb><calibration><perftest><limits><firmware>"
         "<service><selftest_limits> here:\n\"</sensorlist></sensordb>\""},
        {Root("<sensorlist><sensor><usb><pid>1</pid></usb><usb><pid>2</pid></usb></sensor></sensorlist>"),
         "Expecting \"</sensor>\" here:\n\"<usb><pid>2</pid></usb></sensor>\""},
        {Root("<sensorlist><sensor a=\"x>y\"><usb><pid>1</pid></usb></sensor></sensorlist>"),
         "Expecting <permutation><identity><hardware><usb><calibration><perftest><limits><firmware>"
         "<service><selftest_limits> here:\n\"y\"><usb><pid>1</pid></usb></sens\""},
    };
    // Every case must give code 502 and exactly this message; in the last case the sensor tag ends
    // at the ">" inside the attribute value, so the text y"> is read as the sensor body and its
    // sections fail right there.
    for (const auto& c : cases) {
        const auto outcome = ParseText(c.text);
        EXPECT_EQ(outcome.code, 502) << c.text;
        EXPECT_THAT(outcome.messages, ElementsAre(c.message)) << c.text;
    }
}

TEST(Document, WhatWasStoredBeforeASyntaxErrorStays) {
    // The second sensor breaks at its non-numeric pid, after the format, the template and the
    // first sensor have already been stored.
    const auto outcome = ParseText(
        Root("<version><format>4</format></version><ddtmap>" + OneTemplate("K", "<ep0ps>9</ep0ps>") +
             "</ddtmap><sensorlist><sensor><identity><name>kept</name></identity></sensor>"
             "<sensor><identity><name>broken</name></identity><usb><pid>x</pid></usb></sensor>"
             "</sensorlist>"));
    EXPECT_EQ(outcome.code, 502);
    EXPECT_EQ(outcome.db->GetSensorDBFormat(), 4);
    EXPECT_EQ(outcome.db->GetDeviceDescriptorTemplateMap().at("K").ep0ps, 9);
    // Only the complete sensor is kept; the broken one never reaches the list.
    ASSERT_EQ(outcome.sensors().size(), 1u);
    EXPECT_EQ(outcome.first().identity.name, "kept");
}

// A database of several MiB: the text the parse has passed is given back to
// the system on the way, and the sensors and a late error report still read
// it right.
TEST(Document, ALargeDatabaseKeepsEverySensorAndReportsALateError) {
    // Each line is 53 bytes plus the digits of its number, so the 60000 sensors make 3,468,890
    // bytes of list text.
    std::string sensors;
    constexpr int kSensors = 60000;
    for (int i = 0; i < kSensors; ++i) {
        sensors += "<sensor><identity><name>s" + std::to_string(i) + "</name></identity></sensor>\n";
    }
    const auto whole = ParseText(Root("<sensorlist>" + sensors + "</sensorlist>"));
    ASSERT_EQ(whole.code, 0);
    ASSERT_EQ(whole.sensors().size(), std::size_t{kSensors});
    EXPECT_EQ(whole.first().identity.name, "s0");
    EXPECT_EQ(whole.sensors().back().identity.name, "s" + std::to_string(kSensors - 1));

    // The broken sensor follows all 60000 good ones, so the report must point far into the text
    // while every sensor before it stays in the list.
    const auto broken =
        ParseText(Root("<sensorlist>" + sensors + "<sensor><usb><pid>x</pid></usb></sensor></sensorlist>"));
    ExpectSyntaxError(broken, "<dec_hex_p>", "x</pid>", "late error");
    EXPECT_EQ(broken.sensors().size(), std::size_t{kSensors});
}

TEST(Document, SkipperAcceptsLatin1SpaceAndCommentsAnywhereBetweenItems) {
    // The byte 0xA0 counts as space wherever space may stand, also around the name inside its
    // element, a tab may close the sensor tag, and the empty comment "<!---->" is skipped too.
    const auto outcome = ParseText(
        "\xA0<?x?>\xA0<sensordb\xA0>\xA0<!--a--><sensorlist><!--b-->\n<sensor\t><identity>\xA0<name>\xA0n"
        "\xA0</name>\xA0</identity><!-- c --></sensor><!----></sensorlist></sensordb>\xA0");
    EXPECT_EQ(outcome.code, 0) << outcome.message();
    EXPECT_EQ(outcome.first().identity.name, "n");
}

TEST(Document, TagsAreExactAndUnbroken) {
    // An element tag must match in letter case, may hold no comment inside its name and no space
    // before its ">"; each case reports the first element of the identity permutation at the bad
    // tag.
    struct Case {
        std::string section;
        std::string textAtError;
    } cases[] = {
        {"<identity><Name>a</Name></identity>", "<Name>a</Name>"},
        {"<identity><na<!-- c -->me>a</name></identity>", "<na<!-- c -->me>"},
        {"<identity><name >a</name></identity>", "<name >a</name>"},
    };
    for (const auto& c : cases) {
        ExpectSyntaxError(ParseText(Root("<sensorlist><sensor>" + c.section + "</sensor></sensorlist>")),
                          "<permutation><expect_operator>\"<name>\"<string_p>", c.textAtError, c.section);
    }
}

TEST(Document, UnclosedCommentIsNotSkipped) {
    // A "<!--" with no "-->" after it is not skipped, so the parse stops there, still expecting
    // the closing identity tag.
    const auto outcome = ParseText(
        Root("<sensorlist><sensor><identity><name>a</name><!-- open</identity></sensor></sensorlist>"));
    EXPECT_THAT(outcome.message(), StartsWith(ReportStart("\"</identity>\"", "<!-- open</identity>")));
}

// Inside a declaration the skipper runs before every character, so each
// unclosed "<!--" there is tried as a comment; the search for its end must
// not start over for each one, or this text would take hours.
TEST(Document, ManyUnclosedCommentOpenersInADeclaration) {
    // 200000 openers make 800000 bytes inside one processing instruction.
    std::string openers;
    for (int i = 0; i < 200000; ++i) openers += "<!--";
    // The instruction made of openers takes the place of the usual declaration: substr drops kDecl
    // from the front of Root(kOneSensor).
    const auto outcome =
        ParseText("<?" + openers + "?>" + Root(kOneSensor).substr(std::string(kDecl).size()));
    EXPECT_EQ(outcome.code, 0) << outcome.message();
    EXPECT_EQ(outcome.first().identity.name, "a");
}

TEST(Templates, FirstDefinitionOfAKeyWinsAndEmptyMapsAreAllowed) {
    // The third definition reuses key B and is dropped as a whole, so B keeps ep0ps 1 and its
    // usbtmc stays false although only that later definition set it.
    const auto outcome = ParseText(
        Root("<ddtmap>" + OneTemplate("B", "<ep0ps>1</ep0ps>") + OneTemplate("A", "<ep0ps>2</ep0ps>") +
             OneTemplate("B", "<ep0ps>3</ep0ps><usbtmc>true</usbtmc>") + "</ddtmap>" + kOneSensor));
    ASSERT_EQ(outcome.code, 0) << outcome.message();
    const auto& map = outcome.db->GetDeviceDescriptorTemplateMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("A").ep0ps, 2);
    EXPECT_EQ(map.at("B").ep0ps, 1);
    EXPECT_FALSE(map.at("B").usbtmc);

    // An empty template map is accepted, while an empty sensor list gives 503 just like the
    // version-only file.
    EXPECT_EQ(ParseText(Root("<ddtmap></ddtmap>" + kOneSensor)).code, 0);
    EXPECT_EQ(ParseText(Root("<sensorlist></sensorlist>")).code, 503);
}

TEST(Templates, ValueErrors) {
    // An empty value reports the first item of the value permutation; hex "0x10" reads 0 and stops
    // at "x"; cfg0 and cfg0if1ep2hs stop at their closing tag because they need more numbers than
    // given; a repeated ep0ps stops at the second one.
    const struct {
        std::string val;
        std::string expected;
        std::string textAtError;
    } cases[] = {
        {"", "<permutation><expect_operator>\"<usbtmc>\"<boolean>\"</usbtmc>\"", "</val>"},
        {"<usbtmc>TRUE</usbtmc>", "<boolean>", "TRUE</usbtmc>"},
        {"<ep0ps>-1</ep0ps>", "<unsigned-integer>", "-1</ep0ps>"},
        {"<ep0ps>0x10</ep0ps>", "\"</ep0ps>\"", "x10</ep0ps>"},
        {"<cfg0>1</cfg0>", "<unsigned-integer>", "</cfg0>"},
        {"<cfg0if1ep2hs>1 2 3</cfg0if1ep2hs>", "<unsigned-integer>", "</cfg0if1ep2hs>"},
        {"<ep0ps>1</ep0ps><ep0ps>2</ep0ps>", "\"</val>\"", "<ep0ps>2</ep0ps>"},
    };
    for (const auto& c : cases) {
        ExpectSyntaxError(ParseText(Root("<ddtmap>" + OneTemplate("K", c.val) + "</ddtmap>")), c.expected,
                          c.textAtError, c.val);
    }
}

TEST(Templates, NumbersKeepTheir32BitPattern) {
    // Values are read as unsigned 32-bit numbers and kept as signed ones: 4294967295 becomes -1,
    // 2147483648 becomes the smallest int (spelled -2147483647 - 1 as 2147483648 is not an int),
    // and 007 becomes 7.
    const auto outcome = ParseText(Root(
        "<ddtmap>" + OneTemplate("K", "<cfg0if0ep3>0 4294967295 2147483648 007</cfg0if0ep3>") + "</ddtmap>"));
    EXPECT_THAT(outcome.db->GetDeviceDescriptorTemplateMap().at("K").cfg0if0ep3,
                ElementsAre(0, -1, -2147483647 - 1, 7));
}

}  // namespace
