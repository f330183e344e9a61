import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The resident list: rows of 50, scrolling vertically, and the row menu
// with its single item "Bearbeiten".
Item {
    id: root

    required property RV rv
    // The search fields' columns: each row's values stand under them.
    property real columnWidth
    property real columnSpacing
    property real textInset

    ListView {
        id: list
        objectName: "resident_list"
        anchors.fill: parent
        clip: true
        model: root.rv
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: CardView {
            width: ListView.view.width
            rv: root.rv
            columnWidth: root.columnWidth
            columnSpacing: root.columnSpacing
            textInset: root.textInset
            onMenuRequested: (x, y) => menu.popup(this, x, y)
        }
    }

    // While the register is read (a load, a double click's hand-over).
    FileJobShield {
        job: root.rv.job
    }

    Menu {
        id: menu
        objectName: "row_menu"
        width: 4 * 56

        // Not a MenuItem: the list decides whether the menu closes.
        ItemDelegate {
            objectName: "row_menu_edit"
            width: menu.width
            height: 56
            text: "Bearbeiten"
            onReleased: root.rv.menu_callback(text)
        }
    }

    Component {
        id: editDialog
        EditEntryPopupView {}
    }

    Connections {
        target: root.rv
        function onMenuCloseRequested() { menu.close() }
        function onEditEntryOpened(popup) { editDialog.createObject(root, { popup: popup }).open() }
    }
}
