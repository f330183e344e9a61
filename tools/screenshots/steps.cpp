/*
 * Leads the tour through the program from the sign-in to the overview and its dialogs, the
 * statistics and a resident's record, taking a picture at each stop. The steps share one running
 * window, so each has to close what it opened and return to the main screen for the next one. A
 * step that does not come about is mostly skipped and the tour goes on. OtherWorkstation locks a
 * data file from outside to bring up the waiting and locked states.
 */
#include "steps.h"

#include "core/file_lock.h"
#include "record/shell_open.h"
#include "shell/shared_screen_manager.h"
#include "standin/standin_service.h"
#include "step_helpers.h"
#include "tour.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {

// Another workstation's hold on a data file: an open of its own, as the
// other workstation's program would have, keeps the dashboard's opens out.
class OtherWorkstation {
public:
    explicit OtherWorkstation(const QString &path) : m_file(path)
    {
        // The lock needs an open file. If either the open or the lock fails, m_lock stays empty
        // and holds() says so.
        if (m_file.open(QIODevice::ReadWrite))
            m_lock = FileLock::acquire(m_file, FileLock::Mode::Exclusive);
    }
    bool holds() const { return m_lock.locked(); }

private:
    QFile m_file;
    // Declared after the file and so destroyed before it: the lock is released while its file is
    // still open.
    FileLock m_lock;
};

// Ends with the click on the login button for the right password; walk_through() waits for the
// main screen.
void sign_in_screen(Tour &tour, standin::Service &service)
{
    // The start finds version 1.0.0 installed and 1.1.0 offered.
    if (opened(tour, QStringLiteral("update_dialog"))) {
        tour.shoot(QStringLiteral("update-prompt"));
        tour.click(QStringLiteral("update_cancel"));
        closed(tour, QStringLiteral("update_dialog"));
    }
    shown(tour, QStringLiteral("username_entry"));
    tour.shoot(QStringLiteral("sign-in"));

    // The && keeps the tour from waiting for a dialog whose button could not be clicked.
    if (tour.click(QStringLiteral("settings_button")) && opened(tour, QStringLiteral("settings_dialog"))) {
        tour.shoot(QStringLiteral("settings-dialog"));
        tour.click(QStringLiteral("settings_cancel"));
        closed(tour, QStringLiteral("settings_dialog"));
    }
    sign_in_keyboard(tour);

    // A slow refusal: the form waits for the answer, then says why.
    service.script("POST", "/api/auth/local", {400, R"({"error":{"message":"Invalid identifier or password"}})",
                                               "application/json", 2500});
    tour.set_text(QStringLiteral("username_entry"), QStringLiteral("demo"));
    tour.set_text(QStringLiteral("password_entry"), QStringLiteral("falsch"));
    tour.click(QStringLiteral("login_button"));
    // The picture has to be taken while the answer is still held back, within the 2500 given in
    // the script above.
    if (shown(tour, QStringLiteral("busy_indicator")))
        tour.shoot_busy(QStringLiteral("sign-in-waiting"));
    if (tour.wait_for([&tour] { return tour.opened(QStringLiteral("snackbar")); }, QStringLiteral("the snackbar")))
        tour.shoot(QStringLiteral("sign-in-refused"));
    // Without this the scripted refusal could also answer the sign-in with the right password
    // below.
    service.clear_scripts();

    tour.set_text(QStringLiteral("password_entry"), QStringLiteral("demo"));
    tour.click(QStringLiteral("login_button"));
}

void add_dialog(Tour &tour, const QString &work_dir)
{
    // Without the dialog none of the steps below has anything to act on.
    if (!tour.click(QStringLiteral("add_button")) || !opened(tour, QStringLiteral("add_entry_dialog")))
        return;
    tour.shoot(QStringLiteral("add-dialog-empty"));

    // Saving the empty form names the first field missing.
    tour.click(QStringLiteral("add_save"));
    if (opened(tour, QStringLiteral("alert_dialog"))) {
        tour.shoot(QStringLiteral("alert-dialog"));
        tour.click(QStringLiteral("alert_ok"));
        closed(tour, QStringLiteral("alert_dialog"));
    }

    // The first of each pair completes an item's name, as in "add_Vorname"; the second is typed
    // into it.
    const QList<QPair<QString, QString>> entry = {
        {"Anrede", "Frau"},         {"Vorname", "Eva-Maria"}, {"Nachname", "Koch-Oberländer"},
        {"Strasse", "Ringstraße"},  {"Hausnummer", "5b"},     {"Ort", "Quorndel"},
        {"Postleitzahl", "04711"},
    };
    for (const auto &[field, text] : entry) {
        if (tour.item(QStringLiteral("add_") + field))
            tour.set_text(QStringLiteral("add_") + field, text);
    }
    tour.click(QStringLiteral("add_Nachname"));  // one field with the focus
    tour.shoot(QStringLiteral("add-dialog-filled"));

    // Another workstation holds the register: the save waits, then gives up.
    const int rows_before = row_count(tour);
    // Held through a pointer so that it can be let go in the middle of the function, between the
    // failed save and the retry.
    auto other = std::make_unique<OtherWorkstation>(QDir(work_dir).filePath(QStringLiteral("datenbank.csv")));
    if (!other->holds())
        tour.fail(QStringLiteral("the register could not be held"));
    // The save finds the register locked and shows the waiting line first; the locked dialog comes
    // only once the wait set in main() has run out. The two pictures can therefore only be taken
    // in this order.
    tour.click(QStringLiteral("add_save"));
    if (shown(tour, QStringLiteral("file_job_waiting")))
        tour.shoot_busy(QStringLiteral("add-dialog-waiting"));
    if (opened(tour, QStringLiteral("file_locked_dialog")))
        tour.shoot(QStringLiteral("file-locked-dialog"));
    // Has to come before the retry, which would otherwise run into the same lock.
    other.reset();
    tour.click(QStringLiteral("file_locked_retry"));
    closed(tour, QStringLiteral("add_entry_dialog"));
    // The dialog's closing does not yet prove the entry: only a count one above that before the
    // save shows that the row has reached the list.
    tour.wait_for([&] { return row_count(tour) == rows_before + 1; }, QStringLiteral("the new row"));
}

