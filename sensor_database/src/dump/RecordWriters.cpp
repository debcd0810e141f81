// Stream output of the sensor records: the blocks of the database dump.

#include "dump/Dump.h"
#include "dump/DumpFormat.h"
#include "vellix/SensorRecords.h"

#include <ostream>

using vellix::dump::MarkedNumber;
using vellix::dump::RecordBlock;

namespace {

// Indentation of the blocks inside a sensor entry and a template entry.
constexpr int kSensorPartIndent = 6;

// NaN is the only value that gets a marker text here, printing as null; both infinity texts are
// left null.
MarkedNumber NullForNaN(double value) { return {value, "null", nullptr, nullptr}; }

// Marks an array element by element, so for example a field holding {1.5, NaN} is written by the
// std::array overload of WriteValue as [1.5,null].
template <std::size_t N>
std::array<MarkedNumber, N> NullForNaN(const std::array<double, N>& values) {
    // MarkedNumber has no default member values, so the array is value-initialized to zeros before
    // each slot is overwritten.
    std::array<MarkedNumber, N> marked{};
    for (std::size_t i = 0; i < N; ++i) marked[i] = NullForNaN(values[i]);
    return marked;
}

// The writers that print booleans switch the stream to their text form
// themselves, so that a record prints the same alone as inside the whole
// dump. The setting stays on the caller's stream.
void UseTextBooleans(std::ostream& os) { os << std::boolalpha; }

}  // namespace

// The version record has no booleans, so the stream's boolean form is left as it is.
std::ostream& operator<<(std::ostream& os, const sensordb_version_t& version) {
    RecordBlock(os, "version", 2).Field("format", version.format).Field("date", version.date).End();
    return os;
}

// A null name writes no key line, only the braces and the fields. Booleans are switched to
// true/false first, which is the form qi::bool_ reads back in the ddtval rule.
std::ostream& operator<<(std::ostream& os, const ddt_def_t& ddt) {
    UseTextBooleans(os);
    RecordBlock(os, nullptr, kSensorPartIndent)
        .Field("usbtmc", ddt.usbtmc)
        .Field("highspeed", ddt.highspeed)
        .Field("ep0ps", ddt.ep0ps)
        .Field("ep0pshs", ddt.ep0pshs)
        .Field("cfg0", ddt.cfg0)
        .Field("cfg0if0ep1", ddt.cfg0if0ep1)
        .Field("cfg0if0ep2", ddt.cfg0if0ep2)
        .Field("cfg0if0ep3", ddt.cfg0if0ep3)
        .Field("cfg0if0ep1hs", ddt.cfg0if0ep1hs)
        .Field("cfg0if0ep2hs", ddt.cfg0if0ep2hs)
        .Field("cfg0if0ep3hs", ddt.cfg0if0ep3hs)
        .Field("cfg0if1ep1", ddt.cfg0if1ep1)
        .Field("cfg0if1ep2", ddt.cfg0if1ep2)
        .Field("cfg0if1ep1hs", ddt.cfg0if1ep1hs)
        .Field("cfg0if1ep2hs", ddt.cfg0if1ep2hs)
        .End();
    return os;
}

// Identity holds only text fields, so no boolean switch is needed.
std::ostream& operator<<(std::ostream& os, const sensor_data_identity_t& identity) {
    RecordBlock(os, "identity", kSensorPartIndent)
        .Field("name", identity.name)
        .Field("stocknumber", identity.stocknumber)
        .Field("attribute", identity.attribute)
        .End();
    return os;
}

