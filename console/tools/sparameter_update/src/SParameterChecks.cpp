/*
 * Checks the S-parameter update's inputs without touching the sensor. CheckDeviceFile loads a
 * Touchstone or uncertainty file with CS2PDataFile, checks its values with CheckFitForDevice and
 * turns the reader's throw codes into messages. When the reader failed on the option line or on
 * syntax, OpeningOf looks at the file's start to tell an empty or version 2 file apart. The
 * mnemonic helpers decode UTF-8 through Boost.Locale and treat any text that is not valid UTF-8 as
 * Latin-1. LoadDataSet turns the loader's exceptions into status codes, with 0 meaning loaded.
 */
#include "SParameterChecks.h"

#include <boost/locale/utf.hpp>
#include <new>
#include <optional>

#include "MorvaneDLLError.h"
#include "morvane/Morvane.h"
#include "quorra/QuorraUtil.h"
#include "suite/FileIO.h"
#include "touchstone/S2PDataFile.h"
#include "touchstone/S2PValueCheck.h"
#include "transfer/BlockTransfer.h"

namespace sparameter_checks {

namespace {

namespace utf = boost::locale::utf;

// The reader's failures (its documented throw codes).
constexpr std::int32_t kUnreadable = 1;
// Also the status LoadDataSet answers for std::bad_alloc, and the code CheckDeviceFile passes for
// it.
constexpr std::int32_t kOutOfMemory = 101;
constexpr std::int32_t kSyntax = 301;
constexpr std::int32_t kByteOrderMark = 315;
constexpr std::int32_t kOptionLine = 401;
constexpr std::int32_t kParameterType = 402;

// What a file holds in front of its first line of data, as far as a reader
// that failed on it needs to know.
enum class Opening { Empty, Version2, Other };

// Blank for OpeningOf: space, tab and both line-end characters.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips blanks and whole '!' lines, then looks at the first other character. A file that cannot be
// read counts as Other.
Opening OpeningOf(const std::string& path) {
    std::string content;
    if (!suite::ReadWholeFile(path.c_str(), content)) return Opening::Other;
    std::size_t at = 0;
    while (at < content.size()) {
        if (IsBlank(content[at])) {
            ++at;
        } else if (content[at] == '!') {
            const std::size_t end = content.find('\n', at);
            at = end == std::string::npos ? content.size() : end + 1;
        } else {
            break;
        }
    }
    // Only blanks give Empty. A file of nothing but '!' lines is Other, so it gets the option-line
    // or syntax message.
    if (at == content.size()) return content.find('!') == std::string::npos ? Opening::Empty : Opening::Other;
    // Version 2 files begin with the "[Version] 2.0" keyword line.
    return content[at] == '[' ? Opening::Version2 : Opening::Other;
}

// Any kind other than 's' is named an uncertainty file.
std::string Kind(char kind) { return kind == 's' ? "Touchstone file" : "uncertainty file"; }

std::string ReaderFailure(char kind, const std::string& path, std::int32_t code,
                          const S2PSyntaxError& syntax) {
    const std::string what = Kind(kind);
    switch (code) {
    case kUnreadable:
        return std::string("The ") + what +
               " could not be read: " + suite::CheckRegularFile(path.c_str()).Text();
    case kOutOfMemory:
        return "Not enough memory to read the " + what + ".";
    case kByteOrderMark:
        return "The " + what + " starts with a byte-order mark; save it as plain text.";
    case kOptionLine:
    case kSyntax:
        // An empty file or a version 2 file explains the failure better than a line number, so
        // these are checked first.
        switch (OpeningOf(path)) {
        case Opening::Empty:
            return "The " + what + " is empty.";
        case Opening::Version2:
            return "The " + what +
                   " is in Touchstone version 2 format, which is not supported; save it in version 1 format.";
        case Opening::Other:
            break;
        }
        if (code == kOptionLine) return "The option line of the " + what + " is missing or corrupt.";
        if (syntax.line == 0) return "Syntax error in the " + what + ".";
        return "Syntax error in the " + what + ", line " + std::to_string(syntax.line) + ": " +
               syntax.reason + ".";
    case kParameterType:
        return kind == 's' ? "The file holds no S-parameters: its option line names another parameter type."
                           : "The file holds no uncertainties: its option line does not name the type U.";
    default:
        // Any other code is reported by its number.
        return "The " + what + " cannot be read (error " + std::to_string(code) + ").";
    }
}

// The code point at `p`, which moves behind it; nothing when the text is no
// UTF-8 there.
std::optional<utf::code_point> Decode(std::string::const_iterator& p, std::string::const_iterator end) {
    // decode moves `p` past the bytes it used; an illegal or truncated sequence ends the decoding.
    const utf::code_point c = utf::utf_traits<char>::decode(p, end);
    if (c == utf::illegal || c == utf::incomplete) return std::nullopt;
    return c;
}

bool IsUtf8(const std::string& text) {
    // An empty text passes as UTF-8, since the loop never runs.
    for (auto p = text.begin(); p != text.end();)
        if (!Decode(p, text.end())) return false;
    return true;
}

// The text in UTF-8: a text that is no UTF-8 is Latin-1.
std::string AsUtf8(const std::string& text) {
    // Valid UTF-8 is returned unchanged. Otherwise each byte at or above 0x80 becomes two bytes:
    // Latin-1 0xE9 becomes 0xC3 0xA9.
    if (IsUtf8(text)) return text;
    std::string utf8;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            utf8 += byte;
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace

std::string CheckDeviceFile(char kind, const std::string& path) {
    S2PSyntaxError syntax{0, std::string()};  // where and why the reader gave up
    try {
        const CS2PDataFile file(kind, path.c_str(), nullptr, [&syntax](const S2PSyntaxError& error) {
            // Only the first syntax error is kept, since later ones may follow from it.
            if (syntax.line == 0) syntax = error;
        });
        // As the calculation library checks the file: values and order.
        CheckFitForDevice(file, path.c_str());
    } catch (const MorvaneDLLError& error) {
        // The library's throw code becomes a message, and FileErrorText adds the file's name to
        // it.
        return FileErrorText(path, ReaderFailure(kind, path, error.code, syntax));
    } catch (const S2PValueError& refusal) {
        // A value or frequency-order refusal already carries its own text and is returned as it
        // is.
        return refusal.what();
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like the reader's own out-of-memory code.
        return FileErrorText(path, ReaderFailure(kind, path, kOutOfMemory, syntax));
    }
    return std::string();
}

std::string FirstCharacterOutsideLatin1(const std::string& mnemonic) {
    // A text that is not valid UTF-8 is taken as Latin-1, where every byte fits, so nothing is
    // refused.
    if (!IsUtf8(mnemonic)) return std::string();
    for (auto p = mnemonic.begin(); p != mnemonic.end();) {
        const auto start = p;
        // Decode cannot fail here because the whole text passed IsUtf8. E.g. "5€" answers "€",
        // U+20AC being above 0xFF.
        if (*Decode(p, mnemonic.end()) > 0xFF) return std::string(start, p);
    }
    return std::string();
}

std::string StoredMnemonic(const CQuorra& set, const std::string& mnemonic) {
    const std::string wanted = AsUtf8(mnemonic);
    for (std::int32_t d = 0; d < set.GetSParaDeviceNumber(); ++d) {
        const std::string& stored = set.GetSPDMnemonic(d);
        // An exact byte match comes first. Otherwise both texts are compared in UTF-8, so a
        // Latin-1 "é" in the set matches a typed UTF-8 "é", and the set's own bytes are answered.
        if (stored == mnemonic) return mnemonic;
        if (AsUtf8(stored) == wanted) return stored;
    }
    // No device of that name: the mnemonic as given.
    return mnemonic;
}

int LoadDataSet(const std::uint8_t* data, std::size_t size, CQuorra& set) {
    try {
        CQuorraUtil::LoadQorFromBuffer2(set, reinterpret_cast<const char*>(data), size);
    } catch (const MorvaneDLLError& error) {
        // A zero code becomes MORVANE_ERR_INTERNAL, so 0 keeps meaning loaded.
        return error.code != 0 ? error.code : MORVANE_ERR_INTERNAL;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        // Any other exception from the loader counts as an internal error, not as success.
        return MORVANE_ERR_INTERNAL;
    }
    return 0;
}

}  // namespace sparameter_checks
