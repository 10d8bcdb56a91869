// The item widget family: LISTBOX, DROPBOX and TREEBOX with their statements and
// functions. Positions from the program are 1-based (DROPBOX GET answers 0-based); item
// texts and labels pass through localisation. Runs on the GUI thread; every statement on
// an existing box finds it with the widget search and ends the program with the type error
// of its kind ("LISTBOX", "DROPBOX", "TREEBOX") when there is none.
#include <QComboBox>
#include <algorithm>

#include "gui/TovGui.h"
#include "gui/TovView.h"
#include "gui/messages.h"
#include "gui/statements.h"
#include "platform/Frame.h"
#include "widgets/TovListView.h"
#include "widgets/TovMenuField.h"
#include "widgets/TovOutlineListView.h"
#include "widgets/TovScrollView.h"

namespace
{
using platform::B_FOLLOW_ALL;
// Under the standard layout lists and trees grow with their parent; drop boxes keep their
// distance to its lower right corner.
constexpr int LIST_STANDARD = static_cast<int>(B_FOLLOW_ALL);
constexpr int DROPBOX_STANDARD =
    static_cast<int>(platform::B_FOLLOW_RIGHT | platform::B_FOLLOW_BOTTOM);

// The bars of scroll-bar mode `mode`: 0 none, 2 horizontal, 3 both, any other vertical.
bool hasHorizontalBar(int mode)
{
    return mode == 2 || mode == 3;
}
bool hasVerticalBar(int mode)
{
    return mode != 0 && mode != 2;
}

// The list's own frame: room is made inside the rectangle for a vertical bar in modes 1
// and 3, and for a horizontal one in every mode above 2. Mode 2 takes no room, so its bar
// lies below the rectangle.
QRectF listFrame(QRectF frame, int mode)
{
    if (mode == 1 || mode == 3)
        frame.setRight(frame.right() - TovScrollView::BAR);
    if (mode > 2)
        frame.setBottom(frame.bottom() - TovScrollView::BAR);
    return frame;
}

// Puts a new list or tree into `view$`, directly (mode 0) or inside its scroll view
// "scroll_list", which takes the list's follow mode and reaches a border's width around it.
// The parent is checked before `make` creates the widget, so a failing check leaves nothing
// behind.
template <class Make>
void placeList(TovGui &gui, double x1, double y1, double x2, double y2, const char *id, int mode,
               const char *viewId, Make make)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    const QRectF frame = listFrame(frameOf(x1, y1, x2, y2), mode);
    auto *list = make(hasHorizontalBar(mode));
    if (mode == 0) {
        gui.Place(list, id, frame, parent, window, LIST_STANDARD);
        return;
    }
    const bool horizontal = hasHorizontalBar(mode), vertical = hasVerticalBar(mode);
    list->setObjectName(QString::fromUtf8(id ? id : ""));
    auto *scroll = new TovScrollView(list, horizontal, vertical);
    constexpr int border = TovScrollView::BORDER, bar = TovScrollView::BAR;
    const QRectF outer(QPointF(frame.left() - border, frame.top() - border),
                       QPointF(frame.right() + border + (vertical ? bar : 0),
                               frame.bottom() + border + (horizontal ? bar : 0)));
    gui.Place(scroll, "scroll_list", outer, parent, window, LIST_STANDARD);
    platform::setFollowMode(list, platform::followMode(scroll));
}

// A 1-based position as a 0-based index, without overflow for the smallest number.
long indexOf(int position)
{
    return static_cast<long>(position) - 1;
}

TovListView *listBox(TovGui &gui, const char *id)
{
    return gui.FindWidgetOf<TovListView>(id, gui_text::KIND_LISTBOX);
}

TovMenuField *dropBox(TovGui &gui, const char *id)
{
    return gui.FindWidgetOf<TovMenuField>(id, gui_text::KIND_DROPBOX);
}

TovOutlineListView *treeBox(TovGui &gui, const char *id)
{
    return gui.FindWidgetOf<TovOutlineListView>(id, gui_text::KIND_TREEBOX);
}

