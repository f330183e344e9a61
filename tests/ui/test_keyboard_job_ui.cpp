// A whole day's job from the keyboard alone, in the window as main() opens
// it, against the stand-in service: the settings and the sign-in, the search
// and the resident's record, a new QR code, its certificate printed, and an
// edit of the resident back on the overview. Only keys are pressed; at each
// step the focus stands where the person expects it and shows, and every
// control on screen has a name.

#include "core/file_job.h"
#include "overview/card.h"
#include "record/datensatz_screen.h"
#include "record/qr_recycle_view.h"
#include "record/record_module.h"
#include "record/shell_open.h"
#include "shell/icons.h"
#include "standin/standin_service.h"
#include "support/accessibility.h"
#include "support/focus_look.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/running_app.h"
#include "support/sample_resident.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

namespace {

const QByteArray kRegister = kRegisterHeader + kAnnaRow
                             + "b2;Herr;Bernd;Obermeier;Am Bach;3a;Quorndel;04711\r\n"
                               "c3;Frau;Carla;Schulz;Ring;7;Nordheim;04712\r\n";
// Anna's codes so far: more than the list shows, so that the new one is
// appended below the fold.
const int kOldCodes = 8;

QByteArray qr_codes()
{
    QByteArray bytes = kQrHeader;
    for (int n = 0; n < kOldCodes; ++n)
        bytes += annas_code_row(n, "Ede");
    return bytes;
}

QString name_of(QQuickItem *item) { return item ? item->objectName() : QStringLiteral("(none)"); }

// Whether `item` stands inside the item of that name.
bool inside(QQuickItem *item, const QString &name)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->objectName() == name)
            return true;
    }
    return false;
}

// Presses Tab until the focus satisfies `wanted`; fails with the controls
// the focus visited when it does not within `max_presses`.
void tab_to(QQuickWindow *window, const std::function<bool(QQuickItem *)> &wanted, int max_presses)
{
    QStringList visited;
    for (int i = 0; i < max_presses && !wanted(window->activeFocusItem()); ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        visited.append(name_of(window->activeFocusItem()));
    }
    QVERIFY2(wanted(window->activeFocusItem()), qPrintable("Tab visited " + visited.join(", ")));
}

}  // namespace

// Stops the test at the first failed step.
#define STEP(call) do { call; if (QTest::currentTestFailed()) return; } while (false)

class TestKeyboardJobUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void the_whole_job_by_keyboard();

private:
    void change_a_setting();
    void sign_in();
    void find_and_open_anna();
    void create_a_code();
    void print_the_certificate();
    void back_to_the_overview();
    void edit_anna();

    QQuickWindow *window() const { return m_run->window; }
    QQuickItem *focused() const { return m_run->focused(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window(), key, modifiers);
    }
    // The first visible item of that name, open dialogs included.
    QQuickItem *shown(const QString &name) const;
    // The focus is on the control of that name, and shows; a failure names
    // the line that expected it.
    void expect_focus_on(const QString &name, int line = __builtin_LINE()) const;
    // Tabs to the control of that name, which shows the focus.
    void reach(const QString &name, int max_presses, int line = __builtin_LINE()) const
    {
        tab_to(window(), [&](QQuickItem *at) { return name_of(at) == name; }, max_presses);
        if (!QTest::currentTestFailed())
            expect_focus_on(name, line);
    }
    void expect_all_named() const
    {
        QVERIFY2(unnamed_controls(window()).isEmpty(), qPrintable(unnamed_controls(window()).join(", ")));
    }
    // Tabs into the resident list, whose row shows the focus.
    void reach_the_list(int max_presses) const
    {
        tab_to(window(), [](QQuickItem *at) { return inside(at, "resident_list"); }, max_presses);
        if (!QTest::currentTestFailed())
            expect_focus_on("resident_row");
    }
    int resident_count() const { return shown("resident_list")->property("count").toInt(); }

    std::unique_ptr<standin::Service> m_service;
    std::unique_ptr<RunningApp> m_run;
    QStringList m_opened;  // what went to the desktop
};

void TestKeyboardJobUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    ScratchDir dir;
    dir.link_res();
    record_module::load();  // the certificate's face
}

void TestKeyboardJobUi::init()
{
    fail_on_any_warning();
    m_service = std::make_unique<standin::Service>();
    QVERIFY(m_service->start() > 0);
    m_service->add_user({"anna", "geheim", "Anna", "Muster", "030 1234"});
    for (int n = 0; n < kOldCodes; ++n)
        m_service->add_code(annas_code(n).toStdString());
    m_opened.clear();
    set_shell_open_hook([this](const QString &file_or_url) {
        m_opened.append(file_or_url);
        return true;
    });
}

void TestKeyboardJobUi::cleanup()
{
    m_run.reset();
    set_shell_open_hook({});
    qunsetenv("TMPDIR");
    m_service.reset();
}

QQuickItem *TestKeyboardJobUi::shown(const QString &name) const
{
    for (QQuickItem *each : items_named(window()->contentItem(), name)) {
        if (each->isVisible())
            return each;
    }
    return nullptr;
}

void TestKeyboardJobUi::expect_focus_on(const QString &name, int line) const
{
    const QString where = QStringLiteral(" (line %1)").arg(line);
    QTRY_VERIFY2(name_of(focused()) == name, qPrintable("the focus is on " + name_of(focused()) + where));
    QVERIFY2(shows_keyboard_focus(focused()), qPrintable(name + " has the focus but does not show it" + where));
}

void TestKeyboardJobUi::the_whole_job_by_keyboard()
{
    m_run = std::make_unique<RunningApp>(m_service->base_url());
    QVERIFY(m_run->window);
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    window()->resize(1280, 800);
    QVERIFY(FileJob::wait_for_all());  // the start's widening finds no file yet
    write_bytes(m_run->dir.file("db.csv"), kRegister);
    write_bytes(m_run->dir.file("qr.csv"), qr_codes());
    QVERIFY(QDir(m_run->dir.path()).mkdir("tmp"));
    qputenv("TMPDIR", QFile::encodeName(m_run->dir.file("tmp")));

    STEP(change_a_setting());
    STEP(sign_in());
    STEP(find_and_open_anna());
    STEP(create_a_code());
    STEP(print_the_certificate());
    STEP(back_to_the_overview());
    STEP(edit_anna());
}

// "Einstellungen" by Tab and Enter; the HTTPS proxy typed and saved by
// Enter in its field. The service is reached by http, so it still answers.
void TestKeyboardJobUi::change_a_setting()
{
    STEP(expect_focus_on("username_entry"));
    STEP(expect_all_named());
    STEP(reach("settings_button", 6));
    key(Qt::Key_Return);
    QTRY_VERIFY(m_run->showing("settings_dialog"));
    STEP(expect_focus_on("api_url_field"));
    STEP(expect_all_named());
    STEP(reach("https_proxy_field", 2));
    m_run->type("http://proxy:3128");
    key(Qt::Key_Return);

    QTRY_VERIFY(!m_run->showing("settings_dialog"));
    const QByteArray config = read_bytes(m_run->dir.file("config.ini"));
    QVERIFY2(config.contains("\nhttps = http://proxy:3128\n"), config.constData());
    // The keyboard goes on where it was, in sight.
    STEP(expect_focus_on("settings_button"));
}

void TestKeyboardJobUi::sign_in()
{
    STEP(reach("username_entry", 5));
    m_run->type("anna");
    STEP(reach("password_entry", 1));
    m_run->type("geheim");
    key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(SharedScreenManager::instance()->current(), QString("main_screen"), 10000);
    QTRY_VERIFY(shown("resident_list"));
    QTRY_COMPARE(resident_count(), 3);
    QVERIFY(FileJob::wait_for_all());
    QTest::qWait(350);  // the slide, 250 ms
    STEP(expect_all_named());
}

