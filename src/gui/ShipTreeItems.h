#pragma once

// Ship rows of the ship trees (the ship browser and the new-setups window):
// each row keeps a pointer to its ship in the first column's data.

#include <QTreeWidgetItem>
#include <QVariant>

#include "core/itemdb/Items.h"

namespace zentyr {

inline constexpr int kShipRole = Qt::UserRole + 1;

// The ship a row stands for; null for a class row, and for no row.
inline const TShip* shipOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return static_cast<const TShip*>(item->data(0, kShipRole).value<const void*>());
}

inline void setShipOf(QTreeWidgetItem* item, const TShip* ship) {
    item->setData(0, kShipRole, QVariant::fromValue(static_cast<const void*>(ship)));
}

}  // namespace zentyr