// The first item with this text; "Item not found" when there is none.
OutlineNode *treeItem(TovGui &gui, TovOutlineListView *tree, const std::string &text)
{
    OutlineNode *node = tree->Items().Find(text);
    if (!node)
        gui.ErrorGen(gui_text::ITEM_NOT_FOUND);
    return node;
}

// A drop-box position clamped to the items: below 1 the first, above the count the last.
int clampedIndex(const TovMenuField *field, int position)
{
    return static_cast<int>(
        std::clamp(indexOf(position), 0L, static_cast<long>(field->Count()) - 1));
}
} // namespace

// --- List boxes ------------------------------------------------------------------------

void tov_gui::CreateListBox(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                            int scrollbar, const char *view)
{
    placeList(gui, x1, y1, x2, y2, id, scrollbar, view,
              [](bool horizontal) { return new TovListView(horizontal); });
}

void tov_gui::ListboxAdd1(TovGui &gui, const char *id, const char *item)
{
    TovListView *list = listBox(gui, id);
    list->Insert(list->Items().Count(), gui.Localized(item));
}

// Inserts so that the item becomes number `position`; outside 1 ... count + 1 nothing.
void tov_gui::ListboxAdd2(TovGui &gui, const char *id, int position, const char *item)
{
    TovListView *list = listBox(gui, id);
    if (position >= 1 && position <= list->Items().Count() + 1)
        list->Insert(position - 1, gui.Localized(item));
}

// Removes the first item of exactly this text; none ends the program with "Item not found".
void tov_gui::RemoveItem(TovGui &gui, const char *id, const char *item)
{
    TovListView *list = listBox(gui, id);
    const int row = list->Items().Find(gui.Localized(item));
    if (row < 0)
        gui.ErrorGen(gui_text::ITEM_NOT_FOUND);
    list->RemoveAt(row);
}

// A position out of range removes nothing and reports nothing.
void tov_gui::ListboxRemove(TovGui &gui, const char *id, int position)
{
    TovListView *list = listBox(gui, id);
    if (position >= 1 && position <= list->Items().Count())
        list->RemoveAt(position - 1);
}

// 0 deselects (no text); a position in range selects the item and shows it, queueing its
// "_Select" text as a click would; any other position changes nothing.
void tov_gui::ListboxSelect(TovGui &gui, const char *id, int position)
{
    TovListView *list = listBox(gui, id);
    if (position == 0)
        list->Select(-1);
    else if (position >= 1 && position <= list->Items().Count())
        list->Select(position - 1);
}

void tov_gui::ClearItems(TovGui &gui, const char *id)
{
    listBox(gui, id)->Clear();
}

void tov_gui::ListSort(TovGui &gui, const char *id)
{
    listBox(gui, id)->Sort();
}

// The text of item number `position`; none ends the program with "Item not found".
std::string tov_gui::ListboxGet(TovGui &gui, const char *id, int position)
{
    const TovListView *list = listBox(gui, id);
    if (position < 1 || position > list->Items().Count())
        gui.ErrorGen(gui_text::ITEM_NOT_FOUND);
    return list->Items().At(position - 1);
}

int tov_gui::ListboxCount(TovGui &gui, const char *id)
{
    return listBox(gui, id)->Items().Count();
}

int tov_gui::ListboxGetNum(TovGui &gui, const char *id)
{
    return listBox(gui, id)->SelectedPosition();
}

// --- Drop boxes ------------------------------------------------------------------------

// The field is as tall as the toolkit draws it, whatever the rectangle's height.
void tov_gui::CreateDropBox(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                            const char *label, const char *view)
{
    TovWindow *window;
    TovView *parent = gui.FindView(view, &window);
    auto *field = new TovMenuField(gui.L(label));
    QRectF frame = frameOf(x1, y1, x2, y2);
    frame.setBottom(frame.top() + field->FieldHeight() - 1);
    gui.Place(field, id, frame, parent, window, DROPBOX_STANDARD);
}

