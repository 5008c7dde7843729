#include "pagestate.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A page whose loads the test starts and ends by hand.
class ManualPage : public PageState
{
public:
    using PageState::beginLoad;
    using PageState::endLoad;
    using PageState::showMessage;
};

} // namespace

class TestPageState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadSetsAndClearsBoth()
    {
        ManualPage page;
        QSignalSpy loading(&page, &PageState::loadingChanged);
        const quint64 first = page.beginLoad();
        QVERIFY(page.loading());
        QVERIFY(page.endLoad(first, QStringLiteral("Нет соединения с TEZO CRM")));
        QVERIFY(!page.loading());
        QCOMPARE(page.error(), QStringLiteral("Нет соединения с TEZO CRM"));
        QCOMPARE(loading.count(), 2);

        // The next load clears the old error at once and ends clean.
        const quint64 second = page.beginLoad();
        QVERIFY(page.error().isEmpty());
        QVERIFY(page.endLoad(second));
        QVERIFY(!page.loading());
        QVERIFY(page.error().isEmpty());
    }

    // A load overtaken by a newer one ends without touching the newer one's state.
    void staleLoadChangesNothing()
    {
        ManualPage page;
        const quint64 older = page.beginLoad();
        const quint64 newer = page.beginLoad();
        QVERIFY(!page.endLoad(older, QStringLiteral("старая ошибка")));
        QVERIFY(page.loading());
        QVERIFY(page.error().isEmpty());
        QVERIFY(page.endLoad(newer));
        QVERIFY(!page.loading());
    }

    void messagesGoToTheSnackBar()
    {
        ManualPage page;
        QSignalSpy message(&page, &PageState::message);
        page.showMessage(QStringLiteral("Договор удалён"));
        QCOMPARE(message.count(), 1);
        QCOMPARE(message.at(0).at(0).toString(), QStringLiteral("Договор удалён"));
    }
};

QTEST_GUILESS_MAIN(TestPageState)
#include "tst_pagestate.moc"
