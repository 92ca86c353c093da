#pragma once

// The DPS graph as plain data: what an attacker setup brings to the graph
// (its weapons, drones, speed and signature), its reach, the damage curve of
// an attacker against a target over distance, the graph's items and pairs with
// their roles and colours, the axes' grid steps and the texts of the window.
// The graph window and the calculator's --graph share it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

class TCalcContext;

// The longest distance the graph shows, in metres.
inline constexpr double kGraphMaxDistance = 260000.0;

// One active or overloaded module of an attacker, with the values the curve
// reads from its working copy and its charge's.
struct TGraphModule {
    bool activatable = false;  // capability flag 1
    bool energy = false;       // in the item group "ENERGY": reloads never count
    float optimal = 0, falloff = 0, tracking = 0, signature = 0, damageMod = 0, duration = 0, capacity = 0;
    bool charged = false;
    bool chargeHasEntries = false;
    float chargeVolume = 0, chargeDamage = 0, explosionRadius = 0, explosionVelocity = 0,
          damageReductionFactor = 0, velocity = 0, flightTime = 0;
    // Condition 3, kind 3 entries on the target's SPEED and SIGNATURERADIUS.
    std::vector<float> targetSpeed, targetSignature;
};

// One active drone stack.
struct TGraphDrone {
    std::int32_t count = 0;
    float optimal = 0, falloff = 0, tracking = 0, signature = 0;
    float factor = 0;  // the product of every DAMAGEMOD entry divided by every DURATION entry
    float speed = 0, mwdSpeed = 0, damage = 0;
    bool timed = true;  // false when a DURATION entry is 0: the stack deals nothing
};

// What one setup brings to the graph, read from its calculation context.
struct TGraphShip {
    float speed = 0, targetingRange = 0, signature = 0, droneRange = 0, droneDps = 0;
    bool includeReloads = false;
    std::vector<TGraphModule> modules;  // active or overloaded, in slot order
    std::vector<TGraphDrone> drones;    // active stacks, in the setup's order
};

TGraphShip GraphShipOf(const TCalcContext& context);

// The longest distance at which the ship deals damage: turrets' optimal plus
// 2.5 falloff, 1.05 times a charge's flight range, 1.05 times the drone range
// when the drones deal damage.
float AttackerReach(const TGraphShip& ship);
// D: the largest reach of the attackers, at most 260 km; 0 without attackers.
double GraphDistance(std::span<const float> attackerReaches);
// The damage per second of one module as the graph counts it (0 without a charge).
long double GraphModuleDps(const TGraphModule& module, bool includeReloads);

struct TCurveInput {
    const TGraphShip* attacker = nullptr;
    const TGraphShip* target = nullptr;
    double distance = 0;  // D
    int points = 2;       // P, at least 2
    double attackerShare = 0, targetShare = 0;  // track bar positions / 10, -1..1
    double selected = 0;  // the selected distance in metres
};

struct TCurve {
    std::vector<float> values;  // one per point
    float highest = 0;
    float transversal = 0;  // at the point nearest the selected distance
};

TCurve ComputeCurve(const TCurveInput& input);

// The point (0..points-1) nearest `metres`; 0 when the graph has no distance.
int GraphPointAt(double metres, double distance, int points);

// ---------------------------------------------------------------- items and pairs

inline constexpr int kRoleInactive = 0;
inline constexpr int kRoleAttacker = 1;
inline constexpr int kRoleTarget = 2;

// The six curve colours as 0xRRGGBB, in index order.
inline constexpr std::array<std::uint32_t, 6> kGraphColours = {0xFF0000, 0x00FF00, 0x0000FF,
                                                               0x00FFFF, 0xFFFF00, 0xFF00FF};
// The colour with the fewest pairs using it, the lowest index on a tie.
int ChooseGraphColour(const std::array<int, 6>& useCounts);

// "ship - setup"
std::string GraphRowCaption(std::string_view shipName, std::string_view setupName);

// A row of the list. `key` names the setup window's calculation context.
struct TGraphItem {
    const void* key = nullptr;
    std::string caption;
    int role = kRoleInactive;
    bool changed = false;
    TGraphShip ship;
    float reach = 0;
};

struct TGraphPair {
    bool shown = true;
    TGraphItem* attacker = nullptr;
    TGraphItem* target = nullptr;
    int colour = 0;
    TCurve curve;
};

// The graph's items, pairs and state. Every change that alters a curve
// recomputes what it must.
class TDpsGraph {
public:
    using Extract = std::function<TGraphShip(const void* key)>;

    const std::vector<std::unique_ptr<TGraphItem>>& items() const { return items_; }
    const std::vector<std::unique_ptr<TGraphPair>>& pairs() const { return pairs_; }
    const std::array<int, 6>& colourCounts() const { return colourCounts_; }
    double distance() const { return distance_; }
    int points() const { return points_; }
    double selectedDistance() const { return selected_; }
    const TGraphPair* selectedPair() const { return selectedPair_; }
    int attackerTrack() const { return attackerTrack_; }
    int targetTrack() const { return targetTrack_; }

