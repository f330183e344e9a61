#pragma once
// The statistics screen, "statistik_screen": how many issued QR codes were
// used in each calendar month, counted once when the screen is built from
// the QR code file's UseDate column (uses of all years in the same twelve
// rows), and their total. The file is read as a background file job; the
// table shows its counts once they are there. StatistikScreenView.qml draws it.

#include "core/csv_table.h"
#include "core/file_job.h"
#include "overview/month_table.h"
#include "shell/resizable_screen.h"

#include <QMap>
#include <QStringList>
#include <QStringView>

class StatistikScreen : public ResizableScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application after sign-in")
    Q_PROPERTY(MonthTable *table READ table CONSTANT)
    Q_PROPERTY(FileJob *job READ job CONSTANT)
    // Why the QR code file could not be read, as one sentence that the screen
    // shows in place of the counts (data/file_problem.h); empty otherwise.
    Q_PROPERTY(QString load_problem READ load_problem NOTIFY loadProblemChanged)

public:
    // Starts counting, zeros until the file is read; after a failure the
    // table has no rows and load_problem says why.
    explicit StatistikScreen(QObject *parent = nullptr);

    const QStringList german_month_names;

    struct Loaded {
        CsvTable rows;
        QString problem;  // empty when the file was read
    };
    // The QR code file's rows after its header, read under a shared lock;
    // no rows after a failure, which is logged and said in `problem`. Runs
    // on any thread.
    static Loaded load_qr_data(const std::optional<QString> &path);
    // Month name -> number of rows used in that month; a month no row names
    // is absent.
    QMap<QString, int> analyze_data(const CsvTable &rows) const;
    // The month (1 to 12) of a use date in the server's form
    // "%Y-%m-%dT%H:%M:%S.%fZ", the whole text a real date and time; 0 for
    // anything else.
    static int use_date_month(QStringView use_date);

    const CsvTable &qr_data() const { return m_qr_data; }
    MonthTable *table() const { return m_table; }
    FileJob *job() const { return m_job; }
    QString load_problem() const { return m_load_problem; }

signals:
    void loadProblemChanged();

private:
    // The month table from qr_data(); `print` writes the counts to the console.
    void show_counts(bool print);

    CsvTable m_qr_data;
    MonthTable *m_table;
    FileJob *m_job;
    QString m_load_problem;
};
