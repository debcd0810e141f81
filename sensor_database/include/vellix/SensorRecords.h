/*
 * Records are nested: sensordb_data_t holds the version, the device descriptor templates by name
 * and the kept sensors. Each sensor_data_t is made of nine section records. Types holding strings
 * or vectors declare all five special members out of line. The three types marked trivially
 * copyable declare only a default constructor. Every record except the performance-test one has a
 * stream operator that writes its block; that record is written by WritePerftestBlock instead.
 */
#pragma once
// The records that a parsed sensor database is read into. Plain structures
// with public fields; every field is named after the database element that
// fills it and is printed under that name by the dump.
//
// Fixed groups of numbers are std::array (or std::pair where the group is a
// lower/upper pair), so the records that must stay trivially copyable do so.

#include "vellix/VellixExport.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vellix {
// Default of values that the file may leave unset, such as the model parameters, noise, zulcaper
// and the self-test limits. WriteValue can print a marker text for NaN instead of a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Used as the default of rload and as both ends of calfreqsclip, which starts as (-inf, +inf).
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace vellix

// One USB device descriptor template. Trivially copyable.
struct VELLIX_API ddt_def_t {
    // The member initializers supply the defaults: ep0ps 8, ep0pshs 64 and every array zeroed.
    // GetDeviceDescriptorTemplate inserts exactly such a value for an unknown key.
    ddt_def_t();

    bool usbtmc = false;
    bool highspeed = false;
    std::int32_t ep0ps = 8;
    std::int32_t ep0pshs = 64;
    std::array<std::int32_t, 2> cfg0{};
    std::array<std::int32_t, 4> cfg0if0ep1{};
    std::array<std::int32_t, 4> cfg0if0ep2{};
    std::array<std::int32_t, 4> cfg0if0ep3{};
    std::array<std::int32_t, 4> cfg0if0ep1hs{};
    std::array<std::int32_t, 4> cfg0if0ep2hs{};
    std::array<std::int32_t, 4> cfg0if0ep3hs{};
    std::array<std::int32_t, 4> cfg0if1ep1{};
    std::array<std::int32_t, 4> cfg0if1ep2{};
    std::array<std::int32_t, 4> cfg0if1ep1hs{};
    std::array<std::int32_t, 4> cfg0if1ep2hs{};
};

// Until a parse fills it, format is 0 and date is the placeholder "xxxx-xx-xx", which
// GetSensorDBDate then returns.
struct VELLIX_API sensordb_version_t {
    sensordb_version_t();
    sensordb_version_t(const sensordb_version_t&);
    sensordb_version_t(sensordb_version_t&&) noexcept;
    sensordb_version_t& operator=(const sensordb_version_t&);
    sensordb_version_t& operator=(sensordb_version_t&&) noexcept;
    ~sensordb_version_t();

    std::int32_t format = 0;
    std::string date = "xxxx-xx-xx";
};

struct VELLIX_API sensor_data_identity_t {
    sensor_data_identity_t();
    sensor_data_identity_t(const sensor_data_identity_t&);
    sensor_data_identity_t(sensor_data_identity_t&&) noexcept;
    sensor_data_identity_t& operator=(const sensor_data_identity_t&);
    sensor_data_identity_t& operator=(sensor_data_identity_t&&) noexcept;
    ~sensor_data_identity_t();

    std::string name;
    std::string stocknumber;
    std::string attribute;
};

struct VELLIX_API sensor_data_hardware_t {
    sensor_data_hardware_t();
    sensor_data_hardware_t(const sensor_data_hardware_t&);
    sensor_data_hardware_t(sensor_data_hardware_t&&) noexcept;
    sensor_data_hardware_t& operator=(const sensor_data_hardware_t&);
    sensor_data_hardware_t& operator=(sensor_data_hardware_t&&) noexcept;
    ~sensor_data_hardware_t();

    std::string connector;
    std::string operation;
    double imp = 50.0;
    // The count that fullscale, rfgain, rdiv, diodes, lfgain and dgain must each match exactly
    // (items 1 to 6 of the consistency check). With the default 0, all six must be empty. A
    // negative count fails item 1 whatever the sizes.
    std::int32_t paths = 0;
    std::vector<double> fullscale;
    std::vector<double> rfgain;
    std::vector<double> rdiv;
    std::vector<std::int32_t> diodes;
    // Defaults to positive infinity rather than to a finite load.
    double rload = vellix::kInf;
    std::vector<double> lfgain;
    std::vector<double> dgain;
    std::int32_t dshift = 0;
    double vref = 1.0;
    double ts_chop = 0.0;
    double ts_glmf = 0.0;
    double td_trig = 0.0;
    double vdtest = 1.0;
    double crterm = 0.0;
    std::uint32_t hwfbits = 0;
    double t_ovld = 0.0;
    double p_ovld = 0.0;
    // These three strings default to nine '0' characters each.
    std::string version = "000000000";
    std::string variant = "000000000";
    std::string subvariant = "000000000";
    std::string det_assy;
    std::string detector;
    std::string aboard;
    std::string dboard;
    std::string iboard;
    std::string attenuator;
};