    // A new row with the role; pairs with every item of the opposite role.
    TGraphItem& addItem(const void* key, std::string caption, int role, TGraphShip ship);
    // Changes the role of row `index` and rebuilds the pairs.
    void setRole(std::size_t index, int role);
    // Removes row `index` and its pairs.
    void removeItem(std::size_t index);
    // Whether row `index` may take the role: no other row of the same key has it.
    bool roleAllowed(std::size_t index, int role) const;
    int rowOf(const TGraphItem* item) const;

    // The services offered to setup windows.
    bool IsShown(const void* key) const;
    void MarkChanged(const void* key);
    // Re-reads every changed item through `extract`, then D and every curve.
    // Returns whether anything was changed.
    bool RefreshChanged(const Extract& extract);
    // Removes every row of the key with its pairs; returns whether any went.
    bool RemoveContext(const void* key);
    void RenameContext(const void* key, const std::string& caption);

    void setPoints(int points);
    // Track bar positions, -10..10.
    void setTracks(int attacker, int target);
    void setSelectedDistance(double metres);
    void selectPair(const TGraphPair* pair);

    // D and every curve.
    void recompute();
    // The highest value of all shown pairs.
    float highest() const;

private:
    void addPair(TGraphItem* attacker, TGraphItem* target);
    void deletePairsIf(const std::function<bool(const TGraphPair&)>& drop);
    void recomputeCurve(TGraphPair& pair) const;
    void recomputeTransversals();

    std::vector<std::unique_ptr<TGraphItem>> items_;
    std::vector<std::unique_ptr<TGraphPair>> pairs_;
    std::array<int, 6> colourCounts_{};
    double distance_ = 0;
    int points_ = 2;
    double selected_ = 0;
    const TGraphPair* selectedPair_ = nullptr;
    int attackerTrack_ = 0, targetTrack_ = 0;
};

// ---------------------------------------------------------------- axes and texts

struct TGraphYAxis {
    double top = 0;        // 1.05 times the highest value; 0 draws nothing but the frame
    int usable = 0;        // h: the height above the x labels
    int step = 0;          // DPS between grid lines
    int lines = 0;         // n
    int pixelsPerStep = 0; // floor(h / n)
    // The pixel row of a value (0 at the top of the box).
    double y(double value) const;
};
TGraphYAxis GraphYAxis(double highest, int boxHeight, int textHeight);

struct TGraphXAxis {
    int step = 0;  // metres between grid lines; 0 when there is no distance
    std::vector<std::pair<int, std::string>> lines;  // pixel column and label (kilometres)
    // The left edge of each line's label: centred on the line, kept inside
    // the box. Labels keep 3 pixels apart; one that cannot is left empty.
    std::vector<int> labelLeft;
};
TGraphXAxis GraphXAxis(double distance, int boxWidth, const std::function<int(std::string_view)>& textWidth);

// "12.5km" from 10000 m on, else "850m".
std::string GraphDistanceText(double metres);
// "81 DPS"
std::string GraphDpsText(double value);
// "Attacker: -50% of velocity", "Target: 100% of velocity".
std::string GraphTrackText(bool attacker, int position);
// "Transversal: 300 m/s"
std::string GraphTransversalText(double metresPerSecond);
// The lower box's caption: "attacker vs target", or "No graph selected".
std::string GraphSelectionCaption(const TGraphPair* pair);
// |attacker speed * f_a - target speed * f_t| of the pair; 0 for none.
double GraphLabelTransversal(const TGraphPair* pair, int attackerTrack, int targetTrack);

// The first shown pair whose curve passes within 2 pixels of the click
// (within 1 pixel of the bottom line while the y axis is 0).
const TGraphPair* GraphHitTest(const TDpsGraph& graph, const TGraphYAxis& axis, int x, int y);

// The list's pop-up menu.
struct TGraphMenu {
    bool addEntries = false;       // "Add attacker", "Add target" (no row selected)
    bool noSetups = false;         // their single disabled entry "Open setup to use it in graph"
    bool roleEntries = false;      // "Attacker", "Target", "Inactive" (a row selected)
    int checkedRole = kRoleInactive;
    bool attackerEnabled = false, targetEnabled = false;
    bool deleteEnabled = false;
};
TGraphMenu GraphListMenu(const TDpsGraph& graph, int selectedRow, int openSetupWindows);

inline constexpr std::string_view kGraphCaption = "Damage Per Second graphs";
inline constexpr std::string_view kGraphNoSetups = "Open setup to use it in graph";
inline constexpr std::string_view kGraphNoSelection = "No graph selected";
inline constexpr std::string_view kGraphHint =
    "Left click a curve to select it. Right click in the graph to choose the distance whose damage and "
    "transversal speed are shown.";

}  // namespace zentyr
