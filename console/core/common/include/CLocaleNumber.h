#pragma once
// Reads numbers whatever decimal separator the text carries, and converts
// power levels between dBm and watt.

#include <string>

class CLocaleNumber {
public:
    // Finds the separator that the process's number formatting produces.
    CLocaleNumber();

    // Both '.' and ',' are taken as the decimal separator; the result does
    // not depend on the process locale.
    double TextToDouble(const char* text) const;
    double StringToDouble(const std::string& text) const;

    static double DbmToWatt(double dbm);
    // The magnitude counts; below 1e-15 W (zero included) gives -120 dBm.
    static double WattToDbm(double watt);

    char GetOwnSeparator() const { return m_ownSeparator; }
    char GetForeignSeparator() const { return m_foreignSeparator; }

private:
    char m_foreignSeparator;
    char m_ownSeparator;
};
