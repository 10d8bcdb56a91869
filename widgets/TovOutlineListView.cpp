// TovOutlineListView: the tree box's view and how its heads open and close.
#include "widgets/TovOutlineListView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "widgets/TovScrollView.h"

TovOutlineListView::TovOutlineListView(bool horizontal) : model(new TovOutlineModel(this))
{
    setModel(model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (horizontal) {
        header()->setStretchLastSection(false);
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    }
    viewport()->setMouseTracking(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                if (!quiet && !selected.isEmpty())
                    Send("TVts");
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Send("TVti"); });
    // The user opens and closes heads with the mouse and the keys: the flags follow.
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { model->NodeOf(index)->expanded = true; });
    connect(this, &QTreeView::collapsed, this, &TovOutlineListView::Collapsed);
}

// The views' own teardown may still move the selection; nothing of this class may hear it.
TovOutlineListView::~TovOutlineListView()
{
    disconnect(selectionModel(), nullptr, this, nullptr);
}

void TovOutlineListView::Send(const char *code)
{
    if (auto *owner = dynamic_cast<TovWindow *>(window()))
        owner->MessageReceived(code, this);
}

// A head closes over the selected item: the selection moves up to the head, since a hidden
// item can not stay selected (queueing "TVts" when the user closed it).
void TovOutlineListView::Collapsed(const QModelIndex &index)
{
    OutlineNode *head = model->NodeOf(index);
    head->expanded = false;
    if (OutlineNode *selected = Selected(); selected && OutlineList::Under(selected, head))
        Select(head);
}

// The program opens or closes a head: a selection that moves up to it queues nothing.
void TovOutlineListView::ShowExpanded(const OutlineNode *node)
{
    if (node->children.empty())
        return;
    quiet = true;
    if (node->expanded)
        expand(model->IndexOf(node));
    else
        collapse(model->IndexOf(node));
    quiet = false;
}

OutlineNode *TovOutlineListView::Insert(OutlineNode *parent, int row, std::string text)
{
    quiet = true;
    OutlineNode *node = model->Insert(parent, row, std::move(text));
    quiet = false;
    if (parent->level >= 0 && parent->children.size() == 1)
        ShowExpanded(parent);
    return node;
}

// A removed selected item leaves nothing selected: the view would select a neighbour of
// the selected or the current item it loses.
void TovOutlineListView::Remove(OutlineNode *node)
{
    auto goes = [node](const OutlineNode *item) {
        return item && (item == node || OutlineList::Under(item, node));
    };
    if (goes(Selected()))
        selectionModel()->clearSelection();
    if (currentIndex().isValid() && goes(model->NodeOf(currentIndex())))
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    quiet = true;
    model->Remove(node);
    quiet = false;
}

void TovOutlineListView::Clear()
{
    quiet = true;
    model->Clear();
    quiet = false;
}

void TovOutlineListView::SetExpanded(OutlineNode *node, bool expanded)
{
    node->expanded = expanded;
    ShowExpanded(node);
}

void TovOutlineListView::Select(OutlineNode *node)
{
    if (!node) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model->IndexOf(node);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

OutlineNode *TovOutlineListView::Selected() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : model->NodeOf(selected.first());
}

int TovOutlineListView::SelectedPosition() const
{
    const OutlineNode *node = Selected();
    return node ? node->full + 1 : 0;
}

void TovOutlineListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Send("TVti");
        event->accept();
        return;
    }
    Tracked<QTreeView>::keyPressEvent(event);
}

void TovOutlineListView::updateGeometries()
{
    Tracked<QTreeView>::updateGeometries();
    if (auto *frame = dynamic_cast<TovScrollView *>(parentWidget()))
        frame->Sync();
}
