// The batch mode (--batch): each input holds setups back to back, each
// written as its own report; a setup that fails is told and the others run.

#include <ostream>

#include "cli/Run.h"

namespace zentyr::cli {

int batchEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                   std::string_view input, std::ostream& out, std::ostream& err) {
    int status = kExitOk;
    std::string buffer;
    std::size_t index = 0;
    for (std::string_view text : splitSetupTexts(input)) {
        if (!options.json && index > 0) buffer += '\n';
        try {
            const auto run = runSetup(data, options, env, text);
            writeReport(buffer, data, options, *run);
        } catch (const CalcError& e) {
            err << "zentyr-calc: setup " << index << ": " << e.message << "\n";
            if (options.json) writeJsonErrorLine(buffer, index, e.message);
            status = kExitError;
        }
        ++index;
        if (buffer.size() >= (1u << 16)) {
            out << buffer;
            buffer.clear();
        }
    }
    out << buffer;
    if (!out.good()) return kExitError;
    return status;
}

}  // namespace zentyr::cli