void row_menu_and_edit(Tour &tour)
{
    tour.click(row(tour, 0));
    // The row is looked up again and not kept from the click before, since the list may replace
    // its row items.
    tour.click(row(tour, 0), Qt::RightButton);
    if (!opened(tour, QStringLiteral("row_menu")))
        return;
    tour.shoot(QStringLiteral("row-menu"));
    tour.click(QStringLiteral("row_menu_edit"));
    if (opened(tour, QStringLiteral("edit_entry_dialog"))) {
        tour.shoot(QStringLiteral("edit-dialog"));
        // Cancelled, so the register stays as the later steps expect it.
        tour.click(QStringLiteral("edit_cancel"));
        closed(tour, QStringLiteral("edit_entry_dialog"));
    }
}

void statistics(Tour &tour)
{
    if (!tour.click(QStringLiteral("sidebar_statistik_screen")) || !on_screen(tour, QStringLiteral("statistik_screen")))
        return;
    settle();
    tour.shoot(QStringLiteral("statistics"));
    statistics_keyboard(tour);
    // The steps after this one start from the main screen, so the way back belongs to this step.
    tour.click(QStringLiteral("sidebar_main_screen"));
    on_screen(tour, QStringLiteral("main_screen"));
    settle();
}

// "PDF erstellen": first with no code ticked, then "PDF Optionen" with one;
// "Drucken" hands the file to a stand-in for the desktop, which refuses the
// second time, so the alert shows above the dialog.
void pdf_options(Tour &tour, const QString &work_dir)
{
    // The certificate is built in a temporary folder inside the working one.
    const QByteArray temp_before = qgetenv("TMPDIR");
    const QString temp = QDir(work_dir).filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    // On Unix, Qt reads TMPDIR for its temporary folder, so this leads the certificate into the
    // tour's own folder. It holds for the whole process and is put back at the end.
    qputenv("TMPDIR", QFile::encodeName(temp));

    if (tour.click(QStringLiteral("generate_pdf_button")) && opened(tour, QStringLiteral("error_dialog"))) {
        tour.shoot(QStringLiteral("record-pdf-no-code"));
        tour.click(QStringLiteral("error_ok_button"));
        closed(tour, QStringLiteral("error_dialog"));
    }

    QStringList handed;
    // The hook refers to the local list `handed`, so it must be taken out again before this
    // function returns.
    set_shell_open_hook([&handed](const QString &file_or_url) {
        handed.append(file_or_url);
        // The file just handed over is already counted: the first call sees a size of 1 and
        // reports success, the second sees 2 and reports a refusal.
        return handed.size() == 1;
    });
    tour.click(QStringLiteral("qr_card_check"));
    if (tour.click(QStringLiteral("generate_pdf_button")) && opened(tour, QStringLiteral("pdf_options_dialog"))) {
        tour.shoot(QStringLiteral("record-pdf-options"));
        pdf_options_keyboard(tour);
        tour.click(QStringLiteral("pdf_print"));
        // Without this wait the second click could come before the first certificate was handed
        // over, and the refusal would be counted wrongly.
        tour.wait_for([&handed] { return handed.size() == 1; }, QStringLiteral("the certificate to print"));
        tour.click(QStringLiteral("pdf_print"));
        if (opened(tour, QStringLiteral("alert_dialog"))) {
            tour.shoot(QStringLiteral("record-pdf-alert"));
            tour.click(QStringLiteral("alert_ok_button"));
            closed(tour, QStringLiteral("alert_dialog"));
        }
        tour.click(QStringLiteral("pdf_cancel"));
        closed(tour, QStringLiteral("pdf_options_dialog"));
    }
    // An empty hook takes the place of the one above while `handed` still exists.
    set_shell_open_hook({});
    // A second click on the same box takes the tick away, leaving the card as it was before this
    // step.
    tour.click(QStringLiteral("qr_card_check"));
    // A null value means the variable was not set at all. It is then removed, because setting it
    // to an empty text would not be the same.
    if (temp_before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temp_before);
}

