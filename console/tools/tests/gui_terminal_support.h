#pragma once
// The programs that E&dit and Help > Contents may start, laid out by the
// test: no $VISUAL or $EDITOR, and $PATH naming only a folder of the test's
// own, with or without a desktop opener that ends with a given status.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace termtest {

class EditorEnvironment {
public:
    explicit EditorEnvironment(std::optional<int> openerStatus)
        : m_folder(std::filesystem::temp_directory_path() / ("terminal-tools-" + std::to_string(getpid()))) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        std::filesystem::create_directories(m_folder);
        if (openerStatus) {
            const std::filesystem::path opener = m_folder / "xdg-open";
            std::ofstream(opener) << "#!/bin/sh\nexit " << *openerStatus << "\n";
            std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        }
        unsetenv("VISUAL");
        unsetenv("EDITOR");
        setenv("PATH", m_folder.c_str(), 1);
    }
    ~EditorEnvironment() {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        std::filesystem::remove_all(m_folder);
    }
    EditorEnvironment(const EditorEnvironment&) = delete;
    EditorEnvironment& operator=(const EditorEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"VISUAL", "EDITOR", "PATH"};
    std::filesystem::path m_folder;
    std::vector<std::optional<std::string>> m_saved;
};

}  // namespace termtest
