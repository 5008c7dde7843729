#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What every page that shows service data shares: whether it is loading, the one error text
// shown in place of its content (empty when there is none), and short messages for the snack
// bar. A page's state class derives from it and adds its own data and operations.
//
// Loads are numbered: beginLoad() makes every earlier load stale, so an answer that arrives
// after a newer load started (a new search, a changed filter) changes nothing.
class PageState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit PageState(QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }

Q_SIGNALS:
    void loadingChanged();
    void errorChanged();
    // One line for the snack bar: an action's success or failure.
    void message(const QString &text);
    // A line for the snack bar with a button: the button calls takeOfferedAction().
    void actionOffered(const QString &text, const QString &action);

public:
    // The button of the last actionOffered(); does nothing where nothing is offered.
    Q_INVOKABLE virtual void takeOfferedAction() { }

protected:
    // Starts a load: loading on, the error cleared. Returns the load's number.
    quint64 beginLoad();
    // The newest load's number.
    [[nodiscard]] quint64 currentLoad() const { return m_load; }
    // The load is still the newest one.
    [[nodiscard]] bool isCurrent(quint64 load) const { return load == m_load; }
    // Ends the load if it is still the newest: loading off and the error (empty for success).
    // Returns whether it was the newest; a stale load's result is to be dropped.
    bool endLoad(quint64 load, const QString &error = QString());

    void setLoading(bool loading);
    void setError(const QString &error);
    void showMessage(const QString &text) { Q_EMIT message(text); }

private:
    bool m_loading = false;
    QString m_error;
    quint64 m_load = 0;
};
