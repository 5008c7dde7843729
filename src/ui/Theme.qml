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
    // Text and icons on the brand colour and on other dark fills.
    readonly property color textOnBrand: "#FFFFFF"
    readonly property color brandTint: tint(brand, 0.10)
    // Behind the record a notification or a search opened.
    readonly property color focusTint: tint(brand, 0.08)
    // Behind a card under the pointer.
    readonly property color hoverTint: tint(brand, 0.03)
    // A faint shade of it behind a plain control under the pointer.
    readonly property color shade: "#000000"
    // The light Material style's ripple: a control under the pointer, focused or pressed.
    readonly property color ripple: "#10000000"

    // Colours that carry meaning. Good: paid, renewed, done. Bad: deletion, unpaid, overdue.
    // Caution: a mark not yet set, a warning in a form, an important task.
    readonly property color positive: "#16A34A"
    readonly property color positiveStrong: "#22A447" // a renewed contract's border
    readonly property color positiveTint: "#F0FDF4"
    readonly property color done: "#43A047" // a dashboard line with nothing left to do
    readonly property color negative: "#DC2626"
    readonly property color negativeStrong: "#EF2929" // a lost contract's border and mark
    readonly property color negativeTint: "#FFF3F3"
    readonly property color caution: "#F59E0B"
    readonly property color cautionText: "#B45309"
    readonly property color cautionTint: "#FFF7E6"
    // A contract's note.
    readonly property color noteTint: "#FFF8E7"
    readonly property color noteBorder: "#F4D99B"
    // The snack bar's dark surface, and an illustration's grey.
    readonly property color inverseSurface: "#272D3B"
    readonly property color illustration: "#78909C"

    // The colour with this opacity.
    function tint(base: color, opacity: real): color {
        return Qt.rgba(base.r, base.g, base.b, opacity);
    }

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
