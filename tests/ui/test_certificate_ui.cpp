// "PDF erstellen" in the window, driven with the mouse: a ticked code,
// "PDF Optionen" with its three entries, "Drucken" building in the
// background while the entries wait, and "Abbrechen".

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "main/login_app.h"
#include "record/certificate_actions.h"
#include "record/datensatz_screen.h"
#include "record/record_module.h"
#include "record/shell_open.h"
#include "shell/icons.h"
#include "shell/shared_screen_manager.h"
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// References the statically linked QML plugin by name, since a linker could otherwise leave it
// out.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

const QString kCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000001";
// db.csv and qr.csv are the names under which init() writes the two tables below.
const QByteArray kConfig =
        config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\nfirstname = Börge\nlastname = Öztürk\n");
const QByteArray kRegister = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n"
                             + kAnna.toUtf8() + ";Frau;Anna;Schneider;Lindenweg;12;Quorndel;04711\r\n";
// The second column holds kAnna, which ties the code to the resident shown. One row means one
// card, the qr_card_0 that both tests tick.
const QByteArray kCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n" + kCode.toUtf8() + ';'
                          + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;Ede\r\n";

}  // namespace

// The tests click real items in a real window. What would be handed to the desktop lands in
// m_opened instead, and the certificate is built in a temporary folder of the test's own.
class TestCertificateUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void print_from_pdf_options();
    void save_dialog_gives_the_entries_back_data();
    void save_dialog_gives_the_entries_back();

private:
    QQuickItem *item(const QString &name) const { return item_named(m_window->contentItem(), name); }
    void click(QQuickItem *target);

    std::unique_ptr<ScratchDir> m_dir;
    // Lies inside m_dir's folder, so it has to be released first.
    std::unique_ptr<QTemporaryDir> m_temp;
    RecordScreenWindow m_ui;
    // Set anew by init() from m_ui once the window is open; item() and click() need it.
    QQuickWindow *m_window = nullptr;
    DatensatzScreen *m_screen = nullptr;
    // Files or URLs passed to the shell open hook, in order of the calls.
    QStringList m_opened;
};

void TestCertificateUi::initTestCase()
{
    LogWatch::instance();
    // Controls take their style when they are first loaded, so this has to come before any QML.
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    LockedFile::set_lock_wait(200ms);
    // Gone when this function returns; init() makes a new folder for each run.
    ScratchDir dir;
    dir.link_res();
    record_module::load();  // the certificate's face
}

void TestCertificateUi::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kRegister);
    write_bytes(m_dir->file("qr.csv"), kCodes);
    m_temp = std::make_unique<QTemporaryDir>(m_dir->file("tmp-XXXXXX"));
    QVERIFY(m_temp->isValid());
    // On Unix QDir::tempPath() reads TMPDIR, so bescheinigung.pdf lands in this test's folder and
    // a file left by an earlier run can't satisfy the checks for it.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    // One test object serves all the runs, so entries from the previous one would still be here.
    m_opened.clear();
    set_shell_open_hook([this](const QString &file_or_url) {
        m_opened.append(file_or_url);
        return true;
    });

    m_ui.open();
    // A failed check inside open() returns only from open(), so the failure has to be asked for
    // before the window is used.
    if (QTest::currentTestFailed())
        return;
    m_window = m_ui.window();
    m_screen = m_ui.screen();
    SharedScreenManager *sm = SharedScreenManager::instance();

    m_screen->update_details(anna());
    // The codes load in the background; the cards are looked for only once that is done.
    QVERIFY(FileJob::wait_for_all());
    sm->set_current("datensatz_screen");
    QTRY_VERIFY(item("qr_card_0") && item("qr_card_0")->isVisible());
    QTest::qWait(300);  // the slide, 250 ms
    // Clicks are aimed by scene coordinates, so one sent while the screen still slides would miss
    // its target.
    QTRY_COMPARE(item("top_bar")->mapToScene({0, 0}).x(), 0.0);
    // Comes last, after start-up, because the tests end by comparing the log's records with an
    // empty list.
    LogWatch::instance().mark();
}

