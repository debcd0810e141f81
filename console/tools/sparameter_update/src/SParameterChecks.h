#pragma once
// What the S-parameter update checks before it asks the sensor for anything
// or writes into it: the Touchstone and uncertainty files read as the
// calculation library reads them, a mnemonic a data set can store, and a
// backup that loads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quorra/Quorra.h"

namespace sparameter_checks {

// The refusal of a Touchstone ('s') or uncertainty ('u') file, naming the
// file and, for a line the reader cannot read or a value or frequency order
// no device may hold, the line and the reason; empty when it is usable.
std::string CheckDeviceFile(char kind, const std::string& path);

// The first character of the mnemonic that a data set cannot store (it
// keeps Latin-1 characters only), else empty. A text that is no UTF-8 is
// taken as Latin-1 as it stands.
std::string FirstCharacterOutsideLatin1(const std::string& mnemonic);

// The mnemonic as `set` stores the device of that name (a data set keeps its
// texts in Latin-1), or the mnemonic itself when the set has no such device.
std::string StoredMnemonic(const CQuorra& set, const std::string& mnemonic);

// Loads a calibration data buffer into `set`: 0, or the status of the
// failure (the codes the calculation library answers).
int LoadDataSet(const std::uint8_t* data, std::size_t size, CQuorra& set);

}  // namespace sparameter_checks
