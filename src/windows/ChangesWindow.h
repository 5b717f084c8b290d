#pragma once

// The changed-files preview: a summary of what the run will do over the differences it found, grouped and
// sorted, with "Continue" and "Cancel Backup".

#include <QDialog>
class ChangesPreview;
class SettingsModel;
class TKel_grbutton;
class TKel_label;
class TKel_memo;

class Tf_changes : public QDialog
{
    Q_OBJECT

public:
    Tf_changes(const SettingsModel &settings, QWidget *parent = nullptr);

    // Shows the preview modally; true when the user chose "Continue".
    bool ShowModal(const ChangesPreview &preview);
    // True only when "Continue" was chosen during the last showing.
    bool Continue() const { return m_continue; }
    // Writes the window's geometry keys unless it is maximised (at exit).
    void FormDestroy();

    TKel_label *Label1 = nullptr; // the summary
    TKel_memo *Memo1 = nullptr;
    TKel_grbutton *Kel_grbutton3 = nullptr; // "Continue"
    TKel_grbutton *Kel_grbutton1 = nullptr; // "Cancel Backup"

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Kel_grbutton3Click();
    void Kel_grbutton1Click();
    void layOut();

    const SettingsModel &m_settings;
    bool m_continue = false;
};
