// The calc mode: each input is one setup, written as one report.

#include <ostream>

#include "cli/Run.h"

namespace zentyr::cli {

int calcEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                  std::string_view input, std::ostream& out, std::ostream& err) {
    std::string text;
    try {
        const auto run = runSetup(data, options, env, input);
        writeReport(text, data, options, *run);
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    }
    out << text;
    return out.good() ? kExitOk : kExitError;
}

}  // namespace zentyr::cli
