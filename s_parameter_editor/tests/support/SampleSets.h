#pragma once
// Small calibration data sets for the editor's tests, written as files in
// the version a test names.

#include <string>

#include "quorra/Quorra.h"

// A user data set (no channels) with identity texts and three devices
// "dev A", "dev B", "dev C", device 1 the default.
CQuorra UserSetWithDevices();
// A factory data set (two channels) with one device.
CQuorra FactorySet();
// Stores `set` at `path` in the version pair given.
void StoreSet(CQuorra& set, const std::string& path, char version, char revision);
