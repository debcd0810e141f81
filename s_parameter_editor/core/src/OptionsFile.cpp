#include "sundrel/OptionsFile.h"

#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>

#include <boost/program_options.hpp>

#include "suite/FileIO.h"

namespace po = boost::program_options;
namespace fs = std::filesystem;

namespace {

const char* const vendorFolder = "Velto-Marrune";
const char* const fileName = "Sundrel.cfg";

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
fs::path ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".config";
}

// Each option is bound to its field with its default value.
po::options_description Describe(SundrelOptions& options) {
    po::options_description description("Allowed options", 80, 40);
    description.add_options()("cal.lab", po::value(&options.calLab)->default_value("user lab"),
                              "Calibration laboratory")(
        "cal.eng", po::value(&options.calEng)->default_value("user"), "Calibration engineer")(
        "rc.timeout", po::value(&options.timeout)->default_value(1000), "Command Timeout")(
        "rc.calDataTimeout", po::value(&options.calDataTimeout)->default_value(60000),
        "Upload/Download Timeout")("rc.includeNetworkResources",
                                   po::value(&options.includeNetworkResources)->default_value(false),
                                   "Scan Network for Devices")(
        "rc.alwaysUseFactoryDataSet", po::value(&options.alwaysUseFactoryDataSet)->default_value(false),
        "Always use factory data set, even if user data set is supported");
    return description;
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string ConfigFilePath() {
    const fs::path folder = ConfigHome() / vendorFolder;
    std::error_code ignored;  // an existing folder is no failure; a missing one shows when writing
    fs::create_directories(folder, ignored);
    return (folder / fileName).string();
}

void ReadOptions(SundrelOptions& options, const std::string& path) {
    // Values land in a copy first, so that an error leaves every option as it was.
    SundrelOptions read = options;
    const po::options_description description = Describe(read);
    // A missing or unreadable file reads as an empty one: every option
    // takes its default.
    std::string content;
    suite::ReadWholeFile(path.c_str(), content);
    std::istringstream in(content);
    try {
        po::variables_map values;
        po::store(po::parse_config_file(in, description, false), values);
        po::notify(values);
    } catch (const po::error&) {
        return;
    }
    options = read;
}

void ReadOptions(SundrelOptions& options) { ReadOptions(options, ConfigFilePath()); }

void WriteOptions(const SundrelOptions& options, const std::string& path) {
    std::ostringstream out;
    out.imbue(std::locale::classic());  // plain decimal numbers whatever the program's locale
    out << "[cal]\r\n"
        << "lab = " << options.calLab << "\r\n"
        << "eng = " << options.calEng << "\r\n"
        << "[rc]\r\n"
        << "timeout = " << options.timeout << "\r\n"
        << "calDataTimeout = " << options.calDataTimeout << "\r\n"
        << "includeNetworkResources = " << BoolText(options.includeNetworkResources) << "\r\n"
        << "alwaysUseFactoryDataSet = " << BoolText(options.alwaysUseFactoryDataSet) << "\r\n";
    // Written as a whole or not at all. Saving the options is silent, as
    // reading them is: a failure keeps the old file and the editor goes on.
    static_cast<void>(suite::WriteFileAtomically(path, out.str()));
}

void WriteOptions(const SundrelOptions& options) { WriteOptions(options, ConfigFilePath()); }
