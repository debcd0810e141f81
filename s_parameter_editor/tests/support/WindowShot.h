#pragma once
// A window as the screen shows it, saved as a PNG into the artifact folder
// (SUNDREL_ARTIFACT_DIR, else the test's own folder).

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/window.h>

inline bool SaveWindowShot(wxWindow& window, const std::string& fallbackFolder, const char* name) {
    const wxRect rect = window.GetScreenRect();
    wxBitmap shot(rect.GetSize());
    {
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY());
    }
    const char* artifacts = std::getenv("SUNDREL_ARTIFACT_DIR");
    const std::filesystem::path folder = artifacts ? artifacts : fallbackFolder;
    std::filesystem::create_directories(folder);
    return shot.SaveFile(wxString::FromUTF8((folder / name).string()), wxBITMAP_TYPE_PNG);
}
