// The batch mode (--batch): each input holds setups back to back, each
// written as its own report; a setup that fails is told and the others run.
// With --jobs above 1 the setups are calculated on several threads in blocks;
// the blocks are written in input order, so the output is the same for any
// number of jobs.

#include <algorithm>
#include <condition_variable>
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

// Runs the setups [first, last) of `texts` into `block`.
void runBlock(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
              const std::vector<std::string_view>& texts, std::size_t first, std::size_t last, BlockOutput& block) {
    try {
        for (std::size_t index = first; index < last; ++index) {
            if (!options.json && index > 0) block.out += '\n';
            try {
                const auto run = runSetup(data, options, env, texts[index]);
                writeReport(block.out, data, options, *run);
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

unsigned jobCount(const CalcOptions& options, std::size_t setups) {
    unsigned jobs = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
    const std::size_t blocks = (setups + kBlockSetups - 1) / kBlockSetups;
    return static_cast<unsigned>(std::clamp<std::size_t>(std::min<std::size_t>(jobs, blocks), 1, 1024));
}

int runInOneThread(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                   const std::vector<std::string_view>& texts, std::ostream& out, std::ostream& err) {
    int status = kExitOk;
    BlockOutput block;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        runBlock(options, data, env, texts, index, index + 1, block);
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
    }
    out << block.out;
    return status;
}

int runInThreads(unsigned jobs, const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                 const std::vector<std::string_view>& texts, std::ostream& out, std::ostream& err) {
    // A calculation links its context to the commanders' contexts while it
    // runs, so every thread but the first reads its own.
    std::vector<RunEnvironment> ownEnvironments;
    try {
        for (unsigned j = 1; j < jobs; ++j) ownEnvironments.push_back(prepareEnvironment(data, options));
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    }

    const std::size_t blockCount = (texts.size() + kBlockSetups - 1) / kBlockSetups;
    const std::size_t window = kBlocksAheadPerJob * jobs;
    std::vector<BlockOutput> blocks(blockCount);
    std::mutex mutex;
    std::condition_variable blockDone, blockWritten;
    std::size_t nextBlock = 0, written = 0;
    bool stop = false;

    auto work = [&](const RunEnvironment& ownEnv) {
        while (true) {
            std::size_t b;
            {
                std::unique_lock lock(mutex);
                blockWritten.wait(lock, [&] { return stop || nextBlock >= blockCount || nextBlock < written + window; });
                if (stop || nextBlock >= blockCount) return;
                b = nextBlock++;
            }
            BlockOutput result;
            const std::size_t first = b * kBlockSetups;
            runBlock(options, data, ownEnv, texts, first, std::min(texts.size(), first + kBlockSetups), result);
            {
                std::lock_guard lock(mutex);
                result.done = true;
                blocks[b] = std::move(result);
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
    for (std::size_t b = 0; b < blockCount && !abort; ++b) {
        BlockOutput block;
        {
            std::unique_lock lock(mutex);
            blockDone.wait(lock, [&] { return blocks[b].done; });
            block = std::move(blocks[b]);
            blocks[b] = BlockOutput{};
            written = b + 1;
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

}  // namespace

int batchEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                   std::string_view input, std::ostream& out, std::ostream& err) {
    const std::vector<std::string_view> texts = splitSetupTexts(input);
    const unsigned jobs = jobCount(options, texts.size());
    int status = jobs > 1 ? runInThreads(jobs, options, data, env, texts, out, err)
                          : runInOneThread(options, data, env, texts, out, err);
    if (!out.good()) return kExitError;
    return status;
}

}  // namespace zentyr::cli
