// The sections of a sensor: elements in any order, each at most once, at
// least one; absent elements keep their defaults; the reports of sections
// that break these rules.

#include "db_test_support.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

using ::testing::ElementsAre;
using vellix_test::ExpectSyntaxError;
using vellix_test::ParseSections;

// One section of a sensor: its tag name and the complete element texts that go inside it.
struct Section {
    std::string name;
    std::vector<std::string> elements;  // in table order
};

// Every element of every section, with values that differ from the defaults.
const std::vector<Section> kFullSensor = {
    {"identity",
     {"<name>full</name>", "<stocknumber>1111.2222.33</stocknumber>", "<attribute>x</attribute>"}},
    {"hardware",
     {"<connector>N</connector>",
      "<operation>avg</operation>",
      "<imp>75</imp>",
      "<paths>1</paths>",
      "<fullscale>1</fullscale>",
      "<rfgain>2</rfgain>",
      "<rdiv>3</rdiv>",
      "<diodes>4</diodes>",
      "<rload>5</rload>",
      "<lfgain>6</lfgain>",
      "<dgain>-7</dgain>",
      "<dshift>-8</dshift>",
      "<vref>9</vref>",
      "<ts_chop>10</ts_chop>",
      "<ts_glmf>11</ts_glmf>",
      "<td_trig>12</td_trig>",
      "<vdtest>13</vdtest>",
      "<crterm>14</crterm>",
      "<hwfbits>0x15</hwfbits>",
      "<t_ovld>16</t_ovld>",
      "<p_ovld>17</p_ovld>",
      "<version>000000018</version>",
      "<variant>000000019</variant>",
      "<subvariant>000000020</subvariant>",
      "<det_assy>0000.0000.21</det_assy>",
      "<detector>0000.0000.22</detector>",
      "<aboard>0000.0000.23</aboard>",
      "<dboard>0000.0000.24</dboard>",
      "<iboard>0000.0000.25</iboard>",
      "<attenuator>0000.0000K26</attenuator>"}},
    {"usb", {"<pid>0x27</pid>", "<ddt>T28</ddt>"}},
    {"calibration",
     {"<channels>2</channels>",
      "<pseudochannels>true</pseudochannels>",
      "<llsmethod>3</llsmethod>",
      "<spcdefault>true</spcdefault>",
      "<spclock>true</spclock>",
      "<spdev>d v</spdev>",
      "<tempcal>true</tempcal>",
      "<linearize>true</linearize>",
      "<ldrc>true</ldrc>",
      "<cddg>true</cddg>",
      "<voltinterp>lin</voltinterp>",
      "<tempinterp>cub</tempinterp>",
      "<intpolytype>1</intpolytype>",
      "<intpolydegree>1</intpolydegree>",
      "<intpolydata>1 2 3</intpolydata>",
      "<configurations>1</configurations>",
      "<zerodefault>-1</zerodefault>",
      "<tref>290</tref>",
      "<fref>1e9</fref>",
      "<diodepar>1 2 3 4 5 6 7 8</diodepar>",
      "<modelpar>1 2 3 4 5</modelpar>",
      "<gmodelpar>1 2 3</gmodelpar>",
      "<noise>1 2</noise>",
      "<format>2</format>",
      "<revision>4</revision>",
      "<properties>p 1 q \"2\"</properties>"}},
    {"perftest",
     {"<limits_db>true</limits_db>",
      "<calrepl>false</calrepl>",
      "<calfreqs>[1:1:3]</calfreqs>",
      "<calfreqs4rep>5</calfreqs4rep>",
      "<calfreqsclip>-1 1</calfreqsclip>",
      "<callevels>-20</callevels>",
      "<calfilt>1</calfilt>",
      "<calavgf>2</calavgf>",
      "<calaper>0.5</calaper>",
      "<calvres>2</calvres>",
      "<calerrlimitsf>0.5</calerrlimitsf>",
      "<calerrlimits>1 2</calerrlimits>",
      "<rederrlimits>1 2</rederrlimits>",
      "<path2path>1 2 3 4</path2path>",
      "<linrepl>true</linrepl>",
      "<linlevels>[0:1:2]</linlevels>",
      "<linlevels4test>-3</linlevels4test>",
      "<linfilt>5</linfilt>",
      "<linavgf>6</linavgf>",
      "<linvres>7</linvres>",
      "<linerrlimitsf>8</linerrlimitsf>",
      "<linerrlimits>-1 1</linerrlimits>",
      "<reflrepl>false</reflrepl>",
      "<refllimits>1 2</refllimits>",
      "<maxzero>9</maxzero>",
      "<pref4harm>10</pref4harm>",
      "<dnoise1s>11</dnoise1s>",
      "<unczero>12</unczero>",
      "<zulcaper>13</zulcaper>",
      "<zulcavgf>14</zulcavgf>",
      "<forcegc>true</forcegc>",
      "<lockgc>true</lockgc>",
      "<usirc>true</usirc>",
      "<sprepl>true</sprepl>",
      "<spnomatt>-15</spnomatt>",
      "<splimits_s11>1 2</splimits_s11>",
      "<splimits_s22>3 4</splimits_s22>",
      "<splimits_s21>5 -6 7</splimits_s21>",
      "<sp4cal>true</sp4cal>",
      "<spsuppr>true</spsuppr>",
      "<measure_with_att>true</measure_with_att>",
      "<callevel_with_att>-16</callevel_with_att>",
      "<calpath_with_att>17</calpath_with_att>",
      "<calfilt_with_att>18</calfilt_with_att>",
      "<calavgf_with_att>19</calavgf_with_att>",
      "<calerrlimits_with_att>1 2</calerrlimits_with_att>",
      "<calint>20</calint>"}},
    {"limits",
     {"<freq>1 2</freq>", "<power>3 4</power>", "<power_with_att>5 6</power_with_att>",
      "<txfreq>7 8</txfreq>"}},
    {"firmware",
     {"<platform>p</platform>", "<features>f g</features>", "<application>0000.0000.29</application>",
      "<bootloader>0000.0000.30</bootloader>"}},
    {"service", {"<exchangekit>0000.0000.31</exchangekit>"}},
    {"selftest_limits", {"<r_term>1 2</r_term>", "<r_vid>3 4</r_vid>", "<u_n>5 6</u_n>"}},
};

