/*
 * Keeps the session state around one calibration data set. Loading from a file or a sensor buffer
 * replaces the data set and clears the unsaved and status state. Device list actions (append,
 * insert, delete, move, default, write protection, correction flags) change the data set in place
 * and mark the session unsaved. MarkModified with stamp set also writes the S-parameter
 * calibration date, lab and engineer, but only once a data set has been loaded. The date comes
 * from m_today, which defaults to LocalToday.
 */
#include "editor/SundrelSession.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "editor/FlexGridModel.h"
#include "quorra/QuorraUtil.h"
#include "sundrel/TextConversion.h"

namespace sundrel_text {
const wchar_t* const kNothingLoaded = L"No cal. data set loaded.";
const wchar_t* const kModified = L"Calibration data set modified.";
const wchar_t* const kWindowTitle = L"S-Parameters";
const wchar_t* const kOnlyOneDevice =
    L"This sensor supports only one s-parameter device!\r\nSaving calibration data will not be possible.";
const wchar_t* const kNoDevice = L"No device available!";
const wchar_t* const kNoDeviceSelected = L"No device selected!";
const wchar_t* const kWriteProtected = L"This device is write-protected!\r\nRemove write protection first.";
const wchar_t* const kDeleteQuestion = L"Deleting cannot be undone. Proceed?";
const wchar_t* const kAlreadyAtEnd = L"This device is already at the end of the list.";
const wchar_t* const kAlreadyOnTop = L"This device is already on top of the list.";
const wchar_t* const kDialogNotCreated = L"Dialog Box could not be created.";
const wchar_t* const kUploadFailed = L"Error during upload of calibration data set.";
const wchar_t* const kFactoryOptionOnUserSet =
    L"Consistency check failed:\r\nThe option \"Always Use Factory Data Set\" in the Sensor menu is checked, "
    L"but the current data set is a user data set. Uncheck the option before downloading.";
const wchar_t* const kDiscardQuestion =
    L"The calibration data set has changes that have not been saved.\r\nDiscard the changes and exit?";
const char* const kNewDeviceMnemonic = "new_device";
const char* const kNotApplicable = "not applicable";
}  // namespace sundrel_text

