#pragma once

#include <string>

namespace zentyr {

// How the core shows a message or asks a question without knowing about
// windows: the desktop program answers with message boxes, the command-line
// programs print, tests script the answers.
class Prompter {
public:
    virtual ~Prompter() = default;
    // A message with an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
};

}  // namespace zentyr
