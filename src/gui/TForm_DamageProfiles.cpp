/*
 * Edits the damage type ratio profiles held in the options: a combo box picks the profile, a tool
 * button with a menu creates, renames or deletes one, and four line edits hold its EM, thermal,
 * kinetic and explosive shares. fillChoice refills the combo box and choiceChanged loads the
 * picked profile into the fields; the filling_ flag is raised around both so that the signals
 * fired by their own updates are ignored. A field edit is checked by acceptDamageShareText,
 * written into the profile and announced through profileChanged, while a rejected edit is reverted
 * to the last accepted text kept in accepted_. Every change marks the options as modified.
 */
#include "gui/TForm_DamageProfiles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/options/Options.h"
#include "gui/QtText.h"
#include "gui/TForm_NewRename.h"

namespace zentyr {

namespace {
// Captions of the four rows, in the same order as the profile's em, thermal, kinetic and explosive
// members that the field index selects in choiceChanged and fieldEdited.
constexpr const char* kFieldNames[4] = {"EM:", "Thermal:", "Kinetic:", "Explosive:"};
}

TForm_DamageProfiles::TForm_DamageProfiles(TOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QStringLiteral("TForm_DamageProfiles"));
    setWindowTitle(QStringLiteral("Damage type ratio profiles"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QWidget(this);
    ComboBox_Profiles = new QComboBox(top);
    ComboBox_Profiles->setObjectName(QStringLiteral("ComboBox_Profiles"));
    ComboBox_Profiles->setMinimumWidth(180);
    ToolButton_Profiles = new QToolButton(top);
    ToolButton_Profiles->setObjectName(QStringLiteral("ToolButton_Profiles"));
    ToolButton_Profiles->setText(QStringLiteral("Create new profile"));
    // A click on the button itself creates a profile (connected below); only its arrow opens the
    // menu.
    ToolButton_Profiles->setPopupMode(QToolButton::MenuButtonPopup);
    PopupMenu_Profiles = new QMenu(ToolButton_Profiles);
    connect(PopupMenu_Profiles->addAction(QStringLiteral("New profile")), &QAction::triggered, this,
            &TForm_DamageProfiles::newProfile);
    QAction* rename = PopupMenu_Profiles->addAction(QStringLiteral("Rename profile"));
    rename->setObjectName(QStringLiteral("RenameProfile"));
    connect(rename, &QAction::triggered, this, &TForm_DamageProfiles::renameProfile);
    QAction* del = PopupMenu_Profiles->addAction(QStringLiteral("Delete profile"));
    del->setObjectName(QStringLiteral("DeleteProfile"));
    connect(del, &QAction::triggered, this, &TForm_DamageProfiles::deleteProfile);
    ToolButton_Profiles->setMenu(PopupMenu_Profiles);
    connect(ToolButton_Profiles, &QToolButton::clicked, this, &TForm_DamageProfiles::newProfile);
    // The top strip has no layout; resizeEvent places the combo box and the tool button inside it
    // by hand.
    top->setFixedHeight(30);
    layout->addWidget(top);

    GroupBox_Settings = new QGroupBox(QStringLiteral("Profile settings"), this);
    auto* grid = new QGridLayout(GroupBox_Settings);
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QLatin1String(kFieldNames[i]), GroupBox_Settings), i, 0);
        fields_[static_cast<std::size_t>(i)] = new QLineEdit(GroupBox_Settings);
        fields_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Edit_Share%1").arg(i));
        fields_[static_cast<std::size_t>(i)]->setFixedWidth(70);
        grid->addWidget(fields_[static_cast<std::size_t>(i)], i, 1);
        labels_[static_cast<std::size_t>(i)] = new QLabel(QStringLiteral("what is 0% of 0 damage in total"), GroupBox_Settings);
        grid->addWidget(labels_[static_cast<std::size_t>(i)], i, 2);
        // Each field passes its own row index, which picks both the profile member and the
        // accepted_ entry.
        connect(fields_[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this, [this, i] { fieldEdited(i); });
    }
    layout->addWidget(GroupBox_Settings);
    connect(ComboBox_Profiles, &QComboBox::currentIndexChanged, this, &TForm_DamageProfiles::choiceChanged);
    // Rename and Delete are enabled or disabled each time the menu opens, because whether a
    // profile is selected can change in between.
    connect(PopupMenu_Profiles, &QMenu::aboutToShow, this, &TForm_DamageProfiles::updateMenu);

    // Selects the first profile, or none when the list is empty; choiceChanged is called by hand
    // because fillChoice suppresses the signal it would otherwise get.
    fillChoice(options_.damageProfiles.empty() ? nullptr : options_.damageProfiles.at(0));
    choiceChanged();
    resize(400, 190);
}

void TForm_DamageProfiles::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // With the combo box held at its 180-pixel minimum width, the tool button below starts at x =
    // 180 + 17 = 197.
    ComboBox_Profiles->setGeometry(0, 2, ComboBox_Profiles->minimumWidth(), 24);
    // The tool bar starts 17 pixels after the choice.
    ToolButton_Profiles->setGeometry(ComboBox_Profiles->width() + 17, 2, 150, 24);
}

