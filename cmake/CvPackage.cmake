# Debian packages through CPack: "cpack -G DEB" in a configured build tree, or
# the "package" target. Two packages: carrowvane-tray (the program and its
# desktop integration) and carrowvane-tray-demo (the stand-in siblings, which
# need the program).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CV_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Carrowvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Carrowvane Tray developers <tray@carrowvane.cloud>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tray demo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://carrowvane.cloud/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders 0755 whatever the umask of whoever packs.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CvPackageDirs.cmake)

set(CPACK_DEBIAN_TRAY_PACKAGE_NAME ${CV_PACKAGE_NAME})
# Found by no library dependency, but without a platform plugin no window opens
# (libqt6gui6 only recommends it).
set(CPACK_DEBIAN_TRAY_PACKAGE_DEPENDS "qt6-qpa-plugins")
# In a Wayland session the program is a native Wayland client with it, and
# goes through XWayland without it. Qt's own translations give the standard
# dialogs and the command line's help the language of the program's own texts.
set(CPACK_DEBIAN_TRAY_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_COMPONENT_TRAY_DESCRIPTION "notification-area companion of Carrowvane automation robots\n\
Carrowvane Tray lives in the desktop's notification area. Its console\n\
window adds Carrowvane cloud workspaces, signs in to them, lists their\n\
robots, connects and disconnects them, puts them in lock mode and follows\n\
each connected robot's live log. It can start at login, sign in again and\n\
reconnect the robots that were connected.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME ${CV_PACKAGE_NAME}-demo)
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "${CV_PACKAGE_NAME} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEMO_DESCRIPTION "simulated Carrowvane cloud for trying Carrowvane Tray\n\
Stand-ins for the Carrowvane robot runner and agent that speak their\n\
protocol against a small simulated cloud: one account\n\
(demo@carrowvane.cloud, password carrowvane) and three workspaces with\n\
their robots. Carrowvane Tray finds them in its private folder under\n\
/usr/libexec; they are not put on the PATH.")

include(CPack)
