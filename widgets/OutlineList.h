// OutlineList: the items of a tree box as a tree of nodes together with its full list,
// every item in display order, also those hidden under a collapsed head. The full list is
// a vector of the nodes, and each node knows its own index in it, so a full-list position
// finds its node and a node its position without a walk. Every change keeps both true: an
// item added at the end of the full list costs O(depth), one added or removed elsewhere
// one move of the vector's tail. Texts are found through an index by text. No Qt.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Export.h"

struct OutlineNode {
    std::string text;
    // Shown with its children when it has any; a new item is expanded.
    bool expanded = true;
    OutlineNode *parent = nullptr;
    // Index among the parent's children.
    int row = 0;
    // Index in the full list; -1 for the root, which is not an item.
    int full = -1;
    // Items in the subtree, this one included.
    int size = 1;
    // Outline level: 0 for a top-level item, -1 for the root.
    int level = -1;
    std::vector<OutlineNode *> children;
};

class TOV_EXPORT OutlineList
{
  public:
    OutlineList();
    OutlineList(const OutlineList &) = delete;
    OutlineList &operator=(const OutlineList &) = delete;

    // The number of items in the full list.
    int Count() const { return static_cast<int>(order.size()); }
    // The item at a full-list index, or null outside 0 ... Count() - 1.
    OutlineNode *At(long index) const;
    // The parent of the top-level items.
    OutlineNode *Root() { return &root; }
    const OutlineNode *Root() const { return &root; }

    // The first item with exactly this text in full-list order, or null.
    OutlineNode *Find(std::string_view text) const;
    // Every item with this text, in full-list order.
    std::vector<OutlineNode *> FindAll(std::string_view text) const;

    // Adds an item with `text` as child number `row` of `parent` (0 ... its child count);
    // returns it.
    OutlineNode *Insert(OutlineNode *parent, int row, std::string text);
    // Removes the item and everything under it; returns how many items went.
    int Remove(OutlineNode *node);
    void Clear();

    // True if every head above the item is expanded, so that it is shown.
    static bool Visible(const OutlineNode *node);
    // True if `node` lies under `head` (at any level).
    static bool Under(const OutlineNode *node, const OutlineNode *head);

  private:
    void Renumber(std::size_t from);

    OutlineNode root;
    // The full list; it owns the nodes (children hold plain pointers), so no removal
    // recurses however deep the outline is.
    std::vector<std::unique_ptr<OutlineNode>> order;
    // Items by text; the keys view the nodes' own texts, which never change.
    std::unordered_map<std::string_view, std::vector<OutlineNode *>> byText;
};