// "Suche Nachname" by Tab, part of the name typed; the list by Tab, the row
// by the arrow keys, the record by Enter.
void TestKeyboardJobUi::find_and_open_anna()
{
    STEP(reach("search_Nachname", 12));
    QCOMPARE(accessible_name(focused()), QString("Suche Nachname"));
    m_run->type("Schnei");
    QTRY_COMPARE(resident_count(), 1);
    // The one row left.
    QTRY_VERIFY(shown("resident_row") && shown("resident_row")->findChild<Card *>());
    QCOMPARE(shown("resident_row")->findChild<Card *>()->get_selected_data_uuid(), kAnna);

    STEP(reach_the_list(8));
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    QTRY_VERIFY(shown("resident_row")->findChild<Card *>()->is_selected());
    STEP(expect_focus_on("resident_row"));
    STEP(expect_all_named());

    key(Qt::Key_Return);
    QTRY_COMPARE(SharedScreenManager::instance()->current(), QString("datensatz_screen"));
    QVERIFY(FileJob::wait_for_all());  // the hand-over and the codes' load
    QTest::qWait(350);                 // the slide
    QStringList values;
    for (int i = 0; shown("detail_value_" + QString::number(i)); ++i)
        values.append(shown("detail_value_" + QString::number(i))->property("text").toString());
    QVERIFY2(values.contains("Anna") && values.contains("Schneider") && values.contains("Lindenweg"),
             qPrintable(values.join(", ")));
    QTRY_VERIFY(shown("qr_card_0"));
    // The keyboard goes on in the record, at its first control, in sight.
    QTRY_COMPARE(name_of(focused()), QString("back_button"));
    STEP(expect_focus_on("back_button"));
    STEP(expect_all_named());
}

// "QR-Code erstellen" by Tab and Enter, "Anwohner persönlich" by Space,
// "Erstellen" by Tab and Enter; the new card's box by Tab, ticked by Space.
void TestKeyboardJobUi::create_a_code()
{
    STEP(reach("create_qr_button", 8));
    key(Qt::Key_Return);
    QTRY_VERIFY(open_popup(window(), "create_qr_dialog"));
    STEP(expect_focus_on("create_option1"));
    QCOMPARE(accessible_name(focused()), QString("Anwohner persönlich"));
    STEP(expect_all_named());
    key(Qt::Key_Space);
    QTRY_VERIFY(focused()->property("checked").toBool());
    STEP(reach("create_confirm", 4));
    key(Qt::Key_Return);

    QTRY_VERIFY(!open_popup(window(), "create_qr_dialog"));
    // The codes the stand-in was asked to issue.
    const auto issued = [this] {
        QStringList codes;
        for (const standin::Request &r : m_service->requests()) {
            if (r.method == "POST" && r.path == "/api/qr-codes")
                codes.append(QJsonDocument::fromJson(QByteArray::fromStdString(r.body))["data"]["QRCode"].toString());
        }
        return codes;
    };
    QTRY_COMPARE_WITH_TIMEOUT(issued().size(), 1, 10000);
    const QString code = issued()[0];
    QVERIFY(!code.isEmpty());
    auto *record = qobject_cast<DatensatzScreen *>(SharedScreenManager::instance()->get_screen("datensatz_screen"));
    QRRecycleView *codes = record->qr_rv();
    QTRY_COMPARE_WITH_TIMEOUT(codes->rowCount(), kOldCodes + 1, 10000);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes->index(kOldCodes).data(QRRecycleView::CodeRole).toString(), code);
    const QString new_card = "qr_card_" + QString::number(kOldCodes);
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = shown(new_card)));
    QQuickItem *list = shown("qr_list");
    QTRY_VERIFY(list->mapRectToScene(list->boundingRect()).contains(card->mapRectToScene(card->boundingRect())));
    // The keyboard goes on from the button, in sight.
    STEP(expect_focus_on("create_qr_button"));

    STEP(tab_to(window(), [&](QQuickItem *at) { return name_of(at) == "qr_card_check" && inside(at, new_card); },
           2 * kOldCodes + 4));
    STEP(expect_focus_on("qr_card_check"));
    QCOMPARE(accessible_name(focused()), QString("QR-Code auswählen"));
    key(Qt::Key_Space);
    QTRY_COMPARE(codes->selected_codes(), QStringList{code});
    QVERIFY(focused()->property("checked").toBool());
    STEP(expect_focus_on("qr_card_check"));
    STEP(expect_all_named());
}

