#include "S2PGrammar.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include <boost/phoenix/bind/bind_member_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/phoenix/stl/container.hpp>
#include <boost/spirit/include/qi.hpp>
#include <boost/spirit/repository/include/qi_distinct.hpp>

#include "FromCharsReal.h"
#include "S2PSyntaxReason.h"

namespace {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
using boost::spirit::repository::qi::distinct;

using Iterator = const char*;

// Passes over blanks and comments ("!" up to the line end), the whole run at
// once; fails where none stands. Any byte value may stand in a comment.
struct s2p_skipper : qi::primitive_parser<s2p_skipper> {
    template <typename Context, typename It>
    struct attribute {
        using type = boost::spirit::unused_type;
    };

    template <typename It, typename Context, typename Skipper, typename Attribute>
    bool parse(It& first, const It& last, Context&, const Skipper&, Attribute&) const {
        It at = first;
        while (at != last) {
            if (*at == ' ' || *at == '\t') {
                ++at;
            } else if (*at == '!') {
                while (at != last && *at != '\r' && *at != '\n') ++at;
            } else {
                break;
            }
        }
        const bool skipped = at != first;
        first = at;
        return skipped;
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("blank_or_comment");
    }
};

// The numbers of one line, as many as the line must hold, each behind
// optional blanks and comments: what qi::repeat(count)[from_chars_real] under
// the skipper accepts, read in one loop with no allocation but the row's own.
// On a mismatch nothing is consumed.
struct number_row_parser : qi::primitive_parser<number_row_parser> {
    static constexpr unsigned maxCount = 9;

    explicit number_row_parser(const unsigned* count) : m_count(count) {}

    template <typename Context, typename It>
    struct attribute {
        using type = std::vector<double>;
    };

    template <typename It, typename Context, typename Skipper, typename Attribute>
    bool parse(It& first, const It& last, Context&, const Skipper& skipper, Attribute& attr) const {
        const unsigned count = std::min(*m_count, maxCount);
        double numbers[maxCount];
        It at = first;
        for (unsigned k = 0; k < count; ++k) {
            qi::skip_over(at, last, skipper);
            if (at == last) return false;
            const char* const begin = &*at;
            const char* p = begin;
            if (suite_parsing::detail::ReadReal(p, begin + (last - at), numbers[k], true) !=
                suite_parsing::detail::RealRead::kRead) {
                return false;
            }
            at += p - begin;
        }
        Store(attr, numbers, count);
        first = at;
        return true;
    }

    static void Store(std::vector<double>& row, const double* numbers, unsigned count) {
        row.assign(numbers, numbers + count);
    }
    static void Store(boost::spirit::unused_type, const double*, unsigned) {}

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("repeat", boost::spirit::info("real"));
    }

    const unsigned* m_count;
};

// Moves the numbers of a data line into the table.
struct append_row {
    std::vector<std::vector<double>>* rows;

    template <typename Context>
    void operator()(std::vector<double>& row, Context&, bool&) const {
        rows->push_back(std::move(row));
    }
};

// Lets a line of noise parameters start the noise data only where the
// Touchstone rule allows it: at a frequency not above the last S-parameter
// frequency. Elsewhere such a line is a data line cut short.
struct noise_may_start {
    const std::vector<std::vector<double>>* rows;

    template <typename Context>
    void operator()(const std::vector<double>& row, Context&, bool& pass) const {
        pass = !rows->empty() && row.front() <= rows->back().front();
    }
};

// A parameter-type letter with the number count of the data lines it implies.
struct ParamTypeKeyword {
    const CParamType* type;
    unsigned column_count;
};
const ParamTypeKeyword keywordS{&CParamType::SParameter, 9};
const ParamTypeKeyword keywordU{&CParamType::Uncertainty, 5};
const ParamTypeKeyword keywordOther{&CParamType::Other, 9};

// Composes the syntax error text and hands it to the caller's callbacks.
struct zul_error_handler_impl {
    zul_error_handler_impl(CS2PDataFile::ParseErrorCallback callback,
                           CS2PDataFile::SyntaxErrorCallback syntaxCallback, Iterator begin,
                           const unsigned* numbersPerLine)
        : m_callback(std::move(callback)),
          m_syntaxCallback(std::move(syntaxCallback)),
          m_begin(begin),
          m_numbersPerLine(numbersPerLine) {}

    void operator()(Iterator where, Iterator last, const boost::spirit::info& expected) const {
        if (!m_callback && !m_syntaxCallback) {
            return;
        }
        // The expected element is sought after the blanks and comments in
        // front of it, so the quote starts there too, whichever parser failed.
        qi::skip_over(where, last, s2p_skipper());
        std::ostringstream described;
        described << expected;
        if (m_callback) {
            Iterator quoteEnd = where + std::min<std::ptrdiff_t>(32, last - where);
            m_callback("Expecting " + described.str() + " here:\n\"" + std::string(where, quoteEnd) + '"');
        }
        if (m_syntaxCallback) {
            const std::string_view text(m_begin, static_cast<std::size_t>(last - m_begin));
            m_syntaxCallback(DescribeSyntaxError(text, static_cast<std::size_t>(where - m_begin),
                                                 *m_numbersPerLine, described.str()));
        }
    }

    CS2PDataFile::ParseErrorCallback m_callback;
    CS2PDataFile::SyntaxErrorCallback m_syntaxCallback;
    Iterator m_begin;
    const unsigned* m_numbersPerLine;
};

