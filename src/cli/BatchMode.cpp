// The batch mode (--batch): each input holds setups back to back, each
// written as its own report; a setup that fails is told and the others run.
// The input is read a block of setups at a time as the threads need them, so
// a batch of any size is held only a few blocks at a time. With --jobs above 1
// the setups are calculated on several threads in blocks; the blocks are
// written in input order, so the output is the same for any number of jobs.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/Run.h"

namespace zentyr::cli {

namespace {

// Setups per unit of work, and how many finished blocks may wait for the
// writer before the threads pause (bounds the memory of a large batch).
constexpr std::size_t kBlockSetups = 32;
constexpr std::size_t kBlocksAheadPerJob = 4;
constexpr std::size_t kFlushBytes = 1u << 16;

// What a run of setups writes: the reports, the error lines for standard
// error, whether a setup failed, and an unexpected failure that ends the run.
struct BlockOutput {
    std::string out, err;
    bool failed = false;
    std::exception_ptr abort;
    bool done = false;
};

// Runs `texts`, the setups from input index `first` on, into `block`.
// `last` is the thread's last run, whose context the next run takes over.
void runBlock(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
              const std::vector<std::string>& texts, std::size_t first, BlockOutput& block,
              std::unique_ptr<SetupRun>& last) {
    try {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t index = first + i;
            if (!options.json && index > 0) block.out += '\n';
            try {
                last = runSetup(data, options, env, texts[i], std::move(last));
                writeReport(block.out, data, options, *last);
            } catch (const CalcError& e) {
                block.err += "zentyr-calc: setup " + std::to_string(index) + ": " + e.message + "\n";
                if (options.json) writeJsonErrorLine(block.out, index, e.message);
                block.failed = true;
            }
        }
    } catch (...) {
        block.abort = std::current_exception();
    }
}

// Up to one block of setup texts; false when the input ended before the block was full.
bool readBlock(SetupTextReader& reader, std::vector<std::string>& texts) {
    texts.clear();
    std::string text;
    while (texts.size() < kBlockSetups) {
        if (!reader.next(text)) return false;
        texts.push_back(std::move(text));
    }
    return true;
}

int runInOneThread(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                   std::vector<std::vector<std::string>>& readAhead, bool more, SetupTextReader& reader,
                   std::ostream& out, std::ostream& err) {
    int status = kExitOk;
    BlockOutput block;
    std::vector<std::string> one(1);
    std::size_t index = 0;
    std::unique_ptr<SetupRun> last;
    auto runOne = [&](std::string& text) {
        one[0] = std::move(text);
        runBlock(options, data, env, one, index++, block, last);
        err << block.err;
        block.err.clear();
        if (block.failed) status = kExitError;
        if (block.abort) {
            out << block.out;
            std::rethrow_exception(block.abort);
        }
        if (block.out.size() >= kFlushBytes) {
            out << block.out;
            block.out.clear();
        }
    };
    for (auto& texts : readAhead)
        for (std::string& text : texts) runOne(text);
    readAhead.clear();
    if (more) {
        for (std::string text; reader.next(text);) runOne(text);
    }
    out << block.out;
    return status;
}

int runInThreads(unsigned jobs, const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                 std::vector<std::vector<std::string>>& readAhead, bool more, SetupTextReader& reader,
                 std::ostream& out, std::ostream& err) {
    // A calculation links its context to the commanders' contexts while it
    // runs, so every thread but the first reads its own.
    std::vector<RunEnvironment> ownEnvironments;
    try {
        for (unsigned j = 1; j < jobs; ++j) ownEnvironments.push_back(prepareEnvironment(data, options));
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    }

    // Blocks are numbered in input order; every block but the last holds
    // kBlockSetups setups. The threads take the next block (read ahead, or
    // read from the input) while fewer than `window` wait for the writer.
    const std::size_t window = kBlocksAheadPerJob * jobs;
    std::mutex mutex;
    std::condition_variable blockDone, blockWritten;
    std::deque<BlockOutput> finished;  // blocks `written` on, as they finish
    std::size_t nextBlock = 0, written = 0, readAheadTaken = 0;
    bool ended = false, stop = false;

    auto work = [&](const RunEnvironment& ownEnv) {
        std::vector<std::string> texts;
        std::unique_ptr<SetupRun> last;
        while (true) {
            std::size_t b;
            {
                std::unique_lock lock(mutex);
                blockWritten.wait(lock, [&] { return stop || ended || nextBlock < written + window; });
                if (stop || ended) return;
                bool full = true;
                if (readAheadTaken < readAhead.size()) {
                    texts = std::move(readAhead[readAheadTaken++]);
                    full = readAheadTaken < readAhead.size() || more;
                } else {
                    full = readBlock(reader, texts);
                }
                if (!full) ended = true;
                if (texts.empty()) {
                    blockDone.notify_all();
                    return;
                }
                b = nextBlock++;
                if (finished.size() < nextBlock - written) finished.resize(nextBlock - written);
            }
            BlockOutput result;
            runBlock(options, data, ownEnv, texts, b * kBlockSetups, result, last);
            {
                std::lock_guard lock(mutex);
                result.done = true;
                finished[b - written] = std::move(result);
            }
            blockDone.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    threads.emplace_back(work, std::cref(env));
    for (const RunEnvironment& own : ownEnvironments) threads.emplace_back(work, std::cref(own));

    int status = kExitOk;
    std::exception_ptr abort;
    while (!abort) {
        BlockOutput block;
        {
            std::unique_lock lock(mutex);
            blockDone.wait(lock, [&] { return (!finished.empty() && finished.front().done) || (ended && written >= nextBlock); });
            if (finished.empty() || !finished.front().done) break;
            block = std::move(finished.front());
            finished.pop_front();
            ++written;
            if (block.abort) stop = true;
        }
        blockWritten.notify_all();
        err << block.err;
        if (block.failed) status = kExitError;
        abort = block.abort;
        out << block.out;
    }
    for (auto& thread : threads) thread.join();
    if (abort) std::rethrow_exception(abort);
    return status;
}

// The blocks read before the threads start: as many as there are jobs, so a
// short batch runs on no more threads than it has blocks.
int batchSetups(const CalcOptions& options, const CalcData& data, const RunEnvironment& env, SetupTextReader& reader,
                std::ostream& out, std::ostream& err) {
    const unsigned wanted = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
    const unsigned jobs = std::clamp(wanted, 1u, 1024u);
    std::vector<std::vector<std::string>> readAhead;
    bool more = true;
    while (more && readAhead.size() < jobs) {
        std::vector<std::string> texts;
        more = readBlock(reader, texts);
        if (!texts.empty()) readAhead.push_back(std::move(texts));
    }
    const unsigned threads = more ? jobs : static_cast<unsigned>(std::max<std::size_t>(1, readAhead.size()));
    const int status = threads > 1 ? runInThreads(threads, options, data, env, readAhead, more, reader, out, err)
                                   : runInOneThread(options, data, env, readAhead, more, reader, out, err);
    if (!out.good()) return kExitError;
    return status;
}

}  // namespace

int batchEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                   std::string_view input, std::ostream& out, std::ostream& err) {
    SetupTextReader reader(input);
    return batchSetups(options, data, env, reader, out, err);
}

int batchEachStream(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                    SetupTextReader& input, std::ostream& out, std::ostream& err) {
    return batchSetups(options, data, env, input, out, err);
}

}  // namespace zentyr::cli
