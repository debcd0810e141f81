#pragma once
// What may stand between two items of the database grammar: ISO-8859-1 white
// space (no-break space included) and "<!-- ... -->" comments. An unclosed
// "<!--" is not skipped, so the grammar reports it where it stands.

#include <boost/spirit/home/support/char_encoding/iso8859_1.hpp>
#include <boost/spirit/include/qi_parse.hpp>
#include <boost/spirit/include/support_info.hpp>

#include <memory>

namespace vellix::grammar {

using Iterator = const char*;

// Where, in the text being parsed, the last "-->" ends: from there on no
// comment can be closed. The skipper learns it on the first unclosed "<!--"
// and then rejects later ones at once instead of searching the rest of the
// text again for each (which made a run of unclosed openers quadratic).
struct unclosed_comment_memo {
    Iterator text_end = nullptr;
    Iterator no_close_from = nullptr;
};

// A Spirit parser that passes over a whole run of white space and comments
// in one call (fails where none stands), so that each skip costs one call.
struct sensordb_skipper : boost::spirit::qi::primitive_parser<sensordb_skipper> {
    template <typename Context, typename It>
    struct attribute {
        using type = boost::spirit::unused_type;
    };

    sensordb_skipper();

    template <typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&, Attribute&) const {
        return SkipRun(first, last);
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("sensordb_skipper");
    }

private:
    bool SkipRun(Iterator& first, const Iterator& last) const {
        const Iterator start = first;
        while (first != last) {
            if (boost::spirit::char_encoding::iso8859_1::isspace(static_cast<unsigned char>(*first))) {
                ++first;
            } else if (*first != '<' || last - first < 2 || first[1] != '!' || !SkipComment(first, last)) {
                // Most '<' open a tag: the second byte settles that here.
                break;
            }
        }
        return first != start;
    }
    // "<!--" up to and including the first "-->" at first; false, moving
    // nothing, when no "-->" follows anywhere.
    bool SkipComment(Iterator& first, const Iterator& last) const;

    // Shared by the copies that the parsing library makes of the skipper.
    std::shared_ptr<unclosed_comment_memo> memo;
};

}  // namespace vellix::grammar
