/*
 * Serves the session's character list to Qt views with an extra row 0 for "[Without skills]", so
 * row r holds character r - 1. characterAt and rowOf convert between rows and characters, and data
 * answers through characterAt. The model reads the session's vector directly and keeps no copy, so
 * reload only has to reset the model.
 */
#include "gui/CharacterListModel.h"

#include "core/characters/SkillDatabase.h"
#include "core/startup/Session.h"
#include "gui/QtText.h"
#include "present/SetupWindow.h"

namespace zentyr {

CharacterListModel::CharacterListModel(Session& session, QObject* parent)
    : QAbstractListModel(parent), session_(session) {}

int CharacterListModel::rowCount(const QModelIndex& parent) const {
    // One row more than there are characters, for "[Without skills]": three characters give four
    // rows.
    return parent.isValid() ? 0 : static_cast<int>(session_.skills.characters.size()) + 1;
}

const TCharacter* CharacterListModel::characterAt(int row) const {
    const auto& characters = session_.skills.characters;
    // Row 0 and rows past the end both give null. With three characters, rows 1 to 3 map to
    // indices 0 to 2, and row 4 is rejected.
    if (row < 1 || static_cast<std::size_t>(row) > characters.size()) return nullptr;
    return characters[static_cast<std::size_t>(row - 1)].get();
}

int CharacterListModel::rowOf(const TCharacter* character) const {
    const auto& characters = session_.skills.characters;
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (character && characters[i].get() == character) return static_cast<int>(i) + 1;
    return 0;
}

QVariant CharacterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TCharacter* character = characterAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return character ? toQt(character->name) : toQt(kWithoutSkills);
    if (role == Qt::UserRole) return QVariant::fromValue(reinterpret_cast<quintptr>(character));
    return {};
}

void CharacterListModel::reload() {
    beginResetModel();
    endResetModel();
}

}  // namespace zentyr
