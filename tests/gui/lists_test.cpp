// GUI tests of list boxes, drop boxes and tree boxes: BASIC programs fill the boxes, the
// cases click, double-click, press keys, open and close heads and choose drop-box items
// on the real widgets, and check the texts and values the program prints. Also the tree
// model's mapping between full-list positions and Qt's model indexes, under a model tester.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>

#include "gui/TovWindow.h"
#include "tests/gui/harness.h"
#include "widgets/TovListView.h"
#include "widgets/TovOutlineModel.h"

namespace
{
constexpr int TIMEOUT_MS = 10000;

QString since(qsizetype mark)
{
    return Program::output().mid(mark);
}

#define WAIT_FOR(text) QTRY_VERIFY_WITH_TIMEOUT(Program::output().contains(text), TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)
// Waits for `text` among what the program printed since `mark`.
#define WAIT_SINCE(mark, text)                                                                     \
    QTRY_VERIFY2_WITH_TIMEOUT(since(mark).contains(text), qPrintable(since(mark)), TIMEOUT_MS)
// Waits for a line since `mark` that holds the queue text `queued` and ends with `report`
// (the window's activation texts may come in the same message).
#define WAIT_REPORT(mark, queued, report)                                                          \
    QTRY_VERIFY2_WITH_TIMEOUT(reported(since(mark), queued, report), qPrintable(since(mark)),      \
                              TIMEOUT_MS)

bool reported(const QString &output, const QString &queued, const QString &report)
{
    for (const QString &line : output.split('\n'))
        if (line.startsWith("got:") && line.contains(queued) && line.endsWith(" " + report))
            return true;
    return false;
}

// Prints every message with the list's and tree's selected positions, until "W" closes.
constexpr const char *EVENT_LOOP = R"(
print "ready"
repeat
  m$ = message$
  if (m$ <> "") print "got:", m$, " ", report$()
until (instr(m$, "W:_QuitRequested|") > 0)
)";

template <class View> View *widget(const char *id)
{
    auto *found = qobject_cast<View *>(Program::widget(id));
    return found;
}

void click(QAbstractItemView *view, const QModelIndex &index)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// A click on a head's open/close mark, left of its text.
void clickBranch(QTreeView *tree, const QModelIndex &index)
{
    const QRect item = tree->visualRect(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(item.left() - tree->indentation() / 2, item.center().y()));
}

void closeWindow(const char *title)
{
    if (QWidget *window = Program::window(title))
        window->close();
}

// The items of a model in Qt's order: parents before their children, children in row order.
void walk(const QAbstractItemModel &model, const QModelIndex &parent, QModelIndexList &into)
{
    for (int row = 0; row < model.rowCount(parent); row++) {
        const QModelIndex index = model.index(row, 0, parent);
        into.append(index);
        walk(model, index, into);
    }
}
} // namespace

class ListsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Clicks, double clicks, Up/Down and Enter queue "_Select" and "_Invoke" with 1-based
    // positions; LISTBOX SELECT queues "_Select" like a click, SELECT 0 nothing.
    void listSelectAndInvoke()
    {
        const QString text = QString(R"(
window open 100,100 to 399,299, "W", "Lists"
listbox 10,10 to 200,150, "LB", 1, "W"
for i = 1 to 5 : listbox add "LB", "item " + str$(i) : next i
sub report$()
  return "get " + str$(listbox get "LB") + " of " + str$(listbox count "LB")
end sub
listbox select "LB", 5
listbox select "LB", 0
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        WAIT_REPORT(0, "LB:_Select:5|", "get 0 of 5");
        auto *list = widget<QListView>("LB");
        QVERIFY(list);
        QAbstractItemModel *model = list->model();

        qsizetype mark = Program::output().size();
        click(list, model->index(1, 0));
        WAIT_REPORT(mark, "LB:_Select:2|", "get 2 of 5");
        mark = Program::output().size();
        doubleClick(list, model->index(1, 0));
        WAIT_SINCE(mark, "LB:_Invoke:2|");
        mark = Program::output().size();
        QTest::keyClick(list, Qt::Key_Down);
        WAIT_REPORT(mark, "LB:_Select:3|", "get 3 of 5");
        mark = Program::output().size();
        QTest::keyClick(list, Qt::Key_Return);
        WAIT_REPORT(mark, "LB:_Invoke:3|", "get 3 of 5");
        mark = Program::output().size();
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        WAIT_SINCE(mark, "LB:_Select:1|");
        QVERIFY2(since(mark).contains("LB:_Select:2|"), qPrintable(since(mark)));
        closeWindow("Lists");
        WAIT_END(program);
        QCOMPARE(program.exitCode(), 0);
    }

    // Tree texts carry full-list positions: items hidden under a collapsed head count.
    // Heads open and close with the mouse and with the keys; a head closing over the
    // selection takes it.
    void treeExpandCollapse()
    {
        const QString text = QString(R"(
window open 100,100 to 399,399, "W", "Trees"
treebox 10,10 to 250,250, "T", 1, "W"
treebox add "T", "A" : treebox add "T", "A", "a1", 1 : treebox add "T", "A", "a2", 0
treebox add "T", "B"
sub report$()
  return "get " + str$(treebox get "T") + " of " + str$(treebox count "T")
end sub
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        auto *tree = widget<QTreeView>("T");
        QVERIFY(tree);
        QAbstractItemModel *model = tree->model();
        const QModelIndex a = model->index(0, 0), b = model->index(1, 0);
        QVERIFY(!tree->isExpanded(a));

        qsizetype mark = Program::output().size();
        click(tree, b);
        WAIT_REPORT(mark, "T:_Select:4|", "get 4 of 4");
        mark = Program::output().size();
        doubleClick(tree, b);
        WAIT_SINCE(mark, "T:_Invoke:4|");

        // The mouse opens A; a1 is then shown and reached.
        clickBranch(tree, a);
        QTRY_VERIFY(tree->isExpanded(a));
        mark = Program::output().size();
        click(tree, model->index(0, 0, a));
        WAIT_REPORT(mark, "T:_Select:2|", "get 2 of 4");
        // The mouse closes A over the selected a1: A is selected.
        mark = Program::output().size();
        clickBranch(tree, a);
        QTRY_VERIFY(!tree->isExpanded(a));
        WAIT_REPORT(mark, "T:_Select:1|", "get 1 of 4");

        // The keys: Right opens, Down moves into the head, Left goes back up and closes.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Right);
        QTRY_VERIFY(tree->isExpanded(a));
        mark = Program::output().size();
        QTest::keyClick(tree, Qt::Key_Down);
        WAIT_REPORT(mark, "T:_Select:2|", "get 2 of 4");
        mark = Program::output().size();
        QTest::keyClick(tree, Qt::Key_Enter);
        WAIT_REPORT(mark, "T:_Invoke:2|", "get 2 of 4");
        mark = Program::output().size();
        QTest::keyClick(tree, Qt::Key_Left);
        WAIT_REPORT(mark, "T:_Select:1|", "get 1 of 4");
        QTest::keyClick(tree, Qt::Key_Left);
        QTRY_VERIFY(!tree->isExpanded(a));
        mark = Program::output().size();
        QTest::keyClick(tree, Qt::Key_Down);
        WAIT_REPORT(mark, "T:_Select:4|", "get 4 of 4");
        closeWindow("Trees");
        WAIT_END(program);
    }

    // The user chooses drop-box items with the pop-up and with the keys (separators are
    // passed over); each choice queues the box's id and the label. DROPBOX SELECT queues
    // nothing.
    void dropBoxChoice()
    {
        const QString text = QString(R"(
window open 100,100 to 399,299, "W", "Drops"
dropbox 10,10 to 250,30, "DB", "Genre:", "W"
dropbox add "DB", "Rock" : dropbox add "DB", "--" : dropbox add "DB", "Jazz"
dropbox add "DB", "Funk"
dropbox select "DB", 4
sub report$()
  return "get " + str$(dropbox get "DB")
end sub
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        QWidget *field = Program::widget("DB");
        QVERIFY(field);
        auto *combo = field->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QString("Funk"));
        QVERIFY(combo->geometry().left() > 0); // the label stands in front of the field

        combo->showPopup();
        QAbstractItemView *popup = combo->view();
        QTRY_VERIFY(popup->isVisible());
        // A release too soon after the pop-up opened counts as the opening click's.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        qsizetype mark = Program::output().size();
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                          popup->visualRect(popup->model()->index(2, 0)).center());
        WAIT_REPORT(mark, "DB:Jazz|", "get 2");
        QCOMPARE(combo->currentText(), QString("Jazz"));

        combo->setFocus();
        mark = Program::output().size();
        QTest::keyClick(combo, Qt::Key_Up);
        WAIT_REPORT(mark, "DB:Rock|", "get 0");
        mark = Program::output().size();
        QTest::keyClick(combo, Qt::Key_Down);
        WAIT_REPORT(mark, "DB:Jazz|", "get 2");
        closeWindow("Drops");
        WAIT_END(program);
        QVERIFY2(!Program::output().contains("DB:Funk"), qPrintable(Program::output()));
    }

    // The scroll view's own bars follow the list: the wheel scrolls 20,000 items.
    void wheelScrollsMirroredBar()
    {
        const QString text = QString(R"(
window open 100,100 to 399,399, "W", "Wheel"
listbox 10,10 to 250,250, "LB", 1, "W"
for i = 1 to 20000 : listbox add "LB", "Station " + str$(i) : next i
sub report$()
  return ""
end sub
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        auto *list = widget<QListView>("LB");
        QWidget *frame = Program::widget("scroll_list");
        QVERIFY(list && frame);
        QCOMPARE(list->parentWidget(), frame);
        const QList<QScrollBar *> bars =
            frame->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(bars.size(), 1);
        QScrollBar *bar = bars.first();
        // Appended rows reach the view a pause after the last LISTBOX ADD, and the view lays
        // them out in its next event-loop round: all of them first.
        QTRY_COMPARE(list->model()->rowCount(), 20000);
        list->doItemsLayout();
        QTRY_VERIFY(bar->maximum() > 1000);
        QCOMPARE(bar->value(), 0);
        const QPointF centre = list->viewport()->rect().center();
        QWheelEvent step(centre, list->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &step);
        QTRY_VERIFY(bar->value() > 0);
        QCOMPARE(bar->value(), list->verticalScrollBar()->value());
        bar->setValue(bar->maximum());
        QCOMPARE(list->verticalScrollBar()->value(), bar->maximum());
        QCOMPARE(list->indexAt(QPoint(2, 2)).row(), bar->maximum()); // one step is one item
        closeWindow("Wheel");
        WAIT_END(program);
    }

    // A window holding boxes with selections closes cleanly; the boxes are gone after it.
    void closeWindowWithBoxes()
    {
        Program program(R"(
window open 100,100 to 399,299, "W", "Closing"
listbox 10,10 to 100,100, "LB", 1, "W"
treebox 110,10 to 200,100, "T", 0, "W"
dropbox 10,110 to 200,130, "DB", "Pick", "W"
listbox add "LB", "one" : listbox select "LB", 1
treebox add "T", "head" : treebox add "T", "head", "child", 1 : treebox select "T", 2
dropbox add "DB", "x"
window close "W"
print "closed"
print listbox count "LB"
)");
        WAIT_END(program);
        QVERIFY2(Program::output().contains("closed"), qPrintable(Program::output()));
        QCOMPARE(program.exitCode(), -1);
    }

    // The tree model against Qt's view of it: after every change, Qt's walk over the model
    // (parents first, children in order) is the full list, index for position and
    // position for index, and the model tester finds the model consistent.
    void outlineMapping()
    {
        TovOutlineModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(16);
        for (int step = 0; step < 400; step++) {
            OutlineList &items = model.Items();
            const int count = items.Count();
            const int choice = static_cast<int>(random.bounded(10));
            if (count > 0 && choice < 3) {
                model.Remove(items.At(random.bounded(count)));
            } else {
                OutlineNode *parent =
                    count > 0 && choice < 8 ? items.At(random.bounded(count)) : items.Root();
                const int row =
                    static_cast<int>(random.bounded(static_cast<int>(parent->children.size()) + 1));
                model.Insert(parent, row, "item " + std::to_string(step));
            }
            QModelIndexList order;
            walk(model, QModelIndex(), order);
            QCOMPARE(order.size(), items.Count());
            for (int i = 0; i < order.size(); i++) {
                QCOMPARE(model.FullIndex(order[i]), i);
                QCOMPARE(model.IndexAt(i), order[i]);
                const OutlineNode *node = items.At(i);
                QCOMPARE(node->size,
                         1 + static_cast<int>(std::count_if(
                                 order.begin() + i + 1, order.end(), [&](const QModelIndex &later) {
                                     return OutlineList::Under(model.NodeOf(later), node);
                                 })));
                QCOMPARE(items.Find(node->text)->full, i);
            }
            QVERIFY(!model.IndexAt(-1).isValid());
            QVERIFY(!model.IndexAt(items.Count()).isValid());
        }
    }

    // Appended rows reach the views in batches; every other change publishes them first,
    // and the model stays consistent for Qt's model tester throughout.
    void listModelPublishes()
    {
        TovListModel model(nullptr);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < 5; i++)
            model.Insert(model.Count(), "item " + std::to_string(i));
        QCOMPARE(model.Count(), 5);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.At(4), std::string("item 4"));
        QTRY_COMPARE(model.rowCount(), 5); // published when the event loop runs
        model.Insert(model.Count(), "b");
        model.Insert(model.Count(), "a");
        QCOMPARE(model.rowCount(), 5);
        model.Insert(0, "first"); // not an append: the pending rows go first
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.index(0, 0).data().toString(), QString("first"));
        model.Insert(model.Count(), "c");
        model.RemoveAt(1);
        QCOMPARE(model.rowCount(), 8);
        model.Insert(model.Count(), "B");
        model.Sort();
        QCOMPARE(model.rowCount(), 9);
        QCOMPARE(model.index(0, 0).data().toString(), QString("a"));
        QCOMPARE(model.index(1, 0).data().toString(), QString("b"));
        QCOMPARE(model.index(2, 0).data().toString(), QString("B"));
        QVERIFY(!model.index(9, 0).isValid());
        model.Insert(model.Count(), "d");
        model.Clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.Count(), 0);
        QTest::qWait(20);
        QCOMPARE(model.rowCount(), 0);
    }

    // The first of several items of one text in full-list order is found, also after the
    // item whose text the index was keyed by is gone.
    void outlineFindsFirstOfSameText()
    {
        OutlineList items;
        OutlineNode *root = items.Root();
        OutlineNode *head = items.Insert(root, 0, "x");
        OutlineNode *later = items.Insert(root, 1, "x");
        OutlineNode *inner = items.Insert(head, 0, "x");
        QCOMPARE(items.Find("x"), head);
        items.Remove(head);
        QCOMPARE(items.Count(), 1);
        QCOMPARE(items.Find("x"), later);
        QCOMPARE(items.FindAll("x").size(), std::size_t(1));
        QVERIFY(inner != nullptr);
        items.Insert(root, 0, std::string(100000, 'y'));
        QCOMPARE(items.Find(std::string(100000, 'y'))->full, 0);
        QCOMPARE(items.Find("x")->full, 1);
        items.Clear();
        QVERIFY(!items.Find("x"));
        QCOMPARE(items.Count(), 0);
    }
};

TOV_GUI_TEST_MAIN(ListsTest)

#include "lists_test.moc"