struct VELLIX_API sensor_data_usb_t {
    sensor_data_usb_t();
    sensor_data_usb_t(const sensor_data_usb_t&);
    sensor_data_usb_t(sensor_data_usb_t&&) noexcept;
    sensor_data_usb_t& operator=(const sensor_data_usb_t&);
    sensor_data_usb_t& operator=(sensor_data_usb_t&&) noexcept;
    ~sensor_data_usb_t();

    std::uint32_t pid = 0;  // USB product ID
    // Used as a key into sensordb_data_t::ddtmap; looking it up through
    // GetDeviceDescriptorTemplate adds a default template when the name is absent.
    std::string ddt;        // name of the device descriptor template
};

struct VELLIX_API sensor_data_calibration_t {
    sensor_data_calibration_t();
    sensor_data_calibration_t(const sensor_data_calibration_t&);
    sensor_data_calibration_t(sensor_data_calibration_t&&) noexcept;
    sensor_data_calibration_t& operator=(const sensor_data_calibration_t&);
    sensor_data_calibration_t& operator=(sensor_data_calibration_t&&) noexcept;
    ~sensor_data_calibration_t();

    // When paths is positive, channels must be a multiple of it (item 7). For example, 4 channels
    // with 2 paths pass, while 3 channels with 2 paths fail.
    std::int32_t channels = 0;
    bool pseudochannels = false;
    std::int32_t llsmethod = 1;
    bool spcdefault = false;
    bool spclock = false;
    std::string spdev;
    bool tempcal = false;
    bool linearize = false;
    bool ldrc = false;
    bool cddg = false;
    std::string voltinterp;
    std::string tempinterp;
    // When intpolytype is positive, intpolydata must hold at least intpolydegree + 2 values (item
    // 9); degree 3 needs 5 values. When intpolytype is 0 or less, the data size is not checked.
    std::int32_t intpolytype = 0;
    std::int32_t intpolydegree = 0;
    std::vector<double> intpolydata;
    // zerodefault must hold exactly this many values (item 8).
    std::int32_t configurations = 0;
    std::vector<double> zerodefault;
    double tref = 300.0;
    double fref = 5.0e7;
    // Each entry is a fixed group: eight values per diodepar row and five per modelpar row.
    std::vector<std::array<double, 8>> diodepar;
    std::vector<std::array<double, 5>> modelpar;
    std::array<double, 3> gmodelpar{vellix::kNaN, vellix::kNaN, vellix::kNaN};
    std::array<double, 2> noise{vellix::kNaN, vellix::kNaN};
    // Item 10 accepts format '0' with any revision, format '2' with revision '2', '3' or '4', and
    // format '3' with revision '0' or '1'. The defaults '0' and '0' pass.
    char format = '0';
    char revision = '0';
    // A vector of pairs keeps the order of the entries and allows the same key to appear more than
    // once.
    std::vector<std::pair<std::string, std::string>> properties;
};

struct VELLIX_API sensor_data_perftest_t {
    sensor_data_perftest_t();
    sensor_data_perftest_t(const sensor_data_perftest_t&);
    sensor_data_perftest_t(sensor_data_perftest_t&&) noexcept;
    sensor_data_perftest_t& operator=(const sensor_data_perftest_t&);
    sensor_data_perftest_t& operator=(sensor_data_perftest_t&&) noexcept;
    ~sensor_data_perftest_t();

    bool limits_db = false;
    bool calrepl = true;
    std::vector<double> calfreqs;
    std::vector<double> calfreqs4rep;
    std::array<double, 2> calfreqsclip{-vellix::kInf, vellix::kInf};  // lower, upper
    // Each of callevels, calfilt, calavgf and zulcavgf must be empty or hold one value per path
    // (items 11, 13, 14 and 15).
    std::vector<double> callevels;
    std::vector<std::int32_t> calfilt;
    std::vector<std::int32_t> calavgf;
    double calaper = 0.02;
    double calvres = 1.0;
    double calerrlimitsf = 0.01;
    // Must be empty or a multiple of the group size (item 12). The group size is 2 when paths is 1
    // and paths + 2 otherwise. For example, with 3 paths the size must be a multiple of 5.
    std::vector<double> calerrlimits;
    std::vector<std::array<double, 2>> rederrlimits;
    // Four zeroed integers by default.
    std::array<std::int32_t, 4> path2path{};
    bool linrepl = false;
    std::vector<double> linlevels;
    std::vector<double> linlevels4test;
    std::int32_t linfilt = 0;
    std::int32_t linavgf = 1;
    double linvres = 1.0;
    double linerrlimitsf = 1.0;
    std::vector<std::pair<double, double>> linerrlimits;  // (lower, upper)
    bool reflrepl = true;
    std::vector<std::array<double, 2>> refllimits;
    double maxzero = 0.0;  // read from the file, never dumped
    double pref4harm = 0.0;
    double dnoise1s = 0.0;
    double unczero = 0.0;
    double zulcaper = vellix::kNaN;
    std::vector<std::int32_t> zulcavgf;
    bool forcegc = false;
    bool lockgc = false;
    bool usirc = false;
    bool sprepl = false;
    double spnomatt = 0.0;
    std::vector<std::array<double, 2>> splimits_s11;
    std::vector<std::array<double, 2>> splimits_s22;
    std::vector<std::array<double, 3>> splimits_s21;
    bool sp4cal = false;
    bool spsuppr = false;
    bool measure_with_att = false;
    double callevel_with_att = 0.0;
    std::int32_t calpath_with_att = 0;
    std::int32_t calfilt_with_att = 0;
    std::int32_t calavgf_with_att = 1;
    std::vector<std::array<double, 2>> calerrlimits_with_att;
    std::int32_t calint = 0;
};

