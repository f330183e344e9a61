// The shared form field and dialog buttons in a window: the hint that floats
// onto the outline, the footer's buttons on one line, and what a keyboard
// or screen reader user gets of them.

#include "shell/enter_presses.h"
#include "support/accessibility.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Loads one window from a QML string and checks the form field, the footer buttons and the
// snackbar in it as a user would meet them: by position, by keyboard and by accessible name. The
// plugin is linked in statically and has to be imported here for the window's "import Dashboard"
// to resolve. initTestCase() builds the window once and all tests share it, so labels, texts and
// focus carry over from one to the next. Each test therefore sets the properties and the focus it
// depends on.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

namespace {

// The objectNames are what item() searches for. The second field gives the focus somewhere else to
// go, and the raised button counts its clicks in presses.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dashboard

ApplicationWindow {
    width: 480
    height: 300
    visible: true
    Column {
        x: 20
        y: 20
        spacing: 16
        FormField { objectName: "field"; width: 300 }
        FormField { objectName: "other"; width: 300; label: "Passwort" }
        DialogFooter {
            objectName: "footer"
            width: 440
            DialogButton { objectName: "flat"; text: "Abbrechen" }
            DialogButton {
                objectName: "raised"; text: "Speichern"; raised: true
                property int presses: 0
                onClicked: presses++
            }
        }
    }
    Snackbar { objectName: "snackbar" }
}
)";

// Searches depth first through the visual children, which also reaches items that a control
// creates inside itself. The root is not compared, the first match wins, and nullptr means there
// is none.
QQuickItem *child_named(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = child_named(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

class TestDialogParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void floating_label_data();
    void floating_label();
    void footer_buttons_share_one_line();
    void keyboard_focus_shows_and_enter_presses();
    void names_for_a_screen_reader();

private:
    QQuickItem *item(const char *name) const { return child_named(m_window->contentItem(), name); }

    QQmlApplicationEngine m_engine;
    // Points into the engine's root object, which the engine owns; it is null until initTestCase()
    // has loaded the window.
    QQuickWindow *m_window = nullptr;
};

void TestDialogParts::initTestCase()
{
    // Comes first so that warnings from loading the QML count as well.
    fail_on_any_warning();
    // The style has to be chosen before any QML that imports the controls is loaded; later it has
    // no effect.
    QQuickStyle::setStyle("Material");
    m_engine.loadData(kWindow);
    QCOMPARE(m_engine.rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
    QVERIFY(m_window && QTest::qWaitForWindowExposed(m_window));
    // The keyboard test below sends Return and Enter and relies on this.
    new EnterPresses(m_window);  // as the dashboard's window has it
}

void TestDialogParts::floating_label_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("floating");

    // The label floats as soon as the field has text or the focus; only an empty field without
    // focus shows it as the hint.
    QTest::newRow("empty: the label is the hint") << "API URL" << "" << false << false;
    QTest::newRow("filled") << "API URL" << "http://127.0.0.1" << false << true;
    QTest::newRow("focused, still empty") << "HTTP Proxy" << "" << true << true;
    // Far wider than the 300 px field, so the label has to be limited to the field's width to pass
    // the check of its right edge.
    QTest::newRow("longer than the field")
        << "Datenbank Pfad (csv) auf dem gemeinsamen Laufwerk der Arbeitsplätze in der Verwaltung, lang"
        << "G:/datenbank.csv" << false << true;
}

void TestDialogParts::floating_label()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, focused);
    QFETCH(bool, floating);

    QQuickItem *field = item("field");
    QVERIFY(field);
    field->setProperty("label", label);
    field->setProperty("text", text);
    // The row before may have left the focus on the field, so an unfocused row has to move it away
    // explicitly.
    if (focused)
        field->forceActiveFocus();
    else
        item("other")->forceActiveFocus();
    QTRY_COMPARE(field->hasActiveFocus(), focused);

    QCOMPARE(field->property("floating").toBool(), floating);
    // While the label floats, the placeholder is empty; otherwise the same words would appear
    // twice.
    QCOMPARE(field->property("placeholderText").toString(), floating ? QString() : label);
    QQuickItem *small = child_named(field, "form_field_label");
    QVERIFY(small);
    QCOMPARE(small->isVisible(), floating);
    if (!floating)
        return;
    // On the outline, in the middle of its height, and inside the field.
    QCOMPARE(small->y() + small->height() / 2, 0.0);
    QVERIFY(small->x() > 0);
    // With the field 300 px wide, the label may reach to 292 at most.
    QVERIFY2(small->x() + small->width() <= field->width() - 8, qPrintable(QString::number(small->width())));
    QVERIFY(small->height() < field->height() / 2);
}

