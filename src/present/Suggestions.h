#pragma once

// Module suggestions for one slot: every module the slot would accept on a
// drop, each calculated on a copy of the setup's context and ranked by one
// figure. Nothing of the setup itself is written; the copy can be calculated
// on a worker thread while the setup changes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "present/FigureKeys.h"
#include "present/SetupWindow.h"

namespace zentyr {

class TCalcContext;
class TChargeDatabase;
class TModuleDatabase;
class TNameTable;
struct TSetup;
struct TCharacter;
struct TModule;
struct TCharge;

// A copy of a calculation context: its own copies of the setup and the
// character, the same commanders and projected effects. A context the
// original reads (a commander's setup, a projection's source) is copied as
// its last run left it, so the copy never reads a context another thread may
// be recalculating.
class TContextCopy {
public:
    explicit TContextCopy(const TCalcContext& source);
    ~TContextCopy();
    TContextCopy(const TContextCopy&) = delete;
    TContextCopy& operator=(const TContextCopy&) = delete;

    TCalcContext& context() { return *context_; }
    TSetup& setup() { return *setup_; }

private:
    std::unique_ptr<TCalcContext> frozenCopy(TCalcContext* source);

    std::vector<std::unique_ptr<TSetup>> otherSetups_;
    std::vector<std::unique_ptr<TCharacter>> characters_;
    std::vector<std::pair<const TCalcContext*, std::unique_ptr<TCalcContext>>> frozen_;
    std::unique_ptr<TSetup> setup_;
    std::unique_ptr<TCalcContext> context_;
};

// What the candidates of a slot are found with.
struct TCandidateSources {
    const TModuleDatabase* modules = nullptr;
    const TChargeDatabase* charges = nullptr;
    const TNameTable* shipClassNames = nullptr;
    const AttributeKeywords* keywords = nullptr;
    const TPanelKeywords* panelKeywords = nullptr;
};

// A module the slot accepts and the charge it would hold.
struct TCandidate {
    const TModule* module = nullptr;
    const TCharge* charge = nullptr;
};

// The drop check's sources for a calculated context (its hardpoints left).
TModuleDropSources dropSourcesOf(const TCalcContext& context, const TCandidateSources& sources);

// The charge a module fitted into a slot holding `current` gets: `current`
// when the module's charge menu offers it, else the module's default charge.
const TCharge* candidateCharge(const TModule& module, const TCharge* current, const TCandidateSources& sources);

// Every module of the database that checkModuleDrop accepts on `slot` of the
// calculated context's setup, in database order, each with its charge.
std::vector<TCandidate> slotCandidates(const TCalcContext& context, int slot, const TCandidateSources& sources);

// One ranked candidate.
struct TSuggestionRow {
    const TModule* module = nullptr;
    const TCharge* charge = nullptr;
    double value = 0;  // the figure with the module fitted
    double delta = 0;  // value - the current value
    double cpuLeft = 0, powerLeft = 0;
    bool fits = true;  // neither CPU nor powergrid exceeded
};

struct TSuggestionRanking {
    const TFigureKey* key = nullptr;
    int slot = -1;
    const TModule* currentModule = nullptr;
    double currentValue = 0;
    double currentCpuLeft = 0, currentPowerLeft = 0;
    std::vector<TSuggestionRow> rows;  // best first, ties by module name
    bool cancelled = false;
};

struct TRankingOptions {
    // The state every candidate gets instead of a fresh fit's (the
    // calculator's --online and --overload of that slot).
    std::optional<ModuleState> forcedState;
    // Looked at before each candidate: the ranking stops when set.
    const std::atomic<bool>* cancel = nullptr;
    // Called after each candidate with (done, total).
    std::function<void(std::size_t, std::size_t)> progress;
};

// Calculates the copy as it is (the current value), finds the slot's
// candidates and calculates each with its module fitted as a drop fits it
// (state as a fresh fit, the candidate's charge), the copy's setup restored
// between candidates.
TSuggestionRanking rankSlot(TContextCopy& copy, int slot, const TFigureKey& key, const TCandidateSources& sources,
                            const TFigureSources& figures, const TRankingOptions& options = {});

// The rows the window shows: those whose module name contains `filter`
// (ignoring letter case), and with `onlyFits` only those that fit.
std::vector<const TSuggestionRow*> filterSuggestions(const TSuggestionRanking& ranking, std::string_view filter,
                                                     bool onlyFits);

// --- the suggestions window ---------------------------------------------------

// A ranking that takes longer than this shows its progress line.
inline constexpr int kRankingProgressDelayMs = 100;
inline constexpr std::string_view kSuggestModulesCaption = "Suggest Modules...";
inline constexpr std::string_view kSuggestModulesShortcut = "Ctrl+G";

// "Suggestions: Ship - Setup, high slot 6".
std::string suggestionsCaption(std::string_view shipName, std::string_view setupName, int slot,
                               SlotKind slotKind);
// The progress line: "Ranking modules: 120 of 540".
std::string rankingProgressText(std::size_t done, std::size_t total);
// The mark of a row that would exceed a resource: "", "Exceeds CPU",
// "Exceeds powergrid", "Exceeds CPU and powergrid".
std::string suggestionMark(const TSuggestionRow& row);
// The list's status when no row shows.
std::string emptySuggestionsText(const TSuggestionRanking& ranking, bool filtered);

}  // namespace zentyr
