# Run by CPack on its staging tree, before it packs it: every folder 0755.
# install() creates folders through mkdir, which the packager's umask trims
# (a umask of 077 would ship 0700 folders).
if(NOT CPACK_TEMPORARY_DIRECTORY OR NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "CvPackageDirs.cmake: no CPack staging folder")
endif()
file(GLOB_RECURSE _cv_entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(_cv_dirs "${CPACK_TEMPORARY_DIRECTORY}")
foreach(_cv_entry IN LISTS _cv_entries)
  if(IS_DIRECTORY "${_cv_entry}" AND NOT IS_SYMLINK "${_cv_entry}")
    list(APPEND _cv_dirs "${_cv_entry}")
  endif()
endforeach()
file(CHMOD ${_cv_dirs} DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
