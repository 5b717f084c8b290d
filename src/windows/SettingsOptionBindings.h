#pragma once

// Ties the settings window's option controls to the fields of the settings model: a user's change of a
// control writes its field at once (the engine and the log read the model live), and show() sets every
// control from the model without firing a control's handler or writing anything back.

#include "settings/SettingsModel.h"

#include <QList>

#include <cstdint>
#include <functional>

class TKel_checkbox;
class TKel_edit;

class SettingsOptionBindings
{
public:
    explicit SettingsOptionBindings(SettingsOptions &options) : m_options(options) {}

    // A click sets the field to the box's new state, then runs afterClick with it.
    void bind(TKel_checkbox *box, bool SettingsOptions::*field, std::function<void(bool)> afterClick = {});
    // The field holds the text as typed.
    void bind(TKel_edit *edit, QString SettingsOptions::*field);
    // The field holds the text read as the field's integer value.
    void bind(TKel_edit *edit, std::int64_t SettingsOptions::*field);

    void show();

private:
    SettingsOptions &m_options;
    QList<std::function<void()>> m_showers;
    bool m_showing = false;
};