void record_screen(Tour &tour, const QString &work_dir)
{
    // The demo's Anna Schneider has two codes, a used one and a valid one.
    tour.double_click(tour.item_with_text(tour.item(QStringLiteral("resident_list")), QStringLiteral("Schneider")));
    if (!on_screen(tour, QStringLiteral("datensatz_screen")))
        return;
    settle();
    // The cards may appear later than the screen itself, so the picture waits for both cards and
    // the chip of the used one.
    for (const char *name : {"qr_card_0", "qr_card_1", "qr_card_used_chip"})
        shown(tour, QString::fromLatin1(name));
    tour.shoot(QStringLiteral("record"));
    record_keyboard(tour);
    creation_alerts(tour);

    if (tour.click(QStringLiteral("edit_data_button")) && shown(tour, QStringLiteral("detail_field_0"))) {
        tour.click(QStringLiteral("detail_field_1"));
        tour.shoot(QStringLiteral("record-edit"));
        // The edit is called off, and waiting for the plain value shows that the form is gone
        // before the next step clicks.
        tour.click(QStringLiteral("cancel_button"));
        shown(tour, QStringLiteral("detail_value_0"));
    }

    // The first code's pencil: who collects with it.
    if (tour.click(QStringLiteral("qr_card_edit_button")) && opened(tour, QStringLiteral("picker_dialog"))) {
        tour.shoot(QStringLiteral("record-picker-dialog"));
        tour.click(QStringLiteral("picker_cancel"));
        closed(tour, QStringLiteral("picker_dialog"));
    }

    pdf_options(tour, work_dir);

    QObject *screen = SharedScreenManager::instance()->get_screen(QStringLiteral("datensatz_screen"));
    // The alert is called up by its method name, so the message can be shown while the file it
    // speaks of stays in place.
    QMetaObject::invokeMethod(screen, "show_alert_dialog",
                              Q_ARG(QString, QStringLiteral("Die Datenbankdatei datenbank.csv wurde nicht "
                                                            "gefunden. Die Änderungen wurden nicht gespeichert.")));
    if (opened(tour, QStringLiteral("alert_dialog"))) {
        tour.shoot(QStringLiteral("record-alert-dialog"));
        tour.click(QStringLiteral("alert_ok_button"));
        closed(tour, QStringLiteral("alert_dialog"));
    }

    // Another workstation holds the QR code file while the list reloads.
    {
        // Lives only to the end of this block: the lock covers the reload and its picture, and is
        // gone before the dialog is cancelled.
        OtherWorkstation other(QDir(work_dir).filePath(QStringLiteral("qrcodes.csv")));
        if (!other.holds())
            tour.fail(QStringLiteral("the QR code file could not be held"));
        QObject *codes = screen ? screen->property("qr_rv").value<QObject *>() : nullptr;
        // The call by name returns false if the list has no such method, which is reported instead
        // of waiting for a dialog that cannot come.
        if (!codes || !QMetaObject::invokeMethod(codes, "load_qr_data"))
            tour.fail(QStringLiteral("the QR list cannot be reloaded"));
        else if (opened(tour, QStringLiteral("file_locked_dialog")))
            tour.shoot(QStringLiteral("record-file-locked-dialog"));
    }
    tour.click(QStringLiteral("locked_cancel_button"));
    closed(tour, QStringLiteral("file_locked_dialog"));

    tour.click(QStringLiteral("back_button"));
    on_screen(tour, QStringLiteral("main_screen"));
    settle();
}

}  // namespace

// Every step after the sign-in starts from the main screen, so the tour ends early when that
// screen does not appear.
void walk_through(Tour &tour, const QString &work_dir, standin::Service &service)
{
    sign_in_screen(tour, service);
    if (!on_screen(tour, QStringLiteral("main_screen")))
        return;
    // The screen can be up before its rows are loaded; the steps below click on rows and count
    // them.
    tour.wait_for([&tour] { return row_count(tour) > 0; }, QStringLiteral("the register's rows"));
    settle();
    tour.shoot(QStringLiteral("overview"));
    overview_keyboard(tour);
    long_names(tour);
    add_dialog(tour, work_dir);
    row_menu_and_edit(tour);
    statistics(tour);
    record_screen(tour, work_dir);
    tour.shoot(QStringLiteral("overview-at-the-end"));
    unreadable_register(tour, work_dir);
}
