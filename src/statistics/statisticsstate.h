#pragma once

#include "pagestate.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class TezoApi;

// The state of the statistics page: the period and grouping asked of the service, the figure
// the chart shows and its form (bars or a line), and the last answer read into four summary
// cards and the chart's series. A new period or grouping, or a refresh, asks the service again
// and the newest request wins; the figure and the form only change what is drawn. There is no
// saved copy of statistics: without the service the page shows the error.
class StatisticsState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen while the statistics section is shown")

    // "week", "month", "quarter" or "year".
    Q_PROPERTY(QString period READ period NOTIFY periodChanged)
    // "" for the service's own choice, "day", "week" or "month".
    Q_PROPERTY(QString group READ group NOTIFY groupChanged)
    // "payments", "profit", "contracts" or "average".
    Q_PROPERTY(QString metric READ metric NOTIFY metricChanged)
    // "bars" or "line".
    Q_PROPERTY(QString chartMode READ chartMode NOTIFY chartModeChanged)
    // The four summary cards, each {key, label, glyph, value}, in display order.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY dataChanged)
    // The chart's points: the answer's series objects, in the service's order.
    Q_PROPERTY(QVariantList series READ series NOTIFY dataChanged)
    // The grouping the service applied, for the chart's date labels.
    Q_PROPERTY(QString seriesGroup READ seriesGroup NOTIFY dataChanged)
    Q_PROPERTY(QString chartTitle READ chartTitle NOTIFY metricChanged)
    Q_PROPERTY(QColor chartColor READ chartColor NOTIFY metricChanged)
    // The choices, each {value, text}, in display order; the chart forms also carry a glyph.
    Q_PROPERTY(QVariantList periodOptions READ periodOptions CONSTANT)
    Q_PROPERTY(QVariantList groupOptions READ groupOptions CONSTANT)
    Q_PROPERTY(QVariantList chartModeOptions READ chartModeOptions CONSTANT)
    // Where the dialog for saving the chart starts, and the name it offers.
    Q_PROPERTY(QUrl imageFolder READ imageFolder CONSTANT)
    Q_PROPERTY(QString imageFileName READ imageFileName NOTIFY metricChanged)

public:
    explicit StatisticsState(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] QString period() const { return m_period; }
    [[nodiscard]] QString group() const { return m_group; }
    [[nodiscard]] QString metric() const { return m_metric; }
    [[nodiscard]] QString chartMode() const { return m_chartMode; }
    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] QVariantList series() const { return m_series; }
    [[nodiscard]] QString seriesGroup() const;
    [[nodiscard]] QString chartTitle() const { return label(m_metric); }
    [[nodiscard]] QColor chartColor() const { return color(m_metric); }
    [[nodiscard]] static QVariantList periodOptions();
    [[nodiscard]] static QVariantList groupOptions();
    [[nodiscard]] static QVariantList chartModeOptions();
    [[nodiscard]] static QUrl imageFolder();
    // "Сумма платежей 2024-05-01.png" and the like, dated today.
    [[nodiscard]] QString imageFileName() const;

    // The chart title of a figure: "Сумма платежей", "Доход", "Количество договоров",
    // "Средний платёж"; any other key is its own title.
    [[nodiscard]] static QString label(const QString &key);
    // The chart colour of a figure; the brand colour for any other key.
    [[nodiscard]] static QColor color(const QString &key);
    // Summary cards per row for the width the page has: 4 from 1050 px, 2 from 560, else 1.
    Q_INVOKABLE static int cardColumns(qreal width);

    // Sets the period and the grouping that are given, then asks the service anew with both.
    // The result replaces what is shown unless a newer request has started meanwhile.
    QCoro::Task<> reload(
        std::optional<QString> nextGroup = std::nullopt, std::optional<QString> nextPeriod = {});

    // For the view, which cannot await.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void choosePeriod(const QString &period);
    Q_INVOKABLE void chooseGroup(const QString &group);
    // What is drawn; no request.
    Q_INVOKABLE void chooseMetric(const QString &metric);
    Q_INVOKABLE void chooseChartMode(const QString &mode);
    // The chart was written to the file (or could not be): one line for the snack bar.
    Q_INVOKABLE void imageSaved(bool saved, const QUrl &file);

Q_SIGNALS:
    void periodChanged();
    void groupChanged();
    void metricChanged();
    void chartModeChanged();
    void dataChanged();

private:
    void setData(const QVariantMap &data);

    TezoApi *m_api;
    QString m_period = QStringLiteral("month");
    QString m_group;
    QString m_metric = QStringLiteral("payments");
    QString m_chartMode = QStringLiteral("bars");
    QVariantMap m_data;
    QVariantList m_series;
};
