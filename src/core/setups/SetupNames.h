#pragma once

// The rule every name that becomes a setup name passes, wherever it comes
// from (a dialog, the clipboard, an XML file).

#include <string>
#include <string_view>

namespace zentyr {

// A setup name is one line of its ship's setups file: a control character
// (below 32, or 127) would break the file's blocks on the next start. Empty
// when the name can be stored, otherwise the message that refuses it.
std::string SetupNameProblem(std::string_view name);

}  // namespace zentyr
