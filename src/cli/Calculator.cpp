// The calculator's driver: parses the command line, picks the mode and runs
// it over the inputs. The pieces live beside it: Options.cpp (option and mode
// tables), Inputs.cpp (data, setups, pilots), SetupRun.cpp (one setup),
// TextReport.cpp and JsonReport.cpp, and one file per mode.

#include "cli/Calculator.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "cli/Run.h"
#include "core/util/Error.h"

namespace zentyr::cli {

namespace {

const CalcMode& inputMode(const CalcOptions& options) {
    for (const CalcMode& mode : calcModes()) {
        if (mode.eachInput != nullptr && mode.chosen(options)) return mode;
    }
    return calcModes().back();
}

// Reads the options' pilots and commanders, then runs the mode on one input.
int runInput(const CalcMode& mode, const CalcOptions& options, const CalcData& data, std::string_view input,
             std::ostream& out, std::ostream& err) {
    RunEnvironment env;
    try {
        env = prepareEnvironment(data, options);
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    } catch (const FileError& e) {
        err << "zentyr-calc: " << e.what() << "\n";
        return kExitError;
    }
    return mode.eachInput(options, data, env, input, out, err);
}

}  // namespace

int runCalculatorOn(const CalcOptions& options, const CalcData& data, std::string_view input, std::ostream& out,
                    std::ostream& err) {
    return runInput(inputMode(options), options, data, input, out, err);
}

std::unique_ptr<CalcData> loadCalcData(const CalcOptions& options, ModeStreams& streams) {
    const std::filesystem::path dataDir = options.dataDir ? *options.dataDir : streams.defaultDataDir;
    try {
        return CalcData::load(dataDir);
    } catch (const std::exception& e) {
        streams.err << "zentyr-calc: cannot load the data files of " << dataDir.string() << ": " << e.what() << "\n";
        return nullptr;
    }
}

int runOnInputs(const CalcMode& mode, const CalcOptions& options, ModeStreams& streams) {
    std::ostream& out = streams.out;
    std::ostream& err = streams.err;
    std::unique_ptr<CalcData> data = loadCalcData(options, streams);
    if (!data) return kExitError;
    std::vector<std::string> inputs = options.inputs;
    if (inputs.empty()) inputs.push_back("-");
    int status = kExitOk;
    bool first = true;
    for (const auto& name : inputs) {
        std::string input;
        if (name == "-") {
            try {
                input = readStandardInput(streams.in);
            } catch (const CalcError& e) {
                err << "zentyr-calc: " << e.message << "\n";
                status = kExitError;
                continue;
            }
        } else {
            try {
                input = readInputFile(name);
            } catch (const CalcError& e) {
                err << "zentyr-calc: " << e.message << "\n";
                status = kExitError;
                continue;
            }
        }
        // Text reports of several files are set apart by a blank line.
        std::ostringstream buffered;
        std::ostream& target = inputs.size() == 1 ? out : buffered;
        int result = kExitError;
        try {
            result = runInput(mode, options, *data, input, target, err);
        } catch (const std::exception& e) {
            err << "zentyr-calc: " << e.what() << "\n";
        }
        if (result != kExitOk) status = kExitError;
        if (&target == &buffered) {
            const std::string text = buffered.str();
            if (!text.empty()) {
                if (!first && !options.json) out << "\n";
                out << text;
                first = false;
            }
        }
    }
    out.flush();
    return out.good() ? status : kExitError;
}

int runCalculator(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err, const std::filesystem::path& defaultDataDir) {
    ParsedArguments parsed = parseCalcArguments(arguments);
    if (!parsed.error.empty()) {
        err << "zentyr-calc: " << parsed.error << "\n" << calcUsage();
        return kExitError;
    }
    const CalcOptions& options = parsed.options;
    ModeStreams streams{in, out, err, defaultDataDir};
    const CalcMode& mode = chosenMode(options);
    if (mode.whole != nullptr) return mode.whole(options, streams);
    return runOnInputs(mode, options, streams);
}

}  // namespace zentyr::cli
