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

public:
    // Starts counting; a failure to count shows as zeros.
    explicit StatistikScreen(QObject *parent = nullptr);

    const QStringList german_month_names;

    // The QR code file's rows after its header, read under a shared lock;
    // empty after a failure, which is logged. Runs on any thread.
    static CsvTable load_qr_data(const std::optional<QString> &path);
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

private:
    // The month table from qr_data(); `print` writes the counts to the console.
    void show_counts(bool print);

    CsvTable m_qr_data;
    MonthTable *m_table;
    FileJob *m_job;
};
