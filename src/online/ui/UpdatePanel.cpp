/*
 * Builds the "Update:" group box and serves as the Updater's view of it. Clicks on its two buttons
 * run the updater's check or install through core::runGuarded. The updater then writes the label
 * and sets which button shows, through the UpdateView methods. A progress bar follows the HTTP
 * client's workBegin, work and workEnd signals.
 */
#include "online/ui/UpdatePanel.h"

#include "core/HandlerGuard.h"
#include "online/HttpClient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace online {

// The click lambdas capture updater and prompter by reference, so both must outlive this panel.
UpdatePanel::UpdatePanel(Updater &updater, HttpClient &http, core::Prompter &prompter, QWidget *parent)
    : QGroupBox(QStringLiteral("Update:"), parent)
{
    setObjectName(QStringLiteral("Panel5"));
    m_info = new QLabel(QStringLiteral("Press \"Check Update\" to check for the latest Kestrel update."), this);
    m_info->setObjectName(QStringLiteral("UpdateInfoLabel"));
    m_info->setWordWrap(true);
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_check = new QPushButton(QStringLiteral("Check for update"), this);
    m_check->setObjectName(QStringLiteral("UpdCheckBut"));
    m_update = new QPushButton(QStringLiteral("Update"), this);
    m_update->setObjectName(QStringLiteral("UpdateBut"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("UpdateProgressBar"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_check);
    buttons->addWidget(m_update);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_info, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    // Applies the initial flags: check button shown, Update hidden.
    placeButtons();

    connect(m_check, &QPushButton::clicked, this,
            [&updater, &prompter] { core::runGuarded(prompter, [&] { updater.checkForUpdate(); }); });
    connect(m_update, &QPushButton::clicked, this,
            [&updater, &prompter] { core::runGuarded(prompter, [&] { updater.installUpdate(); }); });

    // QProgressBar takes int. An unknown size of -1 becomes 0, and 5,000,000,000 bytes becomes
    // INT_MAX.
    auto clamp = [](qint64 v) { return int(qBound<qint64>(qint64(0), v, qint64(INT_MAX))); };
    // With m_progress as context, these connections end when the bar is destroyed.
    connect(&http, &HttpClient::workBegin, m_progress, [this, clamp](qint64 expected) {
        m_progress->setMaximum(clamp(expected));
        m_progress->setValue(0);
        m_progress->show();
    });
    connect(&http, &HttpClient::work, m_progress, [this, clamp](qint64 count) { m_progress->setValue(clamp(count)); });
    connect(&http, &HttpClient::workEnd, m_progress, &QProgressBar::hide);

    // Registered last, so the updater's reports only reach widgets that are already built.
    updater.setView(this);
}

void UpdatePanel::setUpdateInfoText(const QString &text)
{
    m_info->setText(text);
}

QString UpdatePanel::updateInfoText() const
{
    return m_info->text();
}

void UpdatePanel::setCheckButtonVisible(bool visible)
{
    // Both flags are kept and applied together, so either setter alone cannot misplace the
    // buttons.
    m_checkVisible = visible;
    placeButtons();
}

void UpdatePanel::setUpdateButtonVisible(bool visible)
{
    m_updateVisible = visible;
    placeButtons();
}

void UpdatePanel::placeButtons()
{
    // Both buttons share one place: a shown Update button covers the other.
    m_update->setVisible(m_updateVisible);
    // With both flags true, only Update shows. Once Update is hidden again, the check button
    // returns.
    m_check->setVisible(m_checkVisible && !m_updateVisible);
}

} // namespace online
