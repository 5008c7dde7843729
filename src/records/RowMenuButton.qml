pragma ComponentBehavior: Bound
import QtQml
import QtQuick
import QtQuick.Controls
import TezoCrm.Ui

// The "more" button at the end of a row and its menu; entries are {text, enabled, run}, run
// being what the entry does.
IconButton {
    id: button

    property var entries: []

    glyph: "more_vert"
    font.pixelSize: 22
    Accessible.name: "Действия"
    ToolTip.visible: hovered
    ToolTip.text: "Действия"
    onClicked: menu.open()

    Menu {
        id: menu
        y: button.height
    }
    Instantiator {
        model: button.entries
        delegate: MenuItem {
            required property var modelData
            text: modelData.text
            enabled: modelData.enabled
            Accessible.name: text
            // Closed first: what the entry does may change the entries, and with them this item.
            onTriggered: {
                menu.close();
                modelData.run();
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
