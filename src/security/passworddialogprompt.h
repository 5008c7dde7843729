#pragma once

#include "passwordprompt.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The state of the application's own password dialog (PasswordDialog.qml), which is how the
// user answers a password-based device verification. The view shows the dialog while active is
// true. The typed password is kept here, not in the view: the view sends keystrokes and shows
// only as many dots as there are characters, so no text item, and nothing that accessibility
// reads, ever holds the password, and the one buffer that does is wiped when it is done with.
class PasswordDialogPrompt : public QObject, public PasswordPrompt
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY stateChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY stateChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    Q_PROPERTY(QStringList messages READ messages NOTIFY stateChanged)
    Q_PROPERTY(int inputLength READ inputLength NOTIFY inputChanged)

public:
    explicit PasswordDialogPrompt(QObject *parent = nullptr);
    ~PasswordDialogPrompt() override;

    QCoro::Task<std::optional<QString>> askPassword(QString reason) override;
    void finish(QStringList messages) override;

    // The dialog is on screen.
    [[nodiscard]] bool active() const { return m_stage != Stage::Closed; }
    // Its heading: what the verification is for.
    [[nodiscard]] QString reason() const { return m_reason; }
    // It waits for the password.
    [[nodiscard]] bool asking() const { return m_stage == Stage::Asking; }
    // The password given is being checked.
    [[nodiscard]] bool checking() const { return m_stage == Stage::Checking; }
    // What the system said during the last check; the dialog stays open to show it.
    [[nodiscard]] QStringList messages() const { return m_messages; }
    // How many characters have been typed so far.
    [[nodiscard]] int inputLength() const { return int(m_input.size()); }

    // Editing of the password while it is asked for: typed text (control characters are
    // dropped), removal of the last character, of all of it, and the clipboard's first line.
    Q_INVOKABLE void typeText(const QString &text);
    Q_INVOKABLE void eraseLast();
    Q_INVOKABLE void clearInput();
    Q_INVOKABLE void pasteInput();
    // The user confirmed the password typed.
    Q_INVOKABLE void submit();
    // The user cancelled the request, or closed the dialog after reading the messages.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void stateChanged();
    void inputChanged();
    // The user answered the pending request.
    void answered();

private:
    enum class Stage { Closed, Asking, Checking, Showing };

    void setStage(Stage stage);
    void append(QStringView text);

    Stage m_stage = Stage::Closed;
    QString m_reason;
    QStringList m_messages;
    // Owned by this object alone and never copied, so that wiping it wipes the only copy.
    QString m_input;
    std::optional<QString> m_answer;
};
