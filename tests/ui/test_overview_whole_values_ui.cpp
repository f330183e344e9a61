// Every value of the overview readable whole at 1024 x 700 and 1920 x 1080:
// the columns as wide as what they hold, the column names and the search
// fields' labels uncut, and a value still cut shown whole as a tooltip on
// hover and for the keyboard's current row. And a click beside the add or
// the edit dialog throws nothing typed away.

#include "support/accessibility.h"
#include "support/overview_ui.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace overview_ui;

namespace {

// A resident whose first name, last name and street have 40 characters each.
const QByteArray kLongNames =
        "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n"
        "l1;Frau;Maximiliane Friederike Charlotte Amalie;von Hohenzollern-Sigmaringen-Hechingen;"
        "Bürgermeister-Smidt-Straße am Alten Hafen;112b;Quorndel;04711\r\n";

// The text item of that class inside `root` (the placeholder of a field).
QQuickItem *child_of_class(QQuickItem *root, const char *class_prefix)
{
    for (QQuickItem *child : root->childItems()) {
        if (QString(child->metaObject()->className()).startsWith(class_prefix))
            return child;
    }
    return nullptr;
}

// The text of the tooltip on screen, or nothing.
QString tooltip_shown(QQuickWindow *window)
{
    QList<QObject *> popups;
    for (QQuickItem *item : window->contentItem()->childItems()) {
        for (QQuickItem *child : item->childItems()) {
            QObject *popup = child->parent();
            if (popup && popup->inherits("QQuickToolTip") && popup->property("opened").toBool())
                return popup->property("text").toString();
        }
    }
    return QString();
}

}  // namespace

class TestOverviewWholeValuesUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { init_test_case(); }
    void init() { fail_on_any_warning(); }
    void cleanup() { ui.close(); }
    void columns_by_what_they_hold_data();
    void columns_by_what_they_hold();
    void cut_values_show_whole_data();
    void cut_values_show_whole();
    void click_outside_keeps_typed_input_data();
    void click_outside_keeps_typed_input();

private:
    OverviewWindow ui;
};

void TestOverviewWholeValuesUi::columns_by_what_they_hold_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

void TestOverviewWholeValuesUi::columns_by_what_they_hold()
{
    QFETCH(QSize, size);
    ui.open_overview(kLongNames, size);
    if (QTest::currentTestFailed())
        return;
    const auto width = [&](const char *column) { return ui.item(qPrintable(QString("search_") + column))->width(); };
    for (const char *narrow : {"Anrede", "Hausnummer", "Postleitzahl"}) {
        for (const char *wide : {"Vorname", "Nachname", "Strasse", "Ort"})
            QVERIFY2(width(narrow) < width(wide), qPrintable(QString("%1 against %2").arg(narrow, wide)));
    }

    for (const QString &column : RV::column_names()) {
        QQuickItem *heading = ui.item(qPrintable("heading_" + column));
        QVERIFY(heading && heading->isVisible());
        QCOMPARE(heading->property("text").toString(), column);
        QVERIFY2(heading->property("implicitWidth").toReal() <= heading->width() + 0.5, qPrintable(column));

        // The hint inside the empty field, and the small label once the
        // field has the focus: neither cut.
        QQuickItem *field = ui.item(qPrintable("search_" + column));
        QQuickItem *hint = child_of_class(field, "QQuickPlaceholderText");
        QVERIFY(hint && hint->isVisible());
        QVERIFY2(!hint->property("truncated").toBool(), qPrintable(hint->property("text").toString()));
        field->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *label = nullptr;
        for (QQuickItem *child : field->childItems()) {
            if (child->objectName() == "form_field_label")
                label = child;
        }
        QVERIFY(label);
        QTRY_VERIFY(label->isVisible());
        QVERIFY2(!label->property("truncated").toBool(), qPrintable(label->property("text").toString()));
        QVERIFY(label->property("text").toString().startsWith("Suche"));
    }
}

