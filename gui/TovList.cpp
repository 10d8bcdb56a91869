// The registry of named views: three parallel lists searched from the oldest entry.
#include "gui/TovList.h"

void TovList::AddView(const char *id, QWidget *view, int type)
{
    // A null id is stored as an empty string, which a lookup of "" finds but a lookup of null does
    // not.
    names.emplace_back(id ? id : "");
    views.emplace_back(view);
    types.push_back(type);
}

void TovList::DelView(const char *id)
{
    // An unknown id gives -1, which DelAt ignores; of duplicates only the oldest goes.
    DelAt(ViewNum(id));
}

void TovList::DelAt(int index)
{
    if (index < 0 || index >= CountItems())
        return;
    // One index must mean the same view in all three lists, so they shrink together.
    names.erase(names.begin() + index);
    views.erase(views.begin() + index);
    types.erase(types.begin() + index);
}

void TovList::DelAll()
{
    names.clear();
    views.clear();
    types.clear();
}

int TovList::ViewNum(const char *id) const
{
    if (!id)
        return -1;
    for (std::size_t i = 0; i < names.size(); i++)
        if (names[i] == id)
            return static_cast<int>(i);
    return -1;
}

QWidget *TovList::GetView(const char *id) const
{
    const int index = ViewNum(id);
    return index < 0 ? nullptr : views[index].data();
}

int TovList::GetType(const char *id) const
{
    const int index = ViewNum(id);
    // An unknown id gives 0, the same answer as for a view added with type 0.
    return index < 0 ? 0 : types[index];
}

QWidget *TovList::ItemAt(int index) const
{
    return index < 0 || index >= CountItems() ? nullptr : views[index].data();
}