struct s2p_grammar : qi::grammar<Iterator, s2p_skipper> {
    s2p_grammar(s2p_data_t& out, Iterator begin, const CS2PDataFile::ParseErrorCallback& onParseError,
                const CS2PDataFile::SyntaxErrorCallback& onSyntaxError)
        : s2p_grammar::base_type(input),
          m_out(out),
          m_errorHandler(zul_error_handler_impl(onParseError, onSyntaxError, begin, &column_count)) {
        using qi::_1;
        using qi::no_case;
        s2p_option_line_t& settings = m_out.option_line;
        // A keyword must not be followed directly by a printable character.
        const auto printable = qi::char_('\x21', '\x7e');

        line_ends = +qi::eol;
        line_ends.name("eol");

        frequency_unit = distinct(printable)[no_case["hz"] >> qi::attr(&CFreqUnit::Hz) |
                                             no_case["khz"] >> qi::attr(&CFreqUnit::kHz) |
                                             no_case["mhz"] >> qi::attr(&CFreqUnit::MHz) |
                                             no_case["ghz"] >> qi::attr(&CFreqUnit::GHz)];
        param_type = distinct(
            printable)[no_case["s"] >> qi::attr(&keywordS) | no_case["u"] >> qi::attr(&keywordU) |
                       no_case["z"] >> qi::attr(&keywordOther) | no_case["y"] >> qi::attr(&keywordOther) |
                       no_case["h"] >> qi::attr(&keywordOther) | no_case["g"] >> qi::attr(&keywordOther)];
        data_format = distinct(printable)[no_case["ri"] >> qi::attr(&CDataFormat::RI) |
                                          no_case["db"] >> qi::attr(&CDataFormat::DB) |
                                          no_case["ma"] >> qi::attr(&CDataFormat::MA)];
        // Only blanks may stand between the letter and the number.
        impedance = qi::lexeme[distinct(printable)[no_case[qi::lit('r')]] >> qi::omit[+qi::char_(" \t")] >>
                               suite_parsing::from_chars_real];

        option_line = qi::lit('#')[phx::ref(settings.option_line_missing) = false] >
                      (line_ends | ((frequency_unit[phx::ref(settings.frequency_unit) = _1] ^
                                     param_type[phx::bind(&s2p_grammar::TakeParamType, this, _1)] ^
                                     data_format[phx::ref(settings.data_format) = _1] ^
                                     impedance[phx::ref(settings.impedance) = _1]) > line_ends));

        ignored_option_line = (qi::lit('#') >> *(qi::char_('\x00', '\x7f') - qi::char_("\r\n"))) > line_ends;

        data_line = data_row[append_row{&m_out.data_lines}] > line_ends;
        data_line_list = +data_line;
        noise_params =
            -(noise_row[noise_may_start{&m_out.data_lines}] > line_ends > *(noise_row > line_ends));

        input = -line_ends > option_line > *ignored_option_line > data_line_list > noise_params > qi::eoi;

        input.name("input");
        option_line.name("option_line");
        frequency_unit.name("frequency_unit");
        param_type.name("param_type");
        data_format.name("data_format");
        impedance.name("impedance");
        ignored_option_line.name("ignored_option_line");
        data_line.name("data_line");
        data_line_list.name("data_line_list");
        noise_params.name("noise_params");

        qi::on_error<qi::fail>(input, m_errorHandler(qi::_3, qi::_2, qi::_4));
    }

    void TakeParamType(const ParamTypeKeyword* keyword) {
        m_out.option_line.param_type = keyword->type;
        column_count = keyword->column_count;
    }

    s2p_data_t& m_out;
    unsigned column_count = 9;
    const unsigned noise_count = 5;
    boost::proto::terminal<number_row_parser>::type data_row = {number_row_parser(&column_count)};
    boost::proto::terminal<number_row_parser>::type noise_row = {number_row_parser(&noise_count)};
    phx::function<zul_error_handler_impl> m_errorHandler;

    qi::rule<Iterator, s2p_skipper> input;
    qi::rule<Iterator, s2p_skipper> option_line;
    qi::rule<Iterator, const CFreqUnit*(), s2p_skipper> frequency_unit;
    qi::rule<Iterator, const ParamTypeKeyword*(), s2p_skipper> param_type;
    qi::rule<Iterator, const CDataFormat*(), s2p_skipper> data_format;
    qi::rule<Iterator, double(), s2p_skipper> impedance;
    qi::rule<Iterator, s2p_skipper> ignored_option_line;
    qi::rule<Iterator, s2p_skipper> data_line;
    qi::rule<Iterator, s2p_skipper> data_line_list;
    qi::rule<Iterator, s2p_skipper> noise_params;
    qi::rule<Iterator, s2p_skipper> line_ends;
};

std::size_t CountLineFeeds(std::string_view text) {
    std::size_t count = 0;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end; ++at, ++count) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
    }
    return count;
}

}  // namespace

bool ParseS2PText(std::string_view content, s2p_data_t& out,
                  const CS2PDataFile::ParseErrorCallback& onParseError,
                  const CS2PDataFile::SyntaxErrorCallback& onSyntaxError) {
    // A data line holds at least five numbers with blanks between them and
    // ends with a line end: room for the rows the text can hold.
    out.data_lines.reserve(std::min(CountLineFeeds(content) + 1, content.size() / 10));
    s2p_grammar grammar(out, content.data(), onParseError, onSyntaxError);
    s2p_skipper skipper;
    Iterator first = content.data();
    return qi::phrase_parse(first, content.data() + content.size(), grammar, skipper);
}
