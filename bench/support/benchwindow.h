#pragma once

#include "benchmeasures.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;
class SecureStore;
class TezoCrmApp;

namespace BenchWindow {

using BenchMeasures::settle;
using BenchMeasures::waitUntil;

// The program's root and its main window, as main() makes them, against a service.
struct Program {
    // The engine first: a program moved over this one closes the old window before its root.
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<TezoCrmApp> root;
    QQuickWindow *window = nullptr;

    Program();
    ~Program();
    Program(Program &&) noexcept;
    Program &operator=(Program &&) noexcept;
};

// Starts the notification service (once), then the root on this store and Main.qml at the size
// given. Empty error: the window is shown; else why not.
[[nodiscard]] Program openProgram(const QUrl &serviceUrl, std::unique_ptr<SecureStore> store,
    int width, int height, QString *error);

// Signs in with the demo account as the sign-in screen does and waits for the home screen.
// Empty: signed in; else why not.
[[nodiscard]] QString signInAsDemo(TezoCrmApp &root);

// Keeps the time of each swapped frame (seen on the render thread with the threaded render loop)
// and the longest time between two runs of a 5 ms timer on the GUI thread: a longer wait is a
// frame the window could not have drawn in time.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QQuickWindow *window);

    void start();
    void finish();

    [[nodiscard]] QList<double> frameMilliseconds();
    [[nodiscard]] double longestTickMs() const { return double(m_longestTickNs) / 1e6; }
    // When the longest wait began, in milliseconds from the start.
    [[nodiscard]] double longestTickAtMs() const { return double(m_longestTickAt) / 1e6; }

private:
    QAtomicInteger<bool> m_running{false};
    QElapsedTimer m_clock;
    QMutex m_mutex;
    QList<qint64> m_swaps;
    QTimer m_ticker;
    qint64 m_lastTick = 0;
    qint64 m_longestTickNs = 0;
    qint64 m_longestTickAt = 0;
};

} // namespace BenchWindow
