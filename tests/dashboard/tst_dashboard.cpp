#include "dashboardstate.h"
#include "fakeservice.h"
#include "quickitems.h"
#include "signedinpage.h"
#include "taskrunner.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_DashboardPlugin)

using Section = CrmSection::Section;

namespace {

const QString Get = QStringLiteral("GET");
const QString Path = QStringLiteral("/v1/today");

const QByteArray Today = R"({"data":{
    "summary":{"clients":12,"contracts":"7","planner_today":null,"payments_month":15000.5},
    "overdue_tasks":[
        {"id":5,"name":"Позвонить","comment":"Про продление","date":"2024-05-01 10:30:00"},
        {"id":"слово","name":""},
        {"comment":null,"date":"2024-05-02"},
        17],
    "today_tasks":[],
    "expiring_contracts":[
        {"id":9,"insurance":"Надёжный дом","numb":"ХХХ 0123","num_auto":"А123ВС 96",
         "save_name":"Иванов Иван","end":"2024-06-01"},
        {"id":10}]}})";

// The items of that name that are shown.
QList<QQuickItem *> visibleItems(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> items = findItems(root, name);
    items.removeIf([](QQuickItem *item) { return !item->isVisible(); });
    std::sort(items.begin(), items.end(), [root](QQuickItem *a, QQuickItem *b) {
        return a->mapToItem(root, QPointF()).y() < b->mapToItem(root, QPointF()).y();
    });
    return items;
}

QStringList figureValues(const DashboardState &state)
{
    QStringList values;
    for (const QVariant &figure : state.figures()) {
        values.append(figure.toMap().value(QStringLiteral("value")).toString());
    }
    return values;
}

QVariantList rows(const DashboardState &state, int block)
{
    return state.blocks().at(block).toMap().value(QStringLiteral("rows")).toList();
}

QStringList rowTexts(const DashboardState &state, int block, const char *key)
{
    QStringList texts;
    for (const QVariant &row : rows(state, block)) {
        texts.append(row.toMap().value(QString::fromLatin1(key)).toString());
    }
    return texts;
}

} // namespace

