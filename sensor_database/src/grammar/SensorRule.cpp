// The sensor element: attribute text, then its nine sections in any order.

#include "grammar/Actions.h"

namespace vellix::grammar {

namespace {

template <typename Section>
set_member<sensor_data_t, Section> into_sensor(Section sensor_data_t::*section) {
    return {section};
}

}  // namespace

void sensordb_grammar::DefineSensorRule() {
    using qi::lit;
    using S = sensor_data_t;
    sensor = lit("<sensor") > attr_p > lit('>') >
             (identity[into_sensor(&S::identity)] ^ hardware[into_sensor(&S::hardware)] ^
              usb[into_sensor(&S::usb)] ^ calibration[into_sensor(&S::calibration)] ^
              perftest[into_sensor(&S::perftest)] ^ limits[into_sensor(&S::limits)] ^
              firmware[into_sensor(&S::firmware)] ^ service[into_sensor(&S::service)] ^
              selftest_limits[into_sensor(&S::selftest_limits)]) > lit("</sensor>");

    sensor.name("sensor");
}

}  // namespace vellix::grammar
