/*
 * Applies diminishing-returns stacking to chains of modifier values, keeps a pooled list of effect
 * groups that gather compatible modifiers on one attribute and target set, and allocates limited
 * capacitor among repair modules. A chain's factor multiplies each ranked bonus and penalty,
 * damped by a rank weight, and is cached until the chain is marked dirty. Groups are handed out
 * from a pool that clear() rewinds without freeing, so group pointers stay allocated but are
 * reused after the next clear. The repair allocator keeps entries ordered by repair per unit of
 * capacitor, and the sustained figure serves them in that order until the capacitor runs out.
 */
#include <algorithm>
#include <cmath>

#include "core/engine/CalcContext.h"

namespace zentyr {

namespace {

// Rank weights 0.5^((i / 2.22292081)^2), each stored as float.
const std::array<float, kStackDepth>& rankWeights() {
    // Built once on first call and shared: rank 0 weighs 1, rank 1 weighs about 0.869 and rank 2
    // about 0.571.
    static const std::array<float, kStackDepth> weights = [] {
        std::array<float, kStackDepth> w{};
        constexpr long double kSpread = 2.22292081L;
        for (std::size_t i = 0; i < kStackDepth; ++i) {
            long double x = static_cast<long double>(i) / kSpread;
            w[i] = static_cast<float>(std::pow(0.5L, x * x));
        }
        return w;
    }();
    return weights;
}

float chainFactor(const TStackingChain& chain) {
    const auto& w = rankWeights();
    float r = 1.0f;
    for (std::size_t i = 0; i < kStackDepth; ++i) {
        // Both lists are sorted with their unused places (1.0) last: from the
        // first place unused in both, every factor is exactly 1.
        if (chain.bonus[i] == 1.0f && chain.penalty[i] == 1.0f) break;
        long double f = w[i];
        long double b = 1.0L + (static_cast<long double>(chain.bonus[i]) - 1.0L) * f;
        long double p = 1.0L + (static_cast<long double>(chain.penalty[i]) - 1.0L) * f;
        r = static_cast<float>(b * static_cast<long double>(r) * p);
    }
    return r;
}

}  // namespace

void StackInit(TStackingChain& chain) {
    chain.bonus.fill(1.0f);
    chain.penalty.fill(1.0f);
    chain.factor = 1.0f;
    chain.dirty = true;
}

// The cached factor is returned until something sets dirty again; StackInit sets it.
float StackFactor(TStackingChain& chain) {
    if (!chain.dirty) return chain.factor;
    chain.factor = chainFactor(chain);
    chain.dirty = false;
    return chain.factor;
}

// The chain is left untouched: v is added to a copy, so this gives the factor as it would be with
// one more value.
float StackFactorWith(const TStackingChain& chain, float v) {
    TStackingChain copy = chain;
    StackAdd(copy, v);
    return chainFactor(copy);
}

// --- effect groups ---

TEffectGroupList::TEffectGroupList() = default;
TEffectGroupList::~TEffectGroupList() = default;

void TEffectGroupList::clear() {
    used_ = 0;
    head_ = nullptr;
}

// The newest group is put at the head, so a search finds the most recent groups first.
TEffectGroup* TEffectGroupList::push(std::int32_t attribute, const TGroupKey& targets, ModifierKind kind) {
    if (used_ == pool_.size()) pool_.push_back(std::make_unique<TEffectGroup>());
    TEffectGroup* group = pool_[used_++].get();
    group->attribute = attribute;
    group->kind = kind;
    group->targets = targets;
    group->scale = 1.0f;
    group->strongest = 1.0f;
    StackInit(group->chain);
    group->next = head_;
    head_ = group;
    return group;
}

namespace {

// Stacked and StrongestLink, and the two modifier kinds, share one group, so mixed kinds on one
// attribute stack together.
bool groupAccepts(ModifierKind groupKind, ModifierKind kind) {
    using enum ModifierKind;
    if (groupKind == kind) return true;
    if (groupKind == StrongestModifierLink && kind == StackedModifier) return true;
    if (groupKind == StackedModifier && kind == StrongestModifierLink) return true;
    if (groupKind == Stacked && kind == StrongestLink) return true;
    return false;
}

}  // namespace

TEffectGroup* FindOrCreateGroup(TEffectGroupList& groups, std::int32_t attribute, const TGroupKey& targets,
                                ModifierKind kind) {
    // Percent and Fleet modifiers never stack, so callers get null and must apply them directly.
    if (kind == ModifierKind::Percent || kind == ModifierKind::Fleet) return nullptr;
    for (TEffectGroup* g = groups.head(); g != nullptr; g = g->next) {
        if (g->attribute == attribute && g->targets == targets && groupAccepts(g->kind, kind)) return g;
    }
    return groups.push(attribute, targets, kind);
}

// --- repair allocation ---

void AllocReset(TRepairAllocator& alloc) {
    alloc.count = 0;
    for (auto& e : alloc.entries) e.efficiency = 0.0f;
}

void AllocAdd(TRepairAllocator& alloc, float amount, float cost, float cycle) {
    const float e = static_cast<float>(static_cast<long double>(amount) / static_cast<long double>(cost));
    int p = 0;
    // After every entry of equal efficiency; a NaN efficiency (0 / 0) goes last.
    while (p < alloc.count && !(alloc.entries[p].efficiency < e)) ++p;
    // When the list is already full, an entry less efficient than all of them is dropped, and a
    // more efficient one pushes the last entry out.
    if (p >= static_cast<int>(kRepairEntries)) return;
    const int last = std::min(alloc.count, static_cast<int>(kRepairEntries) - 1);
    for (int k = last; k > p; --k) alloc.entries[k] = alloc.entries[k - 1];
    alloc.entries[p] = TRepairEntry{amount, cost, cycle, e};
    if (alloc.count < static_cast<int>(kRepairEntries)) ++alloc.count;
}

float AllocPeak(const TRepairAllocator& alloc) {
    float sum = 0.0f;
    for (int i = 0; i < alloc.count; ++i) {
        const auto& e = alloc.entries[i];
        if (e.cycle == 0.0f) continue;  // a repair without a cycle time repairs nothing
        sum = static_cast<float>(static_cast<long double>(sum) +
                                 static_cast<long double>(e.amount) / static_cast<long double>(e.cycle));
    }
    return sum;
}

// `available` is capacitor per second. For example, with 10 available and an entry of amount 100,
// cost 50 and cycle 5, full is 20 and the capacitor covers 10 × 100 / 50 = 20, so it yields 20 and
// leaves 0, which ends the loop.
float AllocSustained(const TRepairAllocator& alloc, float available) {
    float x = available;
    float sum = 0.0f;
    for (int i = 0; i < alloc.count; ++i) {
        const auto& e = alloc.entries[i];
        if (e.cycle != 0.0f) {
            const long double full = static_cast<long double>(e.amount) / static_cast<long double>(e.cycle);
            long double yield;
            if (e.cost == 0.0f) {
                yield = x > 0.0f ? full : 0.0L;  // needs no capacitor: served in full while any is left
            } else {
                yield = std::min(static_cast<long double>(x) * e.amount / e.cost, full);
            }
            yield = std::max(yield, 0.0L);
            sum = static_cast<float>(static_cast<long double>(sum) + yield);
            // A free entry (cost 0) leaves x as it was; a costly entry can drive x negative, and
            // that stops any later entry from being served.
            x = static_cast<float>(static_cast<long double>(x) -
                                   static_cast<long double>(e.cost) / static_cast<long double>(e.cycle));
        }
        if (x <= 0.0f) break;
    }
    return sum;
}

}  // namespace zentyr