// Builds the text of every section of kFullSensor with one element per line; the flags reverse the
// elements inside each section and the order of the sections, so the same data can be given in
// four orders.
std::string SensorText(bool reverseElements, bool reverseSections) {
    std::vector<std::string> sections;
    for (const Section& section : kFullSensor) {
        std::vector<std::string> elements = section.elements;
        if (reverseElements) std::reverse(elements.begin(), elements.end());
        std::string text = "<" + section.name + ">\n";
        // The two-space indent and the newline after each element put whitespace between all
        // items, which the parse must pass over in every order.
        for (const auto& element : elements) text += "  " + element + "\n";
        sections.push_back(text + "</" + section.name + ">\n");
    }
    // Reversing whole section texts keeps each section intact and changes only where it stands in
    // the sensor.
    if (reverseSections) std::reverse(sections.begin(), sections.end());
    std::string all;
    for (const auto& s : sections) all += s;
    return all;
}

// Uses the stream output of sensor_data_t, so two records that print the same text count as equal
// in the order test.
std::string Dump(const sensor_data_t& sensor) {
    std::ostringstream text;
    text << sensor;
    return text.str();
}

TEST(Sections, AnyOrderOfElementsAndSectionsGivesTheSameRecord) {
    // Table order first; this record is the reference the other three orders must match.
    const auto inOrder = ParseSections(SensorText(false, false));
    ASSERT_TRUE(inOrder.messages.empty()) << inOrder.message();
    ASSERT_EQ(inOrder.sensors().size(), 1u);
    const sensor_data_t& s = inOrder.first();
    // a few fields of each section, to be sure every element was stored
    EXPECT_EQ(s.identity.attribute, "x");
    EXPECT_EQ(s.hardware.attenuator, "0000.0000K26");
    // "0x15" is read as hexadecimal, so the stored value is 21.
    EXPECT_EQ(s.hardware.hwfbits, 0x15u);
    EXPECT_EQ(s.usb.pid, 0x27u);
    // The calibration revision is kept as one character, so the text 4 is stored as '4', not as
    // the number 4.
    EXPECT_EQ(s.calibration.revision, '4');
    EXPECT_THAT(s.calibration.noise, ElementsAre(1, 2));
    EXPECT_EQ(s.perftest.calint, 20);
    EXPECT_EQ(s.perftest.maxzero, 9);
    EXPECT_THAT(s.perftest.calfreqs, ElementsAre(1, 2, 3));
    EXPECT_THAT(s.limits.txfreq, ElementsAre(7, 8));
    EXPECT_EQ(s.firmware.bootloader, "0000.0000.30");
    EXPECT_EQ(s.service.exchangekit, "0000.0000.31");
    EXPECT_THAT(s.selftest_limits.u_n, ElementsAre(5, 6));

    // The three remaining combinations of the two flags; each must parse without any message.
    for (const auto& [reverseElements, reverseSections] :
         {std::pair{true, false}, {false, true}, {true, true}}) {
        const auto other = ParseSections(SensorText(reverseElements, reverseSections));
        ASSERT_TRUE(other.messages.empty()) << other.message();
        // Equal printed forms mean that changing the order altered nothing the output shows.
        EXPECT_EQ(Dump(other.first()), Dump(s));
        EXPECT_EQ(other.first().perftest.maxzero, s.perftest.maxzero);  // not in the dump
    }
}

