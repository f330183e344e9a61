# Sources of the shell folder, relative to src/.
set(SHELL_SOURCES
  shell/screen.h shell/screen.cpp
  shell/shared_screen_manager.h shell/shared_screen_manager.cpp
  shell/focus_return.h shell/focus_return.cpp
  shell/enter_presses.h shell/enter_presses.cpp
  shell/resizable_screen.h shell/resizable_screen.cpp
  shell/icons.h shell/icons.cpp
  shell/file_job_type.h
)
set(SHELL_QML
  shell/ScreenManagerView.qml
  shell/Snackbar.qml
  shell/MdiIcon.qml
  shell/FileJobStatus.qml
  shell/FileJobShield.qml
  shell/DialogButton.qml
  shell/DialogFooter.qml
  shell/FormField.qml
  shell/FocusFrame.qml
  shell/FileProblemLine.qml
)
