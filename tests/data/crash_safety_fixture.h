#pragma once
// What the crash safety tests share: the data files in a scratch folder, the
// data file tool run as real processes, and a workstation whose user may
// not write what the test's may. Whatever happens, a file holds its old
// content or its new one, never less.

#include "core/journal.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"
#include "support/file_size_limit.h"
#include "support/kill_after_truncate.h"
#include "support/other_user.h"
#include "support/register_files.h"
#include "support/scratch_dir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace std::chrono_literals;

inline const QString kUuid = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
inline const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status\r\n";

// A register of about `rows` residents with the one resident kUuid, whose
// first name is `name`, in the middle.
inline QByteArray register_with(const QString &name, int rows)
{
    QByteArray bytes = register_files::kHeader;
    for (int i = 0; i < rows; ++i) {
        if (i == rows / 2)
            bytes += kUuid.toUtf8() + ";Frau;" + name.toUtf8() + ";Meier;Lindenweg;12;Quorndel;04711\r\n";
        bytes += "r" + QByteArray::number(i) + ";Herr;Bernd;M\xc3\xbcller;\"Am Bach; hinten\";" + QByteArray::number(i)
                 + ";Quorndel;04711\r\n";
    }
    return bytes;
}

// An old five-column QR code file, and the same widened.
inline QByteArray old_qr_codes(int rows)
{
    QByteArray bytes = kQrHeader;
    for (int i = 0; i < rows; ++i)
        bytes += "c" + QByteArray::number(i) + ";" + kUuid.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig\n";
    return bytes;
}

inline QString tool() { return QStringLiteral(TEST_BIN_DIR "/data_file_tool"); }

// What every test here starts from, and the helpers they share.
struct CrashSafetyFixture {
    void initTestCase() { LockedFile::set_lock_wait(5000ms); }

    void init() { m_dir = std::make_unique<ScratchDir>(); }

    void cleanup()
    {
        // A test that takes rights away gives them back, so that the folder can go.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_dir.reset();
    }

    // The data file tool as a workstation whose user may not write what the
    // test's may (support/other_user.h), in the scratch folder.
    OtherUser::Run run_as_other_user(const QStringList &arguments);

    static constexpr QFileDevice::Permissions kReadOnly{QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                        | QFileDevice::ReadOther};
    static constexpr QFileDevice::Permissions kWritable{QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                        | QFileDevice::WriteOther};
    static constexpr QFileDevice::Permissions kEnterable{QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                         | QFileDevice::ExeOther};

    QString db() const { return m_dir->file("datenbank.csv"); }
    QString qr() const { return m_dir->file("qrcodes.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<OtherUser> m_other;  // made once, when first needed
};

inline OtherUser::Run CrashSafetyFixture::run_as_other_user(const QStringList &arguments)
{
    if (!m_other)
        m_other = std::make_unique<OtherUser>(tool());
    if (const QString problem = OtherUser::reachable(m_dir->path()); !problem.isEmpty()) {
        OtherUser::Run refused;
        refused.trouble = problem;
        return refused;
    }
    return m_other->run(arguments, m_dir->path());
}
