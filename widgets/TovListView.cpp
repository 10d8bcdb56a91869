// TovListView: the list box's model of texts and its view.
#include "widgets/TovListView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

#include "widgets/TovScrollView.h"

namespace
{
// Gives the first row (the one a view of uniform items measures) the width of the widest
// text, so that a horizontal bar scrolls to the end of every item.
class WideItemDelegate : public QStyledItemDelegate
{
  public:
    WideItemDelegate(const TovListModel *model, QObject *parent)
        : QStyledItemDelegate(parent), items(model)
    {
    }

    // A uniform-size view asks for one row and applies it to all, so the gap between this row's
    // text and the widest is added to the normal hint, keeping the style's margins. With a hint of
    // 46, an own text of 40 and a widest of 100, the result is 46 + 60 = 106.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int own = option.fontMetrics.horizontalAdvance(index.data().toString());
        size.setWidth(size.width() + std::max(0, items->Widest() - own));
        return size;
    }

  private:
    const TovListModel *items;
};
} // namespace

// --- The model -------------------------------------------------------------------------

namespace
{
// The pause before appended rows are published: this many times the last layout's time,
// within these bounds.
constexpr int PUBLISH_FACTOR = 4;
// Reached once a layout takes 250 ms, since 4 * 250 = 1000; a layout of 50 ms gives a pause of 200
// ms.
constexpr auto LONGEST_PUBLISH_PAUSE = std::chrono::milliseconds(1000);
} // namespace

TovListModel::TovListModel(QObject *parent) : QAbstractListModel(parent)
{
    publisher.setSingleShot(true);
    connect(&publisher, &QTimer::timeout, this, &TovListModel::Publish);
}

void TovListModel::Publish()
{
    // Other changes call this directly while the timer may still be running, and its later shot
    // would have nothing left to do.
    publisher.stop();
    if (shown == Count())
        return;
    // With 3 rows shown and 5 items held, rows 3 to 4 are announced. rowCount answers from
    // `shown`, so that may change only between the begin and end calls.
    beginInsertRows(QModelIndex(), shown, Count() - 1);
    shown = Count();
    endInsertRows();
}

int TovListModel::Find(std::string_view text) const
{
    // Searches all items, including appended ones the views do not know yet.
    for (std::size_t row = 0; row < items.size(); row++)
        if (items[row] == text)
            return static_cast<int>(row);
    return -1;
}

int TovListModel::WidthOf(const std::string &text) const
{
    return metrics ? metrics->horizontalAdvance(QString::fromStdString(text)) : 0;
}

void TovListModel::Insert(int row, std::string text)
{
    if (metrics)
        widest = std::max(widest, WidthOf(text));
    // An append only stores the text; `shown` stays behind until Publish catches up.
    if (row == Count()) {
        items.push_back(std::move(text));
        // A running timer is left alone, so a steady stream of appends can not keep pushing the
        // publication back. Before the first layout the pause is 0, and the rows appear when the
        // event loop next runs.
        if (!publisher.isActive()) {
            const auto pause = std::min<std::chrono::steady_clock::duration>(
                PUBLISH_FACTOR * layoutTime, LONGEST_PUBLISH_PAUSE);
            publisher.start(std::chrono::duration_cast<std::chrono::milliseconds>(pause));
        }
        return;
    }
    // Afterwards `shown` equals Count(), so the row announced here and the increment of `shown`
    // match what the views know.
    Publish();
    beginInsertRows(QModelIndex(), row, row);
    items.insert(items.begin() + row, std::move(text));
    shown++;
    endInsertRows();
}

void TovListModel::RemoveAt(int row)
{
    // Measured before the erase, while the text still exists. A text as wide as the widest may
    // have been the only one, so the maximum is worked out again on the next call of Widest.
    if (metrics && WidthOf(At(row)) >= widest)
        widestStale = true;
    Publish();
    beginRemoveRows(QModelIndex(), row, row);
    items.erase(items.begin() + row);
    shown--;
    endRemoveRows();
}

void TovListModel::Clear()
{
    publisher.stop();
    beginResetModel();
    items.clear();
    shown = 0;
    widest = 0;
    widestStale = false;
    endResetModel();
}

