#pragma once
// Message boxes behind a small interface, so that logic can run without a
// display. The GUI installs a box that shows real dialogs; without one, the
// text goes to stderr and the default button is taken.

#include <string>

enum class MbIcon { None, Stop, Exclamation, Information, Question };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MbResult { Ok, Cancel, Yes, No, Retry };

class CMessageBox {
public:
    virtual ~CMessageBox() = default;
    virtual MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons,
                          MbIcon icon) = 0;
};

// The box in use (never null). Installing nullptr restores the stderr box.
CMessageBox& GetMessageBox();
void SetMessageBox(CMessageBox* box);
// The stderr box, whatever box is installed.
CMessageBox& StandardErrorBox();

MbResult ShowMessage(const std::string& text, const std::string& caption = "Error",
                     MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::Stop);
