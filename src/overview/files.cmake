# Sources of the overview folder, relative to src/.
set(OVERVIEW_SOURCES
  overview/overview_config.h overview/overview_config.cpp
  overview/overview_print.h overview/overview_print.cpp
  overview/rv.h overview/rv.cpp
  overview/card.h overview/card.cpp
  overview/add_entry_popup.h overview/add_entry_popup.cpp
  overview/edit_entry_popup.h overview/edit_entry_popup.cpp
  overview/main_screen.h overview/main_screen.cpp
  overview/sidebar_navigation.h overview/sidebar_navigation.cpp
  overview/statistik_config.h
  overview/month_table.h overview/month_table.cpp
  overview/statistik_screen.h overview/statistik_screen.cpp
)
set(OVERVIEW_QML
  overview/MainScreenView.qml
  overview/RVView.qml
  overview/CardView.qml
  overview/EntryDialog.qml
  overview/AddEntryPopupView.qml
  overview/EditEntryPopupView.qml
  overview/SearchField.qml
  overview/EntryAlertDialog.qml
  overview/EntryFileLockedDialog.qml
  overview/Sidebar.qml
  overview/StatistikScreenView.qml
)
