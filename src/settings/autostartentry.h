#pragma once

#include <QString>

// The entry in the desktop's autostart folder ($XDG_CONFIG_HOME/autostart) that starts the
// program hidden, with only its tray icon, when the user logs in, so that reminders come
// without the window being opened first.
class AutostartEntry
{
public:
    // folder: where the entry lives; program: the executable the entry starts.
    AutostartEntry(QString folder, QString program);
    // The user's autostart folder and this process's executable.
    static AutostartEntry forThisProgram();

    [[nodiscard]] QString path() const;
    // The entry is there and not switched off by the desktop ("Hidden" or the GNOME key).
    [[nodiscard]] bool enabled() const;
    // Writes or removes the entry. Empty on success, otherwise why it failed, to show.
    [[nodiscard]] QString setEnabled(bool on) const;

    // The entry's text; empty when the program's path cannot be written in an Exec line.
    [[nodiscard]] static QString entryText(const QString &program);

private:
    QString m_folder;
    QString m_program;
};