namespace {

// Formats today's local date as YYYY-MM-DD. localtime_r is the POSIX thread-safe variant.
std::string LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace

std::wstring FileNameOf(const std::string& path) {
    return FromUtf8(std::filesystem::path(path).filename().string());
}

// A new session holds an empty data set with zero devices and reports that nothing is loaded.
SundrelSession::SundrelSession()
    : m_dataSet(std::make_unique<CQuorra>()),
      m_title(sundrel_text::kWindowTitle),
      m_status(sundrel_text::kNothingLoaded),
      m_today(LocalToday) {
    m_dataSet->SetSParaDeviceNumber(0);
    m_dataSet->EnableUtf8Support(true);
}

void SundrelSession::LoadFile(const std::string& path) {
    // The data set is loaded into a fresh object and swapped in by TakeLoaded only after loading
    // returns. If the load throws, the current data set stays in place.
    auto next = std::make_unique<CQuorra>();
    next->EnableUtf8Support(true);
    const auto [version, revision] = CQuorraUtil::LoadQorFromFile2(*next, path.c_str());
    TakeLoaded(std::move(next), version, revision, FileNameOf(path));
}

void SundrelSession::LoadBuffer(const std::string& block) {
    auto next = std::make_unique<CQuorra>();
    next->EnableUtf8Support(true);
    const auto [version, revision] = CQuorraUtil::LoadQorFromBuffer2(*next, block);
    TakeLoaded(std::move(next), version, revision, std::wstring());
    // The title from TakeLoaded is empty here, so it is replaced with the sensor name and serial
    // number.
    TitleFromSensor();
}

void SundrelSession::TitleFromSensor() {
    m_title = L"Upload from " + FromUtf8(m_dataSet->GetSensorName()) + L" Ser.# " +
              FromUtf8(m_dataSet->GetSerialNumber());
}

SensorIdValues SundrelSession::SensorId() const {
    return {m_dataSet->GetSensorName(), m_dataSet->GetStockNumber(), m_dataSet->GetAttribute(),
            m_dataSet->GetSerialNumber(), m_dataSet->GetSerialNumberInternal()};
}

void SundrelSession::SetSensorId(const SensorIdValues& values) {
    const auto fields = [](const SensorIdValues& v) {
        return std::tie(v.sensorName, v.stockNumber, v.attribute, v.serialNumber, v.serialNumberInternal);
    };
    const SensorIdValues now = SensorId();
    // All five fields are compared at once, so applying unchanged values does not mark the session
    // unsaved.
    if (fields(values) == fields(now)) return;
    m_dataSet->SetSensorName(values.sensorName);
    m_dataSet->SetStockNumber(values.stockNumber);
    m_dataSet->SetAttribute(values.attribute);
    m_dataSet->SetSerialNumber(values.serialNumber);
    m_dataSet->SetSerialNumberInternal(values.serialNumberInternal);
    m_unsaved = true;
}

void SundrelSession::TakeLoaded(std::unique_ptr<CQuorra> dataSet, char version, char revision,
                                const std::wstring& title) {
    dataSet->EnableUtf8Support(true);
    m_dataSet = std::move(dataSet);
    m_version = version;
    m_revision = revision;
    m_loaded = true;
    m_unsaved = false;
    m_title = title;
    m_status.clear();
}

void SundrelSession::SaveFile(const std::string& path) {
    CQuorraUtil::StoreQorToFile2(*m_dataSet, path.c_str(), m_version, m_revision);
    // After saving, the title shows the full path, whereas LoadFile shows only the file name.
    m_title = FromUtf8(path);
    m_unsaved = false;
}

void SundrelSession::ExportXml(const std::string& path) const {
    // The whole document first, then one atomic write: a failed export
    // leaves an existing file as it was.
    std::ostringstream document;
    m_dataSet->ExportSPara(document);
    CQuorraUtil::WriteFile(path.c_str(), document.str());
}

void SundrelSession::ImportXml(const std::string& path) {
    // Read through the file layer like every other file: a FIFO or a device
    // is refused at once instead of blocking or filling the memory.
    std::string document;
    CQuorraUtil::ReadFile(path.c_str(), document);
    std::istringstream in(std::move(document));
    m_dataSet->ImportSPara(in);
    MarkModified(true);
}

bool SundrelSession::AddingBreaksVersion() const {
    // True for a version '2' data set that already has at least one device.
    return m_version == '2' && m_dataSet->GetSParaDeviceNumber() > 0;
}

void SundrelSession::InitNewDevice(long index) {
    const MiscNum& misc = m_dataSet->GetMiscNum();
    // Stored limits or a reference frequency that are NaN fall back to 0 for the frequency and
    // lower limit and 0.1 for the upper limit. Only point 0 gets a frequency.
    const auto orDefault = [](double value, double fallback) { return std::isnan(value) ? fallback : value; };
    const auto d = static_cast<std::int32_t>(index);
    m_dataSet->SetSPDMnemonic(d, sundrel_text::kNewDeviceMnemonic);
    m_dataSet->SetSParaFreq(d, 0, orDefault(misc.refFrequency, 0.0));
    m_dataSet->SetSParaMinPower(d, orDefault(misc.lowerPowerLimit, 0.0));
    m_dataSet->SetSParaMaxPower(d, orDefault(misc.upperPowerLimit, 0.1));
}

void SundrelSession::AppendDevice() {
    const std::int32_t count = m_dataSet->GetSParaDeviceNumber();
    m_dataSet->SetSParaDeviceNumber(count + 1);
    InitNewDevice(count);
    MarkModified(true);
}

void SundrelSession::InsertDevice(long index) {
    if (m_dataSet->GetSParaDeviceNumber() == 0) {
        AppendDevice();
        return;
    }
    // A negative index inserts at the front. An empty list is handled by appending instead.
    const auto d = static_cast<std::int32_t>(index < 0 ? 0 : index);
    m_dataSet->InsertSParaDeviceBefore(d);
    InitNewDevice(d);
    MarkModified(true);
}

// An empty result means a device is available and selected.
std::wstring SundrelSession::CheckDevice(bool focusOnGrid) const {
    if (m_dataSet->GetSParaDeviceNumber() == 0) return sundrel_text::kNoDevice;
    if (!focusOnGrid) return sundrel_text::kNoDeviceSelected;
    return {};
}

bool SundrelSession::IsWriteProtected(long index) const {
    return (m_dataSet->GetSParaDeviceFlags(static_cast<std::int32_t>(index)) &
            CQuorra::sParaDev_writeProtected) != 0;
}

void SundrelSession::DeleteDevice(long index) {
    m_dataSet->DeleteSParaDevice(static_cast<std::int32_t>(index));
    // In a user data set, removing the last device also clears the default device to -1.
    if (IsUserDataSet() && m_dataSet->GetSParaDeviceNumber() == 0) m_dataSet->SetSParaDefaultDevice(-1);
    AnnounceChange();
}

std::wstring SundrelSession::MoveDeviceDown(long index) {
    if (index >= m_dataSet->GetSParaDeviceNumber() - 1) return sundrel_text::kAlreadyAtEnd;
    const auto a = static_cast<std::int32_t>(index);
    const std::int32_t b = a + 1;
    m_dataSet->SwapSParaDevices(a, b);
    // The default device follows its device through the swap. For example, default 2 moved down
    // becomes default 3, and the device moved up from 3 to 2 stops being the default.
    const std::int32_t def = m_dataSet->GetSParaDefaultDevice();
    if (def == a) m_dataSet->SetSParaDefaultDevice(b);
    if (def == b) m_dataSet->SetSParaDefaultDevice(a);
    AnnounceChange();
    return {};
}

std::wstring SundrelSession::MoveDeviceUp(long index) {
    if (index <= 0) return sundrel_text::kAlreadyOnTop;
    MoveDeviceDown(index - 1);
    return {};
}

void SundrelSession::ClickDefaultDevice(long index) {
    const auto d = static_cast<std::int32_t>(index);
    // Clicking a different device makes it the default. Clicking the current default again clears
    // it, but only in a user data set.
    if (m_dataSet->GetSParaDefaultDevice() != d) {
        m_dataSet->SetSParaDefaultDevice(d);
        AnnounceChange();
    } else if (IsUserDataSet()) {
        m_dataSet->SetSParaDefaultDevice(-1);
        MarkModified(false);
    }
}

void SundrelSession::ToggleWriteProtection(long index) {
    if (!HasWriteProtection()) return;
    const auto d = static_cast<std::int32_t>(index);
    // XOR flips only the write-protection bit and keeps the device's other flags.
    m_dataSet->SetSParaDeviceFlags(d, m_dataSet->GetSParaDeviceFlags(d) ^ CQuorra::sParaDev_writeProtected);
    MarkModified(false);
}

void SundrelSession::SetCorrectionFlags(bool activeAfterReset, bool stateLocked, bool deviceLocked,
                                        bool useFactoryFlags) {
    // The correction word is rebuilt from the four flags, and any bit not listed here is cleared.
    std::int32_t word = 0;
    if (activeAfterReset) word |= CQuorra::sParaCorr_activeAfterReset;
    if (stateLocked) word |= CQuorra::sParaCorr_stateLocked;
    if (deviceLocked) word |= CQuorra::sParaCorr_deviceLocked;
    if (useFactoryFlags) word |= CQuorra::sParaCorr_useFactoryFlags;
    m_dataSet->SetSParaCorrDef(word);
    AnnounceChange();
}

void SundrelSession::AnnounceChange() {
    m_unsaved = true;
    if (m_loaded) m_status = sundrel_text::kModified;
}

void SundrelSession::MarkModified(bool stamp) {
    m_unsaved = true;
    if (!m_loaded) return;
    m_status = sundrel_text::kModified;
    if (!stamp) return;
    const CMeasurement* spara = &CMeasurement::SPara;
    // With no devices left, all three calibration entries become "not applicable" instead of
    // today's date and the configured lab and engineer.
    if (m_dataSet->GetSParaDeviceNumber() == 0) {
        m_dataSet->SetCalDate(spara, sundrel_text::kNotApplicable);
        m_dataSet->SetCalLab(spara, sundrel_text::kNotApplicable);
        m_dataSet->SetCalEng(spara, sundrel_text::kNotApplicable);
    } else {
        m_dataSet->SetCalDate(spara, m_today());
        m_dataSet->SetCalLab(spara, m_options.calLab);
        m_dataSet->SetCalEng(spara, m_options.calEng);
    }
}

void SundrelSession::FillDeviceList(FlexGridModel& grid) const {
    const std::int32_t count = m_dataSet->GetSParaDeviceNumber();
    // One row per device plus the header. User data sets number their devices from 1001, factory
    // sets from 1. Column 2 shows a radio mark on the default device, and column 3 shows the
    // write-protection check box, or grey where the data set has none.
    grid.SetRows(count + 1);
    const std::int32_t def = m_dataSet->GetSParaDefaultDevice();
    const int numberBase = IsUserDataSet() ? 1000 : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const long row = i + 1;
        grid.SetTextMatrix(row, 0, std::to_wstring(numberBase + i + 1));
        grid.SetTextMatrix(row, 1, FromUtf8(m_dataSet->GetSPDMnemonic(i)));
        grid.SetRadioCell(row, 2, def == i);
        if (HasWriteProtection()) {
            grid.SetCheckCell(row, 3,
                              (m_dataSet->GetSParaDeviceFlags(i) & CQuorra::sParaDev_writeProtected) != 0);
        } else {
            grid.SetGreyCell(row, 3);
        }
    }
}
