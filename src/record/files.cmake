# Sources of the record folder, relative to src/.
set(RECORD_SOURCES
  record/record_config.h record/record_config.cpp
  record/record_module.h record/record_module.cpp
  record/record_console.h record/record_console.cpp
  record/qr_image.h record/qr_image.cpp
  record/qr_card.h record/qr_card.cpp
  record/qr_recycle_view.h record/qr_recycle_view.cpp
  record/resident_details_model.h record/resident_details_model.cpp
  record/datensatz_screen.h record/datensatz_screen.cpp
  record/certificate.h record/certificate.cpp
  record/shell_open.h record/shell_open.cpp
  record/certificate_actions.h record/certificate_actions.cpp
  record/qr_code_creation.h record/qr_code_creation.cpp
  record/creation_answer.h record/creation_answer.cpp
  record/status_refresh.h record/status_refresh.cpp
)
set(RECORD_QML
  record/DatensatzScreenView.qml
  record/DetailsGrid.qml
  record/RecordBarButton.qml
  record/QRRecycleViewView.qml
  record/QRCardView.qml
  record/DatensatzAlertDialog.qml
  record/QRListLockedDialog.qml
  record/PickerDialogView.qml
  record/QrCodeCreationDialogView.qml
  record/ErrorDialog.qml
  record/ListItemWithIcon.qml
  record/PdfOptionsDialogView.qml
)
