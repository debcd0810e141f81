// Loading with version fallback, storing by version, and whole-file reading
// and writing.

#include "quorra/QuorraUtil.h"

#include <algorithm>

#include "model/QuorraErrors.h"
#include "quorra/Quorra.h"
#include "suite/FileIO.h"
#include "suite/SensorLimits.h"

// The largest data sets of versions 3.x and 4.0 are as large as a sensor's
// calibration data buffer, which the console's transfers are bounded by.
static_assert(CQuorraUtil::maxQorFileSizeV3 == suite::sensor::kCalibrationDataBytes &&
                  CQuorraUtil::maxQorFileSizeV4 == suite::sensor::kCalibrationDataBytes,
              "Quorra's largest formats and the sensor's calibration data buffer differ");

namespace {

using quorra_error::Throw;

// Keeps the failure's code but replaces its text with the given one, so buffer loads report no
// text and file loads report the path.
[[noreturn]] void Rethrow(const MorvaneDLLError& error, const char* text) {
    throw MorvaneDLLError{error.code, text};
}

// 3.0 first; its failure code names the version to try next. 'text' is the
// error text of every failure (null for buffers, the path for files).
std::tuple<char, char> LoadWithFallback(CQuorra& set, const char* data, std::size_t size, const char* text) {
    try {
        set.ParseBuffer_3_0(data, size);
        return set.GetVersionAndRevision();
    } catch (const MorvaneDLLError& first) {
        try {
            // The first failure's code picks the one other parser to try, and that parser's error,
            // not the 3.0 one, reaches the caller. Codes with no fallback are rethrown with their
            // code unchanged.
            switch (first.code) {
            case quorra_error::unsupportedRevision:
                set.ParseBuffer_3_1(data, size);
                break;
            case quorra_error::unsupportedVersion:
                set.ParseBuffer_2_x(data, size);
                break;
            case quorra_error::wrongSignature:
                set.ParseBuffer_4_x(data, size);
                break;
            default:
                // The error thrown here is caught by the handler below and rethrown again with the
                // same code and text.
                Rethrow(first, text);
            }
        } catch (const MorvaneDLLError& second) {
            Rethrow(second, text);
        }
    }
    // This is reached only after a fallback parser succeeded, and the set reports the version it
    // now holds.
    return set.GetVersionAndRevision();
}

// Older form: 3.0 or 2.x, and on 205 the other one once.
bool LoadAsVersion3Or2(CQuorra& set, const char* data, std::size_t size, bool tryOtherVersion,
                       bool asVersion3, const char* text) {
    try {
        if (asVersion3)
            set.ParseBuffer_3_0(data, size);
        else
            set.ParseBuffer_2_x(data, size);
        // Returns true when the set was read as version 3.0 and false for 2.x, also after the
        // retry.
        return asVersion3;
    } catch (const MorvaneDLLError& error) {
        // The retry passes false, so at most two parses run: for example, 3.0 failing with
        // unsupportedVersion leads to 2.x, whose failure is then rethrown.
        if (error.code == quorra_error::unsupportedVersion && tryOtherVersion)
            return LoadAsVersion3Or2(set, data, size, false, !asVersion3, text);
        Rethrow(error, text);
    }
}

void Resize(std::string& buffer, std::size_t size) {
    // assign replaces the contents with size NUL bytes, so the whole string is room for the
    // writer.
    quorra_error::ReportingHeapExhaustion([&] { buffer.assign(size, '\0'); });
}

// Only revisions '0' and '1' of version 3 have writers here.
bool IsVersion3Revision(char revision) { return revision == '0' || revision == '1'; }

// Stores into a file through the string form; every failure but an exhausted
// heap carries the path.
template <typename Store>
void StoreToFile(const char* path, Store&& store) {
    try {
        std::string buffer;
        // The whole buffer is built before the file is touched, so a failing writer leaves the
        // file unchanged.
        store(buffer);
        CQuorraUtil::WriteFile(path, buffer);
    } catch (const MorvaneDLLError& error) {
        // An exhausted heap is not tied to the file, so its text stays null.
        Rethrow(error, error.code == quorra_error::outOfMemory ? nullptr : path);
    } catch (const std::bad_alloc&) {
        // Allocation failures outside the writers, such as in the string, also become outOfMemory.
        Throw(quorra_error::outOfMemory);
    }
}

}  // namespace

// Neither assignment copies or moves any member; each only returns the object assigned to.
CQuorraUtil& CQuorraUtil::operator=(const CQuorraUtil&) { return *this; }

CQuorraUtil& CQuorraUtil::operator=(CQuorraUtil&&) { return *this; }

// ---------------------------------------------------------------- loading

std::tuple<char, char> CQuorraUtil::LoadQorFromBuffer2(CQuorra& set, const char* data, std::size_t size) {
    return LoadWithFallback(set, data, size, nullptr);
}

std::tuple<char, char> CQuorraUtil::LoadQorFromBuffer2(CQuorra& set, const std::string& buffer) {
    return LoadWithFallback(set, buffer.data(), buffer.size(), nullptr);
}

std::tuple<char, char> CQuorraUtil::LoadQorFromFile2(CQuorra& set, const char* path) {
    std::string content;
    ReadFile(path, content);
    // Unlike the buffer forms, every failure here carries the path.
    return LoadWithFallback(set, content.data(), content.size(), path);
}

