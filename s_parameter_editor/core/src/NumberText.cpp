#include "sundrel/NumberText.h"

#include <cmath>
#include <locale>
#include <sstream>

#include <boost/algorithm/string/trim.hpp>
#include <boost/spirit/include/qi_numeric.hpp>
#include <boost/spirit/include/qi_parse.hpp>

#include "sundrel/TextConversion.h"

namespace {

// Scales a finite, non-negative magnitude into its mantissa range; the
// exponent step is the decimal exponent added per scaling step.
struct Scaled {
    double mantissa;
    int exponent;
};

Scaled ScaleEngineering(double m) {
    int e = 0;
    if (m >= 1) {
        while (m >= 1000) {
            m /= 1000;
            e += 3;
        }
    } else if (m > 0) {
        do {
            m *= 1000;
            e -= 3;
        } while (m < 1);
    }
    return {m, e};
}

Scaled ScaleValue(double m) {
    int e = 0;
    if (m > 100000) {
        while (m >= 10) {
            m /= 10;
            e += 1;
        }
    } else if (m > 0 && m < 0.0001) {
        do {
            m *= 10;
            e -= 1;
        } while (m < 1);
    }
    return {m, e};
}

// "%g" of the mantissa (six significant digits), then "e" and the exponent.
std::wstring Compose(bool negative, double mantissa, int exponent) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out.precision(6);
    if (negative) {
        out << L'-';
    }
    out << mantissa;
    if (exponent != 0) {
        out << L'e' << exponent;
    }
    return out.str();
}

std::wstring Format(double value, Scaled (*scale)(double)) {
    if (std::isnan(value)) {
        return L"nan";
    }
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
        return negative ? L"-inf" : L"inf";  // the scaling loops would never end
    }
    const Scaled scaled = scale(magnitude);
    return Compose(negative, scaled.mantissa, scaled.exponent);
}

// The number syntax of qi::double_ with at most nine exponent digits: the
// parsing library subtracts the count of fraction digits from the exponent
// in an int, which overflows for an exponent near the int's limit
// ("6.5e-02147483648"). A longer exponent does not match.
struct BoundedExponentPolicies : boost::spirit::qi::real_policies<double> {
    template <typename Iterator>
    static bool parse_exp_n(Iterator& first, const Iterator& last, int& exponent) {
        return boost::spirit::qi::extract_int<int, 10, 1, 9>::call(first, last, exponent);
    }
};

const boost::spirit::qi::real_parser<double, BoundedExponentPolicies> number{};

}  // namespace

std::wstring FormatEngineering(double value) { return Format(value, &ScaleEngineering); }

std::wstring FormatValue(double value) { return Format(value, &ScaleValue); }

bool ParseNumberText(const std::wstring& text, double& value) {
    const std::string bytes = ToLatin1(text);
    if (bytes.size() != text.size()) {
        return false;  // a character outside ISO-8859-1 is no part of a number
    }
    auto first = bytes.begin();
    double parsed = 0;
    if (!boost::spirit::qi::parse(first, bytes.end(), number, parsed) || first != bytes.end()) {
        return false;
    }
    value = parsed;
    return true;
}

bool NormalizeNumberText(std::wstring& text, bool frequency) {
    boost::algorithm::trim(text, std::locale::classic());
    double value = 0;
    if (!ParseNumberText(text, value)) {
        return false;
    }
    text = frequency ? FormatEngineering(value) : FormatValue(value);
    return true;
}

double ReadEditDouble(const std::wstring& windowText, double fallback) {
    double value = 0;
    return ParseNumberText(windowText, value) ? value : fallback;
}
