# Robots, lock mode, quitting and the log panel, against the stand-in siblings.
if(TARGET cv_console AND TARGET carrowvane-runner)
  set(_robots_standins carrowvane-runner carrowvane-agent)
  set(_console_test_libs cv_console cv_store)

  cv_add_test(tst_robots SOURCES tst_robots.cpp consolefixture.h LIBS ${_console_test_libs} TIMEOUT 600)
  add_dependencies(tst_robots ${_robots_standins})

  cv_add_test(tst_logs SOURCES tst_logs.cpp consolefixture.h LIBS ${_console_test_libs} TIMEOUT 600)
  add_dependencies(tst_logs ${_robots_standins})

  cv_add_test(tst_robotrows SOURCES tst_robotrows.cpp consolefixture.h LIBS ${_console_test_libs} TIMEOUT 600)
  add_dependencies(tst_robotrows ${_robots_standins})

  # Outside names and texts through every surface that shows them.
  cv_add_test(tst_untrusted SOURCES tst_untrusted.cpp consolefixture.h LIBS ${_console_test_libs} TIMEOUT 600)
  add_dependencies(tst_untrusted ${_robots_standins})
endif()

if(TARGET cv_console)
  # The log view over a store of its own: no robots needed.
  cv_add_test(tst_logview SOURCES tst_logview.cpp LIBS cv_console)
endif()

if(TARGET cv_console AND TARGET carrowvane-runner)
  cv_add_test(tst_robots_exit SOURCES tst_robots_exit.cpp consolefixture.h LIBS ${_console_test_libs})
  add_dependencies(tst_robots_exit ${_robots_standins})
endif()
