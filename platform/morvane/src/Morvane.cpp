/*
 * Implements the exported calibration calls around one data set held in g_held. load_buf reads a
 * buffer file, parses it into a CQuorra, and remembers its buffer version and byte size.
 * recal_s_para_buf edits a copy of the held set from a Touchstone file and an optional uncertainty
 * file, and replaces the held set only when the copy still fits the sensor's buffer. store_buf
 * formats the held set in the loaded version and writes it atomically. These three run inside
 * Guarded, which turns exceptions into status codes, and clear g_lastDetail under g_mutex once
 * they start their work; error_text reads that detail back.
 */
#include "morvane/Morvane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <tuple>

#include "MorvaneDLLError.h"
#include "quorra/Quorra.h"
#include "quorra/QuorraUtil.h"
#include "suite/FileIO.h"
#include "touchstone/S2PDataFile.h"
#include "touchstone/S2PValueCheck.h"

namespace {

// What the library holds between the calls.
struct HeldDataSet {
    // Null until a load succeeds; while it is null, recal and store answer
    // MORVANE_ERR_NOTHING_LOADED.
    std::unique_ptr<CQuorra> set;
    // The buffer version the set was loaded in, as major and minor characters. Store and the fit
    // check both format in it.
    std::tuple<char, char> version{'3', '0'};
    // Byte size of the loaded buffer file, as answered by load_buf.
    int size = 0;
};

// Guards g_held and g_lastDetail. recal, store and error_text hold it for their whole work;
// load_buf holds it only around touching the shared state.
std::mutex g_mutex;
// The status of a data set that does not fit into its buffer.
constexpr int kBufferTooSmall = 202;
HeldDataSet g_held;
// The text of the last failure whose status alone cannot tell the user
// enough: the refused file value with its file and line, the system's reason
// a file could not be read or written, the size limit a data set exceeded.
struct Detail {
    // error_text uses text only when asked for this same non-zero status.
    int status = MORVANE_OK;
    std::string text;
} g_lastDetail;

// Every caller here holds g_mutex. Failed records the detail and answers the status, so callers
// can return it directly.
int Failed(int status, std::string text) {
    g_lastDetail = {status, std::move(text)};
    return status;
}

// The largest buffer of a version, as the library formats it.
std::size_t MaxBufferSize(char version) {
    // Versions '2' and '3' have their own limits; any other major version gets the V4 limit.
    switch (version) {
    case '2':
        return CQuorraUtil::maxQorFileSize;
    case '3':
        return CQuorraUtil::maxQorFileSizeV3;
    default:
        return CQuorraUtil::maxQorFileSizeV4;
    }
}

// A null text becomes empty.
std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

// The file name without folder and extension.
std::string FileTitle(const std::string& path) {
    // Only '/' separates folders here. For example, "/data/dut.v2.s2p" gives "dut.v2". A leading
    // dot is kept, so ".s2p" stays ".s2p".
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// The local date as YYYY-MM-DD, used to stamp the S-parameter calibration. Ten characters and the
// NUL fit the 16-byte text.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Runs one call's work and turns every failure into its status.
template <typename Work>
int Guarded(Work&& work) {
    try {
        // A MorvaneDLLError answers its own code, or MORVANE_ERR_INTERNAL when that code is 0. An
        // allocation failure answers 101, which StatusText names as lack of memory. The handlers
        // leave g_lastDetail alone, so a detail recorded before the throw, as ReadFile does,
        // survives.
        return work();
    } catch (const MorvaneDLLError& error) {
        return error.code != 0 ? error.code : MORVANE_ERR_INTERNAL;
    } catch (const std::bad_alloc&) {
        return 101;
    } catch (...) {
        return MORVANE_ERR_INTERNAL;
    }
}

// Linear search by exact mnemonic; answers the first match's index, or -1 when none matches.
std::int32_t FindDevice(const CQuorra& set, const std::string& mnemonic) {
    for (std::int32_t d = 0; d < set.GetSParaDeviceNumber(); ++d)
        if (set.GetSPDMnemonic(d) == mnemonic) return d;
    return -1;
}

void SetActiveByDefault(CQuorra& set, bool active) {
    // Only the active-after-reset bit changes; the other flags of the correction definition are
    // kept.
    const std::int32_t flags = set.GetSParaCorrDef();
    set.SetSParaCorrDef(active ? (flags | CQuorra::sParaCorr_activeAfterReset)
                               : (flags & ~CQuorra::sParaCorr_activeAfterReset));
}

// Writes the two-port of the Touchstone file, with uncertainties, into
// device d of the set.
void FillDevice(CQuorra& set, std::int32_t d, const CS2PDataFile& sParams,
                const CS2PDataFile* uncertainties) {
    const unsigned rows = sParams.GetRowCount();
    // The device gets exactly one frequency point per Touchstone row.
    set.SetSParaFreqNumber(d, static_cast<std::int32_t>(rows));
    const SParaType* const order[] = {&SParaType::S11, &SParaType::S12, &SParaType::S21, &SParaType::S22};
    for (unsigned row = 0; row < rows; ++row) {
        const auto p = static_cast<std::int32_t>(row);
        const double frequency = sParams.GetFrequency(row);
        set.SetSParaFreq(d, p, frequency);
        double u[4] = {0.0, 0.0, 0.0, 0.0};
        // Uncertainties are looked up by the row's frequency. Without an uncertainty file, all
        // four stay 0.
        if (uncertainties) uncertainties->GetUncertainties(frequency, u[0], u[1], u[2], u[3]);
        for (int k = 0; k < 4; ++k) {
            // order and u share the index, so S11, S12, S21 and S22 each get the uncertainty at
            // the same position, stored in the triple beside the first two parts of the value.
            const auto value = sParams.GetSParameter(row, order[k]);
            set.SetSParaValue(d, p, order[k], CQuorra::Triple(std::get<0>(value), std::get<1>(value), u[k]));
        }
    }
}

// Reads a Touchstone or uncertainty file; a syntax error is refused by its
// file, line and reason.
std::unique_ptr<const CS2PDataFile> ReadFile(char kind, const char* path) {
    // The reader reports a syntax error through the callback before throwing; line stays 0 when no
    // such report came.
    S2PSyntaxError syntax{0, std::string()};
    try {
        return std::make_unique<const CS2PDataFile>(kind, path, nullptr,
                                                    [&](const S2PSyntaxError& error) { syntax = error; });
    } catch (const MorvaneDLLError& error) {
        // Only when a line was reported does the detail get the file, line and reason. The error
        // is rethrown either way, so Guarded answers its code.
        if (syntax.line > 0) Failed(error.code, RefusalText(path, syntax.line, syntax.reason));
        throw;
    }
}

// The data set must fit the sensor's calibration data buffer of its version:
// it is formatted once before it is held.
int CheckFitsSensor(const CQuorra& set, std::tuple<char, char> version, const char* sParamPath,
                    unsigned points) {
    try {
        std::string buffer;
        // The formatted bytes are discarded; only whether formatting throws matters.
        CQuorraUtil::StoreQorToBuffer2(set, buffer, std::get<0>(version), std::get<1>(version));
    } catch (const MorvaneDLLError& error) {
        // Any other formatting error propagates to Guarded.
        if (error.code != kBufferTooSmall) throw;
        const std::size_t limit = MaxBufferSize(std::get<0>(version));
        return Failed(error.code, "\"" + std::string(sParamPath) + "\": the data set with its " +
                                      std::to_string(points) + " points does not fit the sensor, whose " +
                                      "calibration data buffer (version " + std::get<0>(version) + "." +
                                      std::get<1>(version) + ") holds at most " + std::to_string(limit) +
                                      " bytes.");
    }
    return MORVANE_OK;
}

int Recalculate(CQuorra& set, std::tuple<char, char> version, const char* sParamPath,
                const char* uncertaintyPath, const char* lab, const char* engineer, const float* lower,
                const float* upper, bool active, const char* mnemonic) {
    // A null activeByDefault arrives here as false, so a call with every argument null clears the
    // active-after-reset flag.
    if (sParamPath == nullptr) {
        // Keep the present devices: only the active-by-default choice changes.
        SetActiveByDefault(set, active);
        return MORVANE_OK;
    }
    // For example, 0 and 0.1 pass, while 0.1 and 0.1, a negative lower limit, or a NaN answer
    // MORVANE_ERR_ARGUMENT.
    if (lower == nullptr || upper == nullptr || !std::isfinite(*lower) || !std::isfinite(*upper) ||
        *lower < 0 || *upper <= *lower)
        return MORVANE_ERR_ARGUMENT;
    // Both files are read before the point count is checked, so a syntax error in either is
    // reported ahead of an empty Touchstone file.
    const std::unique_ptr<const CS2PDataFile> sParamFile = ReadFile('s', sParamPath);
    const CS2PDataFile& sParams = *sParamFile;
    std::unique_ptr<const CS2PDataFile> uncertainties;
    if (uncertaintyPath != nullptr) uncertainties = ReadFile('u', uncertaintyPath);
    if (sParams.GetRowCount() == 0) return MORVANE_ERR_NO_DATA_POINTS;
    // Every value that would reach the device is checked before anything changes.
    try {
        CheckFitForDevice(sParams, sParamPath);
        if (uncertainties) CheckFitForDevice(*uncertainties, uncertaintyPath);
    } catch (const S2PValueError& refusal) {
        // The value check's text becomes the detail; nothing has changed yet.
        return Failed(MORVANE_ERR_UNUSABLE_VALUE, refusal.what());
    }

    // Without a mnemonic, the file title names the device, e.g. "dut" for "/cal/dut.s2p".
    const std::string name = mnemonic ? std::string(mnemonic) : FileTitle(sParamPath);
    // All changes are made on a copy that replaces the held set only when
    // everything succeeded.
    CQuorra updated(set);
    // An existing device of that name is replaced. A write-protected one ends the call before
    // anything is kept.
    std::int32_t d = FindDevice(updated, name);
    if (d >= 0 && (updated.GetSParaDeviceFlags(d) & CQuorra::sParaDev_writeProtected))
        return MORVANE_ERR_WRITE_PROTECTED;
    // A new device is appended at the end, with no flags.
    if (d < 0) {
        d = updated.GetSParaDeviceNumber();
        updated.SetSParaDeviceNumber(d + 1);
        updated.SetSParaDeviceFlags(d, 0);
    }
    updated.SetSPDMnemonic(d, name);
    updated.SetSParaMinPower(d, *lower);
    updated.SetSParaMaxPower(d, *upper);
    FillDevice(updated, d, sParams, uncertainties.get());
    updated.SetCalDate(&CMeasurement::SPara, Today());
    updated.SetCalLab(&CMeasurement::SPara, TextOf(lab));
    updated.SetCalEng(&CMeasurement::SPara, TextOf(engineer));
    SetActiveByDefault(updated, active);
    // Only an active correction makes this device the default; otherwise the default device stays
    // as it was.
    if (active) updated.SetSParaDefaultDevice(d);
    // The copy is formatted in the held version. When it does not fit, the call ends here and the
    // held set stays untouched.
    const int fits = CheckFitsSensor(updated, version, sParamPath, sParams.GetRowCount());
    if (fits != MORVANE_OK) return fits;
    // The held set is replaced only here, after every step succeeded.
    set = updated;
    return MORVANE_OK;
}

const char* StatusText(int status) {
    // Codes without their own case fall into ranges: 201 to 215 read as an invalid buffer, and 101
    // to 115 as an invalid data set.
    switch (status) {
    case MORVANE_OK:
        return "No error.";
    case 1:
        return "The file could not be read.";
    case 2:
        return "The file could not be written.";
    case 101:
        return "Not enough memory.";
    case 105:
        return "Invalid access on table entry!";
    case 109:
    case 110:
    case 111:
        return "The calibration data set holds values that are not in increasing order.";
    case 301:
        return "Syntax error in the Touchstone or uncertainty file.";
    case 315:
        return "The Touchstone or uncertainty file starts with a byte-order mark; save it as plain text.";
    case 401:
        return "The option line of the Touchstone or uncertainty file is missing or corrupt.";
    case 402:
        return "The file holds another kind of data than expected (S-parameters or uncertainties).";
    case MORVANE_ERR_NOTHING_LOADED:
        return "No calibration data has been loaded.";
    case MORVANE_ERR_ARGUMENT:
        return "Invalid argument: the power limits must satisfy 0 <= lower < upper.";
    case MORVANE_ERR_WRITE_PROTECTED:
        return "The S-parameter device of that mnemonic is write-protected.";
    case MORVANE_ERR_NO_DATA_POINTS:
        return "The Touchstone file holds no data points.";
    case MORVANE_ERR_UNUSABLE_VALUE:
        return "The Touchstone or uncertainty file holds a value that cannot be used: a number that is not "
               "finite or too large, a negative frequency, a frequency not above the one before it or a "
               "negative uncertainty.";
    default:
        if (status >= 201 && status <= 215)
            return "The calibration data buffer is invalid or of an unknown format.";
        if (status >= 101 && status <= 115) return "The calibration data set is invalid.";
        return "An unknown error occured!";
    }
}

}  // namespace

int MorvaneDLL_load_buf(const char* path, int* size) {
    return Guarded([&] {
        // Null arguments answer before the detail is cleared, so an earlier detail stays in place.
        if (path == nullptr || size == nullptr) return static_cast<int>(MORVANE_ERR_ARGUMENT);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_lastDetail = Detail();
        }
        std::string buffer;
        // The file is read without the lock held.
        const suite::FileResult read = suite::ReadWholeFile(path, buffer);
        // Out of memory answers 101 without a detail text.
        if (read.failure == suite::FileFailure::outOfMemory) return 101;
        if (!read) {
            std::lock_guard<std::mutex> lock(g_mutex);
            return Failed(MORVANE_ERR_FILE_READ,
                          std::string("The file could not be read: ") + read.Text() + ".");
        }
        // The set is parsed before the lock is taken. A parse error throws into Guarded and leaves
        // the previously held set in place.
        auto set = std::make_unique<CQuorra>();
        set->EnableUtf8Support(true);
        // Answers the buffer's version, which store and recal later format in.
        const auto version = CQuorraUtil::LoadQorFromBuffer2(*set, buffer);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_held.set = std::move(set);
        g_held.version = version;
        g_held.size = static_cast<int>(buffer.size());
        *size = g_held.size;
        return static_cast<int>(MORVANE_OK);
    });
}

