// The measurement display's dialogue over a scripted link: the way from
// reset to measuring, the configuration lines, replies, errors, zeroing,
// supervision and device changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "MachineSettings.h"
#include "lumetra_support.h"

namespace lumetratest {
namespace {

using E = CZulDisplayEngine;

// The nine lines that open every configuration block under the fixture's default settings: 50 MHz
// is written as 5.000000e+07, and the offset is zero with its correction on. Tests compare whole
// blocks, so any change to this order or format changes every expected block.
const std::vector<std::string> kFixedHead = {
    "sens:func \"POW:AVG\"",       "sens:pow:avg:buff:stat off", "sens:aver:tcon mov",
    "sens:aver:stat on",           "sens:rang:auto on",          "sens:freq 5.000000e+07",
    "sens:corr:offs 0.000000e+00", "sens:corr:offs:stat on",     "sens:aver:coun:auto:type res",
};

// Builds the block the engine is expected to send: the fixed head, then the averaging lines passed
// in, then the two trigger lines that always close it. For example, Lines({"sens:aver:coun 32"})
// gives 9 + 1 + 2 = 12 lines.
std::vector<std::string> Lines(std::vector<std::string> middle) {
    std::vector<std::string> all = kFixedHead;
    all.insert(all.end(), middle.begin(), middle.end());
    all.push_back("trig:slop pos");
    all.push_back("trig:sour imm");
    return all;
}

// Adds to the engine fixture one helper that drives a user action through the abort handshake the
// engine needs before it writes anything.
class Dialogue : public EngineFixture {
protected:
    // A user action that talks to the sensor: abort, its reply, the action.
    std::vector<std::string> RunAction() {
        Step();  // request -> abort
        Step();  // "abort"
        Reply({Response(9, 1)});
        Step();  // -> run action
        // Drops whatever went out while moving to the action, so the result holds only the
        // action's own lines.
        link.TakeSent();
        Step();  // the action
        return link.TakeSent();
    }
};

// Checks the trace only from its end, because states traced before the reset are not part of this
// path.
TEST_F(Dialogue, FromResetToMeasuring) {
    const auto config = OpenToMeasuring();
    const auto trace = Trace();
    const std::vector<int> fromStart = {E::kReset,     E::kWaitReset, E::kResetDone,
                                        E::kRestart,   E::kQueryInfo, E::kWaitInfo,
                                        E::kConfigure, E::kTrigger,   E::kMeasuring};
    ASSERT_GE(trace.size(), fromStart.size());
    // Takes the last nine traced states. The size is cast to a signed type so the iterator
    // arithmetic stays signed.
    EXPECT_EQ(std::vector<int>(trace.end() - static_cast<long>(fromStart.size()), trace.end()), fromStart);
    // The default is automatic averaging at resolution 4, so the middle holds those two lines and
    // no count.
    EXPECT_EQ(config, Lines({"sens:aver:coun:auto on", "sens:aver:coun:auto:res 4"}));
    EXPECT_EQ(link.TakeSent(), std::vector<std::string>{"init:imm"});
    EXPECT_EQ(engine->WithSettings([](CZulMeasState& s) { return s.GetMinPower(); }), 1e-10);
    EXPECT_EQ(engine->WithSettings([](CZulMeasState& s) { return s.GetMaxPower(); }), 0.1);
    EXPECT_EQ(view.ValueTexts(), std::vector<std::string>{"Initialize"});

    // Each finished measurement is stored and triggers the next.
    Reply({Measurement(2.5e-3f)});
    // A finished measurement is stored at once, and the next "init:imm" goes out in the same
    // reply.
    EXPECT_FLOAT_EQ(engine->GetLastValue(), 2.5e-3f);
    EXPECT_EQ(link.TakeSent(), std::vector<std::string>{"init:imm"});
    RunFor(200);
    // The view's reading changes only after time passes, not on the reply itself.
    EXPECT_FLOAT_EQ(view.reading.load(), 2.5e-3f);
    // A block that reports a busy sensor does not.
    Reply({Measurement(1e-3f, 2)});
    EXPECT_TRUE(link.Sent().empty());
}

// Each case starts fresh, sets automatic or manual averaging before opening, applies one change
// and compares the whole block that the next Apply sends. The middle shows what the change adds:
// unchanged settings add no averaging lines, and "auto to manual" adds the default count 16 and
// "auto off".
TEST_F(Dialogue, ConfigurationLinesFollowTheSettings) {
    struct Case {
        const char* name;
        bool manual;
        std::function<void(Dialogue&)> change;
        std::vector<std::string> middle;
    };
    const std::vector<Case> cases = {
        {"unchanged, auto", false, [](Dialogue&) {}, {}},
        {"unchanged, manual", true, [](Dialogue&) {}, {}},
        {"count typed", true, [](Dialogue& d) { d.engine->OnCountEdited("32"); }, {"sens:aver:coun 32"}},
        {"manual twice",
         true,
         [](Dialogue& d) {
             d.engine->ToggleManualAveraging();
             d.engine->ToggleManualAveraging();
         },
         {"sens:aver:coun:auto off"}},
        {"auto to manual",
         false,
         [](Dialogue& d) { d.engine->ToggleManualAveraging(); },
         {"sens:aver:coun 16", "sens:aver:coun:auto off"}},
        {"resolution", false, [](Dialogue& d) { d.engine->SetResolution(2); }, {"sens:aver:coun:auto:res 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        engine->WithSettings([&](CZulMeasState& s) {
            s.SetAutoAverage(!c.manual);
            return 0;
        });
        const auto first = OpenToMeasuring();
        // In manual mode the opening block already carries count 16 and "auto off" in place of the
        // automatic line.
        if (c.manual) {
            EXPECT_EQ(first,
                      Lines({"sens:aver:coun 16", "sens:aver:coun:auto off", "sens:aver:coun:auto:res 4"}));
        }
        c.change(*this);
        engine->Apply();
        EXPECT_EQ(RunAction(), Lines(c.middle));
        // Apply is disabled again once its block has gone out.
        EXPECT_FALSE(view.applyEnabled.load());
    }
}

// The frequency field is read in MHz: "2400" × 1e6 = 2.4e9, sent as 2.400000e+09. "-3,5" with a
// comma is read as -3.5.
TEST_F(Dialogue, EnteredSettingsReachTheSensor) {
    OpenToMeasuring();
    engine->OnFrequencyEdited("2400");
    EXPECT_TRUE(view.applyEnabled.load());
    engine->OnOffsetEdited("-3,5");  // either decimal separator
    engine->Apply();
    const auto lines = RunAction();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sens:freq 2.400000e+09"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sens:corr:offs -3.500000e+00"), lines.end());
    EXPECT_EQ(engine->GetFrequencyText(), "2400");
    // FormatMegahertz gives small values more decimals: 0.0005 shows six ("0.000500"), while 0.25
    // shows three ("0.250").
    EXPECT_EQ(E::FormatMegahertz(0.0005), "0.000500");
    EXPECT_EQ(E::FormatMegahertz(0.25), "0.250");
}

