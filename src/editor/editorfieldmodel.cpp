/*
 * Presents the editor's fields as rows of a flat list model. read() builds a row by asking the
 * editor for the control, texts, error and options of a field; the constructor does this once for
 * every field and refresh() repeats it after a change. roleValue() maps a row to roles for both
 * data() and the comparison in refresh(), so a difference is judged on the very values a view
 * reads. The rows are copies for display, and the model never writes to the editor.
 */
#include "editorfieldmodel.h"

#include "plannerstatus.h"
#include "resourceeditorstate.h"

namespace {

QVariant roleValue(const EditorFieldModel::Row &row, int role)
{
    switch (role) {
    case EditorFieldModel::KeyRole:
        return row.key;
    case EditorFieldModel::LabelRole:
        return row.label;
    case EditorFieldModel::KindRole:
        return int(row.kind);
    case EditorFieldModel::MandatoryRole:
        return row.mandatory;
    case EditorFieldModel::ControlRole:
        return row.control;
    case EditorFieldModel::ValueRole:
        return row.value;
    case EditorFieldModel::ToggledRole:
        return row.toggled;
    case EditorFieldModel::DateTextRole:
        return row.dateText;
    case EditorFieldModel::ErrorRole:
        return row.error;
    case EditorFieldModel::ChoicesRole:
        return row.choices;
    case EditorFieldModel::SelectedIndexRole:
        return row.selectedIndex;
    case EditorFieldModel::GroupRole:
        return row.group;
    default:
        return {};
    }
}

enum class Marks { Entries, IndexOnly };

// The index of the entry whose value is chosen, and with Marks::Entries that entry marked
// "selected" (the chips and segments read it; a drop-down's list stays as it is while the choice
// changes, and takes the index). An important task is "1", any other priority a regular one.
QVariantList marked(
    QVariantList choices, const QString &value, bool priority, Marks marks, int *selected)
{
    *selected = -1;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        QVariantMap choice = choices.at(i).toMap();
        const QString code = choice.value(QStringLiteral("value")).toString();
        // A priority only asks whether both sides are "1": the value "" or "3" gives false ==
        // false for code "0", so the regular entry is chosen, and "1" chooses the important one.
        // Other lists need equal text.
        const bool chosen = priority ? (value == QLatin1String("1")) == (code == QLatin1String("1"))
                                     : value == code;
        // Should two entries share a value, the first one gives the index.
        if (chosen && *selected < 0) *selected = int(i);
        if (marks == Marks::Entries) {
            choice.insert(QStringLiteral("selected"), chosen);
            choices[i] = choice;
        }
    }
    return choices;
}

} // namespace

EditorFieldModel::EditorFieldModel(const ResourceEditorState &editor, QObject *parent)
    : QAbstractListModel(parent)
    , m_editor(editor)
{
    // read() calls back into the editor, so its texts and toggles must be filled before the model
    // is made.
    for (const ResourceField &field : m_editor.definition().fields()) {
        m_rows.push_back(read(field));
    }
}

int EditorFieldModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EditorFieldModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    return roleValue(m_rows.at(std::size_t(index.row())), role);
}

QHash<int, QByteArray> EditorFieldModel::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {KindRole, "kind"},
        {MandatoryRole, "mandatory"}, {ControlRole, "control"}, {ValueRole, "value"},
        {ToggledRole, "toggled"}, {DateTextRole, "dateText"}, {ErrorRole, "error"},
        {ChoicesRole, "choices"}, {SelectedIndexRole, "selectedIndex"}, {GroupRole, "group"}};
}

EditorFieldModel::Row EditorFieldModel::read(const ResourceField &field) const
{
    const QString &key = field.key();
    Row row;
    row.key = key;
    row.label = field.label();
    row.kind = field.kind();
    row.mandatory = field.required();
    row.control = m_editor.control(key);
    row.value = m_editor.text(key);
    row.toggled = m_editor.toggle(key);
    row.dateText = field.kind() == FieldKind::DateTime ? m_editor.dateText(key) : QString();
    row.error = m_editor.error(key);
    // The choices depend on the control, not the field's kind: a select whose options have not
    // loaded is a "text" control here and keeps an empty list and index -1.
    if (row.control == QLatin1String("plannerStatus")) {
        row.choices = marked(
            PlannerStatusLook::choices(), row.value, false, Marks::Entries, &row.selectedIndex);
    } else if (row.control == QLatin1String("plannerPriority")) {
        row.choices = marked(ResourceEditorState::priorityChoices(), row.value, true,
            Marks::Entries, &row.selectedIndex);
    } else if (row.control == QLatin1String("select")
        || row.control == QLatin1String("menuSelect")) {
        row.choices
            = marked(m_editor.options(key), row.value, false, Marks::IndexOnly, &row.selectedIndex);
    }
    if (m_editor.definition().kind() == RecordKind::Contracts) {
        row.group = ResourceEditorState::contractSection(key);
    }
    return row;
}

void EditorFieldModel::refresh()
{
    const QList<ResourceField> &fields = m_editor.definition().fields();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Rows are matched by position, which holds as long as the definition keeps its fields and
        // their order.
        Row fresh = read(fields.at(qsizetype(i)));
        QList<int> roles;
        // Roles are walked as a number range, so a new role belongs between KeyRole and GroupRole.
        // Picking another entry of a drop-down reports the value and the index but not the
        // choices, as marked() left that list alone.
        for (int role = KeyRole; role <= GroupRole; ++role) {
            if (roleValue(m_rows[i], role) != roleValue(fresh, role)) roles.append(role);
        }
        if (roles.isEmpty()) continue;
        // The new row is stored before the signal because views read data() while handling it.
        m_rows[i] = std::move(fresh);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed, roles);
    }
}
