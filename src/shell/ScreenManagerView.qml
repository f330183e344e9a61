import QtQuick
import Dashboard

// Shows the screen manager's current screen; a switch slides the new screen
// in from the side the manager's direction names ("left": from the right).
Item {
    id: root

    clip: true

    property var slots: ({})

    function sync() {
        for (const screen of SharedScreenManager.screens) {
            if (!root.slots[screen.name])
                root.slots[screen.name] = slotComponent.createObject(root, { screen: screen })
        }
        for (const name in root.slots) {
            if (!SharedScreenManager.screens.some(s => s.name === name)) {
                root.slots[name].destroy()
                delete root.slots[name]
            }
        }
    }

    Component.onCompleted: sync()

    Connections {
        target: SharedScreenManager
        function onScreensChanged() { root.sync() }
    }

    Component {
        id: slotComponent

        Item {
            id: slot

            required property QtObject screen
            readonly property bool shown: screen.name === SharedScreenManager.current
            readonly property int sign: SharedScreenManager.transition_direction === "left" ? 1 : -1

            width: root.width
            height: root.height
            // Only the animation moves a screen; hidden screens are invisible
            // wherever they stand.
            x: 0
            visible: shown || slide.running
            // Leaving the screen takes the keyboard focus with it.
            enabled: shown

            // The screen shown when the view is made appears without a slide.
            property bool ready: false
            Component.onCompleted: ready = true

            onShownChanged: {
                if (!ready)
                    return
                slide.from = shown ? sign * root.width : 0
                slide.to = shown ? 0 : -sign * root.width
                slide.restart()
                // The keyboard goes on in the screen shown, at the control
                // it names (focus: true), unless it already holds the focus.
                if (shown)
                    Qt.callLater(() => { if (slot.shown && !loader.activeFocus) loader.forceActiveFocus() })
            }

            NumberAnimation {
                id: slide
                target: slot
                property: "x"
                duration: 250
                easing.type: Easing.OutCubic
            }

            Loader {
                id: loader
                anchors.fill: parent
                // The screen is the focus of its slot, so the control it names gets it.
                Component.onCompleted: setSource(slot.screen.view, { screen: slot.screen, focus: true })
            }
        }
    }
}