// The overview: what it reads from the service's answer whatever its shape, the saved copy
// and failures, what a tap opens, and its view at a wide and a narrow width.
class TestDashboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void init()
    {
        QVERIFY(m_page.start());
        m_service = &m_page.service();
        m_state = m_page.state.get();
    }

    void cleanup() { m_page.reset(); }

    void columnsByWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("beside");
        QTest::newRow("1280") << 1280.0 << 5 << true;
        QTest::newRow("1279") << 1279.0 << 3 << true;
        QTest::newRow("1120") << 1120.0 << 3 << true;
        QTest::newRow("1119") << 1119.0 << 3 << false;
        QTest::newRow("860") << 860.0 << 3 << false;
        QTest::newRow("859") << 859.0 << 2 << false;
        QTest::newRow("520") << 520.0 << 2 << false;
        QTest::newRow("519") << 519.0 << 1 << false;
    }

    void columnsByWidth()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QFETCH(bool, beside);
        QCOMPARE(DashboardState::figureColumns(width), columns);
        QCOMPARE(DashboardState::panelBeside(width), beside);
    }

    // Figures as they arrive (no grouping, a text as it is, 0 for none); task titles from
    // "name" ("Задача" without one, "Без названия" for an empty one); contract titles and
    // subtitles joined; ids 0 where they are no number; a chip per row.
    void answerRead()
    {
        m_service->onJson(Get, Path, 200, Today);
        QVERIFY(runTask(m_state->load()).finished);
        QCOMPARE(m_state->error(), QString());
        QVERIFY(!m_state->offline());
        QCOMPARE(figureValues(*m_state),
            (QStringList{QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("15000.5")}));

        QCOMPARE(rowTexts(*m_state, 0, "title"),
            (QStringList{QStringLiteral("Позвонить"), QStringLiteral("Без названия"),
                QStringLiteral("Задача"), QStringLiteral("Задача")}));
        QCOMPARE(rowTexts(*m_state, 0, "subtitle"),
            (QStringList{QStringLiteral("Про продление"), QString(), QString(), QString()}));
        QCOMPARE(rowTexts(*m_state, 0, "id"),
            (QStringList{QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0")}));
        const QVariantList taskChips
            = rows(*m_state, 0).at(2).toMap().value(QStringLiteral("chips")).toList();
        QCOMPARE(taskChips.size(), 1);
        QCOMPARE(taskChips.at(0).toMap().value(QStringLiteral("value")).toString(),
            QStringLiteral("2024-05-02"));
        QCOMPARE(taskChips.at(0).toMap().value(QStringLiteral("label")).toString(), QString());

        QVERIFY(rows(*m_state, 1).isEmpty());

        QCOMPARE(rowTexts(*m_state, 2, "title"),
            (QStringList{
                QStringLiteral("Надёжный дом · ХХХ 0123"), QStringLiteral("Без названия")}));
        QCOMPARE(rowTexts(*m_state, 2, "subtitle"),
            (QStringList{QStringLiteral("А123ВС 96 · Иванов Иван"), QString()}));
        const QVariantMap contractChip
            = rows(*m_state, 2).at(0).toMap().value(QStringLiteral("chips")).toList().at(0).toMap();
        QCOMPARE(contractChip.value(QStringLiteral("label")).toString(), QStringLiteral("До"));
        QCOMPARE(
            contractChip.value(QStringLiteral("value")).toString(), QStringLiteral("2024-06-01"));
    }

    // Wrong shapes never fail the page: they read as empty objects, empty lists, empty rows
    // and zero figures.
    void wrongShapes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QList<int>>("rowCounts");
        const QStringList zeros(5, QStringLiteral("0"));
        QTest::newRow("empty object") << QByteArray("{}") << zeros << QList<int>{0, 0, 0};
        QTest::newRow("data is a list") << QByteArray("[1]") << zeros << QList<int>{0, 0, 0};
        QTest::newRow("summary is a list, lists are objects and texts") << QByteArray(
            R"({"summary":[1,2],"overdue_tasks":{"id":1},"today_tasks":"нет","expiring_contracts":5})")
                                                                        << zeros
                                                                        << QList<int>{0, 0, 0};
        QTest::newRow("null figures, elements no objects") << QByteArray(
            R"({"summary":{"clients":null,"contracts":true,"planner_today":[1],"planner_overdue":{"a":1}},)"
            R"("overdue_tasks":[null,"x",3],"today_tasks":[[]],"expiring_contracts":[false]})")
                                                           << QStringList{QStringLiteral("0"),
                                                                  QStringLiteral("true"),
                                                                  QStringLiteral("[1]"),
                                                                  QStringLiteral("{\"a\":1}"),
                                                                  QStringLiteral("0")}
                                                           << QList<int>{3, 1, 1};
    }

    void wrongShapes()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, figures);
        QFETCH(QList<int>, rowCounts);
        m_service->onJson(Get, Path, 200, "{\"data\":" + data + "}");
        QVERIFY(runTask(m_state->load()).finished);
        QCOMPARE(m_state->error(), QString());
        QCOMPARE(figureValues(*m_state), figures);
        QCOMPARE(m_state->blocks().size(), 3);
        for (int block = 0; block < 3; ++block) {
            QCOMPARE(rows(*m_state, block).size(), rowCounts.at(block));
            for (const QString &title : rowTexts(*m_state, block, "title")) {
                QVERIFY(
                    title == QStringLiteral("Задача") || title == QStringLiteral("Без названия"));
            }
        }
    }

    // Figures open their section without a record (the payments figure nothing); rows open
    // their block's section with their id, 0 for an id that is no number.
    void opening()
    {
        m_service->onJson(Get, Path, 200, Today);
        QVERIFY(runTask(m_state->load()).finished);
        QSignalSpy opened(m_state, &DashboardState::openRequested);
        m_state->openFigure(0);
        m_state->openFigure(3);
        m_state->openFigure(4);
        m_state->openRow(0, 0);
        m_state->openRow(0, 1);
        m_state->openRow(2, 0);
        m_state->openRow(1, 0); // an empty list
        m_state->openRow(3, 0);
        QCOMPARE(opened.count(), 5);
        const QList<std::pair<Section, qint64>> expected{{Section::Clients, 0},
            {Section::Planner, 0}, {Section::Planner, 5}, {Section::Planner, 0},
            {Section::Contracts, 9}};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(opened.at(i).at(0).value<Section>(), expected.at(i).first);
            QCOMPARE(opened.at(i).at(1).toLongLong(), expected.at(i).second);
        }
    }

    // Without the service: the saved copy of the last answer, marked offline; without a copy,
    // or on a service error, the error's message.
    // Up and Down go from row to row across the lists, past a list's empty card.
    void rowLinesPastEmptyCards_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("next");
        // Lines: four overdue tasks (0-3), today's empty card (4), two contracts (5, 6).
        QTest::newRow("next row in a list") << 1 << 1 << 2;
        QTest::newRow("down past the empty card") << 3 << 1 << 5;
        QTest::newRow("up past the empty card") << 5 << -1 << 3;
        QTest::newRow("from the empty card") << 4 << 1 << 5;
        QTest::newRow("above the first row") << 0 << -1 << -1;
        QTest::newRow("below the last row") << 6 << 1 << -1;
        QTest::newRow("no step") << 2 << 0 << -1;
    }

    void rowLinesPastEmptyCards()
    {
        QFETCH(int, line);
        QFETCH(int, step);
        QFETCH(int, next);
        m_service->onJson(Get, Path, 200, Today);
        QVERIFY(runTask(m_state->load()).finished);
        QCOMPARE(m_state->lines()->count(), 7);
        QCOMPARE(m_state->lines()->at(4).value(QStringLiteral("kind")).toString(),
            QStringLiteral("empty"));
        QCOMPARE(m_state->rowLineFrom(line, step), next);
    }

    void savedCopyAndFailures()
    {
        m_service->on(Get, Path, FakeService::Reply{.mode = FakeService::Reply::Mode::Cut});
        QVERIFY(runTask(m_state->load()).finished);
        QCOMPARE(m_state->error(), QStringLiteral("Нет соединения с TEZO CRM"));
        QVERIFY(!m_state->loading());

        m_service->onJson(Get, Path, 500, R"({"message":"Сбой обзора"})");
        QVERIFY(runTask(m_state->load()).finished);
        QCOMPARE(m_state->error(), QStringLiteral("Сбой обзора"));

        m_service->onJson(Get, Path, 200, Today);
        QVERIFY(runTask(m_state->load()).finished);
        QCOMPARE(m_state->error(), QString());
        QVERIFY(!m_state->offline());

        m_service->on(Get, Path, FakeService::Reply{.mode = FakeService::Reply::Mode::Cut});
        QVERIFY(runTask(m_state->load()).finished);
        QCOMPARE(m_state->error(), QString());
        QVERIFY(m_state->offline());
        QCOMPARE(figureValues(*m_state).constFirst(), QStringLiteral("12"));
        QCOMPARE(rows(*m_state, 0).size(), 4);
    }

    // A refresh overtaken by another leaves the newer answer on screen.
    void overtakenAnswerDropped()
    {
        m_service->neverAnswer(Get, Path);
        m_state->refresh();
        QTRY_COMPARE(m_service->requests().size(), 1);
        m_service->onJson(Get, Path, 200, Today);
        QVERIFY(runTask(m_state->load()).finished);
        QVERIFY(m_service->answerHeld(200, R"({"data":{"summary":{"clients":1}}})"));
        QTest::qWait(100);
        QCOMPARE(figureValues(*m_state).constFirst(), QStringLiteral("12"));
        QVERIFY(!m_state->loading());
    }

    // 1400: five figures in a row and the panel beside the lists; 800: two columns and the
    // panel below. Every figure has its value, every list its title, rows or empty card, the
    // four feature pictures load.
    void viewByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("beside");
        QTest::newRow("1400") << 1400 << 5 << true;
        QTest::newRow("800") << 800 << 2 << false;
    }

    void viewByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(bool, beside);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/TezoCrm/")));
        m_service->onJson(Get, Path, 200, Today);
        QQuickItem *page = show(width);
        QVERIFY(page);
        QTRY_VERIFY(requireItem(page, "dashboardScroller")->isVisible());
        QVERIFY(!requireItem(page, "errorPanel")->isVisible());
        QVERIFY(!requireItem(page, "offlineCard")->isVisible());

        // The list opens at its top, with the heading in view.
        QTRY_COMPARE(requireItem(page, "dashboardHeading")->mapToItem(page, QPointF()).y(), 20.0);
        QQuickItem *grid = requireItem(page, "figureGrid");
        QCOMPARE(grid->property("columns").toInt(), columns);
        const qreal available = page->property("availableWidth").toReal();
        const QList<QQuickItem *> cards = findItems(page, "figureCard");
        QCOMPARE(cards.size(), 5);
        for (QQuickItem *card : cards) {
            QCOMPARE(card->width(), (available - (columns - 1) * 12) / columns);
            QCOMPARE(card->height(), 98.0);
            QVERIFY(!findItem(card, "figureValue")->property("text").toString().isEmpty());
            QVERIFY(!findItem(card, "figureLabel")->property("text").toString().isEmpty());
        }
        // The grid places its cards when it is next polished.
        if (columns < 5) QTRY_VERIFY(cards.at(columns)->y() > cards.at(0)->y());
        QCOMPARE(cards.at(columns - 1)->y(), cards.at(0)->y());

        // The panel stands level with the first block's title, or below the last card.
        QQuickItem *panel = requireItem(page, "productPanel");
        const QList<QQuickItem *> titles = visibleItems(page, "blockTitle");
        QCOMPARE(titles.size(), 3);
        const QList<QQuickItem *> rowCards = visibleItems(page, "blockRow");
        QCOMPARE(rowCards.size(), 6);
        const QList<QQuickItem *> empty = visibleItems(page, "emptyBlock");
        QCOMPARE(empty.size(), 1);
        const qreal panelTop = panel->mapToItem(page, QPointF()).y();
        if (beside) {
            QCOMPARE(panel->width(), 430.0);
            QCOMPARE(panelTop, titles.at(0)->mapToItem(page, QPointF()).y());
            QCOMPARE(rowCards.at(0)->width() + 20 + 430, available);
        } else {
            QCOMPARE(panel->width(), available);
            QQuickItem *lastCard = rowCards.last();
            QVERIFY(panelTop >= lastCard->mapToItem(page, QPointF(0, lastCard->height())).y() + 24);
        }
        for (QQuickItem *row : rowCards) {
            QVERIFY(!findItem(row, "rowTitle")->property("text").toString().isEmpty());
            QVERIFY(row->height() > 0);
            QCOMPARE(row->width(), rowCards.at(0)->width());
        }
        const QList<QQuickItem *> pictures = findItems(page, "featureImage");
        QCOMPARE(pictures.size(), 4);
        for (QQuickItem *picture : pictures) {
            QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        }

        // A tap on a row asks the home screen to open the record.
        QSignalSpy opened(m_state, &DashboardState::openRequested);
        QVERIFY(QMetaObject::invokeMethod(rowCards.at(0), "clicked"));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(1).toLongLong(), 5);
    }

    // A long overview makes cards only for what is in view, and Down walks the rows, scrolling
    // the list and passing from one block to the next.
    void longListsMadeAsTheyScroll()
    {
        m_service->onJson(Get, Path, 200, longLists());
        QQuickItem *page = show(1400);
        QVERIFY(page);
        QTRY_VERIFY(requireItem(page, "dashboardScroller")->isVisible());
        QCOMPARE(m_state->lines()->count(), 101);
        const qsizetype made = findItems(page, "blockRow").size();
        QVERIFY2(made > 0 && made < 40, QByteArray::number(made));

        QQuickItem *first = visibleItems(page, "blockRow").at(0);
        first->forceActiveFocus();
        QVERIFY(first->hasActiveFocus());
        QQuickWindow *window = page->window();
        for (int step = 0; step < 50; ++step) {
            QTest::keyClick(window, Qt::Key_Down);
        }
        // The 51st row is the first of today's tasks, far below the first screen.
        QQuickItem *focused = window->activeFocusItem();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("blockRow"));
        QCOMPARE(
            findItem(focused, "rowTitle")->property("text").toString(), QStringLiteral("Задача 1"));
        QVERIFY(requireItem(page, "dashboardScroller")->property("contentY").toReal() > 2000);
        QSignalSpy opened(m_state, &DashboardState::openRequested);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).value<Section>(), Section::Planner);
        QCOMPARE(opened.at(0).at(1).toLongLong(), 1);
        // Up from the first row of a block goes back to the last row of the one before.
        QTest::keyClick(window, Qt::Key_Up);
        QCOMPARE(findItem(window->activeFocusItem(), "rowTitle")->property("text").toString(),
            QStringLiteral("Задача 50"));
    }

    // Narrow, the product panel follows the last list, however long the lists: at the end of the
    // list it stands whole in view, 24 pixels below the last card.
    void panelAfterLongLists()
    {
        m_service->onJson(Get, Path, 200, longLists());
        QQuickItem *page = show(800);
        QVERIFY(page);
        QQuickItem *scroller = requireItem(page, "dashboardScroller");
        QTRY_VERIFY(scroller->isVisible());
        QVERIFY(QMetaObject::invokeMethod(scroller, "positionViewAtEnd"));
        QQuickItem *panel = requireItem(page, "productPanel");
        QTRY_VERIFY(!visibleItems(page, "emptyBlock").isEmpty());
        QQuickItem *lastCard = visibleItems(page, "emptyBlock").last();
        const qreal cardBottom = lastCard->mapToItem(page, QPointF(0, lastCard->height())).y();
        QTRY_COMPARE(panel->mapToItem(page, QPointF()).y(), cardBottom + 24);
        const qreal panelBottom = panel->mapToItem(page, QPointF(0, panel->height())).y();
        QVERIFY2(panelBottom <= page->height(), QByteArray::number(panelBottom));
        QVERIFY(panelBottom > page->height() - 80);
    }

    // A wait shows the progress indicator only once it outlasts a blink, and the answer hides it.
    void progressAfterABlink()
    {
        m_service->on(Get, Path, FakeService::Reply{.mode = FakeService::Reply::Mode::Never});
        QElapsedTimer waited;
        waited.start();
        QQuickItem *page = show(800);
        QVERIFY(page);
        QQuickItem *progress = requireItem(page, "dashboardProgress");
        QVERIFY(m_state->loading());
        QTRY_VERIFY(progress->isVisible());
        QVERIFY2(waited.elapsed() >= 250, QByteArray::number(waited.elapsed()));

        m_service->onJson(Get, Path, 200, Today);
        m_state->refresh();
        QTRY_VERIFY(requireItem(page, "dashboardScroller")->isVisible());
        QVERIFY(!progress->isVisible());
    }

    // The saved copy shows the offline card; a failure only the error panel.
    void offlineAndErrorViews()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/TezoCrm/")));
        m_service->onJson(Get, Path, 200, Today);
        QVERIFY(runTask(m_state->load()).finished);
        m_service->on(Get, Path, FakeService::Reply{.mode = FakeService::Reply::Mode::Cut});
        QQuickItem *page = show(800);
        QTRY_VERIFY(requireItem(page, "offlineCard")->isVisible());

        m_service->onJson(Get, Path, 403, R"({"message":"Доступ запрещён"})");
        m_state->refresh();
        QTRY_VERIFY(requireItem(page, "errorPanel")->isVisible());
        QVERIFY(!requireItem(page, "dashboardScroller")->isVisible());
        QCOMPARE(
            findItem(requireItem(page, "errorPanel"), "errorText")->property("text").toString(),
            QStringLiteral("Доступ запрещён"));
    }

private:
    // An answer with 50 overdue tasks, the same 50 for today and no contracts.
    static QByteArray longLists()
    {
        QByteArray tasks;
        for (int id = 1; id <= 50; ++id) {
            tasks += (id > 1 ? "," : "")
                + QStringLiteral(R"({"id":%1,"name":"Задача %1"})").arg(id).toUtf8();
        }
        return R"({"data":{"overdue_tasks":[)" + tasks + R"(],"today_tasks":[)" + tasks
            + R"(],"expiring_contracts":[]}})";
    }

    QQuickItem *show(int width)
    {
        m_state->refresh();
        return m_page.show("TezoCrm.Dashboard", "DashboardPage", width);
    }

    SignedInPage<DashboardState> m_page;
    FakeService *m_service = nullptr;
    DashboardState *m_state = nullptr;
};

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
