/*
 * Picks the window's opening rectangle, tracks it while the program runs and stores it at quit
 * under a settings group named after the screens. manage() drives the rest: it reads the stored
 * place, has fit() pull it into the free area, then shares one Saved record between the window's
 * change signals and the quit handler. Settings are therefore written only at quit, not on every
 * move.
 */
#include "windowplacement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

QString groupFor(const QString &screens)
{
    return QStringLiteral("window-") + screens;
}

} // namespace

QRect WindowPlacement::fit(
    const QRect &available, QSize preferred, QSize minimum, const std::optional<Saved> &saved)
{
    // With no usable screen area there is nothing to fit into, so the saved or preferred rectangle
    // is returned unclamped.
    if (!available.isValid()) return saved ? saved->geometry : QRect(QPoint(0, 0), preferred);
    const QSize room = available.size();
    QSize size = saved && saved->geometry.isValid() ? saved->geometry.size() : preferred;
    // Bounding the minimum by the room as well keeps the result from outgrowing the area; the
    // clamps below rely on this, since std::clamp needs its lower limit not above its upper one.
    size = size.boundedTo(room).expandedTo(minimum.boundedTo(room));
    QRect placed(QPoint(0, 0), size);
    if (saved && saved->geometry.isValid()) {
        // QRect's right() is left + width - 1, hence the + 1 below. In an area 1920 wide from 0, a
        // window 800 wide saved at x 1500 moves to 1919 - 800 + 1 = 1120.
        placed.moveTopLeft(saved->geometry.topLeft());
        // Moved back inside the free area where it stands out of it.
        placed.moveLeft(
            std::clamp(placed.left(), available.left(), available.right() - size.width() + 1));
        placed.moveTop(
            std::clamp(placed.top(), available.top(), available.bottom() - size.height() + 1));
    } else {
        placed.moveCenter(available.center());
    }
    return placed;
}

QString WindowPlacement::screenConfiguration()
{
    QStringList screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        screens.append(
            QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y()));
    }
    // Sorted so that the same screens listed in another order give the same key, for example
    // "1280x1024+1920+0_1920x1080+0+0".
    screens.sort();
    return screens.join(QLatin1Char('_'));
}

std::optional<WindowPlacement::Saved> WindowPlacement::read(
    QSettings &settings, const QString &screens)
{
    settings.beginGroup(groupFor(screens));
    const QRect geometry = settings.value(QStringLiteral("geometry")).toRect();
    const bool maximized = settings.value(QStringLiteral("maximized")).toBool();
    settings.endGroup();
    // A missing entry reads as a null rectangle, which is not valid, so a first run ends here.
    if (!geometry.isValid()) return std::nullopt;
    return Saved{geometry, maximized};
}

void WindowPlacement::write(QSettings &settings, const QString &screens, const Saved &saved)
{
    settings.beginGroup(groupFor(screens));
    settings.setValue(QStringLiteral("geometry"), saved.geometry);
    settings.setValue(QStringLiteral("maximized"), saved.maximized);
    settings.endGroup();
    settings.sync();
}

void WindowPlacement::manage(QWindow *window, QSettings *settings)
{
    const QString screens = screenConfiguration();
    const std::optional<Saved> saved = read(*settings, screens);
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    window->setGeometry(fit(available, window->size(), window->minimumSize(), saved));

    auto last = std::make_shared<Saved>(Saved{window->geometry(), saved && saved->maximized});
    if (last->maximized && window->isVisible()) window->showMaximized();
    const auto remember = [window, last] {
        // Only a normal window updates the geometry, so a maximised size never replaces the one to
        // return to. Hidden and minimised windows leave the flag alone, so quitting from the tray
        // keeps the maximised state.
        if (window->visibility() == QWindow::Windowed) last->geometry = window->geometry();
        if (window->visibility() != QWindow::Hidden && window->visibility() != QWindow::Minimized) {
            last->maximized = window->visibility() == QWindow::Maximized;
        }
    };
    QObject::connect(window, &QWindow::xChanged, window, remember);
    QObject::connect(window, &QWindow::yChanged, window, remember);
    QObject::connect(window, &QWindow::widthChanged, window, remember);
    QObject::connect(window, &QWindow::heightChanged, window, remember);
    QObject::connect(window, &QWindow::visibilityChanged, window, remember);
    // The settings object is held by plain pointer and must live until the program quits. With the
    // window as context, nothing is written if it is destroyed earlier.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
        [settings, screens, last] { write(*settings, screens, *last); });
}