// rload writes its infinities as -1e9 and 1e9. The td_trig array writes NaN elements as null.
std::ostream& operator<<(std::ostream& os, const sensor_data_hardware_t& hw) {
    UseTextBooleans(os);
    RecordBlock(os, "hardware", kSensorPartIndent)
        .Field("connector", hw.connector)
        .Field("operation", hw.operation)
        .Field("imp", hw.imp)
        .Field("paths", hw.paths)
        .Field("fullscale", hw.fullscale)
        .Field("rfgain", hw.rfgain)
        .Field("rdiv", hw.rdiv)
        .Field("diodes", hw.diodes)
        .Field("rload", MarkedNumber{hw.rload, nullptr, "-1e9", "1e9"})
        .Field("lfgain", hw.lfgain)
        .Field("dgain", hw.dgain)
        .Field("dshift", hw.dshift)
        .Field("vref", hw.vref)
        .Field("ts_chop", hw.ts_chop)
        .Field("ts_glmf", hw.ts_glmf)
        .Field("td_trig", NullForNaN(hw.td_trig))
        .Field("vdtest", hw.vdtest)
        .Field("crterm", hw.crterm)
        .Field("hwfbits", hw.hwfbits)
        .Field("t_ovld", hw.t_ovld)
        .Field("p_ovld", hw.p_ovld)
        .Field("version", hw.version)
        .Field("variant", hw.variant)
        .Field("subvariant", hw.subvariant)
        .Field("det_assy", hw.det_assy)
        .Field("detector", hw.detector)
        .Field("aboard", hw.aboard)
        .Field("dboard", hw.dboard)
        .Field("iboard", hw.iboard)
        .Field("attenuator", hw.attenuator)
        .End();
    return os;
}

// The boolean form is set before the block, so booleans written anywhere inside it print as
// true/false.
std::ostream& operator<<(std::ostream& os, const sensor_data_usb_t& usb) {
    UseTextBooleans(os);
    RecordBlock(os, "usb", kSensorPartIndent).Field("pid", usb.pid).Field("ddt", usb.ddt).End();
    return os;
}

// gmodelpar and noise are fixed arrays whose NaN elements print as null. Lists of arrays such as
// diodepar and modelpar come out as nested lists through WriteList, for example [[…],[…]].
std::ostream& operator<<(std::ostream& os, const sensor_data_calibration_t& cal) {
    UseTextBooleans(os);
    RecordBlock(os, "calibration", kSensorPartIndent)
        .Field("channels", cal.channels)
        .Field("pseudochannels", cal.pseudochannels)
        .Field("llsmethod", cal.llsmethod)
        .Field("spcdefault", cal.spcdefault)
        .Field("spclock", cal.spclock)
        .Field("spdev", cal.spdev)
        .Field("tempcal", cal.tempcal)
        .Field("linearize", cal.linearize)
        .Field("ldrc", cal.ldrc)
        .Field("cddg", cal.cddg)
        .Field("voltinterp", cal.voltinterp)
        .Field("tempinterp", cal.tempinterp)
        .Field("intpolytype", cal.intpolytype)
        .Field("intpolydegree", cal.intpolydegree)
        .Field("intpolydata", cal.intpolydata)
        .Field("configurations", cal.configurations)
        .Field("zerodefault", cal.zerodefault)
        .Field("tref", cal.tref)
        .Field("fref", cal.fref)
        .Field("diodepar", cal.diodepar)
        .Field("modelpar", cal.modelpar)
        .Field("gmodelpar", NullForNaN(cal.gmodelpar))
        .Field("noise", NullForNaN(cal.noise))
        .Field("format", cal.format)
        .Field("revision", cal.revision)
        .Field("properties", cal.properties)
        .End();
    return os;
}

