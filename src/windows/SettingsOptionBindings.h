#pragma once

// Ties the settings window's option controls to the option keys of the settings model (the one table of
// SettingsOptionKeys.h): a user's change of a control writes the key's field at once (the engine and the
// log read the model live), and show() sets every control from the model without firing a control's
// handler or writing anything back.

#include "settings/SettingsModel.h"

#include <QList>
#include <QString>

#include <functional>

class CheckBox;
class NumericEdit;

class SettingsOptionBindings
{
public:
    explicit SettingsOptionBindings(SettingsOptions &options) : m_options(options) {}

    // The box of a check-box key: a click sets the option to the box's new state, then runs afterClick.
    void bind(CheckBox *box, const QString &key, std::function<void(bool)> afterClick = {});
    // The field of a number or text key; the field takes the key's kind (a number field lets only a
    // number be typed). A whole-number option holds the text read as a number, a text option the text.
    void bind(NumericEdit *edit, const QString &key);

    void show();

private:
    SettingsOptions &m_options;
    QList<std::function<void()>> m_showers;
    bool m_showing = false;
};
