# Robots, lock mode, quitting and the log panel, against the stand-in siblings.
if(TARGET cv_console AND TARGET carrowvane-runner)
  set(_robots_standins carrowvane-runner carrowvane-agent)
  set(_robots_test_libs cv_console cv_store)

  cv_add_test(tst_robots SOURCES tst_robots.cpp robotsfixture.h LIBS ${_robots_test_libs} TIMEOUT 600)
  add_dependencies(tst_robots ${_robots_standins})

  cv_add_test(tst_robots_exit SOURCES tst_robots_exit.cpp robotsfixture.h LIBS ${_robots_test_libs})
  add_dependencies(tst_robots_exit ${_robots_standins})

  cv_add_test(tst_logs SOURCES tst_logs.cpp robotsfixture.h LIBS ${_robots_test_libs})

  # Outside names and texts through every surface that shows them.
  cv_add_test(tst_untrusted SOURCES tst_untrusted.cpp robotsfixture.h LIBS ${_robots_test_libs})
  add_dependencies(tst_untrusted ${_robots_standins})
endif()
