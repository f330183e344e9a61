// The focus given back by a closing dialog, and to a control enabled again
// after its action: as the keyboard's, outline and all, when a key sent it
// away; without the outline after the mouse.

#include "shell/shared_screen_manager.h"
#include "support/accessibility.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives a small QML window with real key and mouse events and checks where active focus lands and
// whether `visualFocus` is set. initTestCase() loads the window once and hands it to
// SharedScreenManager, and the test functions share it through `m_window`. Each test first puts a
// button into keyboard focus with tab_focus(), then triggers it and waits for the focus to come
// back. The plugin import makes the statically linked Dashboard module available to the QML below.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

namespace {

const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

ApplicationWindow {
    width: 480
    height: 300
    visible: true
    Row {
        x: 20
        y: 20
        spacing: 16
        DialogButton { objectName: "opener"; text: "Öffnen"; onClicked: dialog.open() }
        // Rests disabled while its action runs.
        DialogButton { objectName: "action"; text: "Los"; onClicked: enabled = false }
    }
    Dialog {
        id: dialog
        objectName: "dialog"
        width: 200
        modal: true
        focus: true
        anchors.centerIn: parent
        footer: DialogFooter {
            DialogButton { id: ok; objectName: "ok"; text: "OK"; onClicked: dialog.close() }
        }
        onOpened: ok.forceActiveFocus(Qt.TabFocusReason)
    }
}
)";

}  // namespace

class TestFocusReturn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // The manager is reached through a static instance, while the window goes away with
    // `m_engine`, so the pointer is cleared first.
    void cleanupTestCase() { SharedScreenManager::instance()->set_window(nullptr); }
    void dialog_gives_the_focus_back_data();
    void dialog_gives_the_focus_back();
    void control_enabled_again_shows_its_focus();

private:
    QQuickItem *item(const char *name) const { return m_window->findChild<QQuickItem *>(name); }
    // The focus on `target` as a Tab puts it there, from the other button.
    void tab_focus(QQuickItem *target) const
    {
        // Focus leaves the target first, because forcing it onto an item that already holds it
        // would not apply the new reason.
        item(target->objectName() == "opener" ? "action" : "opener")->forceActiveFocus(Qt::TabFocusReason);
        target->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(target->property("visualFocus").toBool());
    }
    bool dialog_open() const { return m_window->findChild<QObject *>("dialog")->property("opened").toBool(); }

    QQmlApplicationEngine m_engine;
    // Owned by `m_engine` as its root object; null until initTestCase() has loaded the QML.
    QQuickWindow *m_window = nullptr;
};

void TestFocusReturn::initTestCase()
{
    fail_on_any_warning();
    // The style has to be chosen before any QML importing Qt Quick Controls is loaded.
    QQuickStyle::setStyle("Material");
    m_engine.loadData(kWindow);
    // QML that fails to load leaves no root object, so this stops before first() is called on an
    // empty list.
    QCOMPARE(m_engine.rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
    QVERIFY(m_window && QTest::qWaitForWindowExposed(m_window));
    SharedScreenManager::instance()->set_window(m_window);
}

void TestFocusReturn::dialog_gives_the_focus_back_data()
{
    QTest::addColumn<bool>("by_key");  // opened by Enter, else by a click
    QTest::newRow("opened by Enter") << true;
    QTest::newRow("opened by a click") << false;
}

void TestFocusReturn::dialog_gives_the_focus_back()
{
    QFETCH(bool, by_key);
    QQuickItem *opener = item("opener");
    tab_focus(opener);
    if (by_key) {
        QTest::keyClick(m_window, Qt::Key_Return);
    } else {
        // mouseClick() takes window coordinates: a 100 by 40 button at 20, 20 is clicked at 70,
        // 40.
        const QPointF centre = opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // `opened` turns true after the enter transition has finished, hence the wait.
    QTRY_VERIFY(dialog_open());
    QTRY_VERIFY(item("ok")->hasActiveFocus());

    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!dialog_open());
    QTRY_VERIFY(opener->hasActiveFocus());
    // Escape closes the dialog in both rows, so the outline must follow how it was opened, not how
    // it was closed.
    QCOMPARE(opener->property("visualFocus").toBool(), by_key);
}

void TestFocusReturn::control_enabled_again_shows_its_focus()
{
    QQuickItem *action = item("action");
    tab_focus(action);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(!action->isEnabled());
    QVERIFY(!action->hasActiveFocus());

    // Nothing here requests focus; enabling the button alone must bring it back.
    action->setEnabled(true);  // the action is over
    QTRY_VERIFY(action->hasActiveFocus());
    QVERIFY(action->property("visualFocus").toBool());
}

QTEST_MAIN(TestFocusReturn)
#include "test_focus_return.moc"
