#pragma once

#include "fieldkind.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <vector>

class ResourceEditorState;
class ResourceField;

// The editor's fields as the rows of its form, in the kind's order: what each shows and how.
// refresh() reads every row again from the editor and signals only the rows and roles that
// differ, so a keystroke touches its own field (and the contract's income when the sum
// changes), loaded option lists touch the selects and a failed save the fields with messages.
class EditorFieldModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        LabelRole,
        KindRole, // FieldKind
        MandatoryRole,
        // "client", "plannerStatus", "plannerPriority", "dateTime", "toggle", "select",
        // "menuSelect", "multiline" or "text": the one control the row makes.
        ControlRole,
        ValueRole, // the field's text
        ToggledRole, // a toggle's state
        DateTextRole, // a date as the box shows it ("5 мар 2024 09:05"); empty when none
        ErrorRole, // the message of the last Save; empty when none
        // What the control offers, each {value, text}; the status chips and importance segments
        // also {selected}, a status its name, icon and colours. Empty for controls without
        // choices and while a list loads.
        ChoicesRole,
        SelectedIndexRole, // the chosen entry of choices; -1 when none is
        GroupRole, // a contract's section; empty for the other kinds
    };

    struct Row {
        QString key;
        QString label;
        FieldKind kind = FieldKind::Text;
        bool mandatory = false;
        QString control;
        QString value;
        bool toggled = false;
        QString dateText;
        QString error;
        QVariantList choices;
        int selectedIndex = -1;
        QString group;
    };

    explicit EditorFieldModel(const ResourceEditorState &editor, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const Row &row(int index) const { return m_rows.at(std::size_t(index)); }
    void refresh();

private:
    [[nodiscard]] Row read(const ResourceField &field) const;

    const ResourceEditorState &m_editor;
    std::vector<Row> m_rows;
};
