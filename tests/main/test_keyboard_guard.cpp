/*
 * Checks two halves of the keyboard guard: what decide() answers for a key code with modifier
 * names, and how a Qt key event is turned into such a code and such names. Each test is a pair in
 * which the _data slot fills a table and Qt Test runs the slot of the same name once per row. The
 * halves share their numbers, so a code expected from an event in the second table means the same
 * key in the first: 99 with "ctrl" is Ctrl+C in both.
 */
#include "main/keyboard_guard.h"

#include <QKeyEvent>
#include <QTest>

using keyboard_guard::decide;

class TestKeyboardGuard : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void qt_keys_data();
    void qt_keys();
};

void TestKeyboardGuard::table_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("modifiers");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("line");

    const QString quit = "ALT + F4 oder CMD + Q wurde gedrückt, Anwendung beenden verhindern.";
    QTest::newRow("Ctrl+C") << 99 << QStringList{"ctrl"} << true << "STRG + C wurde gedrückt, Text kopieren.";
    // A line without consumption is a valid outcome: paste and select all are reported, yet the
    // key press is left to go on.
    QTest::newRow("Ctrl+V") << 118 << QStringList{"ctrl"} << false << "STRG + V wurde gedrückt, Text einfügen.";
    QTest::newRow("Ctrl+A") << 97 << QStringList{"ctrl"} << false << "STRG + A wurde gedrückt, alles auswählen.";
    QTest::newRow("Ctrl+W") << 119 << QStringList{"ctrl"} << true
                            << "STRG + W wurde gedrückt, Fenster schließen verhindern.";
    QTest::newRow("Ctrl+Shift+W") << 119 << QStringList{"ctrl", "shift"} << true
                                  << "STRG + W wurde gedrückt, Fenster schließen verhindern.";
    // "shift" stands first here, so the decision may not depend on where "ctrl" is in the list.
    QTest::newRow("Ctrl+Shift+C") << 99 << QStringList{"shift", "ctrl"} << true
                                  << "STRG + C wurde gedrückt, Text kopieren.";
    QTest::newRow("Ctrl+C with caps lock") << 99 << QStringList{"ctrl", "capslock", "numlock"} << true
                                           << "STRG + C wurde gedrückt, Text kopieren.";
    QTest::newRow("Alt+F4") << 285 << QStringList{"alt"} << true << quit;
    QTest::newRow("Cmd+Q") << 113 << QStringList{"meta"} << true << quit;
    // From here on the rows are near misses, a neighbouring key or the wrong modifier, and they
    // give neither consumption nor a line.
    QTest::newRow("Alt+F3") << 284 << QStringList{"alt"} << false << "";
    QTest::newRow("Alt+C") << 99 << QStringList{"alt"} << false << "";
    QTest::newRow("Ctrl+F4") << 285 << QStringList{"ctrl"} << false << "";
    QTest::newRow("Ctrl+Q") << 113 << QStringList{"ctrl"} << false << "";
    QTest::newRow("Shift+C") << 99 << QStringList{"shift"} << false << "";
    for (int key : {99, 118, 97, 119, 113})
        QTest::newRow(qPrintable(QString("plain %1").arg(QChar(key)))) << key << QStringList{} << false << "";
}

void TestKeyboardGuard::table()
{
    QFETCH(int, key);
    QFETCH(QStringList, modifiers);
    QFETCH(bool, consumed);
    QFETCH(QString, line);
    const keyboard_guard::Decision d = decide(key, modifiers);
    QCOMPARE(d.consumed, consumed);
    QCOMPARE(d.console_line, line);
}

void TestKeyboardGuard::qt_keys_data()
{
    QTest::addColumn<int>("qt_key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << 99 << QStringList{"ctrl"};
    QTest::newRow("Ctrl+Shift+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::ShiftModifier) << 119
                                  << QStringList{"ctrl", "shift"};
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << 285 << QStringList{"alt"};
    // Function keys count up from 282 for F1, which makes F4 282 + 3 = 285.
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 282 << QStringList{};
    // A key without a code of its own gives -1.
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << -1 << QStringList{};
}

void TestKeyboardGuard::qt_keys()
{
    QFETCH(int, qt_key);
    QFETCH(int, modifiers);
    QFETCH(int, key);
    QFETCH(QStringList, names);
    const QKeyEvent event(QEvent::KeyPress, qt_key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(keyboard_guard::key_code_of(event), key);
#ifndef Q_OS_MACOS
    // On macOS Qt reports the Command key as ControlModifier, so these expected names do not hold
    // there.
    QCOMPARE(keyboard_guard::modifiers_of(event), names);
#endif
}

QTEST_GUILESS_MAIN(TestKeyboardGuard)
#include "test_keyboard_guard.moc"
