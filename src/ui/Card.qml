import QtQuick

// A plain card: the surface colour, the cards' radius and a hairline border.
Rectangle {
    radius: Theme.cardRadius
    color: Theme.surface
    border.color: Theme.border
    border.width: 1
}
