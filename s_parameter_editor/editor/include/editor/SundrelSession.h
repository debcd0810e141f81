#pragma once
// What the main window holds and does, without the window: the one data set,
// the version pair it is stored in, the loaded state with its title and
// status texts, whether it holds changes not yet stored, the options, and
// the device list commands. Library failures are thrown as MorvaneDLLError
// for the caller to report; an error's text points into the path argument,
// so the caller keeps that string until the error has been reported.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/SensorIdFields.h"
#include "quorra/Quorra.h"
#include "sundrel/OptionsFile.h"

class FlexGridModel;

namespace sundrel_text {
extern const wchar_t* const kNothingLoaded;           // "No cal. data set loaded."
extern const wchar_t* const kModified;                // "Calibration data set modified."
extern const wchar_t* const kWindowTitle;             // "S-Parameters"
extern const wchar_t* const kOnlyOneDevice;           // version 2 holds one device
extern const wchar_t* const kNoDevice;                // "No device available!"
extern const wchar_t* const kNoDeviceSelected;        // "No device selected!"
extern const wchar_t* const kWriteProtected;          // delete refused
extern const wchar_t* const kDeleteQuestion;          // "Deleting cannot be undone. Proceed?"
extern const wchar_t* const kAlreadyAtEnd;            // move down refused
extern const wchar_t* const kAlreadyOnTop;            // move up refused
extern const wchar_t* const kDialogNotCreated;        // "Dialog Box could not be created."
extern const wchar_t* const kUploadFailed;            // the sensor gave no data set
extern const wchar_t* const kFactoryOptionOnUserSet;  // consistency check before a download
extern const wchar_t* const kDiscardQuestion;         // asked before unsaved changes are dropped
extern const char* const kNewDeviceMnemonic;          // "new_device"
extern const char* const kNotApplicable;              // "not applicable"
}  // namespace sundrel_text

class SundrelSession {
public:
    SundrelSession();

    CQuorra& DataSet() { return *m_dataSet; }
    const CQuorra& DataSet() const { return *m_dataSet; }
    char GetVersion() const { return m_version; }
    char GetRevision() const { return m_revision; }
    bool IsLoaded() const { return m_loaded; }
    bool IsUserDataSet() const { return m_dataSet->GetChannelNumber() == 0; }
    const std::wstring& GetTitle() const { return m_title; }
    const std::wstring& GetStatus() const { return m_status; }
    // The data set changed since it was last loaded or stored (in a file or
    // a sensor), also before any load. The status line cannot tell: its
    // "modified" text stays after a save, and no change is announced before
    // a load.
    bool HasUnsavedChanges() const { return m_unsaved; }
    // The data set as it is now has been stored into a sensor.
    void MarkSaved() { m_unsaved = false; }
    SundrelOptions& Options() { return m_options; }

    // Today's date as "YYYY-MM-DD" for the stamp (the local calendar day).
    void SetTodayProvider(std::function<std::string()> today) { m_today = std::move(today); }

    // Loads into a second data set and takes it only when the whole load
    // succeeded: a failure leaves the data set, version, title and status
    // as they were. The path is the file system's own (UTF-8).
    void LoadFile(const std::string& path);
    // Loads a calibration data block read from a sensor; as LoadFile, all or nothing.
    void LoadBuffer(const std::string& block);
    // The title of a data set read from a sensor: "Upload from <name> Ser.# <serial>".
    void TitleFromSensor();
    // The data set's identity texts; the ones the user completed after a load.
    SensorIdValues SensorId() const;
    void SetSensorId(const SensorIdValues& values);
    // Takes a data set loaded elsewhere (a sensor) with its version pair.
    void TakeLoaded(std::unique_ptr<CQuorra> dataSet, char version, char revision, const std::wstring& title);
    // Stores in the version pair of the last load; the title becomes the path.
    void SaveFile(const std::string& path);
    // Written whole or not at all (error 2 when the file cannot be written).
    void ExportXml(const std::string& path) const;
    // All or nothing (the library's guarantee); stamps the change. The file is
    // read through the file layer: error 1 when it cannot be read or is no
    // regular file (a FIFO or a device is refused without waiting).
    void ImportXml(const std::string& path);

    // Version 2 holds one device: adding another one deserves a warning.
    bool AddingBreaksVersion() const;
    void AppendDevice();
    // Before device `index` (clamped to 0), or appended when there is none.
    void InsertDevice(long index);
    // The checks shared by edit, delete and the moves: empty when fine.
    std::wstring CheckDevice(bool focusOnGrid) const;
    bool IsWriteProtected(long index) const;
    void DeleteDevice(long index);
    // Empty when moved (the device is then at index + 1 / index - 1), else the refusal.
    std::wstring MoveDeviceDown(long index);
    std::wstring MoveDeviceUp(long index);
    // A click on the "Default Dev." cell of device `index`.
    void ClickDefaultDevice(long index);
    // A click on the "Write Prot." cell; only versions 3 and 4 have it.
    void ToggleWriteProtection(long index);
    bool HasWriteProtection() const { return m_version == '3' || m_version == '4'; }
    bool DeviceLockEnabled() const { return HasWriteProtection(); }
    bool FactoryFlagsEnabled() const { return HasWriteProtection() && IsUserDataSet(); }
    // The four flag boxes together form the new correction flags word.
    void SetCorrectionFlags(bool activeAfterReset, bool stateLocked, bool deviceLocked, bool useFactoryFlags);

    void MarkModified(bool stamp);
    // The device list's texts and pictures.
    void FillDeviceList(FlexGridModel& grid) const;

private:
    void InitNewDevice(long index);
    void AnnounceChange();

    std::unique_ptr<CQuorra> m_dataSet;
    char m_version = '3';
    char m_revision = '0';
    bool m_loaded = false;
    bool m_unsaved = false;
    std::wstring m_title;
    std::wstring m_status;
    SundrelOptions m_options;
    std::function<std::string()> m_today;
};

// The file name part of a path.
std::wstring FileNameOf(const std::string& path);
