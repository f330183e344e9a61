/*
 * Builds the question's text and keeps its open flag; open() and dismiss() signal only when the
 * flag really changes, so repeating either does nothing.
 */
#include "main/update_prompt.h"

UpdatePrompt::UpdatePrompt(const QString &version, QObject *parent) : QObject(parent), m_version(version) {}

QString UpdatePrompt::text() const
{
    return QStringLiteral("Ein neues Update auf Version ") + m_version
           + QStringLiteral(" ist verfügbar. Möchten Sie jetzt aktualisieren?");
}

void UpdatePrompt::open()
{
    if (m_open)
        return;
    m_open = true;
    emit isOpenChanged();
}

void UpdatePrompt::dismiss()
{
    if (!m_open)
        return;
    m_open = false;
    emit isOpenChanged();
}
