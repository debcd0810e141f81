#pragma once
// A settings folder laid out as the running console's: its data folder and
// settings file under the folder, and the machine-wide settings file that
// the environment variable names (not written until a test does).

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppPaths.h"
#include "MachineSettings.h"
#include "ui_test_support.h"

namespace uitest {

class ConsoleSettingsFolder : public SettingsFolder {
protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        AppPaths().Init("/opt/tessaly-test/tessaly", (folder / "Tessaly/").string());
        CAppPaths::CreateFolderPath(AppPaths().GetDataDir());
        const std::string ini = AppPaths().GetIniPath();
        iniPath = ini;
        SetIniPathProvider([ini] { return ini; });
        machineFile = folder / "tessaly.conf";
        setenv(CMachineSettings::kPathVariable, machineFile.c_str(), 1);
    }
    void TearDown() override {
        unsetenv(CMachineSettings::kPathVariable);
        SettingsFolder::TearDown();
    }

    std::filesystem::path machineFile;
};

}  // namespace uitest
