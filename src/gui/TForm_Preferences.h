#pragma once

// The modal "Preferences" dialog. It edits a copy of the values
// (present/Preferences); the caller applies them on OK.

#include <QDialog>
#include <array>
#include <functional>

#include "present/Preferences.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentyr {

class TForm_Preferences : public QDialog {
    Q_OBJECT
public:
    TForm_Preferences(const PreferencesValues& values, QWidget* parent = nullptr);

    PreferencesValues values() const;
    // The colour chooser; tests replace it. Returns -1 on Cancel.
    std::function<std::int32_t(std::int32_t current)> chooseColour;

    QCheckBox* CheckBox_DPSReloads = nullptr;
    QCheckBox* CheckBox_ForceHighColor = nullptr;
    QCheckBox* CheckBox_Proxy = nullptr;
    QLineEdit* Edit_Server = nullptr;
    QLineEdit* Edit_Port = nullptr;
    QLabel* Label_Server = nullptr;
    QLabel* Label_Port = nullptr;
    QCheckBox* CheckBox_SlotGroups = nullptr;
    QCheckBox* CheckBox_ModuleColors = nullptr;
    std::array<QLabel*, 5> colourLabels{};
    std::array<QPushButton*, 5> colourPanels{};
    std::array<QPushButton*, 5> defaultButtons{};
    QCheckBox* CheckBox_Shortcuts = nullptr;
    QComboBox* ComboBox_PriceRate = nullptr;
    QCheckBox* CheckBox_Notification = nullptr;
    QCheckBox* CheckBox_Autosave = nullptr;  // null when the program has no autosave
    QPushButton* Button_OK = nullptr;
    QPushButton* Button_Cancel = nullptr;

    void setColour(int index, std::int32_t colour);
    std::int32_t colour(int index) const { return colours_[static_cast<std::size_t>(index)]; }
    void updateEnabled();

private:
    std::array<std::int32_t, 5> colours_{};
};

}  // namespace zentyr
