#pragma once
// The prompts of the window tests: messages and questions are recorded,
// questions answered as set, file choices taken from a queue of paths (an
// empty queue answers Cancel). Each test adds how it runs its dialogs.

#include <deque>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "UserPrompts.h"

struct Shown {
    wxString text;
    wxString caption;
};

class RecordingPrompts : public UserPrompts {
public:
    void Message(wxWindow*, const wxString& text, const wxString& caption, long) override {
        messages.push_back({text, caption});
    }
    bool AskYesNo(wxWindow*, const wxString& text, const wxString&) override {
        questions.push_back(text);
        return answerYes;
    }
    std::optional<wxString> ChooseOpenFile(wxWindow*, const wxString& title, const wxString&,
                                           const wxString&) override {
        titles.push_back(title);
        return Next();
    }
    std::optional<wxString> ChooseSaveFile(wxWindow*, const wxString& title, const wxString&,
                                           const wxString&) override {
        titles.push_back(title);
        return Next();
    }

    std::optional<wxString> Next() {
        if (paths.empty()) return std::nullopt;
        wxString path = paths.front();
        paths.pop_front();
        return path;
    }
    bool Said(const wxString& text) const {
        for (const Shown& m : messages)
            if (m.text == text) return true;
        return false;
    }

    std::deque<wxString> paths;
    std::vector<Shown> messages;
    std::vector<wxString> questions;
    std::vector<wxString> titles;  // of the file choosers, in order
    bool answerYes = true;
};
