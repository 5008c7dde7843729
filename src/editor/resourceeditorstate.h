#pragma once

#include "clientpickerstate.h"
#include "clock.h"
#include "contractterm.h"
#include "editorfieldmodel.h"
#include "json.h"
#include "outbox.h"
#include "resourcedefinition.h"
#include "tezoapi.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The state of the dialog that creates or changes one record of any kind: a text for every
// field (a switch for each toggle), the option lists from the service, the client's name for the
// client field, the contract's term, the messages of the last validation, and the save. The form
// shows the fields through fields(), whose rows follow every change.
// Creating when the record has no id of 1 or more; otherwise it changes the record with that id.
// Requests finishing after the dialog has gone change nothing.
class ResourceEditorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page that opens the editor")

    Q_PROPERTY(ResourceDefinition definition READ definition CONSTANT)
    Q_PROPERTY(bool creating READ creating CONSTANT)
    // "Добавить договор", "Изменить задачу" and the like.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool loadingDictionaries READ loadingDictionaries NOTIFY dictionariesChanged)
    Q_PROPERTY(QString selectedClientName READ selectedClientName NOTIFY valuesChanged)
    // The contract's term in months: 3, 6 or 12.
    Q_PROPERTY(int contractMonths READ contractMonths NOTIFY valuesChanged)
    // The terms a contract's editor offers, each {months, text, selected}.
    Q_PROPERTY(QVariantList contractTerms READ contractTerms NOTIFY valuesChanged)
    // The fields as the form's rows.
    Q_PROPERTY(EditorFieldModel *fields READ fields CONSTANT)
    // Something was entered or chosen since the dialog opened.
    Q_PROPERTY(bool modified READ modified NOTIFY valuesChanged)
    // The client picker while it is open; null otherwise.
    Q_PROPERTY(ClientPickerState *picker READ picker NOTIFY pickerChanged)
    // A client already in the service with the new client's phone or e-mail, found when Save
    // was pressed; empty when there is none. "Похоже, такой клиент уже есть: …" says who.
    Q_PROPERTY(QVariantMap duplicate READ duplicate NOTIFY valuesChanged)
    Q_PROPERTY(QString duplicateText READ duplicateText NOTIFY valuesChanged)
    // The last save could not reach the service, and the change can be kept on the device.
    Q_PROPERTY(bool canKeep READ canKeep NOTIFY savingChanged)

