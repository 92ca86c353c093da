#pragma once

// "Damage type ratio profiles": the profile choice with its New / Rename /
// Delete menu and the four share fields with their "what is N% of T damage
// in total" labels. Edits go straight into the options' profile list.

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace zentyr {

struct TOptions;
struct TDamageProfile;

class TForm_DamageProfiles : public QDialog {
    Q_OBJECT
public:
    explicit TForm_DamageProfiles(TOptions& options, QWidget* parent = nullptr);

    // The name dialog; tests replace it. Returns nothing on Cancel.
    std::function<std::optional<std::string>(bool rename, const std::string& current)> askName;

    void newProfile();
    void renameProfile();
    void deleteProfile();

    QComboBox* choice() const { return ComboBox_Profiles; }
    QGroupBox* settings() const { return GroupBox_Settings; }
    QLineEdit* field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
    QLabel* label(int i) const { return labels_[static_cast<std::size_t>(i)]; }
    QMenu* menu() const { return PopupMenu_Profiles; }
    const TDamageProfile* current() const { return current_; }

Q_SIGNALS:
    // The shares or the name of a profile were changed (setup windows using
    // it show their figures again).
    void profileChanged(const TDamageProfile* profile);
    // A profile is about to be deleted (setup windows using it fall back to uniform).
    void profileDeleting(const TDamageProfile* profile);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillChoice(const TDamageProfile* select);
    void choiceChanged();
    void fieldEdited(int index);
    void updateLabels();
    void updateMenu();

    TOptions& options_;
    TDamageProfile* current_ = nullptr;
    std::array<std::string, 4> accepted_;
    bool filling_ = false;
    QComboBox* ComboBox_Profiles = nullptr;
    QToolButton* ToolButton_Profiles = nullptr;
    QMenu* PopupMenu_Profiles = nullptr;
    QGroupBox* GroupBox_Settings = nullptr;
    std::array<QLineEdit*, 4> fields_{};
    std::array<QLabel*, 4> labels_{};
};

}  // namespace zentyr
