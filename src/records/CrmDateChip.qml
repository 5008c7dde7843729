import QtQuick
import TezoCrm.Records
import TezoCrm.Ui

// One date in a brand-tinted pill: a calendar icon, then "label: date" or the date alone.
// Takes no space and shows nothing when the value is no date.
Chip {
    // The raw record value.
    property var value
    // Shown before the date followed by ": "; none when empty.
    property string label
    property bool includeTime: true

    text: CrmFormat.dateChipText(value, label, includeTime)
    glyph: "calendar_today"
    fill: Theme.brandTint
    outlined: true
    textName: "dateChipText"
}
