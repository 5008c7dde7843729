/*
 * Turns starting at login on and off by writing or deleting one desktop-entry file. The file
 * itself is the only state: enabled() reads it afresh on each call, so changes made by the desktop
 * are seen too. When switching on, the text is built before the disk is touched, and a program
 * path that cannot be written ends the attempt there. Failures come back as texts for the user and
 * not as exceptions.
 */
#include "autostartentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const auto EntryName = QStringLiteral("tezo-crm.desktop");

// An Exec argument: quoted, with the characters the quoting reserves escaped by a backslash,
// then written as a desktop-entry string value, where every backslash is doubled: a "$" ends
// up as \\$ and a backslash as four.
// A line break cannot be written; "%" introduces field codes and is doubled.
QString execArgument(const QString &argument)
{
    // The empty result means the path cannot be written. A valid argument gives at least the two
    // quotes.
    if (argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r'))) return {};
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
            quoted += QStringLiteral("\\\\"); // the quoting's backslash, doubled
        } else if (c == QLatin1Char('\\')) {
            quoted += QStringLiteral("\\\\\\"); // with c: two for the quoting, each doubled
        } else if (c == QLatin1Char('%')) {
            // One sign is added here and c follows below, so /opt/50%/app becomes "/opt/50%%/app".
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

AutostartEntry::AutostartEntry(QString folder, QString program)
    : m_folder(std::move(folder))
    , m_program(std::move(program))
{ }

AutostartEntry AutostartEntry::forThisProgram()
{
    // applicationFilePath() needs the application object, so call this only once that exists.
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart"),
        QCoreApplication::applicationFilePath()};
}

QString AutostartEntry::path() const
{
    return QDir(m_folder).filePath(EntryName);
}

bool AutostartEntry::enabled() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Either line switches the entry off, wherever it stands in the file. Trimming removes the
        // line end, which readLine() keeps.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

QString AutostartEntry::setEnabled(bool on) const
{
    if (!on) {
        QFile file(path());
        // An entry that is already gone counts as success, so switching off twice is harmless.
        if (!file.exists() || file.remove()) return {};
        return QStringLiteral("Не удалось убрать программу из автозапуска: %1")
            .arg(file.errorString());
    }
    const QString text = entryText(m_program);
    if (text.isEmpty()) {
        return QStringLiteral("Путь к программе нельзя записать в автозапуск: %1").arg(m_program);
    }
    if (!QDir().mkpath(m_folder)) {
        return QStringLiteral("Не удалось создать папку автозапуска %1").arg(m_folder);
    }
    // QSaveFile writes to a temporary file and replaces the entry only in commit(), so a failed
    // write leaves the old entry whole. A success replaces the whole text, including a Hidden=true
    // line set by the desktop.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        return QStringLiteral("Не удалось включить автозапуск: %1").arg(file.errorString());
    }
    return {};
}

QString AutostartEntry::entryText(const QString &program)
{
    const QString exec = execArgument(program);
    // The program needs its own check, because an empty path gives a quoted empty string, which is
    // not empty.
    if (exec.isEmpty() || program.isEmpty()) return {};
    // The path goes in through a single arg() call, so a percent sign in it is not taken for
    // another placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=TEZO CRM\n"
                          "Comment=Напоминания о задачах и продлениях договоров\n"
                          "Exec=%1 --hidden\n"
                          "Icon=tezo-crm\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}
