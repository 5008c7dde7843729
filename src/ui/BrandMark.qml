import QtQuick

// The program's mark at the given size, drawn from an image twice as large for sharp edges.
// Decoration only: the text beside it names the program.
Item {
    property real size: 48
    readonly property alias status: image.status

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        id: image
        anchors.fill: parent
        source: "qrc:/assets/branding/tezo_crm_mark.png"
        sourceSize.width: 2 * parent.size
        sourceSize.height: 2 * parent.size
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
