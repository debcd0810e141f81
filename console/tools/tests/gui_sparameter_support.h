#pragma once
// The S-parameter update window's tests: their data files and the window's
// inputs filled as a user would for the 10 dB attenuator.
#include <string>

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "UpdateSundrelDlg.h"

namespace guisparameter {

inline std::string Data(const std::string& name) { return std::string(SPARAMETER_TEST_DATA) + "/" + name; }

// The attenuator's S-parameter and uncertainty files and a power range the
// simulated sensor takes.
inline void FillAttenuatorInputs(wxWindow& window) {
    static_cast<wxComboBox*>(window.FindWindow(SParameterId::kSParamFile))
        ->SetValue(wxString::FromUTF8(Data("attenuator_10db.s2p")));
    static_cast<wxComboBox*>(window.FindWindow(SParameterId::kUncertaintyFile))
        ->SetValue(wxString::FromUTF8(Data("attenuator_10db.txt")));
    static_cast<wxTextCtrl*>(window.FindWindow(SParameterId::kLower))->ChangeValue("0");
    static_cast<wxTextCtrl*>(window.FindWindow(SParameterId::kUpper))->ChangeValue("0.1");
}

}  // namespace guisparameter
