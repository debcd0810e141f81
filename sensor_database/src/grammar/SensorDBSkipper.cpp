#include "grammar/SensorDBSkipper.h"

#include <boost/spirit/include/qi.hpp>

#include <algorithm>
#include <cstring>

namespace vellix::grammar {

namespace {

namespace qi = boost::spirit::qi;
namespace latin1 = boost::spirit::iso8859_1;

// "<!--", then anything up to and including the first "-->". Fails, consuming
// nothing, when no "-->" follows anywhere.
class comment_parser : public qi::primitive_parser<comment_parser> {
public:
    template <typename Context, typename It>
    struct attribute {
        using type = boost::spirit::unused_type;
    };

    explicit comment_parser(unclosed_comment_memo& memo) : memo_(&memo) {}

    template <typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&, Attribute&) const {
        static constexpr char kOpen[] = "<!--";
        static constexpr char kClose[] = "-->";
        constexpr std::size_t kOpenLength = sizeof kOpen - 1;
        if (static_cast<std::size_t>(last - first) < kOpenLength ||
            std::memcmp(first, kOpen, kOpenLength) != 0) {
            return false;
        }
        const Iterator body = first + kOpenLength;
        if (memo_->text_end == last && memo_->no_close_from != nullptr && body >= memo_->no_close_from) {
            return false;
        }
        const Iterator close = std::search(body, last, kClose, kClose + sizeof kClose - 1);
        if (close == last) {
            if (memo_->text_end != last || memo_->no_close_from == nullptr || body < memo_->no_close_from) {
                memo_->text_end = last;
                memo_->no_close_from = body;
            }
            return false;
        }
        first = close + (sizeof kClose - 1);
        return true;
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("comment");
    }

private:
    unclosed_comment_memo* memo_;
};

}  // namespace

sensordb_skipper::sensordb_skipper() : sensordb_skipper::base_type(start, "sensordb_skipper") {
    start = latin1::space | comment_parser(memo);
}

}  // namespace vellix::grammar
