/*
 * Checks two functions that read the raw argument list: one gives the text to print instead of
 * starting, the other says whether a hidden start was asked for. Each test is fed by a data
 * function whose rows hold the arguments and the expected result, fetched by column name. The
 * tests put a program path in front, since a real argument list starts with one.
 */
#include "commandline.h"
#include "tezoconfig.h"

#include <QTest>

// --help and --version are answered before the application object exists; every other
// argument is left to Qt and the program.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine"); // of the answer; empty: none, the program starts
        const QString version = QStringLiteral("TEZO CRM " TEZO_VERSION_STRING);
        const QString usage = QStringLiteral("Использование: tezo-crm [параметры]");
        // Takes plain UTF-8 words to keep the rows short; the name labels the case in the test's
        // output.
        const auto row = [](const char *name, std::initializer_list<const char *> words,
                             const QString &firstLine) {
            QStringList arguments;
            for (const char *word : words)
                arguments.append(QString::fromUtf8(word));
            QTest::newRow(name) << arguments << firstLine;
        };
        row("--version", {"--version"}, version);
        row("-v", {"-v"}, version);
        row("--help", {"--help"}, usage);
        row("-h", {"-h"}, usage);
        // The version comes first here, so an answer to the first match would fail this row.
        row("help wins over version", {"--version", "--help"}, usage);
        row("among Qt's options", {"-platform", "xcb", "--version"}, version);
        row("no arguments", {}, {});
        row("Qt's platform option", {"-platform", "offscreen"}, {});
        // Read as one-letter options, this word would hold a "-v".
        row("Qt's -reverse", {"-reverse"}, {});
        row("Qt's debugger option", {"--qmljsdebugger=port:3768"}, {});
        row("an option of the program's own", {"--hidden"}, {});
        row("after --", {"--", "--help"}, {});
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        arguments.prepend(QStringLiteral("/usr/bin/tezo-crm"));

        const std::optional<QString> answer = commandLineAnswer(arguments);
        // An empty expected line stands for no answer at all: for "--hidden" the optional itself
        // must be empty, not hold an empty text.
        QCOMPARE(answer.has_value(), !firstLine.isEmpty());
        if (!answer) return;
        // The first line alone is compared; the rest of the usage text is searched for its options
        // below.
        QCOMPARE(answer->section(QLatin1Char('\n'), 0, 0), firstLine);
        QVERIFY(answer->endsWith(QLatin1Char('\n')));
        if (answer->startsWith(QStringLiteral("Использование"))) {
            QVERIFY(answer->contains(QStringLiteral("-h, --help")));
            QVERIFY(answer->contains(QStringLiteral("-v, --version")));
            QVERIFY(answer->contains(QStringLiteral("--hidden")));
        }
    }

    void hidden_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("hidden") << QStringList{QStringLiteral("--hidden")} << true;
        QTest::newRow("among Qt's options") << QStringList{QStringLiteral("-platform"),
            QStringLiteral("xcb"), QStringLiteral("--hidden")}
                                            << true;
        // A bare "--" ends the options, so the same word behind it is a plain argument.
        QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("--hidden")}
                                  << false;
    }

    void hidden()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hidden);
        arguments.prepend(QStringLiteral("/usr/bin/tezo-crm"));
        QCOMPARE(startHiddenRequested(arguments), hidden);
    }
};

// Runs without an application object, the state in which --help and --version are answered.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
