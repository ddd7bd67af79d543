# Workspaces, sign-in and start-up of the console window (consolefixture.h).
if(TARGET cv_console AND TARGET carrowvane-runner)
  set(_ws_standins carrowvane-runner carrowvane-agent)
  set(_ws_test_libs cv_console cv_store)

  cv_add_test(tst_console_restore SOURCES tst_console_restore.cpp consolefixture.h LIBS ${_ws_test_libs})
  add_dependencies(tst_console_restore ${_ws_standins})

  cv_add_test(tst_console_workspaces SOURCES tst_console_workspaces.cpp consolefixture.h LIBS ${_ws_test_libs}
              TIMEOUT 600)
  add_dependencies(tst_console_workspaces ${_ws_standins})

  cv_add_test(tst_console_signin SOURCES tst_console_signin.cpp consolefixture.h LIBS ${_ws_test_libs})
  add_dependencies(tst_console_signin ${_ws_standins})

  # The production path: "--auto-start" read from the application's arguments by the tray.
  cv_add_test(tst_console_argv SOURCES tst_console_argv.cpp consolefixture.h LIBS ${_ws_test_libs} cv_tray)
  add_dependencies(tst_console_argv ${_ws_standins})

  # Alone in its process: what the first frame with nothing stored leaves for later.
  cv_add_test(tst_console_firstframe SOURCES tst_console_firstframe.cpp consolefixture.h LIBS ${_ws_test_libs})
  add_dependencies(tst_console_firstframe ${_ws_standins})

  # A real X server: the console's picture after a sign-in.
  cv_add_test(tst_console_screenshot SOURCES tst_console_screenshot.cpp consolefixture.h
              LIBS ${_ws_test_libs} DISPLAY xvfb)
  add_dependencies(tst_console_screenshot ${_ws_standins})
endif()

# Names a screen reader announces, keyboard shortcuts, tab order and focus.
if(TARGET cv_console AND TARGET carrowvane-runner)
  cv_add_test(tst_console_a11y SOURCES tst_console_a11y.cpp consolefixture.h LIBS cv_console cv_store)
  add_dependencies(tst_console_a11y carrowvane-runner carrowvane-agent)
endif()

# An idle console wakes nobody: a real X server without a window manager,
# where a window can be shown without ever being activated.
if(TARGET cv_console AND TARGET carrowvane-runner)
  cv_add_test(tst_console_idle SOURCES tst_console_idle.cpp consolefixture.h LIBS cv_console cv_store
              DISPLAY xvfb)
  add_dependencies(tst_console_idle carrowvane-runner carrowvane-agent)
endif()
