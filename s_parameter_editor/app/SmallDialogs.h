#pragma once
// The editor's small modal dialogs. Each keeps its values in members that
// the caller sets before the modal run and reads after OK; none touches the
// data set. Texts are UTF-8.

#include <array>
#include <string>

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/textctrl.h>

// "Fill in missing Sensor ID data": only empty identity texts can be typed in.
class CSensorIdDialog : public wxDialog {
public:
    explicit CSensorIdDialog(wxWindow* parent);
    void SetSensorName(const std::string& text) { m_values[0] = text; }
    void SetStockNumber(const std::string& text) { m_values[1] = text; }
    void SetAttribute(const std::string& text) { m_values[2] = text; }
    void SetSerialNumber(const std::string& text) { m_values[3] = text; }
    void SetSerialNumberInternal(const std::string& text) { m_values[4] = text; }
    const std::string& GetSensorName() const { return m_values[0]; }
    const std::string& GetStockNumber() const { return m_values[1]; }
    const std::string& GetAttribute() const { return m_values[2]; }
    const std::string& GetSerialNumber() const { return m_values[3]; }
    const std::string& GetSerialNumberInternal() const { return m_values[4]; }
    void SetDataSetKind(bool userDataSet, char version) {
        m_userDataSet = userDataSet;
        m_version = version;
    }
    wxTextCtrl* Edit(int index) const { return m_edits[static_cast<std::size_t>(index)]; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    std::array<wxTextCtrl*, 5> m_edits{};
    std::array<std::string, 5> m_values;
    bool m_userDataSet = false;
    char m_version = 'x';
};

// "User Data": the laboratory and engineer stamped into edited data sets.
class CCalInfoDialog : public wxDialog {
public:
    explicit CCalInfoDialog(wxWindow* parent);
    void SetLab(const std::string& text) { m_lab = text; }
    void SetEng(const std::string& text) { m_eng = text; }
    const std::string& GetLab() const { return m_lab; }
    const std::string& GetEng() const { return m_eng; }
    wxTextCtrl* LabEdit() const { return m_editLab; }
    wxTextCtrl* EngEdit() const { return m_editEng; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    wxTextCtrl* m_editLab = nullptr;
    wxTextCtrl* m_editEng = nullptr;
    std::string m_lab;
    std::string m_eng;
};

// "Remote Control Settings": the two transfer time-outs in milliseconds.
class CRemoteDialog : public wxDialog {
public:
    explicit CRemoteDialog(wxWindow* parent);
    void SetTimeout(int ms) { m_timeout = ms; }
    void SetCalDataTimeout(int ms) { m_calDataTimeout = ms; }
    int GetTimeout() const { return m_timeout; }
    int GetCalDataTimeout() const { return m_calDataTimeout; }
    wxTextCtrl* TimeoutEdit() const { return m_editTimeout; }
    wxTextCtrl* CalDataTimeoutEdit() const { return m_editCalDataTimeout; }
    void OnReset();

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    int m_timeout = 0;
    int m_calDataTimeout = 0;
    wxTextCtrl* m_editTimeout = nullptr;
    wxTextCtrl* m_editCalDataTimeout = nullptr;
};

// "Frequency grid points": a whole number of at most five digits.
class CSetnumberDialog : public wxDialog {
public:
    explicit CSetnumberDialog(wxWindow* parent);
    void SetNumber(int number) { m_number = number; }
    int GetNumber() const { return m_number; }
    wxTextCtrl* NumberEdit() const { return m_editNumber; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    wxTextCtrl* m_editNumber = nullptr;
    int m_number = 0;
};

// "Visualize Content": the data set's plain-text report, read-only.
class CVisualizeDialog : public wxDialog {
public:
    explicit CVisualizeDialog(wxWindow* parent);
    void SetText(const std::string& utf8);
    wxTextCtrl* TextEdit() const { return m_edit; }
    void CopyToClipboard();

private:
    wxTextCtrl* m_edit = nullptr;
    wxString m_text;
    wxFont m_font;
};