// "PDF erstellen" by Tab and Enter, "Drucken" by Enter: the certificate goes
// to the desktop; Escape closes "PDF Optionen".
void TestKeyboardJobUi::print_the_certificate()
{
    STEP(reach("generate_pdf_button", 8));
    key(Qt::Key_Return);
    QTRY_VERIFY(open_popup(window(), "pdf_options_dialog"));
    QCOMPARE(open_popup(window(), "pdf_options_dialog")->property("title").toString(), QString("PDF Optionen"));
    STEP(expect_focus_on("pdf_print"));
    STEP(expect_all_named());
    key(Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 20000);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(m_opened[0], QDir(m_run->dir.file("tmp")).filePath("bescheinigung.pdf"));
    QVERIFY(read_bytes(m_opened[0]).startsWith("%PDF"));
    // Open for the next action, the keyboard where it was.
    QVERIFY(open_popup(window(), "pdf_options_dialog"));
    STEP(expect_focus_on("pdf_print"));
    key(Qt::Key_Escape);
    QTRY_VERIFY(!open_popup(window(), "pdf_options_dialog"));
    STEP(expect_focus_on("generate_pdf_button"));
}

void TestKeyboardJobUi::back_to_the_overview()
{
    STEP(reach("back_button", 2 * (kOldCodes + 1) + 8));
    key(Qt::Key_Return);
    QTRY_COMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
    QVERIFY(FileJob::wait_for_all());
    QTest::qWait(350);  // the slide
    QTRY_COMPARE(resident_count(), 1);  // the search still holds
    STEP(expect_all_named());
}

// The row menu by Shift+F10, "Bearbeiten" by Enter; Vorname typed on, saved
// by Enter in the field.
void TestKeyboardJobUi::edit_anna()
{
    STEP(reach_the_list(12));
    key(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(open_popup(window(), "row_menu"));
    STEP(expect_focus_on("row_menu_edit"));
    STEP(expect_all_named());
    key(Qt::Key_Return);
    QTRY_VERIFY(open_popup(window(), "edit_entry_dialog"));
    QTRY_VERIFY(!open_popup(window(), "row_menu"));
    STEP(expect_focus_on("edit_Anrede"));
    STEP(expect_all_named());
    STEP(reach("edit_Vorname", 1));
    QCOMPARE(focused()->property("text").toString(), QString("Anna"));
    key(Qt::Key_End);
    m_run->type(" Maria");
    key(Qt::Key_Return);

    QTRY_VERIFY(!open_popup(window(), "edit_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    const QByteArray saved = read_bytes(m_run->dir.file("db.csv"));
    QVERIFY2(saved.contains(kAnna.toUtf8() + ";Frau;Anna Maria;Schneider;Lindenweg;12;Quorndel;04711"),
             saved.constData());
    QTRY_COMPARE(resident_count(), 1);
    QStringList values;
    for (QQuickItem *value : items_under(shown("resident_row"))) {
        if (value->objectName().startsWith("row_value_"))
            values.append(value->property("text").toString());
    }
    QVERIFY2(values.contains("Anna Maria"), qPrintable(values.join(", ")));
    STEP(expect_focus_on("resident_row"));
}

QTEST_MAIN(TestKeyboardJobUi)
#include "test_keyboard_job_ui.moc"
