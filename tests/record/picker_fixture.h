#pragma once
// What the picker edit tests share: the QR code file and the stand-in they
// start from, the record screen with its card, and the dialog opened.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "record/qr_card.h"
#include "record/qr_recycle_view.h"
#include "support/config_ini.h"
#include "support/file_size_limit.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"
#include "support/stdout_capture.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <list>

using namespace std::chrono_literals;

inline const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const QString kCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000001";
inline const QString kOther = "0b9e4a2c-7d1f-4e3a-8b6c-000000000002";
inline const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
inline const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer";

// A row of five fields: no picker yet.
inline QByteArray five(const QString &code, const QString &owner = kAnna)
{
    return (code + ';' + owner + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig").toUtf8();
}

inline QByteArray six(const QString &code, const QByteArray &picker, const QString &owner = kAnna)
{
    return five(code, owner) + ';' + picker;
}

// The pickers the list shows for the code, in list order.
inline QStringList shown_pickers(const QRRecycleView &list, const QString &code)
{
    QStringList pickers;
    for (const csv::Row &row : list.table()) {
        if (row.value(0) == code)
            pickers.append(row.value(5));
    }
    return pickers;
}

// What every test here starts from, and the helpers they share.
struct PickerFixture {
    void initTestCase();
    void init();
    void cleanup();

    // The card of `code` in the list of Anna's codes, its pencil pressed.
    PickerDialog *start(const QString &code = kCode);
    // The same, the lookup done.
    PickerDialog *open(const QString &code = kCode);
    QString path() const { return m_dir->file("qr.csv"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<QRRecycleView> m_list;
    std::unique_ptr<QRCard> m_card;
};

inline void PickerFixture::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(200ms);
}

inline void PickerFixture::init()
{
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), kConfig);
    m_list = std::make_unique<QRRecycleView>(kAnna);
    m_card = std::make_unique<QRCard>();
    m_card->set_list(m_list.get());
    QVERIFY(FileJob::wait_for_all());  // the list's first load, of no file yet
    LogWatch::instance().mark();
}

inline void PickerFixture::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_card.reset();
    m_list.reset();
    m_dir.reset();
}

inline PickerDialog *PickerFixture::start(const QString &code)
{
    m_list->load_qr_data();
    if (!FileJob::wait_for_all())
        return nullptr;
    m_card->set_fields(QStringList{code, kAnna, "2024-07-29T08:15:30.123Z", "kein Aktualisierungsdatum", "gültig"});
    PickerDialog *picker = m_card->open_edit_dialog();
    // Shown at once, resting while the lookup runs.
    if (!picker || picker->current_editing_uuid() != code || !picker->shown() || !picker->job()->running())
        return nullptr;
    return picker;
}

inline PickerDialog *PickerFixture::open(const QString &code)
{
    PickerDialog *picker = start(code);
    if (!picker || !FileJob::wait_for_all() || !picker->shown())
        return nullptr;
    return picker;
}
