#pragma once

#include "pagestate.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

class TezoApi;

// The GPT consultant's page while the module is switched off: it shows only the request limit
// left in the user's profile, asked for afresh each time the page is shown.
class GptPlaceholderState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen while the GPT page is shown")

    // The profile's "gpt" value; "—" until the profile arrives, after a failure and when the
    // profile has none.
    Q_PROPERTY(QString limit READ limit NOTIFY limitChanged)

public:
    explicit GptPlaceholderState(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] QString limit() const { return m_limit; }

    // Asks for the profile; a failure leaves "—" and shows no error.
    QCoro::Task<> load();
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void limitChanged();

private:
    void setLimit(const QString &limit);

    TezoApi *m_api;
    QString m_limit;
};