public:
    ResourceEditorState(TezoApi *api, ResourceDefinition definition, QVariantMap record = {},
        Clock clock = systemClock(), QObject *parent = nullptr);

    // The record's id when it is 1 or more (as a number or as text); 0 otherwise.
    [[nodiscard]] static qint64 editedId(const QVariantMap &record);

    [[nodiscard]] const ResourceDefinition &definition() const { return m_definition; }
    [[nodiscard]] bool creating() const { return m_id == 0; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool loadingDictionaries() const { return m_loadingDictionaries; }
    [[nodiscard]] QString selectedClientName() const { return m_selectedClientName; }
    [[nodiscard]] int contractMonths() const { return m_contractMonths; }
    [[nodiscard]] bool modified() const { return m_modified; }
    [[nodiscard]] EditorFieldModel *fields() const { return m_fields; }
    [[nodiscard]] ClientPickerState *picker() const { return m_picker; }
    [[nodiscard]] const QVariantMap &duplicate() const { return m_duplicate; }
    [[nodiscard]] QString duplicateText() const;
    [[nodiscard]] bool canKeep() const { return m_unreachable && m_outbox; }

    // Where a change the service could not be reached for is kept; may be null (none offered).
    void setOutbox(Outbox *outbox);
    // The record is a new one kept on the device under this id: saving changes the kept
    // change (needs the outbox).
    void editKept(const QString &id);

    // Whether two clients share a phone (its digits) or an e-mail (in any case).
    [[nodiscard]] static bool sameClient(const QVariantMap &a, const QVariantMap &b);

    // Opens the client picker (its first search starts at once) and closes it; a client chosen
    // in it is passed to chooseClient() by the view.
    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void closePicker();

    // The control a field gets: "client", "plannerStatus", "plannerPriority", "dateTime",
    // "toggle", "select", "menuSelect" (a text box with a menu: the contract's insurance and
    // insurer), "multiline" or "text". A select waits as "text" while its list is loading or
    // when the service has none.
    [[nodiscard]] QString control(const QString &key) const;
    [[nodiscard]] QVariantList contractTerms() const;
    // The planner's importance choices, each {value, text}.
    [[nodiscard]] static QVariantList priorityChoices();
    // A contract field's section: "Договор и страхователь" or "Срок, оплата и комментарий".
    [[nodiscard]] static QString contractSection(const QString &key);

    [[nodiscard]] QString text(const QString &key) const;
    // Changing the sum or the commission of a contract recomputes its income.
    Q_INVOKABLE void setText(const QString &key, const QString &text);
    [[nodiscard]] bool toggle(const QString &key) const;
    Q_INVOKABLE void setToggle(const QString &key, bool on);
    // The options of a select field, each {value, text}; empty while there are none.
    [[nodiscard]] QVariantList options(const QString &key) const;
    // The index of the field's value among its options; -1 when it is not one of them.
    [[nodiscard]] int selectedOption(const QString &key) const;
    // A date field's text as the box shows it ("5 мар 2024 09:05"); empty when there is none.
    [[nodiscard]] QString dateText(const QString &key) const;
    // The message under the field after the last Save; empty when there is none.
    [[nodiscard]] QString error(const QString &key) const;
    // What the field's rule says of its value now; empty when it is acceptable.
    [[nodiscard]] QString validate(const QString &key) const;

    // The moment the date and time pickers start at: the field's date, or an hour from now.
    Q_INVOKABLE QDateTime pickStart(const QString &key) const;
    // The pickers' result; a contract's new beginning moves its end by the chosen term.
    Q_INVOKABLE void setDateTime(const QString &key, QDate date, int hour, int minute);
    // The term selector: stores the term and, when there is a beginning, rewrites the end.
    Q_INVOKABLE void applyContractDuration(int months);
    // The client picker's result: a record with an id of 1 or more becomes the client.
    Q_INVOKABLE void chooseClient(const QVariantMap &client);

    // The body sent to the service: every field in definition order; switches as booleans,
    // number fields as numbers when they read as one, everything else as trimmed text.
    [[nodiscard]] JsonFields body() const;

    // Loads the option lists and the client's name; the dialog calls it once when it opens.
    Q_INVOKABLE void start();
    QCoro::Task<> loadDictionaries();
    QCoro::Task<> loadSelectedClient();
    // Validates and sends the record; true when the service took it. A second call while one
    // is running does nothing.
    // A new client is first looked for among the service's clients by phone and e-mail; a match
    // stops the save and shows as duplicate(), unless anyway is set. A failed look-up does not
    // stop it.
    QCoro::Task<bool> save(bool anyway = false);
    Q_INVOKABLE void requestSave();
    // Saves a new client although one like it exists.
    Q_INVOKABLE void requestSaveAnyway();
    // Keeps the record (a new one whole; a changed one, only the fields changed, with the values
    // they had) on the device, to be sent when the service answers; true when kept. A store that
    // refuses it says so, and the form keeps what was entered.
    QCoro::Task<bool> keepOnDevice();
    Q_INVOKABLE void requestKeep();

Q_SIGNALS:
    void valuesChanged();
    void savingChanged();
    void dictionariesChanged();
    // The service took the record; the dialog closes and the list reloads.
    void saved();
    // The change was kept on the device; the dialog closes.
    void kept();
    // A failure to show in a snack bar; the form keeps what was entered.
    void message(const QString &text);
    void pickerChanged();

private:
    void changed();
    void edited();
    // Checks every field, keeping the messages; true when all are acceptable.
    bool checkFields();
    void calculateContractIncome();
    QCoro::Task<QVariantMap> findDuplicate();
    [[nodiscard]] bool isPlanner() const;
    [[nodiscard]] bool isContract() const;

    QPointer<TezoApi> m_api;
    QPointer<Outbox> m_outbox;
    ResourceDefinition m_definition;
    Clock m_clock;
    qint64 m_id = 0;
    QVariantMap m_record; // as it was opened
    QHash<QString, QString> m_texts;
    QHash<QString, bool> m_toggles;
    // The values as the record was opened, to tell the fields changed.
    QHash<QString, QString> m_openedTexts;
    QHash<QString, bool> m_openedToggles;
    bool m_unreachable = false;
    QString m_keptId;
    QHash<QString, QString> m_errors;
    QVariantMap m_dictionaries;
    bool m_loadingDictionaries = true;
    bool m_saving = false;
    bool m_syncingIncome = false;
    QString m_selectedClientName;
    int m_contractMonths = 12;
    bool m_modified = false;
    QVariantMap m_duplicate;
    QPointer<ClientPickerState> m_picker;
    EditorFieldModel *m_fields = nullptr; // a child, made once the values are in
};