void TForm_DamageProfiles::fillChoice(const TDamageProfile* select) {
    // Clearing and refilling the combo box fires currentIndexChanged; filling_ makes choiceChanged
    // ignore those, so callers that want the fields loaded call it themselves.
    filling_ = true;
    ComboBox_Profiles->clear();
    int index = -1, n = 0;
    for (const TDamageProfile& p : options_.damageProfiles) {
        ComboBox_Profiles->addItem(toQt(p.name));
        if (&p == select) index = n;
        ++n;
    }
    // A select that is null or not in the list falls back to the first entry; with no profiles the
    // index stays -1 and nothing is selected.
    ComboBox_Profiles->setCurrentIndex(index < 0 && n > 0 ? 0 : index);
    filling_ = false;
}

void TForm_DamageProfiles::choiceChanged() {
    if (filling_) return;
    const int index = ComboBox_Profiles->currentIndex();
    // Index -1, from an empty combo box, leaves no current profile.
    current_ = index >= 0 ? options_.damageProfiles.at(static_cast<std::size_t>(index)) : nullptr;
    // Setting the texts below fires textChanged; filling_ stops fieldEdited from treating them as
    // user edits.
    filling_ = true;
    if (current_) {
        const std::array<float, 4> shares = {current_->em, current_->thermal, current_->kinetic, current_->explosive};
        for (std::size_t i = 0; i < 4; ++i) {
            // The formatted text becomes the accepted one, so a later rejected edit reverts to it.
            accepted_[i] = formatDamageShare(shares[i]);
            fields_[i]->setText(toQt(accepted_[i]));
        }
        GroupBox_Settings->setEnabled(true);
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            accepted_[i] = "0";
            fields_[i]->setText(QStringLiteral("0"));
        }
        // Without a profile the fields show zeros and cannot be edited.
        GroupBox_Settings->setEnabled(false);
    }
    filling_ = false;
    updateLabels();
}

void TForm_DamageProfiles::fieldEdited(int index) {
    if (filling_ || !current_) return;
    const auto i = static_cast<std::size_t>(index);
    const std::string text = fromQt(fields_[i]->text());
    const std::optional<float> share = acceptDamageShareText(text);
    // A rejected text is put back to the last accepted one, with filling_ raised so that the
    // revert does not re-enter this method.
    if (!share) {
        filling_ = true;
        fields_[i]->setText(toQt(accepted_[i]));
        filling_ = false;
        return;
    }
    accepted_[i] = text;
    // Ordered like kFieldNames, so field 2 writes the kinetic share.
    float* target[4] = {&current_->em, &current_->thermal, &current_->kinetic, &current_->explosive};
    *target[i] = *share;
    options_.modified = true;
    updateLabels();
    Q_EMIT profileChanged(current_);
}

void TForm_DamageProfiles::updateLabels() {
    const std::array<std::string, 4> texts =
        current_ ? damageShareLabelTexts(current_->em, current_->thermal, current_->kinetic, current_->explosive)
                 : damageShareLabelTexts(0, 0, 0, 0);
    for (std::size_t i = 0; i < 4; ++i) labels_[i]->setText(toQt(texts[i]));
}

void TForm_DamageProfiles::updateMenu() {
    // Finds the two actions by the object names given to them in the constructor.
    PopupMenu_Profiles->findChild<QAction*>(QStringLiteral("RenameProfile"))->setEnabled(current_ != nullptr);
    PopupMenu_Profiles->findChild<QAction*>(QStringLiteral("DeleteProfile"))->setEnabled(current_ != nullptr);
}

void TForm_DamageProfiles::newProfile() {
    std::optional<std::string> name;
    // askName, when set, replaces the dialog; either way an empty optional means Cancel and
    // nothing is created.
    if (askName) name = askName(false, {});
    else if (auto r = TForm_NewRename_ShowNewDamageProfileDialog(this, options_.damageProfiles); r.accepted) name = r.text;
    if (!name) return;
    // The new profile starts with all four shares at zero.
    TDamageProfile* created = options_.damageProfiles.AddDamageProfile(*name, 0, 0, 0, 0);
    options_.modified = true;
    // Selects the new profile, then loads its fields.
    fillChoice(created);
    choiceChanged();
}

void TForm_DamageProfiles::renameProfile() {
    if (!current_) return;
    std::optional<std::string> name;
    if (askName) name = askName(true, current_->name);
    else if (auto r = TForm_NewRename_ShowRenameDamageProfileDialog(this, options_.damageProfiles, current_->name);
             r.accepted)
        name = r.text;
    if (!name) return;
    // Longer names are cut to kDamageProfileNameMax characters.
    current_->name = name->substr(0, kDamageProfileNameMax);
    options_.modified = true;
    // Refills the captions with the new name and keeps the same profile selected; current_ does
    // not change, so the fields need no reload.
    fillChoice(current_);
    Q_EMIT profileChanged(current_);
}

void TForm_DamageProfiles::deleteProfile() {
    if (!current_) return;
    // Emitted before the deletion so that listeners can still match the pointer and drop it.
    Q_EMIT profileDeleting(current_);
    options_.damageProfiles.DeleteDamageProfile(current_);
    // Cleared before fillChoice so that nothing here refers to the deleted profile.
    current_ = nullptr;
    options_.modified = true;
    // The first remaining profile, if any, becomes current through choiceChanged.
    fillChoice(nullptr);
    choiceChanged();
}

}  // namespace zentyr
