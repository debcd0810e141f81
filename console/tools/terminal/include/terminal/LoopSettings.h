#pragma once
// The loop window's values: repeat period, steps done and whether a loop
// runs (section "TermLC").

class CLoopSettings {
public:
    static constexpr const char* kSection = "TermLC";
    static constexpr int kDefaultDelay = 1000;

    bool openOnStart = false;
    int loopDelay = kDefaultDelay;
    int counter = 0;
    bool running = false;

    // The period as a timer takes it: at least 1 ms.
    unsigned GetPeriod() const { return loopDelay > 0 ? static_cast<unsigned>(loopDelay) : 1u; }

    void Serialize(bool storing);
};
