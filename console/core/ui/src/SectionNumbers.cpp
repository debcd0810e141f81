/*
 * Hands out three independent counters, each starting at 1 and rising by one per call, until
 * ResetSectionNumbers sets all back to 1.
 */
#include "SectionNumbers.h"

namespace {

int g_userCB = 1;
int g_resize = 1;
int g_font = 1;

}  // namespace

void ResetSectionNumbers() { g_userCB = g_resize = g_font = 1; }

int NextUserCBNumber() { return g_userCB++; }
int NextResizeNumber() { return g_resize++; }
int NextFontNumber() { return g_font++; }
const char* UserCBPrefix() { return "UserCB"; }
