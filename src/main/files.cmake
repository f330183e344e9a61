# Sources of the main folder, relative to src/ (main.cpp is the executable's).
set(MAIN_SOURCES
  main/login_app.h main/login_app.cpp
  main/login_screen.h main/login_screen.cpp
  main/main_config.h main/main_config.cpp
  main/sign_in.cpp
  main/sign_in_answer.h main/sign_in_answer.cpp
  main/json_answer.h main/json_answer.cpp
  main/keyboard_guard.h main/keyboard_guard.cpp
  main/settings_dialog.h main/settings_dialog.cpp
  main/update_check.h main/update_check.cpp
  main/release_answer.h main/release_answer.cpp
  main/update_prompt.h main/update_prompt.cpp
  main/qrcodes_widening.cpp
  main/qt_translations.h main/qt_translations.cpp
  main/application.h main/application.cpp
)
set(MAIN_QML
  main/Main.qml
  main/LoginScreenView.qml
  main/SettingsDialogView.qml
  main/UpdatePromptView.qml
)