// NaN and infinities in either field are rejected. The next block is the unchanged default,
// frequency stays 5e7 Hz (shown as "50" MHz), and offset stays 0 (shown as "0.000").
TEST_F(Dialogue, EntriesThatAreNoFiniteNumberKeepTheSettings) {
    const struct {
        const char* frequency;
        const char* offset;
    } cases[] = {{"nan", "inf"}, {"inf", "-inf"}, {"-inf", "nan"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frequency) + " / " + c.offset);
        Fresh();
        OpenToMeasuring();
        engine->OnFrequencyEdited(c.frequency);
        engine->OnOffsetEdited(c.offset);
        engine->Apply();
        EXPECT_EQ(RunAction(), Lines({}));
        EXPECT_EQ(engine->WithSettings([](CZulMeasState& s) { return s.GetFrequency(); }), 5e7);
        EXPECT_EQ(engine->WithSettings([](CZulMeasState& s) { return s.GetOffset(); }), 0.0);
        EXPECT_EQ(engine->GetFrequencyText(), "50");
        EXPECT_EQ(engine->GetOffsetText(), "0.000");
    }
}

// With a simulation active, OnCreate, OnInitDialog and Apply write the configuration only to the
// link's log. Each line there ends in CR LF, and nothing reaches Sent.
TEST_F(Dialogue, SimulationLogsTheConfigurationAndWritesNothing) {
    struct On : CDisplaySimulation {
        bool IsActive() const override { return true; }
        unsigned GetInterval() const override { return 200; }
        float NextValue() override { return 1e-3f; }
    } simulation;
    engine->SetSimulation(&simulation);
    engine->OnCreate();
    engine->OnInitDialog();
    engine->Apply();
    const std::string log = link.LogText();
    // Counts log lines by their newlines. The bounds leave room for the averaging lines, whose
    // number depends on the settings.
    const auto lines = std::count(log.begin(), log.end(), '\n');
    EXPECT_GE(lines, 11);
    EXPECT_LE(lines, 14);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_TRUE(link.Sent().empty());
    RunFor(400);
    EXPECT_FLOAT_EQ(engine->GetLastValue(), 1e-3f);
}