// "--" (after localisation) adds a separator; the first item marks itself if it is text.
void tov_gui::CreateItem(TovGui &gui, const char *id, const char *item)
{
    dropBox(gui, id)->Add(gui.Localized(item));
}

// Marks the item at the clamped position; sends nothing.
void tov_gui::DropBoxSelect(TovGui &gui, const char *id, int position)
{
    TovMenuField *field = dropBox(gui, id);
    if (field->Count() > 0)
        field->Mark(clampedIndex(field, position));
}

// Removes the item at the clamped position. When it is the marked one the mark moves
// first: to the item before it, to the next one when it is the first, and when it is the
// only one the field goes blank.
void tov_gui::DropBoxRemove(TovGui &gui, const char *id, int position)
{
    TovMenuField *field = dropBox(gui, id);
    const int count = field->Count();
    if (count == 0)
        return;
    const int index = clampedIndex(field, position);
    if (index == field->Marked())
        field->Mark(count < 2 ? -1 : index > 0 ? index - 1 : 1);
    field->RemoveAt(index);
}

void tov_gui::DropBoxClear(TovGui &gui, const char *id)
{
    dropBox(gui, id)->Clear();
}

// The label at the clamped position; "" for an empty box.
std::string tov_gui::DropBoxGet(TovGui &gui, const char *id, int position)
{
    const TovMenuField *field = dropBox(gui, id);
    return field->Count() == 0 ? std::string() : field->Label(clampedIndex(field, position));
}

int tov_gui::DropBoxCount(TovGui &gui, const char *id)
{
    return dropBox(gui, id)->Count();
}

// The 0-based index of the marked item, -1 for none. Any pop-up field of the toolkit will
// do here, not only a drop box.
int tov_gui::DropboxGetNum(TovGui &gui, const char *id)
{
    QWidget *found = gui.FindWidget(id, [](QWidget *w) {
        return dynamic_cast<TovMenuField *>(w) || qobject_cast<QComboBox *>(w);
    });
    if (!found)
        gui.Error(id, gui_text::KIND_DROPBOX);
    if (auto *field = dynamic_cast<TovMenuField *>(found))
        return field->Marked();
    return qobject_cast<QComboBox *>(found)->currentIndex();
}

// --- Tree boxes ------------------------------------------------------------------------

void tov_gui::TreeBox1(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                       int scrollbar, const char *view)
{
    placeList(gui, x1, y1, x2, y2, id, scrollbar, view,
              [](bool horizontal) { return new TovOutlineListView(horizontal); });
}

// A new top-level item at the end.
void tov_gui::TreeBox2(TovGui &gui, const char *id, const char *item)
{
    TovOutlineListView *tree = treeBox(gui, id);
    OutlineNode *root = tree->Model().Items().Root();
    tree->Insert(root, static_cast<int>(root->children.size()), gui.Localized(item));
}

// A new item after everything under the first head of that text; `expanded` below 1 then
// collapses the head. No such head: "Item not found".
void tov_gui::TreeBox3(TovGui &gui, const char *id, const char *head, const char *item,
                       int expanded)
{
    TovOutlineListView *tree = treeBox(gui, id);
    OutlineNode *parent = treeItem(gui, tree, gui.Localized(head));
    tree->Insert(parent, static_cast<int>(parent->children.size()), gui.Localized(item));
    if (expanded < 1)
        tree->SetExpanded(parent, false);
}

// The new item becomes item number `position` of the full list, at the level of the item
// that held that position (so it goes in front of it, under the same head); a position
// below 1 counts as 1, one past the list appends at the top level.
void tov_gui::TreeBox12(TovGui &gui, const char *id, const char *item, int position)
{
    TovOutlineListView *tree = treeBox(gui, id);
    const std::string text = gui.Localized(item);
    if (OutlineNode *at = tree->Items().At(std::max(indexOf(position), 0L))) {
        tree->Insert(at->parent, at->row, text);
    } else {
        OutlineNode *root = tree->Model().Items().Root();
        tree->Insert(root, static_cast<int>(root->children.size()), text);
    }
}