void TestDialogParts::footer_buttons_share_one_line()
{
    QQuickItem *footer = item("footer");
    QQuickItem *flat = item("flat");
    QQuickItem *raised = item("raised");
    QVERIFY(footer && flat && raised);

    QCOMPARE(flat->height(), raised->height());
    // Gives the height in the window at which the button's text stands. Equal button heights alone
    // would not show that the texts line up.
    const auto baseline = [](QQuickItem *button) {
        QQuickItem *text = button->property("contentItem").value<QQuickItem *>();
        return text->mapToScene(QPointF(0, text->baselineOffset())).y();
    };
    QCOMPARE(baseline(flat), baseline(raised));
    // The capitals come from the font, so the text itself stays "Abbrechen", which is the name the
    // screen reader test expects.
    for (QQuickItem *button : {flat, raised})
        QCOMPARE(button->property("font").value<QFont>().capitalization(), QFont::AllUppercase);
    // In the order given, at the right end, inside the footer.
    const QPointF flat_at = flat->mapToItem(footer, QPointF(0, 0));
    const QPointF raised_at = raised->mapToItem(footer, QPointF(0, 0));
    QVERIFY(flat_at.x() + flat->width() < raised_at.x());
    QVERIFY(raised_at.x() + raised->width() < footer->width());
    // With the footer 440 px wide, the raised button has to end between 408 and 440.
    QVERIFY(raised_at.x() + raised->width() > footer->width() - 32);
    QVERIFY(flat_at.y() >= 0 && flat_at.y() + flat->height() <= footer->height());
}

void TestDialogParts::keyboard_focus_shows_and_enter_presses()
{
    QQuickItem *raised = item("raised");
    item("other")->forceActiveFocus();
    // From the second field the first Tab reaches the flat button, the second the raised one.
    QTest::keyClick(m_window, Qt::Key_Tab);
    QTest::keyClick(m_window, Qt::Key_Tab);
    QTRY_VERIFY(raised->hasActiveFocus());
    // The outline the button draws itself: 2 px, outside its background.
    QQuickItem *background = raised->property("background").value<QQuickItem *>();
    // value(0) gives nullptr for a background without children, so the check below fails cleanly
    // instead of reading past an empty list.
    QQuickItem *frame = background ? background->childItems().value(0) : nullptr;
    QVERIFY(frame && frame->isVisible());
    // border is an object of its own, so its width takes a second property read.
    QCOMPARE(frame->property("border").value<QObject *>()->property("width").toInt(), 2);
    QVERIFY(frame->width() > background->width());

    QTest::keyClick(m_window, Qt::Key_Return);
    QTest::keyClick(m_window, Qt::Key_Enter);
    QTest::keyClick(m_window, Qt::Key_Space);
    // One press for each of the three keys; a key handled twice would give more.
    QCOMPARE(raised->property("presses").toInt(), 3);

    item("field")->forceActiveFocus();  // not from the keyboard: no outline
    // The focus went to the field first, so the button receives it anew, this time with the mouse
    // as the reason.
    raised->forceActiveFocus(Qt::MouseFocusReason);
    QVERIFY(!frame->isVisible());
}

void TestDialogParts::names_for_a_screen_reader()
{
    QQuickItem *field = item("field");
    field->setProperty("label", "Benutzername");
    field->setProperty("text", "anna");
    // The field holds text, so its placeholder is empty and the name cannot come from there. Nor
    // may it be the content "anna".
    QCOMPARE(accessible_name(field), QString("Benutzername"));
    QCOMPARE(accessible_name(item("flat")), QString("Abbrechen"));

    QObject *snackbar = m_window->findChild<QObject *>("snackbar");
    QVERIFY(snackbar);
    // show is a function of the QML object, so it is called by name and takes its argument as a
    // QVariant.
    QMetaObject::invokeMethod(snackbar, "show", Q_ARG(QVariant, QString("Anmeldung fehlgeschlagen.")));
    QQuickItem *text = nullptr;
    // The search is repeated with each try, since the message item may not exist or be visible
    // right after the call.
    QTRY_VERIFY((text = child_named(m_window->contentItem(), "snackbar_message")) && text->isVisible());
    QCOMPARE(accessible_role(text), QAccessible::AlertMessage);
    QCOMPARE(accessible_name(text), QString("Anmeldung fehlgeschlagen."));
    // Asked last, so that the open snackbar is covered along with the fields and buttons.
    QVERIFY(unnamed_controls(m_window).isEmpty());
}

// Unlike the worker tests, this one shows a window and needs a GUI application.
QTEST_MAIN(TestDialogParts)
#include "test_dialog_parts.moc"