namespace vellix {

// This is a plain writer that returns nothing, so unlike the operator<< writers it cannot be
// chained.
void WritePerftestBlock(std::ostream& os, const sensor_data_perftest_t& pt) {
    UseTextBooleans(os);

    // Both clip bounds write their infinities as -1e30 and 1e30, and print through a fresh
    // default-formatted stream.
    const std::array<MarkedNumber, 2> clip{
        {{pt.calfreqsclip[0], nullptr, "-1e30", "1e30"}, {pt.calfreqsclip[1], nullptr, "-1e30", "1e30"}}};
    // Only the lower bound of a linearity limit has marker texts.
    std::vector<std::pair<MarkedNumber, double>> linLimits;
    // Reserving the final size lets the pairs be built with a single allocation.
    linLimits.reserve(pt.linerrlimits.size());
    for (const auto& limit : pt.linerrlimits) {
        // The pair overload prints each limit as [first,second]. Only first is a MarkedNumber, so
        // -infinity there prints as -99, while second goes straight to the caller's stream with
        // whatever format that stream has.
        linLimits.emplace_back(MarkedNumber{limit.first, nullptr, "-99", "99"}, limit.second);
    }

    // zulcaper is an array whose NaN elements print as null. Every other field goes through the
    // plain overloads.
    RecordBlock(os, "perftest", kSensorPartIndent)
        .Field("limits_db", pt.limits_db)
        .Field("calrepl", pt.calrepl)
        .Field("calfreqs", pt.calfreqs)
        .Field("calfreqs4rep", pt.calfreqs4rep)
        .Field("calfreqsclip", clip)
        .Field("callevels", pt.callevels)
        .Field("calfilt", pt.calfilt)
        .Field("calavgf", pt.calavgf)
        .Field("calaper", pt.calaper)
        .Field("calvres", pt.calvres)
        .Field("calerrlimitsf", pt.calerrlimitsf)
        .Field("calerrlimits", pt.calerrlimits)
        .Field("rederrlimits", pt.rederrlimits)
        .Field("path2path", pt.path2path)
        .Field("linrepl", pt.linrepl)
        .Field("linlevels", pt.linlevels)
        .Field("linlevels4test", pt.linlevels4test)
        .Field("linfilt", pt.linfilt)
        .Field("linavgf", pt.linavgf)
        .Field("linvres", pt.linvres)
        .Field("linerrlimitsf", pt.linerrlimitsf)
        .Field("linerrlimits", linLimits)
        .Field("reflrepl", pt.reflrepl)
        .Field("refllimits", pt.refllimits)
        // maxzero is read from the file but never written.
        .Field("pref4harm", pt.pref4harm)
        .Field("dnoise1s", pt.dnoise1s)
        .Field("unczero", pt.unczero)
        .Field("zulcaper", NullForNaN(pt.zulcaper))
        .Field("zulcavgf", pt.zulcavgf)
        .Field("forcegc", pt.forcegc)
        .Field("lockgc", pt.lockgc)
        .Field("usirc", pt.usirc)
        .Field("sprepl", pt.sprepl)
        .Field("spnomatt", pt.spnomatt)
        .Field("splimits_s11", pt.splimits_s11)
        .Field("splimits_s22", pt.splimits_s22)
        .Field("splimits_s21", pt.splimits_s21)
        .Field("sp4cal", pt.sp4cal)
        .Field("spsuppr", pt.spsuppr)
        .Field("measure_with_att", pt.measure_with_att)
        .Field("callevel_with_att", pt.callevel_with_att)
        .Field("calpath_with_att", pt.calpath_with_att)
        .Field("calfilt_with_att", pt.calfilt_with_att)
        .Field("calavgf_with_att", pt.calavgf_with_att)
        .Field("calerrlimits_with_att", pt.calerrlimits_with_att)
        .Field("calint", pt.calint)
        .End();
}

}  // namespace vellix

// The limits record has no booleans, so it does not touch the stream's boolean form.
std::ostream& operator<<(std::ostream& os, const sensor_data_limits_t& limits) {
    RecordBlock(os, "limits", kSensorPartIndent)
        .Field("freq", limits.freq)
        .Field("power", limits.power)
        .Field("power_with_att", limits.power_with_att)
        .Field("txfreq", limits.txfreq)
        .End();
    return os;
}

// Firmware fields are written in declaration order with no value marking.
std::ostream& operator<<(std::ostream& os, const sensor_data_firmware_t& fw) {
    RecordBlock(os, "firmware", kSensorPartIndent)
        .Field("platform", fw.platform)
        .Field("features", fw.features)
        .Field("application", fw.application)
        .Field("bootloader", fw.bootloader)
        .End();
    return os;
}

std::ostream& operator<<(std::ostream& os, const sensor_data_service_t& service) {
    RecordBlock(os, "service", kSensorPartIndent).Field("exchangekit", service.exchangekit).End();
    return os;
}

// All three self-test limits are arrays whose NaN elements print as null.
std::ostream& operator<<(std::ostream& os, const sensor_data_selftest_limits_t& limits) {
    RecordBlock(os, "selftest_limits", kSensorPartIndent)
        .Field("r_term", NullForNaN(limits.r_term))
        .Field("r_vid", NullForNaN(limits.r_vid))
        .Field("u_n", NullForNaN(limits.u_n))
        .End();
    return os;
}
