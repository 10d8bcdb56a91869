// TovOutlineModel: the tree box's items as Qt's tree model.
#include "widgets/TovOutlineModel.h"

// The pointer is the one createIndex stored, so the index must come from this model and its node
// must still exist.
OutlineNode *TovOutlineModel::NodeOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return const_cast<OutlineNode *>(items.Root());
    return static_cast<OutlineNode *>(index.internalPointer());
}

QModelIndex TovOutlineModel::IndexOf(const OutlineNode *node) const
{
    if (!node || node == items.Root())
        return {};
    // The row comes from the node itself, so it must match the node's place among its parent's
    // children.
    return createIndex(node->row, 0, const_cast<OutlineNode *>(node));
}

int TovOutlineModel::FullIndex(const QModelIndex &index) const
{
    return index.isValid() ? NodeOf(index)->full : -1;
}

OutlineNode *TovOutlineModel::Insert(OutlineNode *parent, int row, std::string text)
{
    // Views must hear of the new row before the list changes; `row` may run from 0 to the parent's
    // child count.
    beginInsertRows(IndexOf(parent), row, row);
    OutlineNode *node = items.Insert(parent, row, std::move(text));
    endInsertRows();
    return node;
}

OutlineNode *TovOutlineModel::Append(OutlineNode *parent, std::string text)
{
    // With three children, rows 0 to 2 are taken and the new item becomes row 3.
    return Insert(parent, static_cast<int>(parent->children.size()), std::move(text));
}

void TovOutlineModel::Remove(OutlineNode *node)
{
    // One row is announced even for a head, since its subtree goes with it; parent and row are
    // read while the node still exists.
    beginRemoveRows(IndexOf(node->parent), node->row, node->row);
    items.Remove(node);
    endRemoveRows();
}

void TovOutlineModel::Clear()
{
    // A reset invalidates every index handed out, persistent ones included.
    beginResetModel();
    items.Clear();
    endResetModel();
}

QModelIndex TovOutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    const OutlineNode *node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)]);
}

QModelIndex TovOutlineModel::parent(const QModelIndex &child) const
{
    // For a top-level item IndexOf returns an invalid index, which is how Qt denotes the root.
    return child.isValid() ? IndexOf(NodeOf(child)->parent) : QModelIndex();
}

int TovOutlineModel::rowCount(const QModelIndex &parent) const
{
    // An invalid parent has column -1, so it passes and counts the top-level items.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int TovOutlineModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Asked for every shown row of every layout: without the generic way through rowCount.
bool TovOutlineModel::hasChildren(const QModelIndex &parent) const
{
    return parent.column() <= 0 && !NodeOf(parent)->children.empty();
}

QVariant TovOutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return QString::fromStdString(NodeOf(index)->text);
}
