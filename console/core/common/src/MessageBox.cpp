/*
 * Holds a global, replaceable message box that ShowMessage uses. When no box is set, text goes to
 * stderr and the first button counts as chosen. SetMessageBox(nullptr) restores that fallback. A
 * box that is set is not owned here and must stay alive while it is installed.
 */
#include "MessageBox.h"

#include <atomic>
#include <cstdio>

namespace {

// Without a display: the text goes to stderr and the first button counts.
class CStderrMessageBox : public CMessageBox {
public:
    MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // Example: YesNo returns Yes and RetryCancel returns Retry; Ok and OkCancel fall through
        // to Ok.
        switch (buttons) {
        case MbButtons::YesNo:
        case MbButtons::YesNoCancel:
            return MbResult::Yes;
        case MbButtons::RetryCancel:
            return MbResult::Retry;
        case MbButtons::Ok:
        case MbButtons::OkCancel:
            break;
        }
        return MbResult::Ok;
    }
};

CStderrMessageBox g_stderrBox;
std::atomic<CMessageBox*> g_box{nullptr};

}  // namespace

CMessageBox& GetMessageBox() {
    CMessageBox* box = g_box.load();
    return box ? *box : g_stderrBox;
}

void SetMessageBox(CMessageBox* box) { g_box.store(box); }

CMessageBox& StandardErrorBox() { return g_stderrBox; }

MbResult ShowMessage(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) {
    return GetMessageBox().Show(text, caption, buttons, icon);
}
