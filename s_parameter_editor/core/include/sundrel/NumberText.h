#pragma once
// The editor's number texts: the two display formats and the check of a
// typed number. Independent of the process locale (always a decimal point).

#include <string>

// Frequencies and power limits: mantissa below 1000 with an exponent that is
// a multiple of 3 ("1.5e9", "50e6", "200e-3").
std::wstring FormatEngineering(double value);

// Real and imaginary parts and uncertainties: plain from 1e-4 to 1e5, else a
// mantissa from 1 to below 10 with an exponent ("6.54322e5", "5e-5").
std::wstring FormatValue(double value);

// Reads the whole text as one decimal number (optional sign, digits with an
// optional fraction or a fraction alone, optional exponent; or nan, inf,
// infinity in any case). No blanks are allowed.
bool ParseNumberText(const std::wstring& text, double& value);

// Trims the text; when it is a number, rewrites it in the display format
// (FormatEngineering when `frequency`, else FormatValue) and returns true.
bool NormalizeNumberText(std::wstring& text, bool frequency);

// The number in an edit field's text, or `fallback` when it is none.
double ReadEditDouble(const std::wstring& windowText, double fallback);
