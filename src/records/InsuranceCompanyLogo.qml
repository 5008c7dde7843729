pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import TezoCrm.Ui
import TezoCrm.Records

// The insurer's logo from the bundled images, or a business icon when there is none.
Rectangle {
    id: logo
    objectName: "insurerLogo"

    // The list model's companyId; 0 when the record names no insurer.
    property int companyId
    // The record's company_name; undefined when the record has none.
    property var companyName
    property int size: 48

    implicitWidth: size
    implicitHeight: size
    radius: 0.28 * size
    color: Theme.surface
    border.color: Theme.border
    // The insurer's name as the service wrote it.
    readonly property string tip: companyName !== undefined ? String(companyName ?? "")
                                                              : "Страховая компания"
    Accessible.role: Accessible.Graphic
    Accessible.name: tip

    // A tooltip is a whole popup: made the first time the pointer comes, not for every card.
    HoverHandler {
        id: hover
        onHoveredChanged: if (hovered && logo.tip.length > 0) tipMaker.get()
    }
    MadeOnce {
        id: tipMaker
        parentItem: logo
        component: PlainToolTip {
            objectName: "logoTip"
            visible: hover.hovered && logo.tip.length > 0
            text: logo.tip
        }
    }

    Image {
        id: image
        anchors.fill: parent
        anchors.margins: 0.1 * logo.size
        visible: status === Image.Ready
        source: CrmFormat.insurerLogo(logo.companyId)
        fillMode: Image.PreserveAspectFit
        Accessible.ignored: true
    }
    Icon {
        anchors.centerIn: parent
        visible: image.status !== Image.Ready
        name: "business"
        size: 0.55 * logo.size
        color: Theme.brand
    }
}
