#pragma once

#include <QRect>
#include <QString>

#include <optional>

class QSettings;
class QWindow;

// Where the main window opens: where it was when the program last closed on the same set of
// screens (maximised again when it was closed maximised), otherwise at its preferred size,
// shrunk to fit the screen's free area and centred there. Kept per screen configuration, so a
// laptop that is docked and undocked keeps a place for each.
class WindowPlacement
{
public:
    struct Saved {
        QRect geometry; // the window's frame-less geometry while it was last in a normal state
        bool maximized = false;
    };

    // The window's geometry in the free area of its screen: the saved one moved and shrunk to
    // lie inside, or the preferred size (no smaller than the minimum where the area allows)
    // centred.
    [[nodiscard]] static QRect fit(
        const QRect &available, QSize preferred, QSize minimum, const std::optional<Saved> &saved);

    // A text that names the screens as they are set up now (sizes and positions).
    [[nodiscard]] static QString screenConfiguration();

    // Places the window before it is first shown from what the settings hold; remembers its
    // normal geometry as it changes and writes it with its state when the program quits.
    static void manage(QWindow *window, QSettings *settings);

    [[nodiscard]] static std::optional<Saved> read(QSettings &settings, const QString &screens);
    static void write(QSettings &settings, const QString &screens, const Saved &saved);
};
