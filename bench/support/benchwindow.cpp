/*
 * Runs the program's real window inside a benchmark process and times its frames. A benchmark
 * opens the program, signs in on its root, then puts a FrameWatch on the window and reads it after
 * finish(). Opening and signing in wait by running the event loop, since the coroutines and the
 * QML need it to get on. Failures come back as text, empty for success.
 */
#include "benchwindow.h"

#include "detached.h"
#include "notificationservice.h"
#include "securestore.h"
#include "tezocrmapp.h"
#include "windowmodules.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

using namespace std::chrono_literals;

namespace BenchWindow {

Program::Program() = default;
// Members are destroyed in reverse order of declaration, which would take the root first while the
// window still uses it; the explicit resets turn that round.
Program::~Program()
{
    // The window goes before the root it shows.
    engine.reset();
    root.reset();
}
Program::Program(Program &&) noexcept = default;
Program &Program::operator=(Program &&) noexcept = default;

Program openProgram(const QUrl &serviceUrl, std::unique_ptr<SecureStore> store, int width,
    int height, QString *error)
{
    Program program;
    bool notificationsReady = false;
    // The flag is passed as a parameter, not captured: parameters live in the coroutine's frame,
    // while the temporary lambda is gone after this statement. A failed initialisation sets the
    // flag too, so the window opens without notifications.
    [](bool *ready) -> QCoro::Task<> {
        try {
            co_await NotificationService::instance()->initialize();
        } catch (const std::exception &failure) {
            qWarning().noquote() << "Notifications:" << QString::fromUtf8(failure.what());
        } catch (...) {
            qWarning() << "Notifications: initialisation failed";
        }
        *ready = true;
    }(&notificationsReady);
    if (!waitUntil([&] { return notificationsReady; }, 20s)) {
        *error = QStringLiteral("the notification service did not start");
        return program;
    }
    program.root = std::make_unique<TezoCrmApp>(
        std::move(store), serviceUrl, NotificationService::instance());
    program.root->start();
    program.engine = std::make_unique<QQmlApplicationEngine>();
    program.engine->addImportPath(QStringLiteral("qrc:/"));
    // Initial properties must be given before load(), which creates the root object with them.
    program.engine->setInitialProperties(
        {{QStringLiteral("app"), QVariant::fromValue(program.root.get())},
            {QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
    program.engine->load(QUrl(QStringLiteral("qrc:/TezoCrm/App/Main.qml")));
    // A failed load leaves no root objects; value(0) is then null, and so is the cast. The engine
    // owns the window.
    program.window = qobject_cast<QQuickWindow *>(program.engine->rootObjects().value(0));
    if (!program.window) {
        *error = QStringLiteral("the window did not load");
        return program;
    }
    program.root->watch(program.window);
    error->clear();
    return program;
}

QString signInAsDemo(TezoCrmApp &root)
{
    if (!waitUntil([&] { return root.content() == TezoCrmApp::Content::Login; }, 20s))
        return QStringLiteral("the sign-in screen did not come (is a keyring running?)");
    startDetached(
        root.session()->login(QStringLiteral("demo@tezo.local"), QStringLiteral("demo12345")),
        "Signing in");
    // The wait ends on either outcome, so home() is asked again to tell success from an error or a
    // timeout.
    if (!waitUntil([&] { return root.home() || !root.session()->error().isEmpty(); }, 30s)
        || !root.home()) {
        return QStringLiteral("sign-in failed: %1").arg(root.session()->error());
    }
    return {};
}

FrameWatch::FrameWatch(QQuickWindow *window)
{
    // A direct connection takes the time on the thread that emits the signal, without the delay of
    // a queue. Hence the atomic flag and the mutex around the list.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (!m_running.loadRelaxed()) return;
            const QMutexLocker lock(&m_mutex);
            m_swaps.append(m_clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(5);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        // With ticks at 5, 10 and 48 ms the longest wait is 38 ms, begun at 10.
        if (now - m_lastTick > m_longestTickNs) {
            m_longestTickNs = now - m_lastTick;
            m_longestTickAt = m_lastTick;
        }
        m_lastTick = now;
    });
}

void FrameWatch::start()
{
    // The clock starts before the flag is set, as the swap handler reads it; a last tick of 0
    // makes the first wait count from here.
    m_clock.start();
    m_lastTick = 0;
    m_running.storeRelaxed(true);
    m_ticker.start();
}

void FrameWatch::finish()
{
    m_running.storeRelaxed(false);
    m_ticker.stop();
}

QList<double> FrameWatch::frameMilliseconds()
{
    const QMutexLocker lock(&m_mutex);
    return BenchMeasures::intervalsMs(m_swaps);
}

} // namespace BenchWindow