void TestCertificateUi::cleanup()
{
    // The window goes first, while the hook, TMPDIR and the folders it was opened with are still
    // in place.
    m_ui.close();
    set_shell_open_hook({});
    qunsetenv("TMPDIR");
    m_temp.reset();
    m_dir.reset();
}

// Clicks the middle of the item: one of 100 by 40 at scene position (20, 10) is hit at (70, 30). A
// null target fails the test, but the return leaves only this function, and the caller goes on
// with its next line.
void TestCertificateUi::click(QQuickItem *target)
{
    QVERIFY(target);
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

void TestCertificateUi::print_from_pdf_options()
{
    click(item_named(item("qr_card_0"), "qr_card_check"));
    // The tick has to reach the selection before the button that acts on it is clicked.
    QTRY_COMPARE(m_screen->qr_rv()->selected_codes(), QStringList{kCode});
    click(item("generate_pdf_button"));
    QTRY_VERIFY(open_popup(m_window, "pdf_options_dialog"));
    QObject *dialog = open_popup(m_window, "pdf_options_dialog");
    QCOMPARE(dialog->property("title").toString(), QString("PDF Optionen"));
    // One level above the content item, so that the search also covers the dialog's header and
    // footer, which are its siblings.
    auto *box = dialog->property("contentItem").value<QQuickItem *>()->parentItem();

    // The three entries, top to bottom, each with its icon.
    struct Entry {
        QString name, text, icon;
    };
    const QList<Entry> entries = {{"pdf_print", "Drucken", "printer"},
                                  {"pdf_email", "E-Mail senden", "email"},
                                  {"pdf_save", "Speichern", "file-download"}};
    // Below any position in the window, so the first entry passes; each later one must then lie
    // strictly lower than the one before.
    qreal above = -1;
    for (const Entry &e : entries) {
        QQuickItem *entry = item_named(box, e.name);
        QVERIFY2(entry && entry->isVisible() && entry->isEnabled(), qPrintable(e.name));
        QCOMPARE(entry->property("text").toString(), e.text);
        QQuickItem *icon = item_named(entry, e.name + "_icon");
        QVERIFY2(icon && icon->isVisible(), qPrintable(e.name));
        QCOMPARE(icon->property("name").toString(), e.icon);
        const qreal y = entry->mapToScene({0, 0}).y();
        QVERIFY(y > above);
        above = y;
    }

    // A click outside leaves it open.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, {5, m_window->height() - 5});
    // A fixed wait, because nothing should change: a QTRY check would pass at once, before a wrong
    // close could show.
    QTest::qWait(50);
    QVERIFY(open_popup(m_window, "pdf_options_dialog"));

    // What shows while the build runs.
    auto *options = dialog->property("options").value<PdfOptionsDialog *>();
    QVERIFY(options);
    bool busy_seen = false;
    // Looked at from the signal itself, as a short build could be over before the test polls for
    // it.
    connect(options->job(), &FileJob::runningChanged, this, [&] {
        // The signal comes at the end of the build too; skipping that keeps the result taken at
        // its start.
        if (!options->job()->running())
            return;
        QQuickItem *busy = item_named(box, "file_job_busy");
        busy_seen = busy && busy->isVisible() && !item_named(box, "pdf_print")->isEnabled()
                    && !item_named(box, "pdf_email")->isEnabled() && !item_named(box, "pdf_save")->isEnabled()
                    && m_opened.isEmpty();
    });
    click(item_named(box, "pdf_print"));
    QTRY_COMPARE(m_opened, QStringList{QDir(QDir::tempPath()).filePath("bescheinigung.pdf")});
    QVERIFY(busy_seen);
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(item_named(box, "pdf_print")->isEnabled());
    QVERIFY(!item_named(box, "file_job_busy")->isVisible());
    QVERIFY(open_popup(m_window, "pdf_options_dialog"));  // open for the next action

    // Turns null when the dialog object is destroyed, which the plain pointer could not tell.
    QPointer<PdfOptionsDialog> opening(options);
    click(item_named(box, "pdf_cancel"));
    QTRY_VERIFY(!open_popup(m_window, "pdf_options_dialog"));
    QTRY_VERIFY(!opening);  // closed for good
    // Still the one file from printing: cancelling opened nothing.
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestCertificateUi::save_dialog_gives_the_entries_back_data()
{
    QTest::addColumn<bool>("save");  // a name typed and "Speichern", else Escape

    QTest::newRow("saved") << true;
    QTest::newRow("cancelled by Escape") << false;
}

// Both rows go the same way up to the file dialog and again after it; they differ in how it is
// left and which file remains.
void TestCertificateUi::save_dialog_gives_the_entries_back()
{
    QFETCH(bool, save);

    click(item_named(item("qr_card_0"), "qr_card_check"));
    QTRY_COMPARE(m_screen->qr_rv()->selected_codes(), QStringList{kCode});
    click(item("generate_pdf_button"));
    QTRY_VERIFY(open_popup(m_window, "pdf_options_dialog"));
    QObject *dialog = open_popup(m_window, "pdf_options_dialog");
    auto *box = dialog->property("contentItem").value<QQuickItem *>()->parentItem();
    click(item_named(box, "pdf_save"));
    QVERIFY(FileJob::wait_for_all());

    // The save dialog, in the working folder, with its accept button "Speichern".
    QObject *files = nullptr;
    // Found by class name among all descendants, so no private Qt header is needed.
    for (QObject *each : dialog->findChildren<QObject *>()) {
        if (each->inherits("QQuickFileDialog"))
            files = each;
    }
    QVERIFY(files);
    QTRY_VERIFY(files->property("visible").toBool());
    QCOMPARE(files->property("acceptLabel").toString(), QString("Speichern"));
    // Found within the test's own window, so this is the dialog Qt draws itself, not a native one.
    QQuickItem *name = item("fileNameTextField");
    QVERIFY(name && name->isVisible());
    QQuickItem *accept = nullptr;
    for (QQuickItem *each : items_under(m_window->contentItem())) {
        // The entry "pdf_save" has the same text, hence the check of the class as well. Of several
        // matches the last is kept.
        if (each->isVisible() && each->inherits("QQuickButton") && each->property("text") == "Speichern")
            accept = each;
    }
    QVERIFY(accept);
    if (save) {
        click(name);
        // Key events go to the item with the active focus, so typing has to wait for it.
        QTRY_VERIFY(name->hasActiveFocus());
        // No suffix is typed, yet the file is expected as anna.pdf.
        for (const char c : QByteArray("anna"))
            QTest::keyClick(m_window, c);
        // Qt's own dialog (where the desktop has none) takes the name on
        // Enter; its "Speichern" saves.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(accept->isEnabled());
        click(accept);
    } else {
        QTest::keyClick(m_window, Qt::Key_Escape);
    }
    QTRY_VERIFY(!files->property("visible").toBool());
    QVERIFY(FileJob::wait_for_all());
    const QString saved = QDir(files->property("currentFolder").toUrl().toLocalFile()).filePath("anna.pdf");
    QCOMPARE(QFile::exists(saved), save);
    // Saved, the certificate is at anna.pdf and no longer in the temporary folder; cancelled,
    // there is no anna.pdf and the built file stays where it was.
    QCOMPARE(QFile::exists(QDir(QDir::tempPath()).filePath("bescheinigung.pdf")), !save);

    // "PDF Optionen" is open and usable again, the keyboard back on its entry.
    QVERIFY(open_popup(m_window, "pdf_options_dialog"));
    QTRY_VERIFY(item_named(box, "pdf_save")->hasActiveFocus());
    for (const char *entry : {"pdf_print", "pdf_email", "pdf_save"})
        QTRY_VERIFY2(item_named(box, entry)->isEnabled(), entry);
    click(item_named(box, "pdf_print"));
    // Exactly one: printing still works after either outcome, and the save dialog itself opened
    // nothing.
    QTRY_COMPARE(m_opened.size(), 1);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

// Windows and mouse events need a GUI application, which the guiless variant would not create.
QTEST_MAIN(TestCertificateUi)
#include "test_certificate_ui.moc"
