pragma Singleton
import QtQuick

// Colours, radii and fonts of the application. Components take their look from here.
QtObject {
    readonly property color brand: "#0E3C7B"
    readonly property color secondary: "#2563EB"
    readonly property color surface: "#FFFFFF"
    readonly property color background: "#F5F7FB"
    readonly property color textColor: "#272D3B"
    readonly property color muted: "#64748B"
    readonly property color border: "#E5EAF1"
    readonly property color error: "#BA1A1A"
    readonly property color brandTint: Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.10)
    // Behind a card under the pointer.
    readonly property color hoverTint: Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.03)

    readonly property int cardRadius: 20
    readonly property int buttonRadius: 14
    readonly property int segmentedRadius: 12
    readonly property int fieldRadius: 14
    readonly property int rowRadius: 14

    readonly property string fontFamily: "Segoe UI"
    readonly property string iconFamily: iconFont.name

    readonly property FontLoader iconFont: FontLoader {
        source: "qrc:/TezoCrm/Ui/MaterialIcons-Regular.ttf"
    }
}
