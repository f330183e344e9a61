// Data files that a spreadsheet program saved in Windows-1252, in the real
// window: the overview, the statistics and the record screen's QR list each
// show, in place of their rows, the line that names the file and what to do,
// published to screen readers as an alert; once the file is UTF-8 again the
// line goes and the rows show.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "main/login_app.h"
#include "overview/main_screen.h"
#include "record/datensatz_screen.h"
#include "shell/icons.h"
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

namespace {

// "ü" as Windows-1252 saves it (0xFC).
const QByteArray kRegister1252 = kRegisterHeader + "a1;Herr;J\xfcrgen;M\xfcller;Weg;1;Quorndel;04711\r\n";
const QString kCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000001";
QByteArray annas_code(const QByteArray &u)
{
    return kCode.toUtf8() + ';' + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;2024-03-05T10:11:12.123Z;verwendet;J"
           + u + "rgen\r\n";
}
const QString kAdvice = "Bitte in der Tabellenkalkulation als „CSV UTF-8“ speichern.";

// The visible items of that name under `root`.
QList<QQuickItem *> shown_named(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *each : items_named(root, name)) {
        if (each->isVisible() && each->width() > 0 && each->height() > 0)
            shown.append(each);
    }
    return shown;
}

}  // namespace

class TestFileProblemsUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void overview_and_statistics_say_why_they_are_empty();
    void qr_list_says_why_it_shows_no_card();

private:
    // The one problem line on screen, its text and what a screen reader gets.
    void expect_line(const QString &text);

    std::unique_ptr<ScratchDir> m_dir;
    QQuickWindow *m_window = nullptr;
};

void TestFileProblemsUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
}

void TestFileProblemsUi::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), config_ini("http://127.0.0.1:9", "datenbank.csv", "qrcodes.csv",
                                                      "[USER]\n"));
    fail_on_any_warning();
}

void TestFileProblemsUi::cleanup()
{
    QVERIFY(FileJob::wait_for_all());
    SharedScreenManager::instance()->set_window(nullptr);
    SharedScreenManager::instance()->clear();
    m_window = nullptr;
    m_dir.reset();
}

void TestFileProblemsUi::expect_line(const QString &text)
{
    QList<QQuickItem *> lines;
    QTRY_COMPARE((lines = shown_named(m_window->contentItem(), "file_problem_line")).size(), 1);
    QQuickItem *line = lines[0];
    QCOMPARE(line->property("text").toString(), text);
    QCOMPARE(item_named(line, "file_problem_text")->property("text").toString(), text);
    QCOMPARE(accessible_role(line), QAccessible::AlertMessage);
    QCOMPARE(accessible_name(line), text);
    // Within the window, and tall enough for its text.
    const QRectF box = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
    QVERIFY2(QRectF(QPointF(0, 0), m_window->size()).contains(box), "the line lies outside the window");
    QVERIFY(line->height() >= item_named(line, "file_problem_text")->implicitHeight());
}

void TestFileProblemsUi::overview_and_statistics_say_why_they_are_empty()
{
    write_bytes(m_dir->file("datenbank.csv"), kRegister1252);
    write_bytes(m_dir->file("qrcodes.csv"), kQrHeader + annas_code("\xfc"));

    LoginApp app;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{"app", QVariant::fromValue(&app)}});
    engine.load(Screen::module_view("main/Main.qml"));
    QCOMPARE(engine.rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(m_window);
    SharedScreenManager *sm = SharedScreenManager::instance();
    sm->set_window(m_window);
    app.build();
    app.initialize_other_screens();  // what a sign-in does
    sm->set_current("main_screen");
    m_window->resize(1024, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(FileJob::wait_for_all());
    QTest::qWait(350);  // the slide

    expect_line("Die Datei datenbank.csv ist nicht im Format UTF-8 gespeichert. " + kAdvice);
    QCOMPARE(shown_named(m_window->contentItem(), "resident_list").value(0)->property("count").toInt(), 0);
    QCOMPARE(read_bytes(m_dir->file("datenbank.csv")), kRegister1252);

    // The statistics: the line where the counts would stand, no zeros.
    sm->set_current("statistik_screen");
    QTest::qWait(350);
    expect_line("Die Datei qrcodes.csv ist nicht im Format UTF-8 gespeichert. " + kAdvice);
    QVERIFY(shown_named(m_window->contentItem(), "month_row_Januar").isEmpty());

    // Saved as UTF-8, the register shows on the next entry, without the line.
    write_bytes(m_dir->file("datenbank.csv"), QByteArray(kRegister1252).replace("\xfc", "\xc3\xbc"));
    sm->set_current("main_screen");
    QVERIFY(FileJob::wait_for_all());
    QTest::qWait(350);
    QTRY_VERIFY(shown_named(m_window->contentItem(), "file_problem_line").isEmpty());
    QTRY_COMPARE(shown_named(m_window->contentItem(), "resident_list").value(0)->property("count").toInt(), 1);
    engine.clearComponentCache();
}

void TestFileProblemsUi::qr_list_says_why_it_shows_no_card()
{
    write_bytes(m_dir->file("datenbank.csv"), kRegisterHeader + kAnnaRow);
    write_bytes(m_dir->file("qrcodes.csv"), kQrHeader + annas_code("\xfc"));
    RecordScreenWindow ui;
    ui.open();
    if (QTest::currentTestFailed())
        return;
    m_window = ui.window();
    QVERIFY(QMetaObject::invokeMethod(ui.screen(), "update_details", Q_ARG(database_file::Record, anna())));
    QVERIFY(FileJob::wait_for_all());
    SharedScreenManager::instance()->set_current("datensatz_screen");
    QTest::qWait(350);  // the slide

    expect_line("Die Datei qrcodes.csv ist nicht im Format UTF-8 gespeichert. " + kAdvice);
    QVERIFY(shown_named(m_window->contentItem(), "qr_card").isEmpty());
    QCOMPARE(read_bytes(m_dir->file("qrcodes.csv")), kQrHeader + annas_code("\xfc"));

    // Saved as UTF-8 and loaded again: the card, no line.
    write_bytes(m_dir->file("qrcodes.csv"), kQrHeader + annas_code("\xc3\xbc"));
    ui.screen()->qr_rv()->load_qr_data();
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(shown_named(m_window->contentItem(), "file_problem_line").isEmpty());
    QTRY_COMPARE(ui.screen()->qr_rv()->rowCount(), 1);
    ui.close();
}

QTEST_MAIN(TestFileProblemsUi)
#include "test_file_problems_ui.moc"
