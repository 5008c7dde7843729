import QtQuick
import TezoCrm.Ui

// "Ожидает отправки" on a record whose change is kept on the device and not sent yet; nothing
// (and no items) on any other record.
Loader {
    property var record: ({})

    objectName: "keptMark"
    active: record !== undefined && record !== null && record["_kept"] === true
    visible: active
    sourceComponent: Chip {
        objectName: "keptChip"
        text: "Ожидает отправки"
        glyph: "cloud_upload"
        tone: Theme.cautionText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
