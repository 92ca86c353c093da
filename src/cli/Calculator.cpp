// The calculator's driver: parses the command line, picks the mode and runs
// it over the inputs. The pieces live beside it: Options.cpp (option and mode
// tables), Inputs.cpp (data, setups, pilots), SetupRun.cpp (one setup),
// TextReport.cpp and JsonReport.cpp, and one file per mode.

#include "cli/Calculator.h"

#include <fstream>
#include <istream>
#include <optional>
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

// The options' pilots and commanders; null when they cannot be read, which
// has been told on `err`.
std::unique_ptr<RunEnvironment> environmentOf(const CalcOptions& options, const CalcData& data, std::ostream& err) {
    try {
        return std::make_unique<RunEnvironment>(prepareEnvironment(data, options));
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
    } catch (const FileError& e) {
        err << "zentyr-calc: " << e.what() << "\n";
    }
    return nullptr;
}

// Reads the options' pilots and commanders, then runs the mode on one input.
int runInput(const CalcMode& mode, const CalcOptions& options, const CalcData& data, std::string_view input,
             std::ostream& out, std::ostream& err) {
    const auto env = environmentOf(options, data, err);
    if (!env) return kExitError;
    return mode.eachInput(options, data, *env, input, out, err);
}

// Passes what is written on to `out`, after a blank line before the first
// byte when `separate` is set: the reports of several inputs are set apart
// without holding one input's reports whole.
class SeparatedOutput : public std::streambuf {
public:
    SeparatedOutput(std::ostream& out, bool separate) : out_(out), separate_(separate) {}
    bool wrote() const { return wrote_; }

protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n <= 0) return 0;
        if (!wrote_ && separate_) out_ << '\n';
        wrote_ = true;
        out_.write(s, n);
        return out_ ? n : 0;
    }
    int sync() override { return out_.flush() ? 0 : -1; }

private:
    std::ostream& out_;
    bool separate_;
    bool wrote_ = false;
};

// The batch of one input read as it goes: a file is opened, "-" is the
// standard input.
int runStream(const CalcMode& mode, const CalcOptions& options, const CalcData& data, const std::string& name,
              std::istream& in, std::ostream& out, std::ostream& err) {
    std::ifstream file;
    std::istream* input = &in;
    std::string whole;  // a file that cannot be streamed, read at once
    std::optional<SetupTextReader> reader;
    if (name != "-") {
        std::error_code ec;
        if (!std::filesystem::is_directory(name, ec)) file.open(name, std::ios::binary);
        if (file.is_open()) {
            input = &file;
        } else {
            whole = readInputFile(name);  // tells why it cannot be read
            reader.emplace(std::string_view(whole));
        }
    }
    if (!reader) reader.emplace(*input);
    const auto env = environmentOf(options, data, err);
    if (!env) return kExitError;
    int status = mode.eachStream(options, data, *env, *reader, out, err);
    if (reader->failed()) {
        err << "zentyr-calc: Cannot read " << (name == "-" ? std::string("the standard input") : name)
            << ": read error.\n";
        status = kExitError;
    }
    return status;
}

}  // namespace

int runCalculatorOn(const CalcOptions& options, const CalcData& data, std::string_view input, std::ostream& out,
                    std::ostream& err) {
    return runInput(inputMode(options), options, data, input, out, err);
}

std::unique_ptr<CalcData> loadCalcData(const CalcOptions& options, ModeStreams& streams) {
    const std::filesystem::path dataDir = options.dataDir ? *options.dataDir : streams.defaultDataDir;
    try {
        std::unique_ptr<CalcData> data = CalcData::load(dataDir);
        if (options.batch) data->prepareForBatch();
        return data;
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
        // Text reports of several files are set apart by a blank line.
        SeparatedOutput separated(out, !first && !options.json);
        std::ostream target(&separated);
        int result = kExitError;
        try {
            if (mode.eachStream != nullptr) {
                result = runStream(mode, options, *data, name, streams.in, target, err);
            } else {
                std::string input;
                if (name == "-") {
                    input = readStandardInput(streams.in);
                } else {
                    input = readInputFile(name);
                }
                result = runInput(mode, options, *data, input, target, err);
            }
        } catch (const CalcError& e) {
            err << "zentyr-calc: " << e.message << "\n";
        } catch (const std::exception& e) {
            err << "zentyr-calc: " << e.what() << "\n";
        }
        if (result != kExitOk) status = kExitError;
        if (separated.wrote()) first = false;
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
