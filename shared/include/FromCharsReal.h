#pragma once
// Spirit Qi primitives for real numbers whose value comes from
// std::from_chars (correctly rounded, no locale, no allocation). They accept
// the same text as qi::double_ (from_chars_real) and as
// qi::real_parser<double, qi::ureal_policies<double>> (from_chars_ureal):
// an optional sign (the signed form only), digits with an optional point
// ("1", "1.", ".5"), an optional exponent that is dropped when no digit
// follows its letter, and "nan", "nan(...)", "inf", "infinity" in any case.
// A number that does not fit in a double fails where it starts, so that the
// grammar reports the number itself: from_chars_real and from_chars_ureal
// fail there like any other mismatch, the checked forms throw
// qi::expectation_failure at the number, which a list or an alternative
// cannot pass over.
// The iterators must point into contiguous characters (a pointer or a
// string's iterator).

#include <boost/proto/core.hpp>
#include <boost/spirit/include/qi_parse.hpp>
#include <boost/spirit/include/support_info.hpp>
#include <boost/spirit/home/qi/detail/expectation_failure.hpp>
#include <boost/throw_exception.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace suite_parsing {

namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matches the letters of word in either case; on success p moves behind them.
inline bool MatchWord(const char*& p, const char* end, const char* word) {
    const char* at = p;
    for (; *word != '\0'; ++word, ++at) {
        if (at == end || (*at != *word && *at != *word - ('a' - 'A'))) return false;
    }
    p = at;
    return true;
}

// "nan", "nan(...)", "inf" or "infinity" at p, in any case.
inline bool ReadNanOrInf(const char*& p, const char* end, double& value) {
    const char* at = p;
    if (MatchWord(at, end, "nan")) {
        if (at != end && *at == '(') {
            const char* close = at;
            while (++close != end && *close != ')') {}
            if (close == end) return false;
            at = close + 1;
        }
        value = std::numeric_limits<double>::quiet_NaN();
        p = at;
        return true;
    }
    if (MatchWord(at, end, "inf")) {
        MatchWord(at, end, "inity");
        value = std::numeric_limits<double>::infinity();
        p = at;
        return true;
    }
    return false;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal number at p: digits, an optional point with digits, and an
// exponent where a digit follows its letter and sign. `end` is where it
// ends (p when there is no digit); the digits as an integer and the power of
// ten that scales it are exact only while `exact` holds (at most 19 digits,
// an exponent of at most 5 digits).
struct DecimalScan {
    const char* end;
    std::uint64_t digits;
    long exponent;
    bool exact;
};

inline DecimalScan ScanDecimal(const char* p, const char* end) {
    std::uint64_t digits = 0;
    const char* at = p;
    while (at != end && IsDigit(*at)) digits = digits * 10 + static_cast<unsigned>(*at++ - '0');
    std::ptrdiff_t count = at - p;
    long exponent = 0;
    if (at != end && *at == '.') {
        const char* fraction = ++at;
        while (at != end && IsDigit(*at)) digits = digits * 10 + static_cast<unsigned>(*at++ - '0');
        exponent = -static_cast<long>(at - fraction);
        count += at - fraction;
    }
    if (count == 0) return DecimalScan{p, 0, 0, false};
    bool exact = count <= 19;
    if (at != end && (*at == 'e' || *at == 'E')) {
        const char* e = at + 1;
        bool negative = false;
        if (e != end && (*e == '+' || *e == '-')) negative = *e++ == '-';
        if (e != end && IsDigit(*e)) {
            const char* first = e;
            long value = 0;
            for (; e != end && IsDigit(*e); ++e) {
                if (e - first < 5) value = value * 10 + (*e - '0');
            }
            if (e - first > 5) exact = false;  // longer exponents are left to from_chars
            exponent += negative ? -value : value;
            at = e;
        }
    }
    return DecimalScan{at, digits, exponent, exact};
}

enum class RealRead { kNoNumber, kRead, kOutOfRange };

// The number at p (after any sign); p moves behind it when it is read.
inline RealRead ReadUnsignedReal(const char*& p, const char* end, double& value) {
    if (p == end) return RealRead::kNoNumber;
    // from_chars would take a second sign and its own spellings of nan and
    // inf; only digits or a point go on.
    if (!IsDigit(*p) && *p != '.') return ReadNanOrInf(p, end, value) ? RealRead::kRead : RealRead::kNoNumber;
    const DecimalScan scan = ScanDecimal(p, end);
    if (scan.end == p) return RealRead::kNoNumber;
    // Up to 2^53 with a power of ten up to 22 in either direction, one
    // correctly rounded operation gives the correctly rounded value, the one
    // from_chars gives; the rest goes to from_chars.
    if (scan.exact && scan.digits <= (std::uint64_t{1} << 53) && scan.exponent >= -22 &&
        scan.exponent <= 22) {
        const double mantissa = static_cast<double>(scan.digits);
        value = scan.exponent < 0 ? mantissa / kExactPowersOfTen[-scan.exponent]
                                  : mantissa * kExactPowersOfTen[scan.exponent];
        p = scan.end;
        return RealRead::kRead;
    }
    const std::from_chars_result result = std::from_chars(p, scan.end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) return RealRead::kOutOfRange;
    if (result.ec != std::errc() || result.ptr != scan.end) return RealRead::kNoNumber;
    p = result.ptr;
    return RealRead::kRead;
}

inline RealRead ReadReal(const char*& p, const char* end, double& value, bool allowSign) {
    const char* at = p;
    bool negative = false;
    if (allowSign && at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    double magnitude = 0.0;
    const RealRead read = ReadUnsignedReal(at, end, magnitude);
    if (read != RealRead::kRead) return read;
    value = negative ? -magnitude : magnitude;
    p = at;
    return RealRead::kRead;
}

}  // namespace detail

template <bool Signed, bool ThrowOutOfRange = false>
struct from_chars_real_parser
    : boost::spirit::qi::primitive_parser<from_chars_real_parser<Signed, ThrowOutOfRange>> {
    template <typename Context, typename Iterator>
    struct attribute {
        using type = double;
    };

    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper& skipper,
               Attribute& attr) const {
        boost::spirit::qi::skip_over(first, last, skipper);
        if (first == last) return false;
        const char* const begin = &*first;
        const char* p = begin;
        double value = 0.0;
        const detail::RealRead read = detail::ReadReal(p, begin + (last - first), value, Signed);
        if (read != detail::RealRead::kRead) {
            if (ThrowOutOfRange && read == detail::RealRead::kOutOfRange) {
                boost::throw_exception(boost::spirit::qi::expectation_failure<Iterator>(
                    first, last, boost::spirit::info("real")));
            }
            return false;
        }
        first += p - begin;
        boost::spirit::traits::assign_to(value, attr);
        return true;
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("real");
    }
};

using from_chars_real_type = from_chars_real_parser<true>;
using from_chars_ureal_type = from_chars_real_parser<false>;
using checked_from_chars_real_type = from_chars_real_parser<true, true>;
using checked_from_chars_ureal_type = from_chars_real_parser<false, true>;

// Parser objects, used like qi::double_: terminals of the expression
// templates, so that actions, operators and directives apply to them.
inline const boost::proto::terminal<from_chars_real_type>::type from_chars_real = {{}};
inline const boost::proto::terminal<from_chars_ureal_type>::type from_chars_ureal = {{}};
inline const boost::proto::terminal<checked_from_chars_real_type>::type checked_from_chars_real = {{}};
inline const boost::proto::terminal<checked_from_chars_ureal_type>::type checked_from_chars_ureal = {{}};

}  // namespace suite_parsing
