/*
 * Gives the tests a small register of two residents, with one QR code each, and a record screen to
 * open on it. init() writes the CSV files that the configuration names, so it comes before
 * make_screen(). The screen is handed to the shared manager, which cleanup() clears once the file
 * jobs have ended and before the folder goes. shown() and type() read and change the details model
 * through its roles, with no view involved.
 */
#pragma once
// What the record screen tests without a window share: the register and QR
// code file they start from, and the screen made in a scratch folder.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "record/datensatz_screen.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/qr_list_codes.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using Entries = ResidentDetailsModel::Entries;

inline const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
inline const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
inline const QByteArray kBenRow = kBen.toUtf8() + ";Herr;Ben;Meier;Am Hang;3;Quorndel;04712\r\n";
// One code per resident, so a list filtered by owner has exactly one row to keep and one to leave
// out. The umlaut is spelled as its two UTF-8 bytes.
inline const QByteArray kQrCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
                                   "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n"
                                   "c2;" + kBen.toUtf8() + ";2024-07-30T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n";

// Anna's row as the overview hands it over.
inline database_file::Record ben()
{
    // The same values as kBenRow, keyed by the column names of kHeader; a change to one needs the
    // same change in the other.
    return {{"UUID", kBen},       {"Anrede", "Herr"}, {"Vorname", "Ben"},     {"Nachname", "Meier"},
            {"Strasse", "Am Hang"}, {"Hausnummer", "3"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04712"}};
}

// In the order of the file's columns and without the UUID. Comparing it with shown() checks the
// order of the rows as well as their texts.
inline const Entries kAnnaShown = {{"Anrede", "Frau"},     {"Vorname", "Anna"}, {"Nachname", "Schneider"},
                                   {"Strasse", "Lindenweg"}, {"Hausnummer", "12"}, {"Ort", "Quorndel"},
                                   {"Postleitzahl", "04711"}};

// Pairs each row's name with its text under `role`, in model order, so one helper can compare
// different roles of the same rows.
inline Entries shown(const ResidentDetailsModel &model, int role)
{
    Entries out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append({model.index(i).data(ResidentDetailsModel::NameRole).toString(),
                    model.index(i).data(role).toString()});
    return out;
}

// Finds the row by its name, not its position, and writes through TypedRole. A refused setData()
// fails the test but returns only from this helper; a name no row has changes nothing.
inline void type(ResidentDetailsModel &model, const QString &name, const QString &text)
{
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.index(i).data(ResidentDetailsModel::NameRole).toString() == name)
            QVERIFY(model.setData(model.index(i), text, ResidentDetailsModel::TypedRole));
    }
}

// A stand-in overview that notes the slide direction it was entered with.
class Overview : public Screen {
public:
    Overview() : Screen("main_screen", QUrl()) {}
    // Appends on each entry, so the list also shows how often the screen was entered and in which
    // order.
    void on_enter() override { entered_from.append(SharedScreenManager::instance()->transition_direction()); }
    QStringList entered_from;
};

// What every test here starts from, and the helpers they share.
struct DatensatzScreenFixture {
    void initTestCase();
    void init();
    void cleanup();

    DatensatzScreen *make_screen();

    std::unique_ptr<ScratchDir> m_dir;
};

inline void DatensatzScreenFixture::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(200ms);
}

inline void DatensatzScreenFixture::init()
{
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow + kBenRow);
    write_bytes(m_dir->file("qr.csv"), kQrCodes);
    LogWatch::instance().mark();
}

inline void DatensatzScreenFixture::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->clear();
    m_dir.reset();
}

inline DatensatzScreen *DatensatzScreenFixture::make_screen()
{
    // The caller gets a plain pointer for use during the test; cleanup() clears the manager that
    // holds the screen.
    auto *screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(screen);
    return screen;
}
