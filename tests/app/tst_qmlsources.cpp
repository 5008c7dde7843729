// Rules every QML file of the program keeps, read from the sources: text that comes from the
// service or a user is shown as written, never read as markup (an <img src> in a client's name
// would be fetched), so every Text or Label whose text is bound rather than a fixed string says
// how to read it; and every colour comes from the theme, where each has its name and meaning.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Block {
    int line = 0;
    QStringList properties; // the block's own properties, trimmed, without the nested blocks'
};

// The Text and Label blocks of a QML text, each with its own properties.
QList<Block> textBlocks(const QString &source)
{
    static const QRegularExpression opening(QStringLiteral("(?<![\\w.])(Text|Label)\\s*\\{"));
    const QStringList lines = source.split(QLatin1Char('\n'));
    QList<Block> blocks;
    for (int i = 0; i < lines.size(); ++i) {
        auto matches = opening.globalMatch(lines.at(i));
        while (matches.hasNext()) {
            const auto match = matches.next();
            Block block;
            block.line = i + 1;
            const QString rest = lines.at(i).mid(match.capturedEnd());
            int depth = 1 + int(rest.count(QLatin1Char('{')) - rest.count(QLatin1Char('}')));
            if (depth <= 0) { // one line: "Label { text: x; color: y }"
                const QString inner = rest.left(rest.lastIndexOf(QLatin1Char('}')));
                for (const QString &part : inner.split(QLatin1Char(';'))) {
                    block.properties.append(part.trimmed());
                }
                blocks.append(block);
                continue;
            }
            for (const QString &part : rest.split(QLatin1Char(';'))) {
                if (!part.trimmed().isEmpty()) block.properties.append(part.trimmed());
            }
            qsizetype indent = -1;
            for (int j = i + 1; j < lines.size() && depth > 0; ++j) {
                const QString &text = lines.at(j);
                const QString trimmed = text.trimmed();
                qsizetype lead = 0;
                while (lead < text.size() && text.at(lead).isSpace())
                    ++lead;
                if (indent < 0 && !trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("//"))) {
                    indent = lead;
                }
                if (!trimmed.isEmpty() && lead == indent && depth == 1) {
                    block.properties.append(trimmed);
                }
                depth += int(text.count(QLatin1Char('{')) - text.count(QLatin1Char('}')));
            }
            blocks.append(block);
        }
    }
    return blocks;
}

// A Text or Label whose text is bound and whose format is left to guess.
QStringList markupRisks(const QString &source)
{
    static const QRegularExpression textBinding(QStringLiteral("^text\\s*:\\s*(.*)$"));
    static const QRegularExpression fixedString(QStringLiteral("^\"[^\"]*\"$"));
    QStringList risks;
    for (const Block &block : textBlocks(source)) {
        QString text;
        bool format = false;
        for (const QString &property : block.properties) {
            const auto binding = textBinding.match(property);
            if (binding.hasMatch() && text.isNull()) text = binding.captured(1).trimmed();
            if (property.startsWith(QLatin1String("textFormat"))) format = true;
        }
        if (text.isNull() || format || fixedString.match(text).hasMatch()) continue;
        risks.append(QStringLiteral("line %1: %2").arg(block.line).arg(text));
    }
    return risks;
}

// Colours written out in a QML text: "#RRGGBB" and the like, named colours, Qt.rgba() of
// numbers. "transparent" is no colour.
QStringList colourLiterals(const QString &source)
{
    static const QRegularExpression literal(QStringLiteral(
        "\"#[0-9A-Fa-f]{3,8}\"|\"(white|black|red|green|blue|gr[ae]y|yellow|orange)\"|"
        "Qt\\.(rgba|rgb|hsla|hsva)\\(\\s*[\\d.]"));
    QStringList found;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (literal.match(lines.at(i)).hasMatch()) {
            found.append(QStringLiteral("line %1: %2").arg(i + 1).arg(lines.at(i).trimmed()));
        }
    }
    return found;
}

// What the rule finds in each QML file of the program but those named.
QStringList breaches(QStringList (*rule)(const QString &), const QStringList &exempt = {})
{
    QDirIterator files(QStringLiteral(TEZO_SOURCE_DIR "/src"), {QStringLiteral("*.qml")},
        QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    int read = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ++read;
        if (exempt.contains(QFileInfo(file).fileName())) continue;
        if (!file.open(QIODevice::ReadOnly)) {
            found.append(file.fileName() + QStringLiteral(" cannot be read"));
            continue;
        }
        for (const QString &breach : rule(QString::fromUtf8(file.readAll()))) {
            found.append(file.fileName() + QLatin1Char(' ') + breach);
        }
    }
    if (read == 0) found.append(QStringLiteral("no QML files under " TEZO_SOURCE_DIR "/src"));
    return found;
}

} // namespace

class TestQmlSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rule itself, on small pieces of QML.
    void markupRisks_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("risks");
        QTest::newRow("bound, no format")
            << "Label {\n    text: record.name\n    elide: Text.ElideRight\n}" << 1;
        QTest::newRow("bound, plain") << "Label {\n    text: record.name\n"
                                         "    textFormat: Text.PlainText\n}"
                                      << 0;
        QTest::newRow("fixed string") << "Label {\n    text: \"Клиенты\"\n}" << 0;
        QTest::newRow("one line, bound") << "Text { text: chip.text; color: \"red\" }" << 1;
        QTest::newRow("one line, plain")
            << "Text { text: chip.text; textFormat: Text.PlainText }" << 0;
        QTest::newRow("nested block's format does not count")
            << "Label {\n    text: record.name\n    Text {\n        text: \"x\"\n"
               "        textFormat: Text.PlainText\n    }\n}"
            << 1;
        QTest::newRow("nested bound text inside another item")
            << "Item {\n    Label {\n        text: a + b\n    }\n}" << 1;
        QTest::newRow("not a text type") << "Button {\n    text: record.name\n}" << 0;
    }

    void markupRisks()
    {
        QFETCH(QString, qml);
        QFETCH(int, risks);
        QCOMPARE(::markupRisks(qml).size(), risks);
    }

    void boundTextIsNeverReadAsMarkup()
    {
        const QStringList found = breaches(::markupRisks);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void colourLiterals_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("literals");
        QTest::newRow("hex") << "color: \"#DC2626\"" << 1;
        QTest::newRow("hex with alpha") << "color: ok ? \"#24DC2626\" : Theme.surface" << 1;
        QTest::newRow("named") << "border.color: \"white\"" << 1;
        QTest::newRow("rgba of numbers")
            << "color: Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.1)" << 1;
        QTest::newRow("theme") << "color: Theme.negative" << 0;
        QTest::newRow("a theme colour thinned") << "color: Theme.tint(Theme.brand, 0.2)" << 0;
        QTest::newRow("rgba of a theme colour") << "color: Qt.rgba(tone.r, tone.g, tone.b, 1)" << 0;
        QTest::newRow("transparent") << "color: \"transparent\"" << 0;
        QTest::newRow("a word in a text") << "text: \"Whitelist\"" << 0;
    }

    void colourLiterals()
    {
        QFETCH(QString, qml);
        QFETCH(int, literals);
        QCOMPARE(::colourLiterals(qml).size(), literals);
    }

    void coloursComeFromTheTheme()
    {
        const QStringList found = breaches(::colourLiterals, {QStringLiteral("Theme.qml")});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestQmlSources)
#include "tst_qmlsources.moc"
