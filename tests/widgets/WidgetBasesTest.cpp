/*
 * Tests behaviour shared by the widget bases. A shutdown notice must reach every kind of
 * component, and mouse enter and leave must be signalled. A control linked to another must follow
 * its moves and its enabled state while keeping the offset it had.
 */
#include "widgets/WidgetBases.h"
#include "widgets/GradientPanel.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/ProgressBar.h"

#include <QCoreApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

TEST(Base, ShutDownNoticeReachesEveryComponent)
{
    ComponentBase component;
    ProgressBar bar;
    GradientPanel panel;
    Label label;
    EditBase edit;
    QStringList fired;
    QObject::connect(&component, &ComponentBase::onShutDown, &component, [&] { fired << "component"; });
    QObject::connect(&bar, &ProgressBar::onShutDown, &bar, [&] { fired << "bar"; });
    QObject::connect(&panel, &GradientPanel::onShutDown, &panel, [&] { fired << "panel"; });
    QObject::connect(&label, &Label::onShutDown, &label, [&] { fired << "label"; });
    QObject::connect(&edit, &EditBase::onShutDown, &edit, [&] { fired << "edit"; });
    notifyShutDownAll();
    // Sorted because the order in which the components are told is not part of the check.
    fired.sort();
    EXPECT_EQ(fired, (QStringList{"bar", "component", "edit", "label", "panel"}));
}

TEST(Base, MouseEnterAndLeaveAreSignalled)
{
    ProgressBar bar;
    QStringList fired;
    QObject::connect(&bar, &ProgressBar::onMouseEnter, &bar,
                     [&](QObject *sender) { fired << (sender == &bar ? "enter" : "?"); });
    QObject::connect(&bar, &ProgressBar::onMouseLeave, &bar, [&] { fired << "leave"; });
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&bar, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(fired, (QStringList{"enter", "leave"}));
}

TEST(Base, LinkedControlIsFollowed)
{
    QWidget window;
    auto *edit = new EditBase(&window);
    edit->setGeometry(100, 50, 80, 20);
    auto *label = new Label(&window);
    label->setGeometry(100, 30, 60, 16);
    label->setLinkedTo(edit);
    auto *button = new GradientButton(&window);
    button->move(190, 50);
    button->setLinkedTo(edit);
    // Qt delivers move events of a hidden widget only when it is shown.
    window.show();

    edit->move(120, 80);
    // The label sat 20 above the edit at (100,50) and the button 90 to its right, so moving the
    // edit to (120,80) puts them at (120,60) and (210,80).
    EXPECT_EQ(label->pos(), QPoint(120, 60));
    EXPECT_EQ(button->pos(), QPoint(210, 80));
    edit->resize(200, 20);
    EXPECT_EQ(label->pos(), QPoint(120, 60)) << "a resize keeps the offset";

    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_FALSE(button->Enabled());
    // Disabling the edit clears the button's Enabled property but leaves its QWidget enabled flag
    // set.
    EXPECT_TRUE(button->isEnabled()) << "the button's own flag, not the widget's";

    // A resize of the follower records its offset anew.
    label->move(130, 60);
    label->resize(70, 16);
    edit->move(100, 100);
    // The resize made at (130,60) records an offset of 10 right and 20 up from the edit at
    // (120,80), so the edit at (100,100) puts the label at (110,80).
    EXPECT_EQ(label->pos(), QPoint(110, 80));

    delete edit;
    // Deleting the followed control clears the link.
    EXPECT_EQ(label->LinkedTo(), nullptr);
    label->setLinkedTo(nullptr);
}