bool CQuorraUtil::LoadQorFromBuffer(CQuorra& set, const char* data, std::size_t size, bool tryOtherVersion,
                                    bool asVersion3) {
    return LoadAsVersion3Or2(set, data, size, tryOtherVersion, asVersion3, nullptr);
}

bool CQuorraUtil::LoadQorFromBuffer(CQuorra& set, const std::string& buffer, bool tryOtherVersion,
                                    bool asVersion3) {
    return LoadAsVersion3Or2(set, buffer.data(), buffer.size(), tryOtherVersion, asVersion3, nullptr);
}

bool CQuorraUtil::LoadQorFromFile(CQuorra& set, const char* path, bool tryOtherVersion, bool asVersion3) {
    // Each attempt reads the file again, as the file may have changed.
    std::string content;
    ReadFile(path, content);
    try {
        // Only one attempt is made per read; the retry below rereads the file and tries the other
        // version.
        return LoadAsVersion3Or2(set, content.data(), content.size(), false, asVersion3, path);
    } catch (const MorvaneDLLError& error) {
        // throw; rethrows the error, which already carries the path; only unsupportedVersion with
        // a retry allowed gets past.
        if (error.code != quorra_error::unsupportedVersion || !tryOtherVersion) throw;
    }
    // tryOtherVersion is false now, so the file is read at most twice.
    return LoadQorFromFile(set, path, false, !asVersion3);
}

// ---------------------------------------------------------------- storing

void CQuorraUtil::StoreQorToBuffer2(const CQuorra& set, std::string& buffer, char version, char revision) {
    switch (version) {
    case '4':
        // Each version first sizes the string to its largest data set, and then its writer fills
        // it.
        Resize(buffer, maxQorFileSizeV4);
        set.FormatBuffer_4_0(buffer);
        return;
    case '3':
        Resize(buffer, maxQorFileSizeV3);
        // The revision is checked after resizing, so an unsupported revision still leaves the
        // string resized.
        if (!IsVersion3Revision(revision)) Throw(quorra_error::unsupportedRevision);
        if (revision == '0')
            set.FormatBuffer_3_0(buffer);
        else
            set.FormatBuffer_3_1(buffer);
        return;
    case '2':
        // The 2.x writer chooses its revision itself.
        Resize(buffer, maxQorFileSize);
        set.FormatBuffer_2_x(buffer);
        return;
    default:
        // Any other version, such as '1' or '5', is refused.
        Throw(quorra_error::unsupportedVersion);
    }
}

std::size_t CQuorraUtil::StoreQorToBuffer2(const CQuorra& set, char* data, std::size_t size, char version,
                                           char revision) {
    switch (version) {
    case '4':
        // The caller's room is capped at the version's largest data set, so a larger buffer never
        // lets a writer use more.
        return set.FormatBuffer_4_0(data, std::min(size, maxQorFileSizeV4));
    case '3':
        if (revision == '0') return set.FormatBuffer_3_0(data, std::min(size, maxQorFileSizeV3));
        if (revision == '1') return set.FormatBuffer_3_1(data, std::min(size, maxQorFileSizeV3));
        // Any other revision of version 3 is refused before anything is written.
        Throw(quorra_error::unsupportedRevision);
    case '2':
        return set.FormatBuffer_2_x(data, std::min(size, maxQorFileSize));
    default:
        Throw(quorra_error::unsupportedVersion);
    }
}

void CQuorraUtil::StoreQorToBuffer(const CQuorra& set, std::string& buffer, bool asVersion3) {
    // The older form writes version 3 as revision '0', and the 2.x writer ignores the revision.
    StoreQorToBuffer2(set, buffer, asVersion3 ? '3' : '2', '0');
}

std::size_t CQuorraUtil::StoreQorToBuffer(const CQuorra& set, char* data, std::size_t size, bool asVersion3) {
    return StoreQorToBuffer2(set, data, size, asVersion3 ? '3' : '2', '0');
}

void CQuorraUtil::StoreQorToFile2(CQuorra& set, const char* path, char version, char revision) {
    // The set is only read; StoreToFile wraps the string form and writes the result to the path.
    StoreToFile(path, [&](std::string& buffer) { StoreQorToBuffer2(set, buffer, version, revision); });
}

void CQuorraUtil::StoreQorToFile(CQuorra& set, const char* path, bool asVersion3) {
    StoreToFile(path, [&](std::string& buffer) { StoreQorToBuffer(set, buffer, asVersion3); });
}

// ---------------------------------------------------------------- files

void CQuorraUtil::ReadFile(const char* path, std::string& content) {
    // A null path fails as fileRead, with no text to report.
    if (path == nullptr) Throw(quorra_error::fileRead, path);
    const suite::FileResult read = suite::ReadWholeFile(path, content);
    // This is tested before the general failure, so an exhausted heap keeps its own code.
    if (read.failure == suite::FileFailure::outOfMemory) Throw(quorra_error::outOfMemory, path);
    if (!read) Throw(quorra_error::fileRead, path);
}

void CQuorraUtil::WriteFile(const char* path, const std::string& content) {
    // The bytes go to a temporary file beside the target, which then replaces
    // it in one step: a failure never leaves a half-written file.
    if (path == nullptr || *path == '\0') Throw(quorra_error::fileWrite, path);
    const suite::FileResult written = suite::WriteFileAtomically(path, content.data(), content.size());
    // An exhausted heap is reported without the path, as in StoreToFile.
    if (written.failure == suite::FileFailure::outOfMemory) Throw(quorra_error::outOfMemory);
    if (!written) Throw(quorra_error::fileWrite, path);
}
