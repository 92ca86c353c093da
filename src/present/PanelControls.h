/*
 * Lists every control of the parameters panel once, in the ZENTYR_PANEL_CONTROLS X-macro, and
 * expands that one list twice: into the PanelControl enumerators and into their string names.
 * Because both come from the same lines in the same order, an enumerator's value is its name's
 * index, and TPanelView uses the same value to index its slot table. Controls are added or
 * reordered by editing the list alone, and both the enum and the names follow. The controls
 * namespace brings the enumerators in unqualified and groups the resistance labels and commander
 * lines into arrays that the panel pass walks by index.
 */
#pragma once

// The setup window's parameters-panel controls: the panel pass
// (BuildParametersPanel) writes items by these names, the window's widgets
// carry them as object names, and the calculator prints them. Each control is
// one line of ZENTYR_PANEL_CONTROLS, which makes both its enumerator and its
// name, so a control cannot lack its name (a test checks that each name
// resolves to a widget of the real window).

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace zentyr {

// clang-format off
#define ZENTYR_PANEL_CONTROLS(X) \
    /* "Ship Resources" */                                                                   \
    X(GroupBox_Resources)                                                                    \
    X(Image_Turrets)                                                                         \
    X(Label_Turrets)                                                                         \
    X(Image_Launchers)                                                                       \
    X(Label_Launchers)                                                                       \
    X(Image_Calibration)                                                                     \
    X(Label_Calibration)                                                                     \
    X(Image_CPU)                                                                             \
    X(Label_CPU)                                                                             \
    X(ProgressBar_CPU)                                                                       \
    X(Label_CPUImp)                                                                          \
    X(Image_Powergrid)                                                                       \
    X(Label_Powergrid)                                                                       \
    X(ProgressBar_Powergrid)                                                                 \
    X(Label_PGImp)                                                                           \
    X(Image_Drones)                                                                          \
    X(Label_Drones)                                                                          \
    X(Label_Bandwidth)                                                                       \
    X(ProgressBar_Drones)                                                                    \
    /* "Ship Parameters": hit points and resistances */                                      \
    X(GroupBox_Parameters)                                                                   \
    X(GroupBox_Resistances)                                                                  \
    X(GroupBox_Hitpoints)  /* a label under the columns */                                   \
    X(Image_EM)                                                                              \
    X(Image_Thermal)                                                                         \
    X(Image_Kinetic)                                                                         \
    X(Image_Explosive)                                                                       \
    X(Image_Shield)                                                                          \
    X(Label_Shield)                                                                          \
    X(Image_Armor)                                                                           \
    X(Label_Armor)                                                                           \
    X(Image_Structure)                                                                       \
    X(Label_Structure)                                                                       \
    /* resistances by damage type (EM, thermal, kinetic, explosive) */                       \
    X(Label_ShieldEM) X(Label_ShieldThermal) X(Label_ShieldKinetic) X(Label_ShieldExplosive) \
    X(Label_ArmorEM) X(Label_ArmorThermal) X(Label_ArmorKinetic) X(Label_ArmorExplosive)     \
    /* capacitor, firepower, defence */                                                      \
    X(GroupBox_Capacitor)                                                                    \
    X(Image_Capacitor)                                                                       \
    X(Label_Capacitor)                                                                       \
    X(Image_CapBalance)                                                                      \
    X(Label_CapConsumption)                                                                  \
    X(Label_CapAddition)                                                                     \
    X(GroupBox_Firepower)                                                                    \
    X(Image_DPS)                                                                             \
    X(Label_DPS)                                                                             \
    X(Image_Volley)                                                                          \
    X(Label_Volley)                                                                          \
    X(GroupBox_Defence)                                                                      \
    X(Image_Defence)                                                                         \
    X(Label_SustainableTank)                                                                 \
    X(Label_ReinforcedTank)                                                                  \
    /* targeting, mobility */                                                                \
    X(GroupBox_Targeting)                                                                    \
    X(Image_LockRange)                                                                       \
    X(Label_LockRange)                                                                       \
    X(Image_ScanRes)                                                                         \
    X(Label_ScanResolution)                                                                  \
    X(Image_TargetCount)                                                                     \
    X(Label_TargetCount)                                                                     \
    X(Image_SensorStrength)                                                                  \
    X(Label_SensorStrength)                                                                  \
    X(GroupBox_Mobility)                                                                     \
    X(Image_Speed)                                                                           \
    X(Label_Speed)                                                                           \
    X(Image_AlignTime)                                                                       \
    X(Label_AlignTime)                                                                       \
    X(Image_WarpSpeed)                                                                       \
    X(Label_WarpSpeed)                                                                       \
    /* the lines under the columns */                                                        \
    X(Label_Signature)                                                                       \
    X(Label_Cargohold)                                                                       \
    X(Label_Price)                                                                           \
    X(Label_FleetCom)                                                                        \
    X(Label_WingCom)                                                                         \
    X(Label_SquadCom)                                                                        \
    /* controls of the setup window outside the panel that the pass writes */                \
    X(Shape_Requirements)                                                                    \
    X(SpeedButton_ActiveDrones)                                                              \
    X(SpeedButton_ProjectedEffects)                                                          \
    X(SpeedButton_Boosters)                                                                  \

// Enumerators take values 0, 1, 2 and so on in list order, and those values are used directly as
// array indexes here and in TPanelView. The unsigned char base works because the list stays well
// under 256 entries, which ParametersPanel.cpp also asserts before storing positions in a byte.
enum class PanelControl : unsigned char {
// Turns each X(name) line into "name," so the expansion below becomes the enumerator list. The
// trailing comma after the last entry is allowed in an enum. The helper is undefined right away so
// that its name cannot clash with the second expansion or leak into includers.
#define ZENTYR_PANEL_CONTROL_ENUMERATOR(name) name,
    // The second expansion, for kPanelControlNames, stringizes each name with #name in the same
    // order. So kPanelControlNames[static_cast<std::size_t>(Label_CPU)] is "Label_CPU", and a
    // renamed control changes its widget object name too.
    ZENTYR_PANEL_CONTROLS(ZENTYR_PANEL_CONTROL_ENUMERATOR)
#undef ZENTYR_PANEL_CONTROL_ENUMERATOR
};

// Every control's name, indexed by PanelControl.
inline constexpr std::string_view kPanelControlNames[] = {
#define ZENTYR_PANEL_CONTROL_NAME(name) #name,
    ZENTYR_PANEL_CONTROLS(ZENTYR_PANEL_CONTROL_NAME)
#undef ZENTYR_PANEL_CONTROL_NAME
};
// clang-format on
#undef ZENTYR_PANEL_CONTROLS

// Taken from the names array, which is built from the same list as the enum, so it equals the
// number of enumerators. ParametersPanel.cpp uses it to reserve item storage and in a
// static_assert that positions fit a byte.
inline constexpr std::size_t kPanelControlCount = std::size(kPanelControlNames);

// "Label_CPU".
constexpr const char* panelControlName(PanelControl control) {
    // The string_view was built from a string literal, so data() points at a null-terminated
    // literal with static lifetime, which is safe to hand to APIs that want a C string. There is
    // no bounds check: the argument must be a real enumerator, since a value cast from an
    // out-of-range integer would index past the array.
    return kPanelControlNames[static_cast<std::size_t>(control)].data();
}
// Same lookup without the C-string view, for callers that compare or concatenate names without a
// length scan.
constexpr std::string_view panelControlNameView(PanelControl control) {
    return kPanelControlNames[static_cast<std::size_t>(control)];
}

namespace controls {

using enum PanelControl;

// Resistances by damage type (EM, thermal, kinetic, explosive).
inline constexpr std::array<PanelControl, 4> Label_ShieldResists = {Label_ShieldEM, Label_ShieldThermal,
                                                                    Label_ShieldKinetic, Label_ShieldExplosive};
// Each array lists the labels in the same order as the TResists values they show: EM, thermal,
// kinetic, explosive. ParametersPanel.cpp's layer() pairs labels[i] with resists[i] by index.
// Label_Commanders likewise orders fleet, wing and squad to match the commander lines.
inline constexpr std::array<PanelControl, 4> Label_ArmorResists = {Label_ArmorEM, Label_ArmorThermal,
                                                                   Label_ArmorKinetic, Label_ArmorExplosive};
// Fleet, wing and squad commander lines by level.
inline constexpr std::array<PanelControl, 3> Label_Commanders = {Label_FleetCom, Label_WingCom, Label_SquadCom};

}  // namespace controls
}  // namespace zentyr
