# Sources of the record folder, relative to src/.
set(RECORD_SOURCES
  record/record_config.h record/record_config.cpp
  record/qr_code_file.h record/qr_code_file.cpp
)
set(RECORD_QML
)
