#pragma once

#include "tezoapi.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

// The state of the dialog that finds a client for a vehicle or a contract: the first 20 clients
// matching the typed text, searched 350 ms after the last keystroke (at once on Enter), with a
// notice for a one-character text or a failed search. An answer overtaken by a newer search is
// dropped, so the rows always match the text last searched.
class ClientPickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record editor")

    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // The notice above the rows; empty when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    explicit ClientPickerState(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] const QVariantList &results() const { return m_results; }
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] QString notice() const { return m_notice; }

    // A row's title: the client's name, or "Клиент №{id}" when it has none.
    Q_INVOKABLE static QString title(const QVariantMap &client);
    // A row's second line: the contact name, phone and e-mail present, joined with " · ".
    Q_INVOKABLE static QString subtitle(const QVariantMap &client);

    // Every edit of the text: the search runs 350 ms after the last one.
    Q_INVOKABLE void textEdited(const QString &text);
    // Enter, the clear button, the dialog opening: the search runs now.
    Q_INVOKABLE void searchNow(const QString &text);
    QCoro::Task<> search(QString text);

Q_SIGNALS:
    void resultsChanged();
    void searchingChanged();
    void noticeChanged();

private:
    void setSearching(bool searching);
    void setNotice(const QString &notice);

    QPointer<TezoApi> m_api;
    QTimer m_debounce;
    QString m_pendingText;
    QVariantList m_results;
    bool m_searching = true;
    QString m_notice;
    quint64 m_generation = 0; // raised by each search; older answers are dropped
};
