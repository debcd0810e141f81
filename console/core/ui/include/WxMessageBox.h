#pragma once
// The message boxes of the console as real dialogs.

#include "MessageBox.h"

class CWxMessageBox : public CMessageBox {
public:
    MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons,
                  MbIcon icon) override;
};
