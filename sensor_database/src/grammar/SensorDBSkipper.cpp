#include "grammar/SensorDBSkipper.h"

#include <boost/spirit/include/qi.hpp>

namespace vellix::grammar {

namespace qi = boost::spirit::qi;
namespace latin1 = boost::spirit::iso8859_1;

sensordb_skipper::sensordb_skipper() : sensordb_skipper::base_type(start, "sensordb_skipper") {
    start = latin1::space | (qi::lit("<!--") >> *(latin1::char_ - qi::lit("-->")) >> qi::lit("-->"));
}

}  // namespace vellix::grammar
