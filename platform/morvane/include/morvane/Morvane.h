#pragma once
// The calibration calculation library the S-parameter update calls: four
// plain functions, bound by name. Each answers a status, 0 = success; any
// other status is a code of the suite's error family whose text
// MorvaneDLL_error_text gives. The library holds one calibration data set
// between the calls (load, recalculate, store); the calls are serialised.

#if defined(__GNUC__)
#define MORVANE_API extern "C" __attribute__((visibility("default")))
#else
#define MORVANE_API extern "C"
#endif

// Loads the calibration data buffer file `path` (any buffer version) and
// holds it; `*size` becomes the buffer's size in bytes.
MORVANE_API int MorvaneDLL_load_buf(const char* path, int* size);

// Replaces the held data set's S-parameter device named `mnemonic` (or adds
// one) by the two-port of the Touchstone file `sParamPath`, with the
// uncertainties of `uncertaintyPath` (optional), the power limits in W, and
// stamps the S-parameter calibration date, laboratory and engineer. The
// correction becomes active after reset when *activeByDefault is non-zero.
// With every argument but `activeByDefault` null the S-parameter devices are
// kept and only the active-by-default choice changes. A file value that no
// device may hold is refused with MORVANE_ERR_UNUSABLE_VALUE before the held
// data set changes, a syntax error of a file with its code (301), and a data
// set too large for the sensor's calibration data buffer with 202.
MORVANE_API int MorvaneDLL_recal_s_para_buf(const char* sParamPath, const char* uncertaintyPath,
                                            const char* calibrationLab, const char* calibrationEngineer,
                                            float* lowerLimit, float* upperLimit, int* activeByDefault,
                                            const char* mnemonic);

// Stores the held data set into `path` in the buffer version it was loaded
// in; the file is replaced whole or not at all. `size` is the size that
// MorvaneDLL_load_buf answered.
MORVANE_API int MorvaneDLL_store_buf(const char* path, int size);

// The text of a status. With length 0 and a null buffer it answers the
// length the text needs (terminating NUL included); with a buffer it fills
// at most `length` bytes, always terminated, and answers the same length.
// For the status of the last failed call it may say more than the status
// alone: a refused file value with its file and line, the system's reason a
// file could not be read or written, the size a data set exceeded.
MORVANE_API int MorvaneDLL_error_text(int status, int length, char* buffer);

// Status codes of the stand-in's own (the others are those Quorra and the
// Touchstone reader throw).
enum MorvaneStatus {
    MORVANE_OK = 0,
    MORVANE_ERR_FILE_READ = 1,
    MORVANE_ERR_FILE_WRITE = 2,
    MORVANE_ERR_NOTHING_LOADED = 601,
    MORVANE_ERR_ARGUMENT = 602,
    MORVANE_ERR_WRITE_PROTECTED = 603,
    MORVANE_ERR_NO_DATA_POINTS = 604,
    // A value of the Touchstone or uncertainty file that no device may hold:
    // a number that is not finite or beyond a float, a negative frequency or
    // uncertainty, a frequency not above the one before it.
    MORVANE_ERR_UNUSABLE_VALUE = 605,
    MORVANE_ERR_INTERNAL = 699
};
