# Sources of the record folder, relative to src/.
set(RECORD_SOURCES
  record/record_config.h record/record_config.cpp
  record/qr_code_file.h record/qr_code_file.cpp
  record/resident_details_save.h record/resident_details_save.cpp
)
set(RECORD_QML
)
