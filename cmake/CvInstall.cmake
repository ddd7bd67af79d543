# Install rules: the program and its desktop integration (component "tray"),
# the stand-in runner and agent (component "demo", in the private libexec
# folder the program searches after its own; never on PATH).
# Folders as Debian wants them, whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(_cv_linux ${PROJECT_SOURCE_DIR}/resources/linux)
set(_cv_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc)

if(TARGET carrowvane-tray)
  install(TARGETS carrowvane-tray RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tray)
endif()
if(TARGET carrowvane-runner AND TARGET carrowvane-agent)
  install(TARGETS carrowvane-runner carrowvane-agent
          RUNTIME DESTINATION ${CV_INSTALL_PRIVATE_LIBEXECDIR} COMPONENT demo)
endif()
# Installed binaries get the hardening a Debian build gets from dpkg-buildflags.
if(UNIX AND NOT APPLE)
  foreach(_cv_target carrowvane-tray carrowvane-runner carrowvane-agent)
    if(TARGET ${_cv_target})
      target_link_options(${_cv_target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    endif()
  endforeach()
endif()

if(UNIX AND NOT APPLE)
  install(FILES ${_cv_linux}/${CV_DESKTOP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT tray)
  install(FILES ${_cv_linux}/${CV_DESKTOP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT tray)
  install(DIRECTORY ${_cv_linux}/icons/hicolor
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons COMPONENT tray)
  # The program reads its translations from its own resources; these copies are
  # where the metainfo's <translation type="qt"> lets software centres find
  # which languages it speaks.
  if(TARGET cv_i18n)
    get_target_property(_cv_qm_dir cv_i18n BINARY_DIR)
    foreach(_cv_ts ${CV_TS_FILES})
      get_filename_component(_cv_qm ${_cv_ts} NAME_WLE)
      install(FILES ${_cv_qm_dir}/${_cv_qm}.qm
              DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/carrowvane/translations COMPONENT tray)
    endforeach()
  endif()

  # The manual page and the changelog go in compressed as Debian wants them:
  # gzip -9, without a name or a time stamp, so the packages are reproducible.
  find_program(CV_GZIP gzip REQUIRED)
  set(_cv_gz ${CMAKE_BINARY_DIR}/install-files)
  add_custom_command(
    OUTPUT ${_cv_gz}/carrowvane-tray.1.gz ${_cv_gz}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_cv_gz}
    COMMAND ${CV_GZIP} -9n -c ${_cv_linux}/carrowvane-tray.1 > ${_cv_gz}/carrowvane-tray.1.gz
    COMMAND ${CV_GZIP} -9n -c ${_cv_linux}/changelog > ${_cv_gz}/changelog.gz
    DEPENDS ${_cv_linux}/carrowvane-tray.1 ${_cv_linux}/changelog
    COMMENT "Compressing the manual page and the changelog"
    VERBATIM)
  add_custom_target(cv_install_files ALL DEPENDS ${_cv_gz}/carrowvane-tray.1.gz ${_cv_gz}/changelog.gz)

  install(FILES ${_cv_gz}/carrowvane-tray.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tray)
  foreach(_cv_pkg tray demo)
    if(_cv_pkg STREQUAL "tray")
      set(_cv_pkgname ${CV_PACKAGE_NAME})
    else()
      set(_cv_pkgname ${CV_PACKAGE_NAME}-demo)
    endif()
    install(FILES ${_cv_linux}/copyright ${_cv_gz}/changelog.gz
            DESTINATION ${_cv_docdir}/${_cv_pkgname} COMPONENT ${_cv_pkg})
  endforeach()
endif()