// Each case answers a command with the error code given as the third argument of Response. The
// table records whether the view queues the code, which boxes open and which state follows: 129
// and 130 show a limit box and move to kRequestQuery, 136 leaves no trace, and 140 is queued
// without a box.
TEST_F(Dialogue, ErrorRepliesOfCommands) {
    struct Case {
        std::uint8_t error;
        std::vector<int> queue;
        std::vector<std::string> boxes;
        int state;
    };
    const Case cases[] = {
        {129, {129}, {"Value exeeds limit !"}, E::kRequestQuery},
        {130, {130}, {"Value is smaller than limit !"}, E::kRequestQuery},
        {136, {}, {}, E::kMeasuring},
        {140, {140}, {}, E::kMeasuring},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.error));
        Fresh();
        OpenToMeasuring();
        Reply({Response(3, 9, c.error)});
        EXPECT_EQ(view.ErrorQueue(), c.queue);
        EXPECT_EQ(view.ErrorBoxes(), c.boxes);
        EXPECT_EQ(engine->GetState(), c.state);
    }
    // A limit error reads the settings back.
    Fresh();
    OpenToMeasuring();
    Reply({Response(3, 9, 129)});
    link.TakeSent();
    Step();
    Step();
    Reply({Response(9, 1)});
    Step();
    Step();
    EXPECT_EQ(link.TakeSent(), (std::vector<std::string>{"abort", "sens:freq?", "sens:pow:avg:aper?",
                                                         "sens:corr:offs?", "sens:aver:coun?"}));
}

// Code 136 answering the abort itself only clears the wait. Nothing is queued, the status window
// still opens, and the engine returns to kTrigger.
TEST_F(Dialogue, AbortRefusedAsNotIdleOnlyEndsTheWait) {
    OpenToMeasuring();
    engine->ReadSensorStatus();
    Step();
    Step();
    ASSERT_TRUE(engine->IsWaitingForAbort());
    Reply({Response(9, 1, 136)});
    EXPECT_FALSE(engine->IsWaitingForAbort());
    EXPECT_TRUE(view.ErrorQueue().empty());
    Step();
    Step();
    EXPECT_EQ(view.statusOpened.load(), 1);
    EXPECT_EQ(engine->GetState(), E::kTrigger);
}

// Zeroing is one command sent after the abort, and the engine keeps measuring with "Zeroing"
// shown. Its reply always leads to kTrigger. Codes 0 and 7 end it quietly, while 140 opens the
// calibration box and is queued.
TEST_F(Dialogue, ZeroingAndItsFailure) {
    struct Case {
        std::uint8_t error;
        bool box;
    };
    for (const Case c : {Case{0, false}, Case{7, false}, Case{140, true}}) {
        SCOPED_TRACE(int(c.error));
        Fresh();
        OpenToMeasuring();
        engine->Zero();
        const auto sent = RunAction();
        EXPECT_EQ(sent, std::vector<std::string>{"cal:zero:auto once"});
        EXPECT_EQ(engine->GetState(), E::kMeasuring);
        EXPECT_EQ(view.ValueTexts().back(), "Zeroing");
        Reply({Response(1, 2, c.error)});
        EXPECT_EQ(engine->GetState(), E::kTrigger);
        if (c.box) {
            EXPECT_EQ(view.ErrorBoxes(), std::vector<std::string>{
                                             "Error during calibration.\nPlease disconnect any signal source "
                                             "from the sensor input and try again."});
            EXPECT_EQ(view.ErrorQueue(), std::vector<int>{c.error});
        } else {
            EXPECT_TRUE(view.ErrorBoxes().empty());
        }
    }
}

