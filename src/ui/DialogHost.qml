import QtQuick

// A dialog for as long as a state holds the object it shows: made from the component, with the
// object in its property named by role, when the object comes; closed when the object goes or
// another takes its place. The dialogs open and close at once (no enter or exit transition),
// since the object behind one may go as soon as it is closed; each destroys itself once closed
// (onClosed: destroy()), in its own context, which also ends with the page.
QtObject {
    id: host

    // What the state holds now, null for nothing.
    property QtObject value: null
    required property Component dialog
    required property string role
    // The item the dialogs are made in.
    required property Item parentItem

    // The dialog made last, until it has closed; a Popup (not the style's Popup type, which
    // the style's dialogs do not derive from).
    property var shown: null

    onValueChanged: {
        if (host.shown !== null && host.shown[host.role] !== host.value)
            host.shown.close();
        if (host.value === null)
            return;
        const properties = { enter: null, exit: null };
        properties[host.role] = host.value;
        const made = host.dialog.createObject(host.parentItem, properties);
        made.closed.connect(() => {
            // The host may be gone first, with the page it was in.
            if (host !== null && host.shown === made)
                host.shown = null;
        });
        host.shown = made;
        made.open();
    }
}