TEST(Sections, AbsentElementsKeepTheirDefaults) {
    // Only three sections with one element each are given, so every other field must come out of
    // the parse with its default.
    const auto outcome = ParseSections(
        "<identity><name>only</name></identity><calibration><channels>2</channels></calibration>"
        "<perftest><calaper>0.1</calaper></perftest>");
    ASSERT_EQ(outcome.sensors().size(), 1u);
    const sensor_data_t& s = outcome.first();
    EXPECT_EQ(s.identity.stocknumber, "");
    EXPECT_EQ(s.identity.attribute, "");
    EXPECT_EQ(s.calibration.channels, 2);
    // Defaults that are not zero or empty: llsmethod 1, fref 5e7, NaN in the third gmodelpar and
    // in zulcaper, calrepl and reflrepl true, and a hardware version of nine zeros.
    EXPECT_EQ(s.calibration.llsmethod, 1);
    EXPECT_EQ(s.calibration.fref, 5.0e7);
    EXPECT_TRUE(std::isnan(s.calibration.gmodelpar[2]));
    EXPECT_TRUE(s.perftest.calrepl);
    EXPECT_TRUE(s.perftest.reflrepl);
    EXPECT_FALSE(s.perftest.linrepl);
    EXPECT_TRUE(std::isnan(s.perftest.zulcaper));
    EXPECT_EQ(s.hardware.version, "000000000");
}

// One broken sensor body, the item its report must expect, and the start of the text the report
// must quote.
struct SectionError {
    std::string sections;
    std::string expected;
    std::string textAtError;
};

TEST(Sections, BrokenSectionsReportTheExpectedItem) {
    // An empty section reports its first alternative, and service, with exchangekit as its one
    // element, reports just that tag; a second name, an element of another section such as pid in
    // hardware, or loose text stop where the closing tag was due.
    const SectionError cases[] = {
        {"<identity></identity>",
         "<permutation><expect_operator>\"<name>\"<string_p>\"</name>\"<expect_operator>\"<stocknumber>\"",
         "</identity>"},
        {"<identity><name>a</name><name>b</name></identity>", "\"</identity>\"", "<name>b</name>"},
        {"<hardware><paths>1</paths><pid>1</pid></hardware>", "\"</hardware>\"", "<pid>1</pid>"},
        {"<hardware><paths>1</paths>stray</hardware>", "\"</hardware>\"", "stray</hardware>"},
        {"<perftest>\n</perftest>", "<permutation><expect_operator>\"<limits_db>\"<boolean>",
         "\n</perftest>"},
        {"<calibration><format></format></calibration>", "\"</format>\"", "/format>"},
        {"<service></service>", "\"<exchangekit>\"", "</service>"},
        {"<service><exchangekit>1234.5678.90</exchangekit><x/></service>", "\"</service>\"", "<x/>"},
        {"<service><exchangekit>12</exchangekit></service>", "<stocknumber_p>", "12</exchangekit>"},
        {"<limits><freq>1 2</freq><freq>1 2</freq></limits>", "\"</limits>\"", "<freq>1 2</freq>"},
        {"<selftest_limits><u_n>1 x</u_n></selftest_limits>", "<ureal_p>", "x</u_n>"},
        {"<firmware><features>a b/c</features></firmware>", "\"</features>\"", "/c</features>"},
    };
    // In the perftest case the quote begins at the newline, before any space is skipped; in the
    // format case the single-character value takes the "<" of "</format>", so the closing tag is
    // missed at "/format>"; a slash is no part of a feature word.
    for (const auto& c : cases) {
        ExpectSyntaxError(ParseSections(c.sections), c.expected, c.textAtError, c.sections);
    }
}

}  // namespace
