// The sensor element: attribute text, then its nine sections in any order.

#include "grammar/Actions.h"

#include <boost/phoenix/bind/bind_member_variable.hpp>

namespace vellix::grammar {

void sensordb_grammar::DefineSensorRule() {
    using qi::lit;
    using S = sensor_data_t;
    namespace phx = boost::phoenix;
    // Each section rule receives, as its argument, the matching member of the sensor being built,
    // bound through phx::bind.
    const auto& self = qi::_val;
    // The ^ chain accepts the nine sections in any order, each at most once; the > links turn a
    // later mismatch into a syntax error instead of a backtrack.
    sensor = tag_lit("<sensor") > attr_p > lit('>') >
             (identity(phx::bind(&S::identity, self)) ^ hardware(phx::bind(&S::hardware, self)) ^
              usb(phx::bind(&S::usb, self)) ^ calibration(phx::bind(&S::calibration, self)) ^
              perftest(phx::bind(&S::perftest, self)) ^ limits(phx::bind(&S::limits, self)) ^
              firmware(phx::bind(&S::firmware, self)) ^ service(phx::bind(&S::service, self)) ^
              selftest_limits(phx::bind(&S::selftest_limits, self))) > tag_lit("</sensor>");

    sensor.name("sensor");
}

}  // namespace vellix::grammar