TEST_F(Dialogue, RepliesUpdateTheSettings) {
    // Before opening, only the frequency reply is taken, so offset and count keep their defaults
    // of 0 and 16.
    engine->OnInitDialog();  // state 0: offset and count replies are not taken
    Reply({FloatValue(3, 6, 1.5f), FloatValue(3, 9, 1e9f), IntValue(3, 1, 64)});
    engine->WithSettings([](CZulMeasState& s) {
        EXPECT_EQ(s.GetOffset(), 0.0);
        EXPECT_EQ(s.GetFrequency(), 1e9);
        EXPECT_EQ(s.GetAverageCount(), 16);
        return 0;
    });
    EXPECT_EQ(view.Frequency(), "1000");

    OpenToMeasuring();
    // Once measuring, MaskValue(3, 2, 0) turns automatic averaging off, and FloatValue(8, 5,
    // 1e-11f) moves the lower power limit.
    Reply({FloatValue(3, 6, 1.5f), IntValue(3, 1, 64), MaskValue(3, 2, 0), FloatValue(8, 5, 1e-11f)});
    engine->WithSettings([](CZulMeasState& s) {
        EXPECT_EQ(s.GetOffset(), 1.5);
        EXPECT_EQ(s.GetAverageCount(), 64);
        EXPECT_FALSE(s.GetAutoAverage());
        // The range keeps its span of 90 dB.
        EXPECT_NEAR(s.GetMinPower(), 1e-11, 1e-17);
        // The upper limit follows the lower one across 90 dB: 1e-11 × 10^(90/10) = 1e-2.
        EXPECT_NEAR(s.GetMaxPower(), 1e-2, 1e-8);
        return 0;
    });
    EXPECT_EQ(view.Offset(), "1.500");
    EXPECT_EQ(view.Count(), "64");
    EXPECT_TRUE(view.manual.load());
    const auto status = view.StatusLines();
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().substr(status.back().size() - 2), "\r\n");
    // Status lines end in CR LF and show the new lower limit in exponent form.
    EXPECT_NE(status.back().find(" : 1.000000e-11"), std::string::npos);
}

// An info reply that names MaxPower but no lower limit keeps the minimum at 1e-10 and sets the
// maximum to 2. Response(8, 1) closes the info and moves the engine to kConfigure.
TEST_F(Dialogue, InformationWithoutLimitsKeepsThem) {
    OpenToMeasuring();
    engine->ResetSensor();
    Step();
    Reply({Response(11, 1)});
    Step();
    Step();
    Step();
    auto info = InfoText("Type:Sim\nMaxPower:2\n");
    info.push_back(Response(8, 1));
    Reply(info);
    EXPECT_EQ(engine->GetInfoText(), "Type:Sim\nMaxPower:2\n");
    EXPECT_EQ(engine->WithSettings([](CZulMeasState& s) { return s.GetMinPower(); }), 1e-10);
    EXPECT_EQ(engine->WithSettings([](CZulMeasState& s) { return s.GetMaxPower(); }), 2.0);
    EXPECT_EQ(engine->GetState(), E::kConfigure);
}

// With the reader silent, 14 steps (7000 ms, so 500 ms each) still keep the sensor. The 15th gives
// up: it shows "No sensor", empties the name and moves to kRestart without starting the reader
// again. Two more steps send the info query that restarts the dialogue.
TEST_F(Dialogue, SilenceMeansNoSensor) {
    OpenToMeasuring();
    link.reading = false;
    Reply({Measurement(1e-3f)});
    link.TakeSent();
    for (int i = 0; i < 14; ++i) Step();  // 7000 ms
    EXPECT_EQ(engine->GetState(), E::kMeasuring);
    EXPECT_EQ(view.SensorNames().back(), "NRP-Sim  100001");
    Step();
    EXPECT_EQ(view.ValueTexts().back(), "No sensor");
    EXPECT_EQ(view.SensorNames().back(), "");
    EXPECT_EQ(link.readerStarts, 1);
    EXPECT_EQ(engine->GetState(), E::kRestart);
    Step();
    Step();
    EXPECT_EQ(link.TakeSent(), std::vector<std::string>{"system:info?"});
}

