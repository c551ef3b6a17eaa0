#pragma once

#include "online/Updater.h"

#include <QGroupBox>

class QLabel;
class QProgressBar;
class QPushButton;
namespace core {
class Prompter;
}

namespace online {

class HttpClient;

// The settings page's "Update:" panel: UpdateInfoLabel, UpdCheckBut and
// UpdateBut in one place (a shown UpdateBut covers UpdCheckBut), and
// UpdateProgressBar, which follows every transfer of the HTTP client.
class UpdatePanel : public QGroupBox, public UpdateView {
    Q_OBJECT
public:
    UpdatePanel(Updater &updater, HttpClient &http, core::Prompter &prompter, QWidget *parent = nullptr);

    void setUpdateInfoText(const QString &text) override;
    QString updateInfoText() const override;
    void setCheckButtonVisible(bool visible) override;
    void setUpdateButtonVisible(bool visible) override;

    QLabel *infoLabel() const { return m_info; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *updateButton() const { return m_update; }
    QProgressBar *progressBar() const { return m_progress; }

private:
    void placeButtons();

    QLabel *m_info;
    QPushButton *m_check;
    QPushButton *m_update;
    QProgressBar *m_progress;
    bool m_checkVisible = true;
    bool m_updateVisible = false;
};

} // namespace online
