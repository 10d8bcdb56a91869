// TovOutlineModel: Qt's tree model over an OutlineList. A model index carries its node, so
// a full-list position finds its index (IndexAt) and an index its position (FullIndex)
// through the list's numbering, without a walk. Changes go through the model, which tells
// its views.
#pragma once

#include <QAbstractItemModel>
#include <string>

#include "platform/Export.h"
#include "widgets/OutlineList.h"

class TOV_EXPORT TovOutlineModel : public QAbstractItemModel
{
  public:
    using QAbstractItemModel::QAbstractItemModel;

    const OutlineList &Items() const { return items; }
    OutlineList &Items() { return items; }

    // The node of an index (the root for an invalid one) and the index of a node (invalid
    // for the root).
    OutlineNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const OutlineNode *node) const;
    // The index of the item at a 0-based full-list position (invalid outside the list) and
    // the full-list position of an index (-1 for an invalid one).
    QModelIndex IndexAt(long full) const { return IndexOf(items.At(full)); }
    int FullIndex(const QModelIndex &index) const;

    // Adds an item as child number `row` of `parent`.
    OutlineNode *Insert(OutlineNode *parent, int row, std::string text);
    // Adds an item as the last child of `parent`.
    OutlineNode *Append(OutlineNode *parent, std::string text);
    // Removes the item and everything under it.
    void Remove(OutlineNode *node);
    void Clear();

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

  private:
    OutlineList items;
};
