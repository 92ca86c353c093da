// The setup window's menus: the slot list's slot and column menus and the
// panel's damage-profile and lock-time menus.
#include "gui/TForm_Setups.h"

#include <QActionGroup>
#include <QMenu>

#include "core/characters/SkillDatabase.h"
#include "gui/AffectingSkillMenu.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SlotList.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "gui/WindowRequests.h"
#include "present/ContextFigures.h"
#include "present/ItemInfo.h"
#include "present/ParametersPanel.h"
#include "present/SetupWindow.h"
#include "present/Suggestions.h"

namespace zentyr {

void TForm_Setups::showColumnMenu(int column, QPoint globalPos) {
    // Column numbers outside 0..kSlotColumns-1 are ignored before anything indexes
    // setupsColumnSizes.
    if (column < 0 || column >= kSlotColumns) return;
    TOptions& options = services_.session.options;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_Columns"));
    auto* group = new QActionGroup(&menu);
    // The checked entry comes from the mode stored for this column. Each action's data holds its
    // index, 0 to 2, which maps back to TColumnMode.
    const TColumnMode current = columnMode(options.setupsColumnSizes[static_cast<std::size_t>(column)]);
    for (int m = 0; m < 3; ++m) {
        QAction* a = menu.addAction(toQt(kColumnMenuCaptions[static_cast<std::size_t>(m)]));
        a->setCheckable(true);
        a->setChecked(static_cast<int>(current) == m);
        a->setData(m);
        group->addAction(a);
    }
    // exec returns null when the menu is dismissed without a choice.
    QAction* chosen = menu.exec(globalPos);
    if (!chosen) return;
    // The current widths are passed along with the chosen mode so chooseColumnMode can store the
    // option for this column. slotColumnsChanged then lets every open window resize its columns.
    chooseColumnMode(options.setupsColumnSizes, column, static_cast<TColumnMode>(chosen->data().toInt()),
                     slotList_->columnWidths());
    options.modified = true;
    if (document_->manager()) Q_EMIT document_->manager()->slotColumnsChanged();
}

void TForm_Setups::showSlotMenu(const QPoint& globalPos) {
    if (!setup()) return;
    Session& s = services_.session;
    const std::vector<int> selected = slotList_->selectedSlots();
    // selected holds slot indices, and the first one also feeds the single-slot entries: info,
    // charge info and market group.
    const TSlot* first = selected.empty() ? nullptr : &setup()->slots[static_cast<std::size_t>(selected.front())];
    std::vector<const TModule*> modules;
    bool anyCharge = false;
    for (int slot : selected) {
        const TSlot& sl = setup()->slots[static_cast<std::size_t>(slot)];
        if (sl.module) modules.push_back(sl.module);
        if (sl.module && sl.charge) anyCharge = true;
    }
    TAffectingSkills skills;
    // Affecting skills come from the ship when no slot is selected, and from the module and its
    // charge when exactly one fitted slot is. Otherwise the list stays empty.
    if (selected.empty()) skills = shipAffectingSkills(s.skills, *ship_);
    else if (selected.size() == 1 && first->module) skills = moduleAffectingSkills(s.skills, *ship_, *first->module, first->charge);

    // slotMenuView turns these flags into the captions, visibility and enabled state of the
    // entries.
    TSlotMenuInputs in;
    in.selected = static_cast<int>(selected.size());
    in.firstHasModule = first && first->module;
    in.firstHasCharge = first && first->module && first->charge;
    in.anyModule = !modules.empty();
    in.hasCharacter = character() != nullptr;
    in.skillsListed = !skills.empty();
    const TSlotMenuView view = slotMenuView(in);

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_Slots"));
    // -1 stands for "no slot", and then the info entry shows the ship's info.
    const int firstSlot = selected.empty() ? -1 : selected.front();
    QAction* info = menu.addAction(toQt(view.infoCaption));
    info->setEnabled(view.infoEnabled);
    connect(info, &QAction::triggered, this, [this, firstSlot] {
        if (auto r = firstSlot < 0 ? ShipInfoOf(*context()) : ModuleInfoOf(*context(), firstSlot)) services_.requests.showInfo(*r);
    });
    QAction* chargeInfo = menu.addAction(QStringLiteral("Show Charge Info"));
    chargeInfo->setVisible(view.chargeInfoVisible);
    connect(chargeInfo, &QAction::triggered, this, [this, firstSlot] {
        if (auto r = ChargeInfoOf(*context(), firstSlot)) services_.requests.showInfo(*r);
    });
    // One slot, empty or fitted: the modules it would take, ranked.
    QAction* suggest = menu.addAction(toQt(kSuggestModulesCaption));
    suggest->setObjectName(QStringLiteral("Action_SuggestModules"));
    suggest->setShortcut(QKeySequence(toQt(kSuggestModulesShortcut)));
    suggest->setEnabled(selected.size() == 1);
    connect(suggest, &QAction::triggered, this, [this, firstSlot] { services_.requests.openSuggestions(*this, firstSlot); });
    QAction* market = menu.addAction(QStringLiteral("Open Market Group"));
    market->setVisible(view.marketVisible);
    market->setEnabled(view.marketEnabled && services_.requests.opensMarketGroups());
    // The market action is connected only when the first slot has a module. Otherwise triggering
    // it does nothing.
    if (first && first->module) {
        const std::int64_t group = first->module->marketGroup;
        connect(market, &QAction::triggered, this, [this, group] { services_.requests.openMarketGroup(group); });
    }
    if (view.skillVisible) {
        QMenu* skillMenu = menu.addMenu(QStringLiteral("Change Affecting Skill"));
        skillMenu->setEnabled(view.skillEnabled);
        FillAffectingSkillMenu(*skillMenu, services_, character(), skills);
    }
    menu.addSeparator();
    if (first && first->module) {
        // Charges are offered for all selected modules together. A "None" entry appears only when
        // offered, and it clears the charge on the selection.
        const TChargeOffer offer = chargesOffered(modules, anyCharge, s.charges, s.keywords);
        if (offer.offerNone) {
            QAction* none = menu.addAction(QStringLiteral("None"));
            none->setData(-1);
            connect(none, &QAction::triggered, this, [this] { setChargeOnSelection(nullptr); });
        }
        for (const TChargeMenuGroup& g : offer.groups) {
            QMenu* sub = menu.addMenu(toQt(g.name));
            for (const TCharge* charge : g.charges) {
                QAction* a = sub->addAction(toQt(charge->name));
                connect(a, &QAction::triggered, this, [this, charge] { setChargeOnSelection(charge); });
            }
        }
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Remove Module"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setVisible(view.removeVisible);
    remove->setEnabled(view.removeEnabled);
    connect(remove, &QAction::triggered, this, [this] { removeSelectedModules(); });
    // exec blocks until the menu closes, and triggered lambdas run inside it. That keeps the
    // captured charge pointers and this form in use only while the menu exists.
    menu.exec(globalPos);
}

// A null profile means the uniform damage entry.
void TForm_Setups::setDamageProfile(const TDamageProfile* profile) {
    damageProfile_ = profile;
    UpdateParameters();
    Q_EMIT panelSettingsChanged();
}

void TForm_Setups::setDefenceMode(int mode) {
    defenceMode_ = mode;
    UpdateParameters();
    Q_EMIT panelSettingsChanged();
}

void TForm_Setups::showDamageProfileMenu(const QPoint& globalPos) {
    TDamageProfileList& profiles = services_.session.options.damageProfiles;
    const TDamageProfileMenu model = damageProfileMenu(profiles, damageProfile_, defenceMode_);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_DamageProfiles"));
    // The action group makes the uniform entry and the profiles exclusive, so only one shows as
    // checked.
    auto* group = new QActionGroup(&menu);
    QAction* uniform = menu.addAction(toQt(model.uniform.caption));
    uniform->setCheckable(true);
    uniform->setChecked(model.uniform.checked);
    group->addAction(uniform);
    connect(uniform, &QAction::triggered, this, [this] { setDamageProfile(nullptr); });
    for (const TMenuItemView& item : model.profiles) {
        QAction* a = menu.addAction(toQt(item.caption));
        a->setCheckable(true);
        a->setChecked(item.checked);
        a->setEnabled(item.enabled);
        group->addAction(a);
        const int tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] {
            // tag indexes the profile list when the action is triggered. at() throws when the list
            // has shrunk below it.
            setDamageProfile(services_.session.options.damageProfiles.at(static_cast<std::size_t>(tag)));
        });
    }
    menu.addSeparator();
    QAction* edit = menu.addAction(QStringLiteral("Edit custom profiles..."));
    edit->setEnabled(services_.requests.editsDamageProfiles());
    connect(edit, &QAction::triggered, this, [this] { services_.requests.editDamageProfiles(this); });
    QMenu* show = menu.addMenu(QStringLiteral("Show Defence"));
    auto* modes = new QActionGroup(show);
    for (const TMenuItemView& item : model.defence) {
        QAction* a = show->addAction(toQt(item.caption));
        a->setCheckable(true);
        a->setChecked(item.checked);
        modes->addAction(a);
        const int mode = item.tag;
        connect(a, &QAction::triggered, this, [this, mode] { setDefenceMode(mode); });
    }
    menu.exec(globalPos);
}

