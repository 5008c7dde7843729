import QtQuick
import TezoCrm.Ui
import TezoCrm.Records

// A planner task's status as a pill in the status's colour with its icon: the code and text the
// list model gives.
Chip {
    property int code

    tone: PlannerStatusLook.chipColor(code)
    glyph: PlannerStatusLook.icon(code)
    iconName: "statusIcon"
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
