#include "windows/SettingsOptionBindings.h"

#include "components/Kel_edit_rules.h"
#include "widgets/Kel_checkbox.h"
#include "widgets/Kel_edit.h"

void SettingsOptionBindings::bind(TKel_checkbox *box, bool SettingsOptions::*field,
                                  std::function<void(bool)> afterClick)
{
    // Only a click reaches here: setChecked from code does not fire OnClick.
    QObject::connect(box, &TKel_checkbox::OnClick, box,
                     [this, field, afterClick = std::move(afterClick)](QObject *, bool checked) {
                         m_options.*field = checked;
                         if (afterClick)
                             afterClick(checked);
                     });
    m_showers.append([this, box, field] { box->setChecked(m_options.*field); });
}

void SettingsOptionBindings::bind(TKel_edit *edit, QString SettingsOptions::*field)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, field](const QString &text) {
        if (!m_showing)
            m_options.*field = text;
    });
    m_showers.append([this, edit, field] { edit->setText(m_options.*field); });
}

void SettingsOptionBindings::bind(TKel_edit *edit, std::int64_t SettingsOptions::*field)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit, field](const QString &text) {
        if (!m_showing)
            m_options.*field = editAsInteger(text, edit->EditMode());
    });
    m_showers.append([this, edit, field] { edit->setText(editIntegerText(m_options.*field)); });
}

void SettingsOptionBindings::show()
{
    m_showing = true;
    for (const auto &shower : m_showers)
        shower();
    m_showing = false;
}