// A signature and a target are exclusive: choosing a signature clears the target, and choosing a
// target below sets the signature to 0. A signature of 0 is the "sensor resolution" entry.
void TForm_Setups::setLockSignature(double signature) {
    lockSignature_ = signature;
    document_->setLockTarget(nullptr);
    UpdateParameters();
    Q_EMIT panelSettingsChanged();
}

void TForm_Setups::setLockTarget(TForm_Setups* target) {
    document_->setLockTarget(target ? target->document() : nullptr);
    if (target) lockSignature_ = 0;
    UpdateParameters();
    Q_EMIT panelSettingsChanged();
}

void TForm_Setups::showLockSpeedMenu(const QPoint& globalPos) {
    const TPanelKeywords& k = services_.panelKeywords;
    std::vector<TLockSpeedTarget> targets;
    std::vector<SetupDocument*> documents;
    // Without a manager there are no other documents to offer, so no menu opens.
    if (!document_->manager()) return;
    for (SetupDocument* d : document_->manager()->documents()) {
        if (!d->setup()) continue;
        TLockSpeedTarget t;
        t.shipName = d->setup()->ship->name;
        t.setupName = d->setup()->name;
        t.signatureRadius = d->context()->shipAttribute(k.signatureRadius);
        t.current = document_->lockTarget() == d;
        targets.push_back(t);
        // targets lists every document with a setup, but documents keeps only those with a
        // positive signature radius. The loop below pairs model.setups with documents by position
        // and stops at the shorter list.
        if (t.signatureRadius > 0) documents.push_back(d);
    }
    const TLockSpeedMenu model =
        lockSpeedMenu(context()->shipAttribute(k.scanResolution), lockSignature_, lockTarget() != nullptr, targets);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_LockSpeed"));
    QAction* sensor = menu.addAction(toQt(model.sensorResolution.caption));
    sensor->setCheckable(true);
    sensor->setChecked(model.sensorResolution.checked);
    connect(sensor, &QAction::triggered, this, [this] { setLockSignature(0); });
    QMenu* presets = menu.addMenu(QStringLiteral("Show lock time on preset"));
    presets->setEnabled(model.presetsEnabled);
    for (const TMenuItemView& item : model.presets) {
        // A "-" caption marks a separator in the preset list.
        if (item.caption == "-") {
            presets->addSeparator();
            continue;
        }
        QAction* a = presets->addAction(toQt(item.caption));
        a->setCheckable(true);
        a->setChecked(item.checked);
        const int tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] { setLockSignature(tag); });
    }
    QMenu* setups = menu.addMenu(QStringLiteral("Show lock time on setup"));
    setups->setEnabled(model.setupsEnabled);
    for (std::size_t i = 0; i < model.setups.size() && i < documents.size(); ++i) {
        QAction* a = setups->addAction(toQt(model.setups[i].caption));
        a->setCheckable(true);
        a->setChecked(model.setups[i].checked);
        // The QPointer skips a document that closed while the menu was open.
        QPointer<SetupDocument> target = documents[i];
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) setLockTarget(of(target));
        });
    }
    menu.exec(globalPos);
}

// cpu picks the CPU or the powergrid implant figure on the panel. A percent of 0 means no implant
// applies. The implant is looked up by the name built from the percent and set on the character
// record that the document manager holds.
void TForm_Setups::Label_ImpClick(bool cpu) {
    const TCharacter* ch = character();
    if (!ch) return;
    const int percent = cpu ? panelView_.cpuImplantPercent : panelView_.powergridImplantPercent;
    if (percent == 0) return;
    const std::string name = cpu ? cpuImplantName(percent) : powergridImplantName(percent);
    const TImplant* implant = services_.session.skills.findImplant(name);
    if (!implant) return;
    if (TCharacter* c = services_.documents.characterRecord(ch)) services_.documents.setImplant(*c, implant->slot, implant);
}

}  // namespace zentyr
