// TovOutlineListView: the tree box, a single-selection QTreeView over a TovOutlineModel.
// Items keep their expanded flag also while hidden or childless; the view shows a head
// expanded when it has children and its flag is set. Rows are of one height, so the view
// lays out without measuring each. A selection queues "TVts", a double click or Enter
// "TVti", both with the full-list position.
#pragma once

#include <QTreeView>
#include <string>

#include "gui/TovWindow.h"
#include "platform/View.h"
#include "widgets/TovOutlineModel.h"

class TOV_EXPORT TovOutlineListView : public platform::Tracked<QTreeView>, public TovItemList
{
  public:
    // `horizontal`: the box has a horizontal bar, so the column is as wide as its texts.
    explicit TovOutlineListView(bool horizontal);
    ~TovOutlineListView() override;

    TovOutlineModel &Model() { return *model; }
    const OutlineList &Items() const { return model->Items(); }

    // Adds an item as child number `row` of `parent`; a head that gets its first child is
    // shown expanded if its flag says so.
    OutlineNode *Insert(OutlineNode *parent, int row, std::string text);
    void Remove(OutlineNode *node);
    void Clear();
    // Sets the item's expanded flag and shows it.
    void SetExpanded(OutlineNode *node, bool expanded);
    // Selects a shown item and scrolls it into view, queueing "TVts" like a click; null
    // deselects (no text).
    void Select(OutlineNode *node);
    // The selected item, or null.
    OutlineNode *Selected() const;

    int SelectedPosition() const override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void updateGeometries() override;

  private:
    void Send(const char *code);
    void Collapsed(const QModelIndex &index);
    void ShowExpanded(const OutlineNode *node);

    TovOutlineModel *model;
    bool quiet = false;
};
