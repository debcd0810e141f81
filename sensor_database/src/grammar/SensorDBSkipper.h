#pragma once
// What may stand between two items of the database grammar: ISO-8859-1 white
// space (no-break space included) and "<!-- ... -->" comments. An unclosed
// "<!--" is not skipped, so the grammar reports it where it stands.

#include <boost/spirit/include/qi_grammar.hpp>
#include <boost/spirit/include/qi_nonterminal.hpp>

namespace vellix::grammar {

using Iterator = const char*;

struct sensordb_skipper : boost::spirit::qi::grammar<Iterator> {
    sensordb_skipper();

    boost::spirit::qi::rule<Iterator> start;
};

}  // namespace vellix::grammar
