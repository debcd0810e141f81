#pragma once
// The command side of a simulated sensor in its application: SCPI lines
// (ended by LF or CR) in, reply blocks out, and the "CAL:DATA #" block
// download. Not thread-safe: the sensor calls it under its own lock.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simsensor/SimFaults.h"
#include "simsensor/SimFlash.h"
#include "simsensor/SimReading.h"
#include "suite/SensorLimits.h"
#include "usbio/ReplyBlock.h"
#include "simsensor/SimTranscript.h"

struct SimCommandTiming {
    std::uint64_t zeroMs = 1000;
    std::uint64_t maxMeasurementMs = 2000;
};

class SimCommandProcessor {
public:
    // The input buffer holds a command line of this many characters (its
    // line end not counted); a longer line is dropped whole and answered
    // with a syntax error.
    static constexpr std::size_t kMaxCommandLine = suite::sensor::kCommandLineChars;

    SimCommandProcessor(const SimIdentity& identity, SimFlash& flash, const SimFaults& faults,
                        SimTranscript& transcript);

    void Feed(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs,
              std::vector<replyblock::Block>& out);
    // Replies that have fallen due (measurements, zeroing).
    void Service(std::uint64_t nowMs, std::vector<replyblock::Block>& out);
    // The earliest time at which Service has something to do; 0 = nothing.
    std::uint64_t NextDueMs() const;
    // Device clear: pending input and timed replies are dropped.
    void Clear();
    // Settings back to their defaults (*rst), service lock closed.
    void ResetSettings();

    void SetInputPower(double watts) { m_reading.SetPower(watts); }
    void SetReading(const SimReading& reading) { m_reading.Set(reading); }
    const SimReading& Reading() const { return m_reading.Get(); }
    SimCommandTiming& Timing() { return m_timing; }
    double Setting(std::uint8_t group, std::uint8_t parameter) const;

private:
    // A row of the command table, and one command of a line on its way to the
    // row's handler.
    struct Command;
    struct Call;
    // What a handler leaves for the command's closing 'R' block: its error
    // code, or nothing when the result follows later (zeroing).
    using Outcome = std::optional<std::uint8_t>;
    using Handler = Outcome (SimCommandProcessor::*)(const Call&);

    // Every command the sensor knows, in the order "syst:help:head?" lists them.
    static const Command kCommands[];
    static const Command* FindCommand(const std::string& header);

    void Line(const std::string& line, std::uint64_t nowMs, std::vector<replyblock::Block>& out);
    // A line that did not fit the input buffer: what was kept is dropped.
    void Overflow(const std::string& kept, std::vector<replyblock::Block>& out);
    // The checks the row asks for, then its handler, then the 'R' block.
    void Execute(const Call& call);
    // The 'R' block; success becomes an injected error where a fault asks for one.
    void Respond(const Call& call, std::uint8_t error);

    // The handlers: one per command, or one for commands that act alike.
    Outcome Value(const Call& call);  // a setting: set it, or "?" reads it
    Outcome Zero(const Call& call);
    Outcome CalibrationData(const Call& call);
    Outcome CalibrationDataLength(const Call& call);
    Outcome UserCalibrationData(const Call& call);
    Outcome SystemInfo(const Call& call);
    Outcome SystemError(const Call& call);
    Outcome HelpHeaders(const Call& call);
    Outcome MinPower(const Call& call);
    Outcome Abort(const Call& call);
    Outcome Initiate(const Call& call);
    Outcome ServiceUnlock(const Call& call);
    Outcome TargetDescriptor(const Call& call);
    Outcome TargetDescriptorLength(const Call& call);
    Outcome Reset(const Call& call);
    Outcome Identify(const Call& call);
    Outcome SelfTest(const Call& call);
    Outcome ClearStatus(const Call& call);

    void BlockByte(std::uint8_t byte, std::vector<replyblock::Block>& out);
    void FinishBlock(std::vector<replyblock::Block>& out);
    bool StartsBlock(const std::string& lineBeforeHash) const;
    // The data as 'B' blocks, cut short when a fault asks for it.
    void BinaryReply(const std::vector<std::uint8_t>& data, std::vector<replyblock::Block>& out) const;
    std::uint8_t InjectedError(const std::string& header) const;
    // What "syst:info? <key>" answers (key in lower case): the identity's item,
    // else a calibration date of the stored factory data set; nothing when unknown.
    std::optional<std::string> InfoItem(const std::string& key) const;
    // The reply to "syst:help:head?": one header per line.
    std::string HeaderList() const;
    // Every error reported in an 'R' block since index `from` joins the queue.
    void QueueErrors(const std::vector<replyblock::Block>& out, std::size_t from);

    const SimIdentity& m_identity;
    SimFlash& m_flash;
    const SimFaults& m_faults;
    SimTranscript& m_transcript;
    SimCommandTiming m_timing;
    std::map<std::pair<int, int>, double> m_settings;
    std::string m_line;
    bool m_lineOverflow = false;  // the line in m_line has lost bytes past the buffer
    bool m_serviceUnlocked = false;
    SimReadingSource m_reading;
    std::uint64_t m_measurementDue = 0;
    std::uint64_t m_zeroDue = 0;
    // "CAL:DATA #" download: 0 text, 1 digit count, 2 length digits, 3 data.
    int m_blockState = 0;
    int m_lengthDigits = 0;
    std::uint64_t m_blockLength = 0;
    std::vector<std::uint8_t> m_block;
    const Command* m_blockCommand = nullptr;  // the row of the block's header
    // The error queue that "syst:err?" reads and "*cls" empties.
    std::deque<std::uint8_t> m_errors;
};
