#pragma once
// The grammar of the sensor database file. Its rules are defined in several
// translation units (one per group of rules) to keep each compile small;
// this header only declares them.

#include "filter/SensorFilter.h"
#include "grammar/ErrorReporter.h"
#include "grammar/RangeExpansion.h"
#include "grammar/SensorDBSkipper.h"
#include "vellix/SensorRecords.h"

#include <boost/spirit/include/qi_grammar.hpp>
#include <boost/spirit/include/qi_nonterminal.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vellix::grammar {

// Rules that skip white space and comments between their own items.
template <typename Signature>
using skipping_rule = boost::spirit::qi::rule<Iterator, Signature, sensordb_skipper>;
// Rules that read their text contiguously; a caller with the skipper skips
// once before them.
template <typename Signature>
using lexeme_rule = boost::spirit::qi::rule<Iterator, Signature>;

// The level and frequency lists remember where a range starts.
using range_list_rule =
    boost::spirit::qi::rule<Iterator, void(), boost::spirit::qi::locals<Iterator>, sensordb_skipper>;

using ddt_map_t = std::map<std::string, ddt_def_t>;
using property_t = std::pair<std::string, std::string>;

// The values of a list element are read into one of these buffers and copied
// into the record's field when the element closes: the buffer grows once per
// parse instead of each list once per sensor, and a kept record's lists hold
// no spare room. One buffer per value type; lists do not nest.
class list_buffers {
public:
    template <typename Value>
    std::vector<Value>& Of() {
        return std::get<std::vector<Value>>(m_lists);
    }

private:
    std::tuple<std::vector<double>, std::vector<std::uint32_t>, std::vector<std::string>,
               std::vector<property_t>, std::vector<std::pair<double, double>>,
               std::vector<std::array<double, 2>>, std::vector<std::array<double, 3>>,
               std::vector<std::array<double, 5>>, std::vector<std::array<double, 8>>>
        m_lists;
};

// Gives the pages of a mapped database that the parse has passed back to
// the system, so that a large file does not stay resident beside the
// records read from it. The mapping is of a file: a page read again (an
// error report quoting earlier text) comes back from the file unchanged.
class passed_text_release {
public:
    // Off until given the mapped text; begin must be page-aligned.
    void Enable(Iterator begin, Iterator end);
    // Releases the whole pages before upTo, in steps of at least 1 MiB.
    void Release(Iterator upTo);

private:
    Iterator m_begin = nullptr;
    Iterator m_end = nullptr;
    Iterator m_released = nullptr;
};

struct sensordb_grammar : boost::spirit::qi::grammar<Iterator, sensordb_data_t(), sensordb_skipper> {
    // The factors are the resolutions of the frequency and level lists
    // (1.0 and 10.0 for whole hertz and tenths of a dB).
    sensordb_grammar(const MessageCallback& messageCallback, const is_match_impl& filter,
                     const double& calfreqsResolution, const double& linlevelsResolution);

    // Off until the caller gives it the mapped text.
    passed_text_release passedText;

    // Document level.
    skipping_rule<sensordb_data_t()> input;
    skipping_rule<void(sensordb_version_t&)> version;
    skipping_rule<void(ddt_map_t&)> ddtmap;
    skipping_rule<ddt_def_t()> ddtval;
    skipping_rule<void(std::vector<sensor_data_t>&)> sensorlist;
    skipping_rule<sensor_data_t()> sensor;

    // Sections of a sensor, read into the sensor's own section.
    skipping_rule<void(sensor_data_identity_t&)> identity;
    skipping_rule<void(sensor_data_hardware_t&)> hardware;
    skipping_rule<void(sensor_data_usb_t&)> usb;
    skipping_rule<void(sensor_data_calibration_t&)> calibration;
    skipping_rule<void(sensor_data_perftest_t&)> perftest;
    skipping_rule<void(sensor_data_limits_t&)> limits;
    skipping_rule<void(sensor_data_firmware_t&)> firmware;
    skipping_rule<void(sensor_data_service_t&)> service;
    skipping_rule<void(sensor_data_selftest_limits_t&)> selftest_limits;

    // Field values.
    lexeme_rule<std::string()> string_p;
    lexeme_rule<std::string()> non_empty_string_p;
    lexeme_rule<std::string()> string_with_spaces_p;
    lexeme_rule<std::string()> bcd9_p;
    lexeme_rule<std::uint32_t()> dec_hex_p;
    skipping_rule<std::array<double, 2>()> ureal2_p;
    lexeme_rule<std::string()> stocknumber_p;
    // The lists append to the buffers of their value type.
    skipping_rule<void()> intpoly_p;
    range_list_rule calfreqs_p;
    range_list_rule linlevels_p;
    skipping_rule<range_t()> real_interval_p;
    skipping_rule<range_t()> ureal_interval_p;
    skipping_rule<void()> uint_array_p;
    skipping_rule<void()> real_array_p;
    skipping_rule<void()> ureal_array_p;
    lexeme_rule<std::string()> iso_date_p;
    skipping_rule<std::array<double, 8>()> diodepar_p;
    skipping_rule<std::array<double, 5>()> modelpar_p;
    skipping_rule<std::pair<double, double>()> linerrlimits_p;
    skipping_rule<std::array<double, 3>()> s21limits_p;
    lexeme_rule<void()> attr_p;
    // Calibration properties; these three keep the default rule name.
    skipping_rule<property_t()> property_p;
    lexeme_rule<std::string()> property_name_p;
    lexeme_rule<std::string()> property_value_p;

private:
    void DefineValueRules();
    void DefineNumberGroupRules();
    void DefineRangeListRules();
    void DefineDdtvalRule();
    void DefineDocumentRules();
    void DefineSensorRule();
    void DefineIdentityRules();
    void DefineLimitAndFirmwareRules();
    void DefineHardwareRule();
    void DefineCalibrationRule();
    void DefinePerftestRule();

    list_buffers lists;
    zul_error_handler_impl errorHandler;
    const is_match_impl& filter;
    rounder_impl calfreqsRounder;
    rounder_impl linlevelsRounder;
};

}  // namespace vellix::grammar