// Trivially copyable.
struct VELLIX_API sensor_data_limits_t {
    sensor_data_limits_t();

    // Each array is a pair of values, zero until parsed; as std::array the record stays trivially
    // copyable.
    std::array<double, 2> freq{};
    std::array<double, 2> power{};
    std::array<double, 2> power_with_att{};
    std::array<double, 2> txfreq{};
};

struct VELLIX_API sensor_data_firmware_t {
    sensor_data_firmware_t();
    sensor_data_firmware_t(const sensor_data_firmware_t&);
    sensor_data_firmware_t(sensor_data_firmware_t&&) noexcept;
    sensor_data_firmware_t& operator=(const sensor_data_firmware_t&);
    sensor_data_firmware_t& operator=(sensor_data_firmware_t&&) noexcept;
    ~sensor_data_firmware_t();

    std::string platform;
    std::vector<std::string> features;
    std::string application;
    std::string bootloader;
};

struct VELLIX_API sensor_data_service_t {
    sensor_data_service_t();
    sensor_data_service_t(const sensor_data_service_t&);
    sensor_data_service_t(sensor_data_service_t&&) noexcept;
    sensor_data_service_t& operator=(const sensor_data_service_t&);
    sensor_data_service_t& operator=(sensor_data_service_t&&) noexcept;
    ~sensor_data_service_t();

    std::string exchangekit;
};

// Trivially copyable.
struct VELLIX_API sensor_data_selftest_limits_t {
    sensor_data_selftest_limits_t();

    // Each limit pair starts as NaN on both ends.
    std::array<double, 2> r_term{vellix::kNaN, vellix::kNaN};
    std::array<double, 2> r_vid{vellix::kNaN, vellix::kNaN};
    std::array<double, 2> u_n{vellix::kNaN, vellix::kNaN};
};

// One sensor of the database.
struct VELLIX_API sensor_data_t {
    sensor_data_t();
    sensor_data_t(const sensor_data_t&);
    sensor_data_t(sensor_data_t&&) noexcept;
    sensor_data_t& operator=(const sensor_data_t&);
    sensor_data_t& operator=(sensor_data_t&&) noexcept;
    ~sensor_data_t();

    // The dump writes the sections in this member order, with selftest_limits last and no comma
    // after it.
    sensor_data_identity_t identity;
    sensor_data_hardware_t hardware;
    sensor_data_usb_t usb;
    sensor_data_calibration_t calibration;
    sensor_data_perftest_t perftest;
    sensor_data_limits_t limits;
    sensor_data_firmware_t firmware;
    sensor_data_service_t service;
    sensor_data_selftest_limits_t selftest_limits;
};

// The whole parsed database.
struct VELLIX_API sensordb_data_t {
    sensordb_data_t();
    sensordb_data_t(const sensordb_data_t&);
    sensordb_data_t(sensordb_data_t&&) noexcept;
    sensordb_data_t& operator=(const sensordb_data_t&);
    sensordb_data_t& operator=(sensordb_data_t&&) noexcept;
    ~sensordb_data_t();

    sensordb_version_t version;
    std::map<std::string, ddt_def_t> ddtmap;  // templates by name
    // CSensorDB::Parse throws 503 when this list is empty after parsing. It checks only the front
    // entry for consistency, and GetSensorData returns that same entry.
    std::vector<sensor_data_t> sensorlist;    // kept sensors in file order
};

// Text blocks of the records, as the database dump prints them. Each writes
// its block without a final line end, lines ending in CR LF; that of
// sensordb_data_t writes the whole document, which ends in CR LF.
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensordb_data_t& data);
// No operator is declared for sensor_data_perftest_t; the sensor block calls WritePerftestBlock
// for it.
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensordb_version_t& version);
VELLIX_API std::ostream& operator<<(std::ostream& os, const ddt_def_t& ddt);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_t& sensor);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_identity_t& identity);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_hardware_t& hardware);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_usb_t& usb);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_calibration_t& calibration);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_limits_t& limits);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_firmware_t& firmware);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_service_t& service);
VELLIX_API std::ostream& operator<<(std::ostream& os, const sensor_data_selftest_limits_t& limits);
