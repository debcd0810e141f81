/*
 * CUsbDisplayLink hands the display's device calls on to the link object m_link and returns its
 * results unchanged. Only SwitchSensor adds steps of its own: it runs the link's device chooser
 * and, when another sensor is picked, reopens the link on that sensor.
 */
#include "lumetra/DisplayLink.h"

#include "CUsbLayer.h"

bool CUsbDisplayLink::SendCommand(const std::string& line) { return m_link.SendCommand(line); }
bool CUsbDisplayLink::AddCommand(const std::string& line) { return m_link.AddCommand(line); }
bool CUsbDisplayLink::Flush() { return m_link.Flush(); }
bool CUsbDisplayLink::IsWriting() { return m_link.IsWriting(); }
// The text travels as the argument of a "%s" format, so a percent sign in it is printed rather
// than read as a directive.
void CUsbDisplayLink::Log(const std::string& text) { m_link.Log("%s", text.c_str()); }
int CUsbDisplayLink::Initialize(CMessageWindow* owner, bool askUser) {
    return m_link.Initialize(owner, askUser);
}
bool CUsbDisplayLink::OpenDevice(int number) { return m_link.OpenDevice(number); }
void CUsbDisplayLink::Reconnect(bool askUser) { m_link.Reconnect(askUser); }
// Returns true only when the link was reopened on a different sensor; with fewer than two sensors
// the chooser is not shown at all.
bool CUsbDisplayLink::SwitchSensor() {
    // The chooser works on the sensors of the last scan, with the sensor in
    // use still open: a scan now would close it.
    const int inUse = m_link.GetCurrentDeviceNumber();
    if (m_link.GetDeviceCount() < 2) return false;
    m_link.SelectDevice(true);
    const int chosen = m_link.GetCurrentDeviceNumber();
    // If the chooser is cancelled (-1) or the same sensor is picked, the number in use is set
    // back, since the chooser may have changed it.
    if (chosen == inUse || chosen == -1) {
        m_link.SetCurrentDeviceNumber(inUse);
        return false;
    }
    // A reconnect to the chosen sensor; closing forgets the choice, so it
    // is set again before the scan picks it up.
    m_link.Close();
    m_link.SetCurrentDeviceNumber(chosen);
    m_link.Rescan(false);
    m_link.Open(-1);
    return true;
}
bool CUsbDisplayLink::Exit(bool dropCallback) { return m_link.Exit(dropCallback); }
bool CUsbDisplayLink::IsSelecting() const { return m_link.IsSelecting(); }
bool CUsbDisplayLink::IsReading() { return m_link.IsReading(); }
void CUsbDisplayLink::StartReader() { m_link.StartReader(); }
void CUsbDisplayLink::SetCallback(CCallbackInterface* callback) { m_link.SetCallback(callback); }
void CUsbDisplayLink::SetOwnerWindow(CMessageWindow* owner) { m_link.SetOwnerWindow(owner); }
bool CUsbDisplayLink::OnDeviceChange(unsigned event, std::uintptr_t broadcast, int timerId) {
    return m_link.OnDeviceChange(event, broadcast, timerId);
}
int CUsbDisplayLink::QueryDeviceMode() { return m_link.QueryDeviceMode(); }
int CUsbDisplayLink::GetDeviceCount() const { return m_link.GetDeviceCount(); }
std::string CUsbDisplayLink::GetProduct() const { return m_link.GetProduct(); }
std::string CUsbDisplayLink::GetSerial() const { return m_link.GetSerial(); }
bool CUsbDisplayLink::FetchBlocks() { return m_link.FetchBlocks(); }
int CUsbDisplayLink::GetBlockCount() { return m_link.GetBlockCount(); }
IO_BLOCK CUsbDisplayLink::GetNextBlock() { return m_link.GetNextBlock(); }
