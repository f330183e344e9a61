# Sources of the overview folder, relative to src/.
set(OVERVIEW_SOURCES
  overview/csv_table.h overview/csv_table.cpp
  overview/database_file.h overview/database_file.cpp
  overview/overview_config.h overview/overview_config.cpp
)
set(OVERVIEW_QML
)
