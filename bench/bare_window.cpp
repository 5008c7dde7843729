// The baseline for the start-up and list benchmarks: a Qt Quick Material window with one label.
// By default it reports its first frame the same way the app does and quits. With --measure
// it opens at 1400x900, moves its label by a step at every frame for 600 frames and prints the
// time between swapped frames as "frame-ms <median> <p95> <worst>", then, a second later, its
// resident memory as "rss-kb <kilobytes>".
#include "benchmeasures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMeasuredFrames = 600;

// Moves the label at every swapped frame and keeps the time of each swap (seen on the render
// thread with the threaded render loop), then prints what it measured and quits.
class FrameMeasure : public QObject
{
public:
    FrameMeasure(QQuickWindow *window, QQuickItem *label)
        : QObject(window)
        , m_window(window)
        , m_label(label)
    {
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                const QMutexLocker lock(&m_mutex);
                m_swaps.append(m_clock.nsecsElapsed());
            },
            Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, &FrameMeasure::advance,
            Qt::QueuedConnection);
        m_clock.start();
    }

private:
    void advance()
    {
        if (m_done) return;
        qsizetype swaps = 0;
        {
            const QMutexLocker lock(&m_mutex);
            swaps = m_swaps.size();
        }
        if (swaps <= kMeasuredFrames) {
            m_label->setX(std::fmod(m_label->x() + 40, m_window->width() - m_label->width()));
            m_window->update();
            return;
        }
        m_done = true;
        QList<double> frames;
        {
            const QMutexLocker lock(&m_mutex);
            // The first interval runs from the window's first frame.
            for (qsizetype i = 2; i < m_swaps.size(); ++i)
                frames.append(double(m_swaps.at(i) - m_swaps.at(i - 1)) / 1e6);
        }
        std::printf("frame-ms %.2f %.2f %.2f\n", BenchMeasures::median(frames),
            BenchMeasures::percentile(frames, 0.95),
            *std::max_element(frames.begin(), frames.end()));
        QTimer::singleShot(1000, [] {
            std::printf(
                "rss-kb %lld\n", static_cast<long long>(BenchMeasures::residentKilobytes()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

    QQuickWindow *m_window;
    QQuickItem *m_label;
    bool m_done = false;
    QElapsedTimer m_clock;
    QMutex m_mutex;
    QList<qint64> m_swaps;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const bool measure = QCoreApplication::arguments().contains(QStringLiteral("--measure"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    if (measure) {
        engine.setInitialProperties(
            {{QStringLiteral("width"), 1400}, {QStringLiteral("height"), 900}});
    }
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1280; height: 820; visible: true; title: "bare"
    Label {
        objectName: "label"; text: "TEZO CRM"
        x: (parent.width - width) / 2; y: (parent.height - height) / 2
    }
})");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) {
        return 1;
    }
    if (measure) {
        auto *label = window->findChild<QQuickItem *>(QStringLiteral("label"));
        if (!label) return 1;
        new FrameMeasure(window, label); // the window owns it
        return QGuiApplication::exec();
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QGuiApplication::exec();
}