void TovListModel::Sort()
{
    // Pending rows must be known to the views first, because a layout change may reorder rows but
    // not add any.
    Publish();
    const std::size_t count = items.size();
    // Each text is folded once here instead of at every comparison.
    std::vector<QString> keys(count);
    for (std::size_t i = 0; i < count; i++)
        keys[i] = QString::fromStdString(items[i]).toCaseFolded();
    // Row numbers are sorted, not texts: "b", "A", "a" gives the order 1, 2, 0, with "A" still
    // before "a".
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of `order`, from old row to new: in the same example row 0 goes to 2, row 1 to 0
    // and row 2 to 1.
    std::vector<int> newRow(count);
    std::vector<std::string> sorted(count);
    for (std::size_t i = 0; i < count; i++) {
        const auto from = static_cast<std::size_t>(order[i]);
        newRow[from] = static_cast<int>(i);
        sorted[i] = std::move(items[from]);
    }
    items.swap(sorted);
    // Selection and current item are held as persistent indexes; without this remapping they would
    // stay on their old row numbers and point at other texts.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &index : before)
        after.append(this->index(newRow[static_cast<std::size_t>(index.row())], 0));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TovListModel::MeasureWith(const QFont &font)
{
    metrics.emplace(font);
    widestStale = true;
}

int TovListModel::Widest() const
{
    // Measuring every item is put off until someone asks, so a run of removals costs one pass.
    if (metrics && widestStale) {
        widest = 0;
        for (const std::string &text : items)
            widest = std::max(widest, WidthOf(text));
        widestStale = false;
    }
    return widest;
}

// Without the generic checks through rowCount and columnCount: a layout asks for every row.
QModelIndex TovListModel::index(int row, int column, const QModelIndex &parent) const
{
    // The limit is `shown`, not Count(): an appended row has no valid index until it is published.
    if (row < 0 || row >= shown || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

int TovListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown;
}

QVariant TovListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= shown)
        return {};
    return QString::fromStdString(At(index.row()));
}

// --- The view --------------------------------------------------------------------------

TovListView::TovListView(bool measureWidth) : model(new TovListModel(this))
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (measureWidth) {
        model->MeasureWith(font());
        setItemDelegate(new WideItemDelegate(model, this));
        setTextElideMode(Qt::ElideNone);
    }
    // setModel gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it.
    setModel(model);
    viewport()->setMouseTracking(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                // A mere deselection arrives with an empty `selected` and sends nothing.
                if (!quiet && !selected.isEmpty())
                    Send("TVls");
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Send("TVli"); });
}

// The views' own teardown may still move the selection; nothing of this class may hear it.
TovListView::~TovListView()
{
    disconnect(selectionModel(), nullptr, this, nullptr);
}

void TovListView::Send(const char *code)
{
    // Outside a TovWindow the message is dropped.
    if (auto *owner = dynamic_cast<TovWindow *>(window()))
        owner->MessageReceived(code, this);
}

void TovListView::Insert(int row, std::string text)
{
    quiet = true;
    model->Insert(row, std::move(text));
    quiet = false;
}

// A removed selected item leaves nothing selected: the view would select a neighbour of
// the selected or the current item it loses.
void TovListView::RemoveAt(int row)
{
    // SelectedPosition counts from 1 and `row` from 0. Both selection and current item are cleared
    // while the row still exists, leaving the view nothing to move to a neighbour.
    if (SelectedPosition() == row + 1)
        selectionModel()->clearSelection();
    if (currentIndex().row() == row)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    quiet = true;
    model->RemoveAt(row);
    quiet = false;
}

void TovListView::Clear()
{
    quiet = true;
    model->Clear();
    quiet = false;
}

void TovListView::Sort()
{
    quiet = true;
    model->Sort();
    quiet = false;
}

void TovListView::Select(int row)
{
    if (row < 0) {
        selectionModel()->clearSelection();
        return;
    }
    // The row may have been appended a moment ago, and index() would return an invalid index for
    // it.
    model->Publish();
    const QModelIndex index = model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int TovListView::SelectedPosition() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

void TovListView::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key, Enter the one on the keypad. The code is sent even when no item is
    // selected.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Send("TVli");
        event->accept();
        return;
    }
    Tracked<QListView>::keyPressEvent(event);
}

void TovListView::doItemsLayout()
{
    // Times the base class's layout alone; the model multiplies the result for its next pause.
    const auto start = std::chrono::steady_clock::now();
    Tracked<QListView>::doItemsLayout();
    model->LaidOut(std::chrono::steady_clock::now() - start);
}

void TovListView::updateGeometries()
{
    // The base class settles its scroll bars first, so the frame syncs with the new state.
    Tracked<QListView>::updateGeometries();
    if (auto *frame = dynamic_cast<TovScrollView *>(parentWidget()))
        frame->Sync();
}
