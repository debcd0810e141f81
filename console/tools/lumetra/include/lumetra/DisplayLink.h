#pragma once
// What the measurement display asks of the sensor link, behind a seam so
// that tests can drive the dialogue with a scripted link. CUsbDisplayLink
// hands every call to the console's USB link.
#include <cstdint>
#include <string>

#include "CInterface.h"
#include "IO_BLOCK.h"
#include "WindowMessages.h"

class CUsbLayer;

class CDisplayLink {
public:
    virtual ~CDisplayLink() = default;

    // Command lines.
    virtual bool SendCommand(const std::string& line) = 0;
    virtual bool AddCommand(const std::string& line) = 0;
    virtual bool Flush() = 0;
    virtual bool IsWriting() = 0;
    // A line for the link's log (the text carries its own line end).
    virtual void Log(const std::string& text) = 0;

    // Device.
    virtual int Initialize(CMessageWindow* owner, bool askUser) = 0;
    virtual bool OpenDevice(int number) = 0;
    virtual void Reconnect(bool askUser) = 0;
    // The user picks one of the sensors found; only another sensor than
    // the one in use is opened in its place. True when the sensor changed.
    virtual bool SwitchSensor() = 0;
    virtual bool Exit(bool dropCallback) = 0;
    virtual bool IsSelecting() const = 0;
    virtual bool IsReading() = 0;
    virtual void StartReader() = 0;
    virtual void SetCallback(CCallbackInterface* callback) = 0;
    virtual void SetOwnerWindow(CMessageWindow* owner) = 0;
    virtual bool OnDeviceChange(unsigned event, std::uintptr_t broadcast, int timerId) = 0;
    // 2 = the boot loader answers.
    virtual int QueryDeviceMode() = 0;
    virtual int GetDeviceCount() const = 0;
    virtual std::string GetProduct() const = 0;
    virtual std::string GetSerial() const = 0;

    // Received blocks: move the queue to the decoder, then take as many
    // blocks as GetBlockCount says the last fetch moved.
    virtual bool FetchBlocks() = 0;
    virtual int GetBlockCount() = 0;
    virtual IO_BLOCK GetNextBlock() = 0;
};

class CUsbDisplayLink : public CDisplayLink {
public:
    explicit CUsbDisplayLink(CUsbLayer& link) : m_link(link) {}

    bool SendCommand(const std::string& line) override;
    bool AddCommand(const std::string& line) override;
    bool Flush() override;
    bool IsWriting() override;
    void Log(const std::string& text) override;
    int Initialize(CMessageWindow* owner, bool askUser) override;
    bool OpenDevice(int number) override;
    void Reconnect(bool askUser) override;
    bool SwitchSensor() override;
    bool Exit(bool dropCallback) override;
    bool IsSelecting() const override;
    bool IsReading() override;
    void StartReader() override;
    void SetCallback(CCallbackInterface* callback) override;
    void SetOwnerWindow(CMessageWindow* owner) override;
    bool OnDeviceChange(unsigned event, std::uintptr_t broadcast, int timerId) override;
    int QueryDeviceMode() override;
    int GetDeviceCount() const override;
    std::string GetProduct() const override;
    std::string GetSerial() const override;
    bool FetchBlocks() override;
    int GetBlockCount() override;
    IO_BLOCK GetNextBlock() override;

private:
    CUsbLayer& m_link;
};
