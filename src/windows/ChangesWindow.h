#pragma once

// The changed-files preview: a summary of what the run will do over the differences it found, grouped and
// sorted, with "Continue" and "Cancel Backup".

#include <QDialog>
class ChangesPreview;
class SettingsModel;
class GradientButton;
class Label;
class Memo;

class ChangesWindow : public QDialog
{
    Q_OBJECT

public:
    ChangesWindow(const SettingsModel &settings, QWidget *parent = nullptr);

    // Shows the preview modally; true when the user chose "Continue".
    bool showModal(const ChangesPreview &preview);
    // True only when "Continue" was chosen during the last showing.
    bool continueChosen() const { return m_continue; }
    // Writes the window's geometry keys unless it is maximised (at exit).
    void writeKeysAtExit();

    Label *SummaryLabel = nullptr; // the summary
    Memo *ChangesMemo = nullptr;
    GradientButton *ContinueButton = nullptr;     // "Continue"
    GradientButton *CancelBackupButton = nullptr; // "Cancel Backup"

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void continueClicked();
    void cancelBackupClicked();
    void layOut();

    const SettingsModel &m_settings;
    bool m_continue = false;
};
