// OutlineList: the tree of a tree box's items and its full list, kept in step.
#include "widgets/OutlineList.h"

#include <algorithm>

// Keeps each item in three places at once: the owning vector order, the children of its parent,
// and the text index byText. Insert and Remove update all three, then mend the stored positions:
// full through Renumber, row among the later siblings, size up the chain of parents. The lookups
// rely on those positions instead of walking the tree. Nodes live on the heap, so pointers to them
// and the views of their texts stay good while the vector shifts its elements.
OutlineList::OutlineList()
{
    root.level = -1;
}

OutlineNode *OutlineList::At(long index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return order[static_cast<std::size_t>(index)].get();
}

OutlineNode *OutlineList::Find(std::string_view text) const
{
    const auto found = byText.find(text);
    if (found == byText.end())
        return nullptr;
    // Nodes with equal text are stored in the order they were added, not in list order, so the
    // smallest full decides.
    OutlineNode *first = nullptr;
    for (OutlineNode *node : found->second)
        if (!first || node->full < first->full)
            first = node;
    return first;
}

std::vector<OutlineNode *> OutlineList::FindAll(std::string_view text) const
{
    const auto found = byText.find(text);
    if (found == byText.end())
        return {};
    std::vector<OutlineNode *> all = found->second;
    std::sort(all.begin(), all.end(),
              [](const OutlineNode *a, const OutlineNode *b) { return a->full < b->full; });
    return all;
}

// Positions before `from` are unaffected by a change there, so only the tail is rewritten.
void OutlineList::Renumber(std::size_t from)
{
    for (std::size_t i = from; i < order.size(); i++)
        order[i]->full = static_cast<int>(i);
}

// The parent must be the root or an item of this list, and row must not exceed its child count, as
// neither is checked.
OutlineNode *OutlineList::Insert(OutlineNode *parent, int row, std::string text)
{
    auto owned = std::make_unique<OutlineNode>();
    OutlineNode *node = owned.get();
    node->text = std::move(text);
    node->parent = parent;
    node->level = parent->level + 1;
    node->row = row;
    // The item goes directly after its previous sibling's subtree, or after its parent.
    std::size_t at;
    if (row == 0) {
        // The root's full is -1, so a first top-level item lands at 0.
        at = static_cast<std::size_t>(parent->full + 1);
    } else {
        const OutlineNode *before = parent->children[static_cast<std::size_t>(row - 1)];
        // A subtree is contiguous in the list: a previous sibling at 3 with size 4 fills 3 to 6,
        // so the new item goes to 7.
        at = static_cast<std::size_t>(before->full + before->size);
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
    Renumber(at);
    parent->children.insert(parent->children.begin() + row, node);
    for (std::size_t i = static_cast<std::size_t>(row) + 1; i < parent->children.size(); i++)
        parent->children[i]->row = static_cast<int>(i);
    for (OutlineNode *up = parent; up; up = up->parent)
        up->size++;
    // For a new text the key views the string inside the node, so the text must be in place by
    // now.
    byText[node->text].push_back(node);
    return node;
}

// Takes an item, never the root, which has no parent and no place in the list. The index is
// cleaned first, while the texts its keys view still exist; the nodes are destroyed last, by the
// erase from order.
int OutlineList::Remove(OutlineNode *node)
{
    const std::size_t from = static_cast<std::size_t>(node->full);
    const int count = node->size;
    for (std::size_t i = from; i < from + static_cast<std::size_t>(count); i++) {
        OutlineNode *gone = order[i].get();
        auto entry = byText.find(gone->text);
        std::vector<OutlineNode *> &same = entry->second;
        same.erase(std::find(same.begin(), same.end(), gone));
        if (same.empty()) {
            byText.erase(entry);
        } else if (entry->first.data() == gone->text.data()) {
            // The key viewed the text of the item that goes: it views a remaining one's.
            auto handle = byText.extract(entry);
            // The new key has equal characters, so the entry keeps its meaning and only the memory
            // it views changes.
            handle.key() = same.front()->text;
            byText.insert(std::move(handle));
        }
    }
    OutlineNode *parent = node->parent;
    parent->children.erase(parent->children.begin() + node->row);
    for (std::size_t i = static_cast<std::size_t>(node->row); i < parent->children.size(); i++)
        parent->children[i]->row = static_cast<int>(i);
    for (OutlineNode *up = parent; up; up = up->parent)
        up->size -= count;
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(from);
    order.erase(first, first + count);
    Renumber(from);
    return count;
}

void OutlineList::Clear()
{
    // The index goes before the nodes, because its keys view their texts.
    byText.clear();
    root.children.clear();
    root.size = 1;
    order.clear();
}

bool OutlineList::Visible(const OutlineNode *node)
{
    // The level test ends the walk at the root, whose own expanded flag does not count. The item's
    // own flag does not count either.
    for (const OutlineNode *up = node->parent; up && up->level >= 0; up = up->parent)
        if (!up->expanded)
            return false;
    return true;
}

bool OutlineList::Under(const OutlineNode *node, const OutlineNode *head)
{
    for (const OutlineNode *up = node->parent; up; up = up->parent)
        if (up == head)
            return true;
    return false;
}
