/*
 * Fills a context menu with one submenu per skill in a TAffectingSkills, each listing the level
 * items as a checkable group. Choosing an item sets that skill's level on the character through
 * DocumentManager. Charge skills follow the plain skills, after a separator.
 */
#include "gui/AffectingSkillMenu.h"

#include <QActionGroup>
#include <QMenu>

#include "core/characters/SkillDatabase.h"
#include "gui/QtText.h"
#include "core/startup/Session.h"
#include "gui/DocumentManager.h"
#include "gui/ImageLists.h"
#include "gui/WindowServices.h"
#include "present/CharacterEditor.h"
#include "present/SetupWindow.h"

namespace zentyr {

void FillAffectingSkillMenu(QMenu& menu, const WindowServices& services, const TCharacter* character, const TAffectingSkills& skills) {
    menu.clear();
    const TSkillDatabase& db = services.session.skills;
    auto addSkill = [&](int index) {
        // Indexes outside the skill database are skipped without a menu entry.
        if (index < 0 || static_cast<std::size_t>(index) >= db.skills.size()) return;
        const auto i = static_cast<std::size_t>(index);
        // Without a character, or past its level list, the level counts as 0.
        const int level = character && i < character->skillLevels.size() ? character->skillLevels[i] : 0;
        QMenu* levels = menu.addMenu(toQt(db.skills[i].name));
        if (skillLevelIcon(level) >= 0) levels->setIcon(services.images.module(skillLevelIcon(level)));
        auto* group = new QActionGroup(levels);
        for (int l = 0; l < kSkillLevels; ++l) {
            QAction* a = levels->addAction(toQt(LevelItemCaption(l)));
            a->setCheckable(true);
            a->setChecked(l == CheckedLevelItem(level));
            group->addAction(a);
            DocumentManager& documents = services.documents;
            QObject::connect(a, &QAction::triggered, &documents, [&documents, character, index, l] {
                // The record is looked up again when the item fires, and nothing is set when
                // characterRecord returns null.
                if (TCharacter* c = documents.characterRecord(character)) documents.setSkillLevel(*c, index, l);
            });
        }
    };
    for (int index : skills.skills) addSkill(index);
    if (!skills.chargeSkills.empty()) {
        // The separator appears only when both lists have entries.
        if (!skills.skills.empty()) menu.addSeparator();
        for (int index : skills.chargeSkills) addSkill(index);
    }
}

}  // namespace zentyr
