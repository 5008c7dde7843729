#pragma once

// The program's real window against a demo service of its own, and the helpers the window tests
// find, click and type with.

#include "demoserviceprocess.h"
#include "fakedeviceauth.h"
#include "homescreenstate.h"
#include "importwizardstate.h"
#include "mainwindow.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "recordingnotifier.h"
#include "resourceeditorstate.h"
#include "resourcepagestate.h"
#include "sheetreader.h"
#include "sheetwriter.h"
#include "taskrunner.h"
#include "tezocrmapp.h"
#include "viewgrab.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Types the text into whatever has the keyboard, one key at a time.
inline void typeText(QWindow *window, const QString &text)
{
    for (const QChar unit : text) {
        QTest::sendKeyEvent(
            QTest::Click, window, Qt::Key(unit.toUpper().unicode()), QString(unit), {});
    }
}

// Clicks the middle of the item; false when there is no item to click.
[[nodiscard]] inline bool click(QQuickItem *item)
{
    if (!item) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// The first visible item of that name under root.
inline QQuickItem *findVisibleItem(QQuickItem *root, const char *name)
{
    if (!root || !root->isVisible()) return nullptr;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (item->objectName() == QLatin1String(name) && item->isVisible()) return item;
        if (QQuickItem *found = findVisibleItem(item, name)) return found;
    }
    return nullptr;
}

// The visible item of that name under root, waiting for it up to ten seconds.
inline QQuickItem *awaitItem(QQuickItem *root, const char *name)
{
    QQuickItem *found = nullptr;
    const bool shown
        = QTest::qWaitFor([&] { return (found = findVisibleItem(root, name)); }, 10000);
    return shown ? found : nullptr;
}

// Waits up to ten seconds until no item of that name is visible under root: a dialog that
// closes fades out first, and takes the clicks until it has.
inline bool awaitGone(QQuickItem *root, const char *name)
{
    return QTest::qWaitFor([&] { return !findVisibleItem(root, name); }, 10000);
}

// The first visible item under root whose text is that text: a menu's entries have no names.
inline QQuickItem *findVisibleText(QQuickItem *root, const QString &text)
{
    if (!root || !root->isVisible()) return nullptr;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (item->isVisible() && item->property("text").toString() == text) return item;
        if (QQuickItem *found = findVisibleText(item, text)) return found;
    }
    return nullptr;
}

// For looking at by eye (see grabForReview): the window at the widths agents use, then back.
inline void grabAtWidths(QQuickWindow *window, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("TEZO_VIEW_GRABS")) return;
    const QSize size = window->size();
    for (const QSize &view : {QSize(1400, 900), QSize(1024, 700), QSize(800, 700)}) {
        window->resize(view);
        QTest::qWait(300);
        grabForReview(window, name + QLatin1Char('-') + QString::number(view.width()));
    }
    window->resize(size);
    QTest::qWait(300);
}

// The count of a resource on the service, or -1 when it cannot be read.
inline qint64 serviceTotal(TezoApi *api, const QString &path)
{
    PageQuery request;
    request.limit = 1;
    const auto page = runTask(api->resourcePage(path, 1, std::move(request)), 10000);
    return page.value ? page.value->total : -1;
}

// What a dialog shows: its frame, content and footer.
inline QQuickItem *dialogItem(QObject *dialog)
{
    auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

// The object of that name that an item of the scene holds (a dialog is held by the item it was
// made in, outside the tree of items).
inline QObject *findHeld(QQuickItem *root, const char *name)
{
    if (QObject *held = root->findChild<QObject *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        return held;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *item : children) {
        if (QObject *found = findHeld(item, name)) return found;
    }
    return nullptr;
}

// The open dialog of that name, waiting for it up to ten seconds.
inline QObject *awaitDialog(QQuickWindow *window, const char *name)
{
    QObject *found = nullptr;
    const bool open = QTest::qWaitFor(
        [&] {
            found = findHeld(window->contentItem(), name);
            return found && found->property("opened").toBool();
        },
        10000);
    return open ? found : nullptr;
}

// What assistive technology meets under this node that it can focus yet hears no name for:
// each as its role and the object behind it.
inline QStringList unnamedFocusable(QAccessibleInterface *node)
{
    QStringList found;
    if (!node || !node->isValid()) return found;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid()) continue;
        const QAccessible::State state = child->state();
        if (state.invisible || state.offscreen) continue;
        // Text that is only read out needs no name of its own: its text is what is heard.
        if (state.focusable && child->role() != QAccessible::StaticText
            && child->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject *object = child->object();
            found.append(
                QStringLiteral("role %1, %2 %3")
                    .arg(int(child->role()))
                    .arg(QString::fromLatin1(object ? object->metaObject()->className() : "?"),
                        object ? object->objectName() : QString()));
        }
        found.append(unnamedFocusable(child));
    }
    return found;
}

