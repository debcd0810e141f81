#pragma once
// The counters that number the settings sections of the UI classes that
// appear many times ("UserCB%05d", "Resize%05d", "Font%05d"). Every load and
// every save starts by resetting them, so the n-th object of a kind gets the
// same section both ways.

void ResetSectionNumbers();
// Each answers the counter's value and then adds 1 to it.
int NextUserCBNumber();
int NextResizeNumber();
int NextFontNumber();

// "UserCB00001" and the like: the prefix followed by the next number.
const char* UserCBPrefix();
