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
    // The menu and its entries are made the first time it opens: a list has a button on every
    // row.
    onClicked: menu.get().open()

    MadeOnce {
        id: menu
        parentItem: button
        component: Menu {
            id: made
            y: button.height
            Instantiator {
                model: button.entries
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.text
                    enabled: modelData.enabled
                    Accessible.name: text
                    // Closed first: what the entry does may change the entries, and with them
                    // this item.
                    onTriggered: {
                        made.close();
                        modelData.run();
                    }
                }
                onObjectAdded: (index, object) => made.insertItem(index, object)
                onObjectRemoved: (index, object) => made.removeItem(object)
            }
        }
    }
}
