// TovListView: the list box, a single-selection QListView over a model of plain texts
// (one std::string per item, so reading and counting cost O(1) and 100,000 items stay
// light). Items are all of one height, so the view lays out and scrolls without measuring
// each. The view turns a selection into "TVls" and a double click or Enter into "TVli".
//
// Items appended at the end reach the view in batches: the model shows the view the rows
// it has published, and publishes the appended ones a while later, after a pause that
// grows with the time the view took for its last layout (a layout goes over every row).
// A program that appends a million items thus costs some layouts a second, not one per
// pause of the event loop. Every other change publishes the pending rows first.
#pragma once

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QListView>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/TovWindow.h"
#include "platform/View.h"

class TOV_EXPORT TovListModel : public QAbstractListModel
{
  public:
    explicit TovListModel(QObject *parent);

    int Count() const { return static_cast<int>(items.size()); }
    // The text of a row (0-based) in 0 ... Count() - 1.
    const std::string &At(int row) const { return items[static_cast<std::size_t>(row)]; }
    // The first row whose text is exactly `text`, or -1.
    int Find(std::string_view text) const;
    // Inserts before row `row` (0 ... Count()).
    void Insert(int row, std::string text);
    void RemoveAt(int row);
    void Clear();
    // Sorts the rows by their texts, ignoring case; rows that compare equal keep their
    // order. The selection follows its item.
    void Sort();

    // Tells the views of the rows appended since the last time.
    void Publish();
    // The time the view took for its last layout, which sets the pause before the next
    // publication.
    void LaidOut(std::chrono::steady_clock::duration took) { layoutTime = took; }

    // Keeps the pixel width of the widest text in this font (for a horizontal bar).
    void MeasureWith(const QFont &font);
    // The width of the widest text, or 0 when not measured.
    int Widest() const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

  private:
    int WidthOf(const std::string &text) const;

    std::vector<std::string> items;
    // The rows the views know of: the first `shown` items.
    int shown = 0;
    QTimer publisher;
    std::chrono::steady_clock::duration layoutTime{};
    std::optional<QFontMetrics> metrics;
    mutable int widest = 0;
    // The widest item went; the next question measures every item again.
    mutable bool widestStale = false;
};

class TOV_EXPORT TovListView : public platform::Tracked<QListView>, public TovItemList
{
  public:
    // `measureWidth`: the widest item sets the scrolling width (the box has a horizontal
    // bar); otherwise long items are cut.
    explicit TovListView(bool measureWidth);
    ~TovListView() override;

    TovListModel &Items() { return *model; }
    const TovListModel &Items() const { return *model; }

    // Structural changes; the selection they change queues no text.
    void Insert(int row, std::string text);
    void RemoveAt(int row);
    void Clear();
    void Sort();
    // Selects row `row` (0-based) and scrolls it into view, queueing "TVls" like a click;
    // -1 deselects (no text).
    void Select(int row);

    int SelectedPosition() const override;

    void doItemsLayout() override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void updateGeometries() override;

  private:
    void Send(const char *code);

    TovListModel *model;
    bool quiet = false;
};
