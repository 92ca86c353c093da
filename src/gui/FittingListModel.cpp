/*
 * Presents a vector of FittingRow as a four-column table and builds each cell's answer from the
 * row only when a view asks. setRows swaps the whole vector inside a single model reset. rowAt is
 * the one bounds and ownership check that data and flags both go through.
 */
#include "gui/FittingListModel.h"

#include <QBrush>
#include <QColor>

#include "core/options/Options.h"
#include "gui/ImageLists.h"
#include "gui/QtText.h"

namespace zentyr {

FittingListModel::FittingListModel(const ImageLists& icons, const TOptions& options, QObject* parent)
    : QAbstractTableModel(parent), icons_(icons), options_(options) {}

void FittingListModel::setRows(std::vector<FittingRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const FittingRow* FittingListModel::rowAt(const QModelIndex& index) const {
    // Indexes from another model give null, and so do rows past the end that a view still holds
    // after a reset.
    if (!index.isValid() || index.model() != this) return nullptr;
    const auto i = static_cast<std::size_t>(index.row());
    return i < rows_.size() ? &rows_[i] : nullptr;
}

int FittingListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FittingListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant FittingListModel::data(const QModelIndex& index, int role) const {
    const FittingRow* r = rowAt(index);
    if (!r) return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (column) {
                case 0: return toQt(r->caption);
                case 1: return toQt(r->cpu);
                case 2: return toQt(r->power);
                case 3: return toQt(r->kindCode);
                default: return {};
            }
        case Qt::TextAlignmentRole:
            // Only the CPU and powergrid columns are right-aligned; the other columns use the
            // view's default alignment.
            if (column == 1 || column == 2) return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::DecorationRole:
            // A negative icon index means the row has no icon.
            if (column == 0 && r->icon >= 0) return icons_.module(r->icon);
            return {};
        case Qt::BackgroundRole:
            if (const auto colour = FittingRowColour(options_, *r)) {
                const std::int32_t c = *colour;
                // The packed colour keeps red in the low byte, green in the next byte and blue in
                // the third. For example, 0x336699 gives red 0x99, green 0x66 and blue 0x33. When
                // FittingRowColour gives no value, the view's default background is used.
                return QBrush(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            }
            return {};
        case kRowRole:
            // Only column 0 carries the row number, as a qulonglong.
            if (column == 0) return static_cast<qulonglong>(index.row());
            return {};
        default: return {};
    }
}

QVariant FittingListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    switch (role) {
        // Only the name column has a caption. The CPU and powergrid headers show an icon and a
        // tool tip instead.
        case Qt::DisplayRole: return section == 0 ? QStringLiteral("Name") : QString();
        case Qt::DecorationRole:
            if (section == 1) return icons_.module(19);  // CPU
            if (section == 2) return icons_.module(20);  // powergrid
            return {};
        case Qt::ToolTipRole:
            if (section == 1) return QStringLiteral("CPU");
            if (section == 2) return QStringLiteral("Powergrid");
            return {};
        default: return {};
    }
}

Qt::ItemFlags FittingListModel::flags(const QModelIndex& index) const {
    if (!rowAt(index)) return Qt::NoItemFlags;
    // Every valid row can be selected and is enabled, but no row is ever editable.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace zentyr
