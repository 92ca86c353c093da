#include "gui/AffectingSkillMenu.h"

#include <QActionGroup>
#include <QMenu>

#include "core/characters/SkillDatabase.h"
#include "gui/QtText.h"
#include "gui/TForm_Main.h"
#include "present/CharacterEditor.h"
#include "present/SetupWindow.h"

namespace zentyr {

void FillAffectingSkillMenu(QMenu& menu, TForm_Main& main, const TCharacter* character, const TAffectingSkills& skills) {
    menu.clear();
    const TSkillDatabase& db = main.session().skills;
    auto addSkill = [&](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= db.skills.size()) return;
        const auto i = static_cast<std::size_t>(index);
        const int level = character && i < character->skillLevels.size() ? character->skillLevels[i] : 0;
        QMenu* levels = menu.addMenu(toQt(db.skills[i].name));
        if (skillLevelIcon(level) >= 0) levels->setIcon(main.imageLists().module(skillLevelIcon(level)));
        auto* group = new QActionGroup(levels);
        for (int l = 0; l < kSkillLevels; ++l) {
            QAction* a = levels->addAction(toQt(LevelItemCaption(l)));
            a->setCheckable(true);
            a->setChecked(l == CheckedLevelItem(level));
            group->addAction(a);
            QObject::connect(a, &QAction::triggered, &main, [&main, character, index, l] {
                if (TCharacter* c = main.characterRecord(character)) main.SetCharacterSkillLevel(*c, index, l);
            });
        }
    };
    for (int index : skills.skills) addSkill(index);
    if (!skills.chargeSkills.empty()) {
        if (!skills.skills.empty()) menu.addSeparator();
        for (int index : skills.chargeSkills) addSkill(index);
    }
}

}  // namespace zentyr
