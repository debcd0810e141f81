#pragma once
// Shared pieces of the console UI tests: a settings file in a folder of its
// own, and a message box that records instead of showing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CIniFile.h"
#include "MessageBox.h"

namespace uitest {

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

class RecordingMessageBox : public CMessageBox {
public:
    MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon) override {
        texts.push_back(text);
        captions.push_back(caption);
        if (buttons == MbButtons::YesNo || buttons == MbButtons::YesNoCancel) return answer;
        return MbResult::Ok;
    }
    bool Saw(const std::string& piece) const {
        for (const std::string& text : texts)
            if (text.find(piece) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    MbResult answer = MbResult::No;
};

// A temporary folder holding the settings file; the store starts empty.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ui-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        iniPath = folder / "Tessaly.ini";
        const std::string path = iniPath.string();
        DeleteIniStore();
        SetIniPathProvider([path] { return path; });
        SetMessageBox(&messages);
    }
    void TearDown() override {
        DeleteIniStore();
        SetIniPathProvider(nullptr);
        SetMessageBox(nullptr);
        std::filesystem::remove_all(folder);
    }
    // Writes the store and starts a fresh one that reads the file again.
    void SaveAndReopen() { ASSERT_TRUE(DeleteIniStore()); }
    std::string IniText() const { return ReadText(iniPath); }

    std::filesystem::path folder;
    std::filesystem::path iniPath;
    RecordingMessageBox messages;
};

}  // namespace uitest
