/*
 * Loads the records QML module into a fresh engine and checks it from outside, through item
 * properties, geometry and the results of expressions. One group of tests builds a date chip and
 * measures it, both with its starting properties and after its value changes; the other evaluates
 * short expressions against the formatters and the schema. Components are compiled from strings in
 * memory, and the objects they create are destroyed before the engine that cleanup drops.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <memory>

// Static QML plugins have to be imported by name, or the linker may leave them out and the import
// in the test sources would fail.
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)

// The records module as QML sees it: the date chip, the formatters and the schema.
class TestRecordsQml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row too. The warning rule has to be set again every time because Qt
    // Test clears it when a test function ends; its pattern matches any message that isn't empty.
    void init()
    {
        // A binding that throws leaves the chip empty and hidden, which would look like a pass.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
    }

    // The test's local objects are already gone by now, so no QML object outlives its engine.
    void cleanup() { m_engine.reset(); }

    void dateChip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("includeTime");
        QTest::addColumn<qreal>("maxWidth"); // infinite: none
        QTest::addColumn<QString>("text"); // empty: the chip shows nothing
        QTest::addColumn<bool>("elided");

        const qreal none = qInf();
        const QVariant date = QStringLiteral("2024-03-05 09:05:00");
        QTest::newRow("label and date") << date << QStringLiteral("Срок") << true << none
                                        << QStringLiteral("Срок: 5 мар 2024 09:05") << false;
        QTest::newRow("date alone without time")
            << date << QString() << false << none << QStringLiteral("5 мар 2024") << false;
        // The expected text is the full string: eliding cuts what is drawn, not the text property.
        QTest::newRow("cut to the widest allowed")
            << date << QStringLiteral("Следующее напоминание") << true << qreal(90)
            << QStringLiteral("Следующее напоминание: 5 мар 2024 09:05") << true;
        // maxWidth is a limit and not a size, so the chip must stay as narrow as its text.
        QTest::newRow("room to spare is not taken")
            << date << QString() << false << qreal(1000) << QStringLiteral("5 мар 2024") << false;
        // A label without a date isn't shown on its own.
        QTest::newRow("null value") << QVariant(QStringLiteral("null")) << QStringLiteral("Срок")
                                    << true << none << QString() << false;
        QTest::newRow("absent value")
            << QVariant() << QStringLiteral("Срок") << true << none << QString() << false;
    }

    void dateChip()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, label);
        QFETCH(bool, includeTime);
        QFETCH(qreal, maxWidth);
        QFETCH(QString, text);
        QFETCH(bool, elided);

        QQmlComponent component(m_engine.get());
        component.setData("import TezoCrm.Records\nCrmDateChip {}", QUrl());
        // Initial properties are set before creation completes, so the chip is first seen with its
        // final values.
        QVariantMap properties{{QStringLiteral("label"), label},
            {QStringLiteral("includeTime"), includeTime}, {QStringLiteral("maxWidth"), maxWidth}};
        // Leaving the key out tests the chip's own default instead of an assigned undefined.
        if (value.isValid()) {
            properties.insert(QStringLiteral("value"), value);
        }
        // The caller owns the created object. It has no parent and no window, so its visibility
        // depends on its own setting alone.
        std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *chip = qobject_cast<QQuickItem *>(root.get());
        QVERIFY(chip);

        // Hiding isn't enough: the size must drop to zero as well, so that nothing placed by the
        // chip's size keeps a gap for it.
        if (text.isEmpty()) {
            QVERIFY(!chip->isVisible());
            QCOMPARE(chip->width(), 0.0);
            QCOMPARE(chip->height(), 0.0);
            return;
        }
        // The text item is found by its objectName, which must stay in step with the QML.
        auto *line = chip->findChild<QQuickItem *>(QStringLiteral("dateChipText"));
        QVERIFY(line);
        QVERIFY(chip->isVisible());
        QCOMPARE(line->property("text").toString(), text);
        QCOMPARE(line->property("truncated").toBool(), elided);
        QVERIFY(chip->height() > line->height());
        // The text sits inside the pill with 10 pixels to spare on either side.
        const QRectF textBox = line->mapRectToItem(chip, line->boundingRect());
        // Half a pixel is tolerated. At a width of 90 the text may therefore reach 80.5.
        QVERIFY2(textBox.right() <= chip->width() - 10 + 0.5,
            qPrintable(QStringLiteral("%1 in %2").arg(textBox.right()).arg(chip->width())));
        // A cut chip fills the limit exactly; otherwise the text has its natural width and the
        // chip ends 10 pixels after it, even when the limit is 1000.
        if (elided) {
            QCOMPARE(chip->width(), maxWidth);
        } else {
            QCOMPARE(line->width(), line->implicitWidth());
            QCOMPARE(chip->width(), textBox.right() + 10);
        }
    }

    // A chip follows its value: it appears when a date arrives and collapses when it goes.
    void dateChipFollowsValue()
    {
        QQmlComponent component(m_engine.get());
        component.setData("import TezoCrm.Records\nCrmDateChip { value: \"\" }", QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *chip = qobject_cast<QQuickItem *>(root.get());
        QVERIFY(!chip->isVisible());
        QCOMPARE(chip->width(), 0.0);

        // The dotted form is read day first, giving 5 March and not 3 May. Bindings update within
        // setProperty, so no waiting is needed.
        chip->setProperty("value", QStringLiteral("05.03.2024"));
        QVERIFY(chip->isVisible());
        // The two margins alone make 20, so a greater width proves the text takes up room.
        QVERIFY(chip->width() > 20);
        QCOMPARE(chip->findChild<QQuickItem *>(QStringLiteral("dateChipText"))
                     ->property("text")
                     .toString(),
            QStringLiteral("5 мар 2024"));

        chip->setProperty("value", QStringLiteral("null"));
        QVERIFY(!chip->isVisible());
        QCOMPARE(chip->width(), 0.0);
    }

    // What pages read from QML: formatters through CrmFormat, the schema through ResourceSchema.
    void moduleFromQml_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("date") << QStringLiteral("CrmFormat.date(\"2024-03-05T09:05:00\")")
                              << QVariant(QStringLiteral("5 мар 2024 09:05"));
        QTest::newRow("date without time")
            << QStringLiteral("CrmFormat.date(\"2024-03-05T09:05:00\", false)")
            << QVariant(QStringLiteral("5 мар 2024"));
        // Missing input must give an empty string, not a word such as "undefined".
        QTest::newRow("date of undefined")
            << QStringLiteral("CrmFormat.date(undefined)") << QVariant(QString());
        QTest::newRow("money of a number") << QStringLiteral("CrmFormat.money(1234567.891)")
                                           << QVariant(QStringLiteral("1 234 567,89 ₽"));
        QTest::newRow("money of null")
            << QStringLiteral("CrmFormat.money(null)") << QVariant(QString());
        // The function returns the message to show, and an empty string means the number is
        // accepted. The next row shows that a leading 8 passes without a plus.
        QTest::newRow("phone error")
            << QStringLiteral("CrmFormat.phoneError(\"+123\")")
            << QVariant(QStringLiteral("Введите полный международный номер"));
        QTest::newRow("phone accepted")
            << QStringLiteral("CrmFormat.phoneError(\"8 999 123 45 67\")") << QVariant(QString());
        QTest::newRow("date field")
            << QStringLiteral("CrmFormat.isDateField(\"Created\")") << QVariant(true);
        // Fields are addressed by position from zero, so adding or moving one in the schema shifts
        // the indexes used in these rows.
        QTest::newRow("field label") << QStringLiteral("ResourceSchema.contracts.fields[7].label")
                                     << QVariant(QStringLiteral("Сумма платежа, ₽"));
        // The enum is compared inside QML, so only a bool has to cross into C++.
        QTest::newRow("field kind")
            << QStringLiteral("ResourceSchema.contracts.fields[13].kind === FieldKind.Toggle")
            << QVariant(true);
        QTest::newRow("definition by path")
            << QStringLiteral("ResourceSchema.definition(\"vehicles\").singular")
            << QVariant(QStringLiteral("автомобиль"));
        QTest::newRow("dictionary")
            << QStringLiteral("ResourceSchema.vehicles.fields[0].dictionary")
            << QVariant(QStringLiteral("clients"));
        // Joining turns the list into one string, which checks its order along with its contents.
        QTest::newRow("subtitle fields")
            << QStringLiteral("ResourceSchema.planner.subtitleFields.join(\",\")")
            << QVariant(QStringLiteral("date,reminder_at,repeat_reminder_at,comment"));
    }

    void moduleFromQml()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        QQmlComponent component(m_engine.get());
        // The expression becomes the binding of a var property, which keeps the type it produced.
        // Quotes inside an expression are therefore QML string quotes.
        const QString source
            = QStringLiteral(
                  "import QtQml\nimport TezoCrm.Records\nQtObject { property var result: ")
            + expression + u'}';
        component.setData(source.toUtf8(), QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const QVariant result = root->property("result");
        QCOMPARE(result.toString(), expected.toString());
        // Text alone can't tell true from "true", or an undefined result from an empty string,
        // since both sides convert to the same text. The type check separates them.
        QCOMPARE(result.typeId(), expected.typeId());
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
};

// Quick items and text measurement need a GUI application, so the guiless main wouldn't do.
QTEST_MAIN(TestRecordsQml)
#include "tst_recordsqml.moc"
