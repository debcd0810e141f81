#pragma once
// Template, control and command ids of the console window and its about box.

// The menu commands keep their numbers here and become toolkit ids through
// WxMenuId.
#include "MenuIds.h"

enum ConsoleIds {
    IDD_TESSALY_DIALOG = 105,
    IDC_LUMETRA = 1026,
    IDC_TERMINAL = 1077,
    IDC_FIRMWARE_UPDATE = 1041,
    IDC_SPARAM_UPDATE = 1042,
    IDC_OK = 1,
    IDC_CANCEL = 2,
    IDC_STATUS = 1214,
    IDR_MAINMENU = 110,
    ID_FILE_SAVE_SETTINGS = 32786,
    ID_HELP_CONTENTS = 32785,
    ID_APP_ABOUT = 32780,
    IDS_CONSOLE_TITLE = 32836,
    IDR_MAINFRAME = 107,

    IDD_ABOUTBOX = 100,
    IDC_ABOUT_VERSION = 1089,
    IDC_ABOUT_DATE = 1022,
    IDC_ABOUT_ANIMATION = 1006,
};
