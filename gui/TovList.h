// TovList: the registry of named views (window main views, VIEW views and the inner views
// of BOXVIEW). It never owns its views; entries keep their order, duplicates are kept and
// lookups find the oldest. Used on the GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

class TovList
{
  public:
    void AddView(const char *id, QWidget *view, int type);
    void DelView(const char *id);
    void DelAll();
    // Removes entry `index` (the registry's own view of one entry, whatever its id).
    void DelAt(int index);
    // Index of the first entry with the id; -1 if none or if the id is null.
    int ViewNum(const char *id) const;
    // View of the first entry with the id; null if none (or if it has been destroyed).
    QWidget *GetView(const char *id) const;
    int GetType(const char *id) const;
    int CountItems() const { return static_cast<int>(names.size()); }
    QWidget *ItemAt(int index) const;

  private:
    std::vector<std::string> names;
    std::vector<QPointer<QWidget>> views;
    std::vector<int> types;
};
