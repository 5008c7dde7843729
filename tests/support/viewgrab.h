#pragma once

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>

// Saves a picture of the window as <name>.png in the folder named by TEZO_VIEW_GRABS, for
// looking at a view by eye (under a real window system; offscreen pictures lack parts of the
// look). Does nothing when the variable is not set.
inline void grabForReview(QQuickWindow *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TEZO_VIEW_GRABS");
    if (folder.isEmpty() || !window) return;
    QDir().mkpath(folder);
    window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
