#pragma once
// What the add and edit dialog tests share: the register they start from in a
// scratch folder. Saves run as background file jobs: each step waits for
// them to be applied.

#include "overview/add_entry_popup.h"
#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/edit_entry_popup.h"
#include "overview/rv.h"
#include "support/accessibility.h"
#include "support/lock_holder_process.h"
#include "support/register_files.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using namespace register_files;

// The UUIDs of the rows as shown.
inline QStringList shown(const RV &rv)
{
    QStringList uuids;
    for (int i = 0; i < rv.rowCount(); ++i)
        uuids.append(rv.entry(i).value(0));
    return uuids;
}

// What every test here starts from, and the helpers they share.
struct EntryDialogsFixture {
    void initTestCase();
    void init();
    void cleanup();

    QString db() const { return m_dir->file("datenbank.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<RV> m_rv;
};

inline void EntryDialogsFixture::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(300ms);
}

inline void EntryDialogsFixture::init()
{
    fail_on_any_warning();
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), config_for("datenbank.csv"));
    write_bytes(db(), three_rows());
    m_rv = std::make_unique<RV>();
    QVERIFY(FileJob::wait_for_all());
    LogWatch::instance().mark();
}

inline void EntryDialogsFixture::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_rv.reset();  // with the dialogs it parents
    m_dir.reset();
}
