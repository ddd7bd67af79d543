# Where an installed copy keeps its files (GNUInstallDirs), and the names the
# desktop knows it by. Included before the modules: the sibling lookup needs
# the private helper folder as a path relative to the program's own folder.
include(GNUInstallDirs)

# One reverse-domain id for the desktop entry, the AppStream metainfo and the icon.
set(CV_DESKTOP_ID "cloud.carrowvane.Tray")
set(CV_PACKAGE_NAME "carrowvane-tray")

# The stand-in runner and agent are the demo cloud: kept out of PATH, in a
# folder of their own under libexec.
set(CV_INSTALL_PRIVATE_LIBEXECDIR "${CMAKE_INSTALL_LIBEXECDIR}/${CV_PACKAGE_NAME}")
# From the program's folder to that one ("../libexec/carrowvane-tray" with the
# usual dirs); the same relation holds in the build tree, in an installed tree
# and in an unpacked package, wherever its root is.
file(RELATIVE_PATH CV_SIBLING_DIR_FROM_BINDIR
     "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}/${CV_PACKAGE_NAME}")
