// The data's and the forms' states worth a look: the creation dialog's
// alerts, a resident whose names are too long for their columns, and a
// register the dashboard cannot read.

#include "step_helpers.h"
#include "steps.h"
#include "tour.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <cstdio>

namespace {

// The demo register's resident with long names; no codes are issued to her.
const QString kLongFirstName = QStringLiteral("Maximiliane Friederike Adelheid");

// The alert that `confirm` opens above the creation dialog, shot and closed.
void creation_alert(Tour &tour, const QString &shot)
{
    tour.click(QStringLiteral("create_confirm"));
    if (!opened(tour, QStringLiteral("alert_dialog")))
        return;
    tour.shoot(shot);
    tour.click(QStringLiteral("alert_ok_button"));
    closed(tour, QStringLiteral("alert_dialog"));
}

// The register's problem line, once it names `words`.
bool problem_line_says(Tour &tour, const QString &words)
{
    return tour.wait_for(
        [&tour, &words] {
            QQuickItem *line = tour.item(QStringLiteral("file_problem_text"));
            return line && line->isVisible() && line->property("text").toString().contains(words);
        },
        QStringLiteral("the line on ") + words);
}

}  // namespace

void creation_alerts(Tour &tour)
{
    if (!tour.click(QStringLiteral("create_qr_button")) || !opened(tour, QStringLiteral("create_qr_dialog")))
        return;
    creation_alert(tour, QStringLiteral("record-create-no-option"));
    tour.click(QStringLiteral("create_option2"));
    if (tour.wait_for([&tour] { return tour.item(QStringLiteral("create_name_field"))->isEnabled(); },
                      QStringLiteral("the name field")))
        creation_alert(tour, QStringLiteral("record-create-no-name"));
    tour.click(QStringLiteral("create_cancel"));
    closed(tour, QStringLiteral("create_qr_dialog"));
}

void long_names(Tour &tour)
{
    QQuickItem *first_name = tour.item_with_text(tour.item(QStringLiteral("resident_list")), kLongFirstName);
    if (!first_name) {
        tour.fail(QStringLiteral("no row for ") + kLongFirstName);
        return;
    }
    // A cut value shows whole in a tooltip under the pointer; on a wide
    // screen the columns may hold it whole, and there is no tooltip to show.
    if (!first_name->property("truncated").toBool()) {
        std::fprintf(stderr, "screenshot_tour: %s fits its column, no tooltip\n", qPrintable(kLongFirstName));
    } else {
        tour.hover(first_name);
        QTest::qWait(800);  // the tooltip's delay
        tour.shoot(QStringLiteral("overview-long-name-tooltip"));
    }

    tour.double_click(first_name);
    if (!on_screen(tour, QStringLiteral("datensatz_screen")))
        return;
    settle();
    if (shown(tour, QStringLiteral("qr_list_empty")))
        tour.shoot(QStringLiteral("record-long-names-no-codes"));
    tour.click(QStringLiteral("back_button"));
    on_screen(tour, QStringLiteral("main_screen"));
    settle();
}

void unreadable_register(Tour &tour, const QString &work_dir)
{
    // The register as an editor saves it in Windows-1252: its umlauts are
    // single bytes (0xFC for "ü"), which are no UTF-8.
    QFile file(QDir(work_dir).filePath(QStringLiteral("datenbank.csv")));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = QString::fromUtf8(file.readAll()).toLatin1();
    file.close();
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        tour.fail(QStringLiteral("the register could not be rewritten"));
        return;
    }
    file.close();

    // The overview reads the register each time it is entered; the way there
    // passes the statistics screen.
    if (!tour.click(QStringLiteral("sidebar_statistik_screen")) || !on_screen(tour, QStringLiteral("statistik_screen")))
        return;
    settle();
    tour.shoot(QStringLiteral("statistics-register-unreadable"));
    if (!tour.click(QStringLiteral("sidebar_main_screen")) || !on_screen(tour, QStringLiteral("main_screen")))
        return;
    settle();
    if (problem_line_says(tour, QStringLiteral("nicht im Format UTF-8")))
        tour.shoot(QStringLiteral("overview-register-unreadable"));
}