TEST_F(Dialogue, DeviceChangeWhileMeasuringPausesUntilTheRestart) {
    OpenToMeasuring();
    Reply({Measurement(1e-3f)});
    link.TakeSent();
    // A device change while measuring shows "No sensor" and pauses the engine. Replies that arrive
    // while paused are dropped.
    engine->OnDeviceChange(0x8004, 0);
    EXPECT_EQ(view.ValueTexts().back(), "No sensor");
    EXPECT_TRUE(engine->IsPaused());
    Reply({Measurement(5e-3f)});  // ignored while paused
    EXPECT_FLOAT_EQ(engine->GetLastValue(), 1e-3f);
    // Fifteen steps bring the engine to kRestart. The next step ends the pause, and the one after
    // sends the info query.
    for (int i = 0; i < 15; ++i) Step();
    EXPECT_EQ(engine->GetState(), E::kRestart);
    Step();
    EXPECT_FALSE(engine->IsPaused());
    Step();
    EXPECT_EQ(link.TakeSent(), std::vector<std::string>{"system:info?"});
}

TEST_F(Dialogue, UserCommandsGoOutAfterTheAbort) {
    OpenToMeasuring();
    engine->ToggleOffsetCorrection();
    EXPECT_FALSE(view.offsetOn.load());
    // The set command and its query go out joined by CR LF as one entry.
    EXPECT_EQ(RunAction(), std::vector<std::string>{"sens:corr:offs:stat off\r\nsens:corr:offs:stat?"});
    engine->SetResolution(1);
    EXPECT_EQ(view.checkedResolution.load(), 1);
    EXPECT_EQ(RunAction(), std::vector<std::string>{"sens:aver:coun:auto:res 1"});
}

// The chooser runs inside SelectSensor, and a measurement that arrives meanwhile must not send a
// trigger. Keeping the same sensor returns to kTrigger, so the held-back "init:imm" goes out on
// the next step. Choosing another sensor restarts with "No sensor".
TEST_F(Dialogue, OnlyAnotherSensorChosenRestartsTheDialogue) {
    for (const bool other : {false, true}) {
        SCOPED_TRACE(other ? "another sensor" : "chooser left as it was");
        Fresh();
        OpenToMeasuring();
        view.Clear();
        link.TakeSent();
        link.otherSensorChosen = other;
        // A reading while the chooser is open: its "init:imm" cannot go out.
        link.whileChoosing = [this] { Reply({Measurement(1e-3f)}); };
        engine->SelectSensor();
        EXPECT_EQ(link.choices, 1);
        EXPECT_TRUE(link.TakeSent().empty());
        EXPECT_EQ(view.ValueTexts(),
                  other ? std::vector<std::string>{"No sensor"} : std::vector<std::string>{});
        if (other) {
            EXPECT_EQ(engine->GetState(), E::kRestart);
        } else {
            // The same sensor measures on.
            EXPECT_EQ(engine->GetState(), E::kTrigger);
            Step();
            EXPECT_EQ(link.TakeSent(), std::vector<std::string>{"init:imm"});
        }
        // Cleared so the next case counts its own choice and has no callback left from this one.
        link.choices = 0;
        link.whileChoosing = nullptr;
    }
}

// Opening the error queue window sets kTrigger, so the next step sends a fresh trigger.
TEST_F(Dialogue, OpeningTheErrorQueueRestartsTheTriggerLoop) {
    OpenToMeasuring();
    engine->ReadErrorQueue();
    EXPECT_EQ(view.errorQueueOpened.load(), 1);
    EXPECT_EQ(engine->GetState(), E::kTrigger);
    link.TakeSent();
    Step();
    EXPECT_EQ(link.TakeSent(), std::vector<std::string>{"init:imm"});
}

}  // namespace
}  // namespace lumetratest

namespace lumetratest {
namespace {

// Only ScreenLayout=Parvix selects the alternative layout. Another value or empty settings text
// leaves the usual one.
TEST(LumetraLayout, ScreenLayoutParvixSelectsTheAlternative) {
    for (const auto& [text, alternative] : std::vector<std::pair<std::string, bool>>{
             {"ScreenLayout=Parvix\n", true}, {"ScreenLayout=Other\n", false}, {"", false}})
        EXPECT_EQ(CZulDisplayEngine::UsesAlternativeLayout(CMachineSettings::FromText(text)), alternative)
            << text;
}

}  // namespace
}  // namespace lumetratest