void TestOverviewWholeValuesUi::cut_values_show_whole_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("names_cut");
    QTest::newRow("1024 x 700") << QSize(1024, 700) << true;
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << false;
}

void TestOverviewWholeValuesUi::cut_values_show_whole()
{
    QFETCH(QSize, size);
    QFETCH(bool, names_cut);
    ui.open_overview(kLongNames, size);
    if (QTest::currentTestFailed())
        return;
    const QStringList columns = RV::column_names();
    QStringList cut;
    for (int c = 0; c < columns.size(); ++c) {
        QQuickItem *value = ui.row_value(0, c);
        QVERIFY(value);
        if (value->property("truncated").toBool())
            cut.append(columns[c] + ": " + value->property("text").toString());
    }
    // Wide columns for the long values: whole at 1920, cut only at 1024.
    QCOMPARE(!cut.isEmpty(), names_cut);
    QVERIFY(cut.join("").indexOf("Anrede") < 0 && cut.join("").indexOf("Postleitzahl") < 0);

    // The mouse over a cut value shows it whole; over a whole one, nothing.
    for (int c = 0; c < columns.size(); ++c) {
        QQuickItem *value = ui.row_value(0, c);
        QTest::mouseMove(ui.window(), centre(value));
        const QString text = value->property("text").toString();
        if (value->property("truncated").toBool())
            QTRY_COMPARE(tooltip_shown(ui.window()), text);
        else
            QTRY_COMPARE(tooltip_shown(ui.window()), QString());
    }
    QTest::mouseMove(ui.window(), QPoint(5, ui.window()->height() - 5));
    QTRY_COMPARE(tooltip_shown(ui.window()), QString());

    // The keyboard's current row shows every cut value whole below it.
    ui.item("resident_list")->forceActiveFocus(Qt::TabFocusReason);
    QObject *popup = ui.object("row_cut_values");
    QVERIFY(popup);
    QTRY_COMPARE(popup->property("opened").toBool(), names_cut);
    if (names_cut)
        QCOMPARE(popup->property("text").toString(), cut.join("\n"));
}

void TestOverviewWholeValuesUi::click_outside_keeps_typed_input_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("typed");
    QTest::newRow("add, untouched") << "add" << false;
    QTest::newRow("add, typed in") << "add" << true;
    QTest::newRow("edit, untouched") << "edit" << false;
    QTest::newRow("edit, typed in") << "edit" << true;
}

void TestOverviewWholeValuesUi::click_outside_keeps_typed_input()
{
    QFETCH(QString, dialog);
    QFETCH(bool, typed);
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    const QByteArray name = (dialog + "_entry_dialog").toUtf8();
    if (dialog == "add") {
        CLICK(ui.item("add_button"));
    } else {
        CLICK(ui.row(0), Qt::RightButton);
        QTRY_VERIFY(ui.opened("row_menu"));
        CLICK(ui.item("row_menu_edit"));
    }
    QTRY_VERIFY(ui.opened(name));
    QQuickItem *field = ui.item(qPrintable(dialog + "_Vorname"));
    const QString before = field->property("text").toString();
    if (typed) {
        CLICK(field);
        ui.type("Xaver");
    }

    // Beside the dialog, over the sidebar.
    QTest::mouseClick(ui.window(), Qt::LeftButton, {}, QPoint(20, ui.window()->height() - 20));
    if (typed) {
        QTest::qWait(300);  // a close would have started by now
        QVERIFY(ui.opened(name));
        QCOMPARE(field->property("text").toString(), before + "Xaver");
        // "Abbrechen" still closes it.
        CLICK(ui.item(qPrintable(dialog + "_cancel")));
    }
    QTRY_VERIFY(!ui.object(name));
    QCOMPARE(read_bytes(ui.file("datenbank.csv")), kRegister);
}

QTEST_MAIN(TestOverviewWholeValuesUi)
#include "test_overview_whole_values_ui.moc"
