// Reply lines flowing into the terminal's output pane: the pane's text
// and a stand-in for its control that keeps a copy of what it shows (as a
// text control does). The pane is flushed every ten lines, as the 80 ms
// timer does on a busy sensor. The time must grow linearly with the lines
// (see the complexity line); the counter "ratio" is the time against the
// anchor, a plain std::string append of the same lines measured in the
// same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "CUserString.h"
#include "LogPane.h"

namespace {

constexpr const char* kReplyLine = "R;Errcde:000 NO ERROR;Cmd:(11/ 3) *idn?;\r\n";
constexpr int kLinesPerFlush = 10;

class CControlStandIn : public CLogPane {
public:
    bool HasWindow() const override { return true; }
    void SetText(const std::string& value) override { m_text = value; }
    bool AppendText(const std::string& value) override {
        m_text += value;
        return true;
    }
    void ClearAll() override { m_text.clear(); }
    int GetLineCount() const override { return 0; }
    void ScrollLines(int) override {}
    int GetSelectionStart() const override { return 0; }
    int LineFromChar(int) const override { return 0; }
    int LineIndex(int) const override { return 0; }
    std::size_t Size() const { return m_text.size(); }

private:
    std::string m_text;
};

double AnchorSeconds(int lines) {
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    for (int i = 0; i < lines; ++i) text += kReplyLine;
    benchmark::DoNotOptimize(text.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReplyLinesIntoOutputPane(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    double paneSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CControlStandIn control;
        CUserString pane(&control);
        pane.SetMaxLength(-1);  // the default: the pane keeps all text
        for (int i = 0; i < lines; ++i) {
            pane.Add(kReplyLine);
            if (i % kLinesPerFlush == kLinesPerFlush - 1) pane.Update(true);
        }
        pane.Update(true);
        benchmark::DoNotOptimize(control.Size());
        paneSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    paneSeconds /= static_cast<double>(state.iterations());
    state.SetComplexityN(lines);
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["ratio"] = paneSeconds / AnchorSeconds(lines);
}
BENCHMARK(BM_ReplyLinesIntoOutputPane)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
