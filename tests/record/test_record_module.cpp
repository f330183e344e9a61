// The record module's set-up at start: the four certificate faces from the
// working folder's res/, and a start that ends when one is missing.

#include "core/text_file.h"
#include "record/record_module.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

class TestRecordModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LogWatch::instance(); }
    void start_ends_without_the_faces();
    void registers_the_four_faces_once();
};

void TestRecordModule::start_ends_without_the_faces()
{
    ScratchDir dir;
    QVERIFY_THROWS_EXCEPTION(FileError, record_module::load());
    QCOMPARE(record_module::font_family("Expletus_Sans"), QString());

    QProcess dashboard;
    dashboard.setWorkingDirectory(dir.path());
    dashboard.start(QStringLiteral(DASHBOARD_PROGRAM), {});
    QVERIFY(dashboard.waitForFinished(60000));
    QCOMPARE(dashboard.exitCode(), 1);
    QVERIFY(dashboard.readAllStandardError().contains("res/fonts/Expletus_Sans/ExpletusSans-Regular.ttf"));
}

void TestRecordModule::registers_the_four_faces_once()
{
    ScratchDir dir;
    dir.link_res();
    record_module::load();
    for (const QString name : {"Expletus_Sans", "Expletus_SansBd", "Expletus_SansIt", "Expletus_SansBI"})
        QVERIFY2(record_module::font_family(name).contains("Expletus"), qPrintable(name));
    QFile::remove(dir.file("res"));
    record_module::load();  // once per process: nothing is read again
    QVERIFY(!record_module::font_family("Expletus_Sans").isEmpty());
}

QTEST_MAIN(TestRecordModule)
#include "test_record_module.moc"
