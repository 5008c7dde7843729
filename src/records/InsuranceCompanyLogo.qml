import QtQuick
import QtQuick.Controls
import TezoCrm.Ui

// The insurer's logo from the bundled images, or a business icon when there is none.
Rectangle {
    id: logo

    property var record: ({})
    property int size: 48
    readonly property int companyId: {
        const value = record["company"] !== undefined ? record["company"] : record["company_id"];
        const id = parseInt(String(value ?? ""), 10);
        return isNaN(id) ? 0 : id;
    }

    implicitWidth: size
    implicitHeight: size
    radius: 0.28 * size
    color: "white"
    border.color: Theme.border
    ToolTip.visible: hover.hovered
    ToolTip.text: record["company_name"] !== undefined ? String(record["company_name"] ?? "")
                                                       : "Страховая компания"

    HoverHandler { id: hover }

    Image {
        id: image
        anchors.fill: parent
        anchors.margins: 0.1 * logo.size
        visible: status === Image.Ready
        source: logo.companyId >= 1 ? "qrc:/assets/insurance/i-" + logo.companyId + ".png" : ""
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
