import QtQuick

// An object made from its component in the parent item the first time it is asked for, and kept
// from then on: a dialog or drawer the first frame does not show is not built for that frame.
QtObject {
    required property Component component
    required property Item parentItem
    // Null until made.
    property var object: null

    function get(): var {
        if (object === null)
            object = component.createObject(parentItem);
        return object;
    }
}
