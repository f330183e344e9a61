/*
 * Starts the dashboard with empty hooks and returns its exit status.
 */
#include "main/application.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

int main(int argc, char **argv) { return run_dashboard(argc, argv); }
