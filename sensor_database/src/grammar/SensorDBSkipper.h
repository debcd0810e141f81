#pragma once
// What may stand between two items of the database grammar: ISO-8859-1 white
// space (no-break space included) and "<!-- ... -->" comments. An unclosed
// "<!--" is not skipped, so the grammar reports it where it stands.

#include <boost/spirit/include/qi_grammar.hpp>
#include <boost/spirit/include/qi_nonterminal.hpp>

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

struct sensordb_skipper : boost::spirit::qi::grammar<Iterator> {
    sensordb_skipper();

    boost::spirit::qi::rule<Iterator> start;

private:
    unclosed_comment_memo memo;
};

}  // namespace vellix::grammar
