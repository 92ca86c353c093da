#pragma once

// The characters a setup window's character box offers: "[Without skills]",
// then every character of the session in its order. One model feeds every
// box; it is reset when the list of characters changes.

#include <QAbstractListModel>

namespace zentyr {

class Session;
struct TCharacter;

class CharacterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CharacterListModel(Session& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the name; Qt::UserRole: the character (null for the first row) as quintptr.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const TCharacter* characterAt(int row) const;
    // The row of `character` (0, "[Without skills]", when it is not listed).
    int rowOf(const TCharacter* character) const;
    // The characters changed: every box shows the new list.
    void reload();

private:
    Session& session_;
};

}  // namespace zentyr
