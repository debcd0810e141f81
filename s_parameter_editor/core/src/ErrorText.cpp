/*
 * Holds the editor's error codes with their messages and turns a MorvaneDLLError into wide display
 * text. MessageOf finds a code by scanning the whole table, so a lookup does not depend on the
 * table's order. ErrorCodeTable hands callers the same static array together with its row count.
 * ErrorText decodes the message, and any text put in front of it, from ISO-8859-1 to wide
 * characters.
 */
#include "sundrel/ErrorText.h"

#include <algorithm>
#include <iterator>

#include "sundrel/TextConversion.h"

namespace {

// Codes are shared with the outside calibration library, so the table also
// holds codes that nothing in this suite throws.
const ErrorCodeRow errorCodeTable[] = {
    {0, "No error occurred."},
    {1, "File read access failed!"},
    {2, "File write access failed!"},
    {101, "Memory allocation failed!"},
    {102, "You can't mix measurement data files for different sensors!"},
    {103, "Measurement frequencies for absolute calibration and reflection don't match!"},
    {104, "Missing or wrong argument(s)!"},
    {105, "Invalid access on table entry!"},
    {106, "Unsupported type or degree of interpolation polynomial for linearization!"},
    {107, "Generic XML error!"},
    {108, "DLL not found or wrong DLL version!"},
    {109, "Calibration frequencies must be sorted in ascending order!"},
    {110, "Calibration temperatures must be sorted in ascending order!"},
    {111, "Calibration levels must be sorted in ascending order!"},
    {112, "Feature is not supported by this type of sensor!"},
    {113, "Property not found!"},
    {114, "Property could not be set!"},
    {115, "Illegal property name!"},
    {201, "Calibration data set could not be parsed!"},
    {202, "Generated calibration data set is too large!"},
    {203, "Calibration data set is invalid!"},
    {204, "Calibration data set has wrong signature!"},
    {205, "Calibration data set has unsupported version!"},
    {206, "Calibration data set has unsupported revision!"},
    {207, "Calibration data set contains inconsistent file length information."},
    {208, "Calibration data set checksum test failed!"},
    {209, "You must add at least one absolute calibration point! Storing was cancelled!"},
    {210, "You must add at least one reflection calibration point! Storing was cancelled!"},
    {211,
     "You must add at least one s-parameter device and one calibration point per device! Storing was "
     "cancelled!"},
    {212, "Delinearization failed because algorithm did not converge!"},
    {213, "Conversion to fixed-point format failed!"},
    {214, "Feature is incompatible with this version of calibration data set!"},
    {215, "Conversion from double-precision to single-precision floating-point format failed."},
    {216, "Sensor has been sanitized, missing indispensable data. Contact backup service!"},
    {301, "Measurement data file could not be parsed!"},
    {302, "Measurement data file has wrong signature!"},
    {303, "Measurement data file contains wrong type of data!"},
    {304, "Missing variable(s)!"},
    {305, "Number of elements in value table does not match (DataPoints * ValuesPerPoint)!"},
    {306, "First column of value table must be sorted in ascending order!"},
    {307, "Calibration with inactive frequency correction is not supported!"},
    {308, "Wrong unit!"},
    {309, "Reflection coefficient must be complex!"},
    {310, "Unsupported power meter family!"},
    {311, "Linearization levels must be positive!"},
    {312, "Uncertainties associated with linearization levels must be non-negative!"},
    {313, "The number of linearization value pairs must not be smaller than the polynomial degree!"},
    {314, "Polynomial fit failed because matrix is singular!"},
    {315, "Wrong encoding, UTF-8 or UTF-16 format is not supported."},
    {401, "S2P file option line corrupt or not found!"},
    {402, "S2P file contains wrong parameter type!"},
    {501, "Missing sensor database name!"},
    {502, "Parser error in sensor database!"},
    {503, "Sensor not found in sensor database!"},
    {504, "Sensor database contains inconsistent data!"},
    {601, "Frequency/temperature/level calibration factor for level = 0 is undefined!"},
    {602,
     "Frequency/temperature/level calibration factor undefined because of unrecoverable interpolation "
     "error!"},
    {603, "No calibration data is available for a particular frequency/temperature/channel combination!"},
    {701, "Too few points for interpolation with given degree!"},
    {702, "Interpolation failed!"},
    {801, "Syntax error in user script!"},
    {802, "Runtime error in user script!"},
    {803, "Error in user script error handler!"},
    {901, "Invalid regular expression!"},
    {902, "Regular expression matching caused stack exhaustion!"},
};

// Used for any code with no row in the table, for example 100 or a negative code.
const char* const unknownErrorMessage = "An unknown error occured!";

// A linear scan that returns the first row whose code matches, so a repeated code would always
// give its earlier message. The result points into static storage and stays valid for the life of
// the program.
const char* MessageOf(std::int32_t code) {
    const auto row = std::find_if(std::begin(errorCodeTable), std::end(errorCodeTable),
                                  [code](const ErrorCodeRow& r) { return r.code == code; });
    return row == std::end(errorCodeTable) ? unknownErrorMessage : row->message;
}

}  // namespace

const ErrorCodeRow* ErrorCodeTable(std::size_t& rowCount) {
    // The count is fixed when the program is compiled, because std::size reads it from the array's
    // type. The returned pointer stays valid after the call, since the table has static storage.
    rowCount = std::size(errorCodeTable);
    return errorCodeTable;
}

// Example: code 1 with text "a.cfg" gives "a.cfg" in quotes, then ": ", then "File read access
// failed!". With no text, only the message is returned. An unknown code still gets the text
// prefix, in front of the unknown-error message.
std::wstring ErrorText(const MorvaneDLLError& error) {
    // FromLatin1 maps each byte to one wide character, so accented Latin-1 characters in a path
    // keep their meaning in the wide result.
    const std::wstring message = FromLatin1(MessageOf(error.code));
    // A null text means the record carries no path, so no quotes or separator are added.
    if (error.text == nullptr) {
        return message;
    }
    return L"\"" + FromLatin1(error.text) + L"\": " + message;
}
