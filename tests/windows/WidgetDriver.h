#pragma once

// Drives a window's controls as a user does, finding each by its object name: clicks on buttons, check
// boxes and list rows, typing into fields. A missing control fails the test that asked for it.

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

class ListBox;

namespace drive {

template <class W> W *find(const QWidget &window, const QString &name)
{
    W *widget = window.findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << "no control named " << name.toStdString();
    return widget;
}

// A press and release on a button (GradientButton) or a check box (CheckBox).
void click(const QWidget &window, const QString &name);
// Replaces the field's text by typing the new one.
void type(const QWidget &window, const QString &name, const QString &text);
// Chooses an entry of a drop-down by its text.
void choose(const QWidget &window, const QString &name, const QString &entry);
// A click on a row of a list box.
void clickRow(ListBox *list, int row);
void clickRow(const QWidget &window, const QString &name, int row);
// Lets pending events run for a moment.
void settle(int ms = 20);

} // namespace drive
