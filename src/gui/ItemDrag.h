#pragma once

// The drag format of items dragged out of a list of items (the fitting
// panel's market list) onto a setup window: the item kind code ("M" module,
// "D" drone, "B" booster, "I" implant) and the item's position in its
// database array, as text "M:123". The slot list accepts "M".

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <optional>

namespace zentyr {

inline const QString kItemDragMime = QStringLiteral("application/x-zentyr-item");

struct TItemDrag {
    char kind = 'M';
    int index = -1;
};

inline QMimeData* makeItemDrag(TItemDrag item) {
    auto* data = new QMimeData;
    data->setData(kItemDragMime, QByteArray(1, item.kind) + ':' + QByteArray::number(item.index));
    return data;
}

inline std::optional<TItemDrag> readItemDrag(const QMimeData* data) {
    if (!data || !data->hasFormat(kItemDragMime)) return std::nullopt;
    const QByteArray bytes = data->data(kItemDragMime);
    if (bytes.size() < 3 || bytes[1] != ':') return std::nullopt;
    bool ok = false;
    const int index = bytes.mid(2).toInt(&ok);
    if (!ok || index < 0) return std::nullopt;
    return TItemDrag{bytes[0], index};
}

}  // namespace zentyr
