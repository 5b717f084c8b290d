/*
 * Operates a window's controls through Qt's test input, each found by object name via find. Each
 * action first brings the enclosing tab pages to the front, then sends mouse or key events and
 * asserts the outcome. A control that is not found has already failed the test inside find, so the
 * action just returns.
 */
#include "WidgetDriver.h"

#include "widgets/ListBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace drive {

namespace {

// A user goes to the tab that holds a control before using it.
void bringTabToFront(QWidget *control)
{
    // Walks every ancestor, so a control inside nested tab widgets has each level switched to the
    // page that contains it.
    for (QWidget *parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(parent);
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(control))
                tabs->setCurrentIndex(i);
        }
    }
}

} // namespace

void click(const QWidget &window, const QString &name)
{
    QWidget *control = find<QWidget>(window, name);
    if (!control)
        return;
    bringTabToFront(control);
    // ASSERT_TRUE returns from this void function on failure, so no click is sent to a control
    // that is still hidden.
    ASSERT_TRUE(control->isVisibleTo(control->window())) << name.toStdString();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

void type(const QWidget &window, const QString &name, const QString &text)
{
    auto *field = find<QLineEdit>(window, name);
    if (!field)
        return;
    bringTabToFront(field);
    // Select all and Delete empty the field first, so the typed text replaces the old text rather
    // than being appended to it.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    ASSERT_EQ(field->text(), text) << name.toStdString();
}

void choose(const QWidget &window, const QString &name, const QString &entry)
{
    auto *box = find<QComboBox>(window, name);
    if (!box)
        return;
    bringTabToFront(box);
    const int index = box->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    box->setCurrentIndex(index);
}

void clickRow(ListBox *list, int row)
{
    ASSERT_NE(list, nullptr);
    bringTabToFront(list);
    const QModelIndex index = list->model()->index(row, 0);
    ASSERT_TRUE(index.isValid()) << "row " << row;
    list->scrollTo(index);
    // The click goes to the viewport, where item views take mouse input, and the earlier scroll
    // keeps the row's rectangle inside it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

void clickRow(const QWidget &window, const QString &name, int row)
{
    clickRow(find<ListBox>(window, name), row);
}

void settle(int ms)
{
    QTest::qWait(ms);
}

} // namespace drive
