#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Whether closing the window leaves the program running: true while an icon in the desktop's
// tray shows, from which the window comes back. Reminders are scheduled inside the process, so
// this is what keeps them coming with the window closed. Without a tray, closing quits.
class BackgroundMode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")

    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    // What closing the window does, in a sentence for the settings page.
    Q_PROPERTY(QString closingNote READ closingNote NOTIFY availableChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool available() const { return m_available; }
    void setAvailable(bool available)
    {
        if (available == m_available) return;
        m_available = available;
        Q_EMIT availableChanged();
    }

    [[nodiscard]] QString closingNote() const
    {
        return m_available
            ? QStringLiteral("После закрытия окна программа остаётся работать в фоне со значком "
                             "в области уведомлений и продолжает показывать напоминания. "
                             "Завершить её можно из меню значка: «Выйти».")
            : QStringLiteral("Рабочий стол не показывает значки программ, поэтому закрытие окна "
                             "завершает программу, и напоминания до следующего запуска не "
                             "приходят.");
    }

Q_SIGNALS:
    void availableChanged();

private:
    bool m_available = false;
};