void tov_gui::Treebox13(TovGui &, const char *, const char *, int, int, int) {}

void tov_gui::TreeBox4(TovGui &gui, const char *id)
{
    treeBox(gui, id)->Clear();
}

// Removes the first item of this text and everything under it; none: "Item not found".
void tov_gui::TreeBox5(TovGui &gui, const char *id, const char *item)
{
    TovOutlineListView *tree = treeBox(gui, id);
    tree->Remove(treeItem(gui, tree, gui.Localized(item)));
}

// Removes the item at a full-list position with everything under it; out of range nothing.
void tov_gui::TreeBox8(TovGui &gui, const char *id, int position)
{
    TovOutlineListView *tree = treeBox(gui, id);
    if (OutlineNode *node = tree->Items().At(indexOf(position)))
        tree->Remove(node);
}

// Heads of this text in full-list order: under the first one that has an item of that text
// (at any level), the first such item goes. None: "Item not found".
void tov_gui::TreeBox9(TovGui &gui, const char *id, const char *head, const char *item)
{
    TovOutlineListView *tree = treeBox(gui, id);
    const std::string wanted = gui.Localized(item);
    const OutlineList &items = tree->Items();
    for (const OutlineNode *parent : items.FindAll(gui.Localized(head))) {
        for (int i = parent->full + 1; i < parent->full + parent->size; i++) {
            if (OutlineNode *node = items.At(i); node->text == wanted) {
                tree->Remove(node);
                return;
            }
        }
    }
    gui.ErrorGen(gui_text::ITEM_NOT_FOUND);
}

// 0 deselects; a full-list position selects its item if it is shown (an item under a
// collapsed head stays unselected), queueing "_Select" as a click would.
void tov_gui::TreeBox7(TovGui &gui, const char *id, int position)
{
    TovOutlineListView *tree = treeBox(gui, id);
    if (position == 0) {
        tree->Select(nullptr);
        return;
    }
    OutlineNode *node = tree->Items().At(indexOf(position));
    if (node && OutlineList::Visible(node))
        tree->Select(node);
}

void tov_gui::TreeBox10(TovGui &gui, const char *id, const char *head)
{
    TovOutlineListView *tree = treeBox(gui, id);
    tree->SetExpanded(treeItem(gui, tree, gui.Localized(head)), true);
}

// A collapse over the selected item moves the selection up to the head, queueing nothing.
void tov_gui::TreeBox11(TovGui &gui, const char *id, const char *head)
{
    TovOutlineListView *tree = treeBox(gui, id);
    tree->SetExpanded(treeItem(gui, tree, gui.Localized(head)), false);
}

void tov_gui::TreeSort(TovGui &gui, const char *id)
{
    treeBox(gui, id);
    gui.ErrorGen(gui_text::NOT_WORKING_YET);
}

// The text at a full-list position. A tree of this id without that position does not
// answer: the search goes on, and ends with the type error "TREEBOX".
std::string tov_gui::TreeboxGet(TovGui &gui, const char *id, int position)
{
    QWidget *found = gui.FindWidget(id, [position](QWidget *w) {
        auto *tree = dynamic_cast<TovOutlineListView *>(w);
        return tree && tree->Items().At(indexOf(position));
    });
    if (!found)
        gui.Error(id, gui_text::KIND_TREEBOX);
    return dynamic_cast<TovOutlineListView *>(found)->Items().At(indexOf(position))->text;
}

int tov_gui::TreeboxCount(TovGui &gui, const char *id)
{
    return treeBox(gui, id)->Items().Count();
}

int tov_gui::TreeboxGetNum(TovGui &gui, const char *id)
{
    return treeBox(gui, id)->SelectedPosition();
}

// No option is defined: the answer is 0.
int tov_gui::TreeboxGetOpt(TovGui &, const char *, const char *, int)
{
    return 0;
}
