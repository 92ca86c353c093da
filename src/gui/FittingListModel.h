#pragma once

// The fitting panel's item list as a table model: the rows present/ computed
// (name, CPU, powergrid, kind code), asked for only as the view paints them.
// A fill of thousands of rows is one reset, not thousands of items made and
// thrown away.

#include <QAbstractTableModel>
#include <vector>

#include "present/FittingPanel.h"

namespace zentyr {

class ImageLists;
struct TOptions;

class FittingListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Column 0 also answers this role with the row's index in rows().
    static constexpr int kRowRole = Qt::UserRole + 1;
    static constexpr int kColumns = 4;  // name, CPU, powergrid, kind code (hidden)

    // The options decide the row colours; both outlive the model.
    FittingListModel(const ImageLists& icons, const TOptions& options, QObject* parent = nullptr);

    const std::vector<FittingRow>& rows() const { return rows_; }
    // Replaces every row (the view loses its selection and current row).
    void setRows(std::vector<FittingRow> rows);
    // The row of an index of this model; nullptr for any other.
    const FittingRow* rowAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ImageLists& icons_;
    const TOptions& options_;
    std::vector<FittingRow> rows_;
};

}  // namespace zentyr
