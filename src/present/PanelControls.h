#pragma once

// The names of the setup window's parameters-panel controls: the panel pass
// (BuildParametersPanel) writes items by these names, the window's widgets
// carry them as object names, and the calculator prints them. Every name is
// written here once; kPanelControls lists them all (a test checks that each
// resolves to a widget of the real window).

#include <array>

namespace zentyr::controls {

// --- "Ship Resources"
inline constexpr const char* GroupBox_Resources = "GroupBox_Resources";
inline constexpr const char* Image_Turrets = "Image_Turrets";
inline constexpr const char* Label_Turrets = "Label_Turrets";
inline constexpr const char* Image_Launchers = "Image_Launchers";
inline constexpr const char* Label_Launchers = "Label_Launchers";
inline constexpr const char* Image_Calibration = "Image_Calibration";
inline constexpr const char* Label_Calibration = "Label_Calibration";
inline constexpr const char* Image_CPU = "Image_CPU";
inline constexpr const char* Label_CPU = "Label_CPU";
inline constexpr const char* ProgressBar_CPU = "ProgressBar_CPU";
inline constexpr const char* Label_CPUImp = "Label_CPUImp";
inline constexpr const char* Image_Powergrid = "Image_Powergrid";
inline constexpr const char* Label_Powergrid = "Label_Powergrid";
inline constexpr const char* ProgressBar_Powergrid = "ProgressBar_Powergrid";
inline constexpr const char* Label_PGImp = "Label_PGImp";
inline constexpr const char* Image_Drones = "Image_Drones";
inline constexpr const char* Label_Drones = "Label_Drones";
inline constexpr const char* Label_Bandwidth = "Label_Bandwidth";
inline constexpr const char* ProgressBar_Drones = "ProgressBar_Drones";

// --- "Ship Parameters": hit points and resistances
inline constexpr const char* GroupBox_Parameters = "GroupBox_Parameters";
inline constexpr const char* GroupBox_Resistances = "GroupBox_Resistances";
inline constexpr const char* GroupBox_Hitpoints = "GroupBox_Hitpoints";  // a label under the columns
inline constexpr const char* Image_EM = "Image_EM";
inline constexpr const char* Image_Thermal = "Image_Thermal";
inline constexpr const char* Image_Kinetic = "Image_Kinetic";
inline constexpr const char* Image_Explosive = "Image_Explosive";
inline constexpr const char* Image_Shield = "Image_Shield";
inline constexpr const char* Label_Shield = "Label_Shield";
inline constexpr const char* Image_Armor = "Image_Armor";
inline constexpr const char* Label_Armor = "Label_Armor";
inline constexpr const char* Image_Structure = "Image_Structure";
inline constexpr const char* Label_Structure = "Label_Structure";
// Resistances by damage type (EM, thermal, kinetic, explosive).
inline constexpr std::array<const char*, 4> Label_ShieldResists = {"Label_ShieldEM", "Label_ShieldThermal",
                                                                   "Label_ShieldKinetic", "Label_ShieldExplosive"};
inline constexpr std::array<const char*, 4> Label_ArmorResists = {"Label_ArmorEM", "Label_ArmorThermal",
                                                                  "Label_ArmorKinetic", "Label_ArmorExplosive"};

// --- capacitor, firepower, defence
inline constexpr const char* GroupBox_Capacitor = "GroupBox_Capacitor";
inline constexpr const char* Image_Capacitor = "Image_Capacitor";
inline constexpr const char* Label_Capacitor = "Label_Capacitor";
inline constexpr const char* Image_CapBalance = "Image_CapBalance";
inline constexpr const char* Label_CapConsumption = "Label_CapConsumption";
inline constexpr const char* Label_CapAddition = "Label_CapAddition";
inline constexpr const char* GroupBox_Firepower = "GroupBox_Firepower";
inline constexpr const char* Image_DPS = "Image_DPS";
inline constexpr const char* Label_DPS = "Label_DPS";
inline constexpr const char* Image_Volley = "Image_Volley";
inline constexpr const char* Label_Volley = "Label_Volley";
inline constexpr const char* GroupBox_Defence = "GroupBox_Defence";
inline constexpr const char* Image_Defence = "Image_Defence";
inline constexpr const char* Label_SustainableTank = "Label_SustainableTank";
inline constexpr const char* Label_ReinforcedTank = "Label_ReinforcedTank";

// --- targeting, mobility
inline constexpr const char* GroupBox_Targeting = "GroupBox_Targeting";
inline constexpr const char* Image_LockRange = "Image_LockRange";
inline constexpr const char* Label_LockRange = "Label_LockRange";
inline constexpr const char* Image_ScanRes = "Image_ScanRes";
inline constexpr const char* Label_ScanResolution = "Label_ScanResolution";
inline constexpr const char* Image_TargetCount = "Image_TargetCount";
inline constexpr const char* Label_TargetCount = "Label_TargetCount";
inline constexpr const char* Image_SensorStrength = "Image_SensorStrength";
inline constexpr const char* Label_SensorStrength = "Label_SensorStrength";
inline constexpr const char* GroupBox_Mobility = "GroupBox_Mobility";
inline constexpr const char* Image_Speed = "Image_Speed";
inline constexpr const char* Label_Speed = "Label_Speed";
inline constexpr const char* Image_AlignTime = "Image_AlignTime";
inline constexpr const char* Label_AlignTime = "Label_AlignTime";
inline constexpr const char* Image_WarpSpeed = "Image_WarpSpeed";
inline constexpr const char* Label_WarpSpeed = "Label_WarpSpeed";

// --- the lines under the columns
inline constexpr const char* Label_Signature = "Label_Signature";
inline constexpr const char* Label_Cargohold = "Label_Cargohold";
inline constexpr const char* Label_Price = "Label_Price";
inline constexpr const char* Label_FleetCom = "Label_FleetCom";
inline constexpr const char* Label_WingCom = "Label_WingCom";
inline constexpr const char* Label_SquadCom = "Label_SquadCom";
// Fleet, wing and squad commander lines by level.
inline constexpr std::array<const char*, 3> Label_Commanders = {Label_FleetCom, Label_WingCom, Label_SquadCom};

// --- controls of the setup window outside the panel that the pass writes
inline constexpr const char* Shape_Requirements = "Shape_Requirements";
inline constexpr const char* SpeedButton_ActiveDrones = "SpeedButton_ActiveDrones";
// The other two toggle buttons of the secondary list (their captions never change).
inline constexpr const char* SpeedButton_ProjectedEffects = "SpeedButton_ProjectedEffects";
inline constexpr const char* SpeedButton_Boosters = "SpeedButton_Boosters";

// Every name above.
inline constexpr std::array kPanelControls = {
    GroupBox_Resources, Image_Turrets, Label_Turrets, Image_Launchers, Label_Launchers, Image_Calibration,
    Label_Calibration, Image_CPU, Label_CPU, ProgressBar_CPU, Label_CPUImp, Image_Powergrid, Label_Powergrid,
    ProgressBar_Powergrid, Label_PGImp, Image_Drones, Label_Drones, Label_Bandwidth, ProgressBar_Drones,
    GroupBox_Parameters, GroupBox_Resistances, GroupBox_Hitpoints, Image_EM, Image_Thermal, Image_Kinetic,
    Image_Explosive, Image_Shield, Label_Shield, Image_Armor, Label_Armor, Image_Structure, Label_Structure,
    Label_ShieldResists[0], Label_ShieldResists[1], Label_ShieldResists[2], Label_ShieldResists[3],
    Label_ArmorResists[0], Label_ArmorResists[1], Label_ArmorResists[2], Label_ArmorResists[3],
    GroupBox_Capacitor, Image_Capacitor, Label_Capacitor, Image_CapBalance, Label_CapConsumption,
    Label_CapAddition, GroupBox_Firepower, Image_DPS, Label_DPS, Image_Volley, Label_Volley, GroupBox_Defence,
    Image_Defence, Label_SustainableTank, Label_ReinforcedTank, GroupBox_Targeting, Image_LockRange,
    Label_LockRange, Image_ScanRes, Label_ScanResolution, Image_TargetCount, Label_TargetCount,
    Image_SensorStrength, Label_SensorStrength, GroupBox_Mobility, Image_Speed, Label_Speed, Image_AlignTime,
    Label_AlignTime, Image_WarpSpeed, Label_WarpSpeed, Label_Signature, Label_Cargohold, Label_Price,
    Label_FleetCom, Label_WingCom, Label_SquadCom, Shape_Requirements, SpeedButton_ActiveDrones,
};

}  // namespace zentyr::controls