int MorvaneDLL_recal_s_para_buf(const char* sParamPath, const char* uncertaintyPath,
                                const char* calibrationLab, const char* calibrationEngineer,
                                float* lowerLimit, float* upperLimit, int* activeByDefault,
                                const char* mnemonic) {
    return Guarded([&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lastDetail = Detail();
        if (!g_held.set) return static_cast<int>(MORVANE_ERR_NOTHING_LOADED);
        // A null pointer counts as not active.
        const bool active = activeByDefault != nullptr && *activeByDefault != 0;
        return Recalculate(*g_held.set, g_held.version, sParamPath, uncertaintyPath, calibrationLab,
                           calibrationEngineer, lowerLimit, upperLimit, active, mnemonic);
    });
}

int MorvaneDLL_store_buf(const char* path, int size) {
    return Guarded([&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lastDetail = Detail();
        // size is only checked to be positive. The buffer is formatted anew from the held set, not
        // taken from size.
        if (!g_held.set || size <= 0) return static_cast<int>(MORVANE_ERR_NOTHING_LOADED);
        if (path == nullptr || *path == '\0') return static_cast<int>(MORVANE_ERR_ARGUMENT);
        std::string buffer;
        // Formatting in the loaded version keeps the file in the version it was loaded in.
        const char version = std::get<0>(g_held.version);
        try {
            CQuorraUtil::StoreQorToBuffer2(*g_held.set, buffer, version, std::get<1>(g_held.version));
        } catch (const MorvaneDLLError& error) {
            if (error.code != kBufferTooSmall) throw;
            // The detail names the version's byte limit from MaxBufferSize.
            return Failed(kBufferTooSmall, "The calibration data set does not fit into the " +
                                               std::to_string(MaxBufferSize(version)) +
                                               " bytes of a calibration data buffer of version " + version +
                                               "; remove S-parameter devices or data points.");
        }
        // The bytes go to a temporary file beside the target, which then
        // replaces it in one step.
        const suite::FileResult written = suite::WriteFileAtomically(path, buffer.data(), buffer.size());
        // Out of memory answers 101 without a detail, as in load_buf.
        if (written.failure == suite::FileFailure::outOfMemory) return 101;
        if (!written)
            return Failed(MORVANE_ERR_FILE_WRITE,
                          std::string("The file could not be written: ") + written.Text() + ".");
        return static_cast<int>(MORVANE_OK);
    });
}

int MorvaneDLL_error_text(int status, int length, char* buffer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The detail text is used only for the non-zero status recorded last. Once a later data call
    // clears it, the same status gets the generic StatusText.
    const char* text = status != MORVANE_OK && status == g_lastDetail.status ? g_lastDetail.text.c_str()
                                                                             : StatusText(status);
    const int needed = static_cast<int>(std::strlen(text)) + 1;
    if (buffer != nullptr && length > 0) {
        // For example, a 10-character text needs 11. With length 4, three characters and a NUL are
        // copied, and 11 is still answered. A null buffer or a length of 0 or below copies
        // nothing.
        const int copied = std::min(length - 1, needed - 1);
        std::memcpy(buffer, text, static_cast<std::size_t>(copied));
        buffer[copied] = '\0';
    }
    return needed;
}
