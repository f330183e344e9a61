import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

// The resident list: rows of 50, scrolling vertically, and the row menu
// with its single item "Bearbeiten". From the keyboard: Tab reaches it, the
// arrow and page keys move the selected row, Enter opens the record as a
// double click does, the Menu key or Shift+F10 opens the row menu.
Item {
    id: root

    required property RV rv
    // The columns of the search fields: each row's values stand under them.
    property var columnWidths: []
    property real columnSpacing
    property real textInset

    ListView {
        id: list

        // Whether the focus came by the keyboard, which shows the current
        // row; a mouse press gives the focus without the outline.
        property bool keyboardFocus: false
        property bool focusByMouse: false

        // Makes `row` (clamped to the list) the current and selected row.
        function moveTo(row) {
            if (list.count === 0)
                return
            list.currentIndex = Math.max(0, Math.min(list.count - 1, row))
            root.rv.select_row(list.currentIndex)
        }

        objectName: "resident_list"
        anchors.fill: parent
        clip: true
        model: root.rv
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        // The keys below move the selection with the current row.
        keyNavigationEnabled: false
        currentIndex: -1
        // A key that jumps far (End, a page) shows the row at once.
        highlightMoveDuration: 0
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: "Bewohner"

        onActiveFocusChanged: {
            if (!activeFocus)
                return
            list.keyboardFocus = !list.focusByMouse
            list.focusByMouse = false
            // The keyboard goes on from the selected resident, or starts at
            // the top.
            const selected = root.rv.selected_row()
            if (selected >= 0)
                list.currentIndex = selected
            else if (list.currentIndex < 0 && list.count > 0)
                list.currentIndex = 0
        }

        Keys.onPressed: (event) => {
            const page = Math.max(1, Math.floor(list.height / 50) - 1)
            const from = list.currentIndex
            list.keyboardFocus = true
            if (event.key === Qt.Key_Down)
                list.moveTo(from < 0 ? 0 : from + 1)
            else if (event.key === Qt.Key_Up)
                list.moveTo(from < 0 ? 0 : from - 1)
            else if (event.key === Qt.Key_PageDown)
                list.moveTo(from < 0 ? 0 : from + page)
            else if (event.key === Qt.Key_PageUp)
                list.moveTo(from - page)
            else if (event.key === Qt.Key_Home)
                list.moveTo(0)
            else if (event.key === Qt.Key_End)
                list.moveTo(list.count - 1)
            else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && list.currentItem)
                list.currentItem.openRecord()
            else if ((event.key === Qt.Key_Menu
                      || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) && list.currentItem)
                list.currentItem.openMenu()
            else
                return
            event.accepted = true
        }

        delegate: CardView {
            width: ListView.view.width
            rv: root.rv
            columnWidths: root.columnWidths
            columnSpacing: root.columnSpacing
            textInset: root.textInset
            keyboardCurrent: ListView.isCurrentItem && list.activeFocus && list.keyboardFocus
            onPressedByMouse: {
                list.focusByMouse = true
                list.forceActiveFocus(Qt.MouseFocusReason)
                list.focusByMouse = false
                list.keyboardFocus = false
                list.currentIndex = index
            }
            onMenuRequested: (x, y) => {
                menu.byKeyboard = list.keyboardFocus
                menu.popup(this, x, y)
            }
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

        // Opened from the keyboard: its item shows the focus.
        property bool byKeyboard: false

        // The item takes the keys at once: Enter or Space chooses it.
        onOpened: editItem.forceActiveFocus(menu.byKeyboard ? Qt.TabFocusReason : Qt.PopupFocusReason)

        // Not a MenuItem: the list decides whether the menu closes.
        ItemDelegate {
            id: editItem
            objectName: "row_menu_edit"
            width: menu.width
            height: 56
            text: "Bearbeiten"
            Accessible.role: Accessible.MenuItem
            Accessible.name: text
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