// The editor's values and messages, for a failure's report.
inline QByteArray editorReport(const ResourceEditorState *editor)
{
    if (!editor) return {};
    QStringList lines;
    for (int i = 0; i < editor->fields()->rowCount(); ++i) {
        const QString &key = editor->fields()->row(i).key;
        lines.append(
            key + QLatin1Char('=') + editor->text(key) + QLatin1Char(' ') + editor->error(key));
    }
    return lines.join(QStringLiteral("; ")).toUtf8();
}

inline QVariantMap onlyRecord(TezoApi *api, const QString &path, const QString &query)
{
    PageQuery request;
    request.query = query;
    const auto page = runTask(api->resourcePage(path, 1, std::move(request)));
    if (!page.value || page.value->items.size() != 1) return {};
    return page.value->items.first().toObject().toVariantMap();
}

// The demo sample's header and its first policies, as a workbook's columns and rows.
struct SampleBook {
    QList<SheetColumn> columns;
    QList<QList<SheetCell>> rows;

    [[nodiscard]] qsizetype columnOf(const QString &header) const
    {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i).title == header) return i;
        }
        return -1;
    }
};

inline SampleBook sampleBook(int policies)
{
    SampleBook book;
    const SheetReading sample = readSheetFile(QStringLiteral(TEZO_DEMO_SAMPLE));
    if (!sample.ok()) return book;
    for (const SheetCell &cell : sample.table.rows.first().cells)
        book.columns.append({cell.text, false});
    for (int i = 1; i <= policies && i < sample.table.rows.size(); ++i)
        book.rows.append(sample.table.rows.at(i).cells);
    return book;
}

// The program's window against a demo service of its own, signed in as the demo agent by
// the keyboard.
struct DemoWindow {
    DemoWindow()
        : service(QStringLiteral(TEZO_DEMO_SERVICE_BINARY))
        , notifications(std::make_unique<RecordingNotifier>(),
              std::make_unique<MemorySecureStore>(), systemClock(), QByteArray("Europe/Moscow"))
    { }

    bool start()
    {
        if (!service.start(QStringLiteral("standard"))) {
            problem = service.error();
            return false;
        }
        if (!open(std::make_unique<MemorySecureStore>())) return false;
        return signIn();
    }

    // The demo agent signs in on the sign-in screen, by the keyboard.
    bool signIn()
    {
        if (!awaitItem(window->contentItem(), "emailField")) {
            problem = QStringLiteral("the sign-in screen did not show");
            return false;
        }
        typeText(window, QStringLiteral("demo@tezo.local"));
        QTest::keyClick(window, Qt::Key_Return);
        typeText(window, QStringLiteral("demo12345"));
        QTest::keyClick(window, Qt::Key_Return);
        return awaitHome();
    }

    // The program closed and started again on what it had stored: back on the home screen with
    // the session it kept.
    bool restartProgram()
    {
        auto store = std::make_unique<MemorySecureStore>();
        store->values() = static_cast<MemorySecureStore *>(root->api()->storage())->values();
        home = nullptr;
        window = nullptr;
        engine.reset();
        root.reset();
        return open(std::move(store)) && awaitHome();
    }

    // The list page of a section, opened as a navigation choice opens it, once it is shown.
    ResourcePageState *openList(CrmSection::Section section)
    {
        home->openResource(section);
        const QString path = CrmSection::resourcePath(section);
        const bool shown = QTest::qWaitFor(
            [&] {
                return home->resourcePage() && home->resourcePage()->definition().path() == path;
            },
            5000);
        return shown ? home->resourcePage() : nullptr;
    }

    // The import wizard of the list shown, opened from the page's menu once the list has loaded.
    ImportWizardState *openImport()
    {
        ResourcePageState *page = home->resourcePage();
        if (!page || !QTest::qWaitFor([page] { return !page->loading(); }, 10000)) return nullptr;
        QQuickItem *scene = window->contentItem();
        if (!click(awaitItem(scene, "pageMenu"))) return nullptr;
        QQuickItem *entry = nullptr;
        const bool listed = QTest::qWaitFor(
            [&] { return (entry = findVisibleText(scene, QStringLiteral("Импорт из таблицы"))); },
            5000);
        if (!listed || !click(entry) || !awaitDialog(window, "importWizard")) return nullptr;
        return page->importWizard();
    }

    DemoServiceProcess service;
    NotificationService notifications;
    std::unique_ptr<TezoCrmApp> root;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    HomeScreenState *home = nullptr;
    QString problem;

    // The home screen, once shown.
    bool awaitHome()
    {
        QQuickItem *homeItem = awaitItem(window->contentItem(), "homeScreen");
        home = homeItem ? homeItem->property("home").value<HomeScreenState *>() : nullptr;
        if (!home) problem = QStringLiteral("the home screen did not show");
        return home != nullptr;
    }

private:
    bool open(std::unique_ptr<MemorySecureStore> store)
    {
        root = std::make_unique<TezoCrmApp>(std::move(store), service.baseUrl(), &notifications,
            std::make_unique<FakeDeviceAuth>());
        root->start();
        engine = std::make_unique<QQmlApplicationEngine>();
        window = loadMainWindow(*engine, root.get());
        if (!window) {
            problem = QStringLiteral("no window");
            return false;
        }
        window->resize(1400, 900);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
};
