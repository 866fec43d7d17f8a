# Runs first when `cmake --install` installs, before any file is written (VELQUOR_SOURCE_DIR,
# VELQUOR_BUILD_DIR, VELQUOR_PYTHON and VELQUOR_INSTALL_FOLDERS are set by the install rule).
#
# 1. An earlier launcher played a tree installed into ~/.local in the tree itself: the player's
#    things are carried to their own folder before the tree's files are written over them.
# 2. The folders this install makes (the first missing folder of each destination) are added to
#    install_folders.txt beside install_manifest.txt, so an uninstall removes the folders it
#    made once they are empty, and never one that was there before.
# Neither is done for a package's staged install (into DESTDIR, or inside the build as CPack
# stages it): no player's files are there and no uninstall reads it.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(FIND "${prefix}/" "${VELQUOR_BUILD_DIR}/" in_build)
if(NOT "$ENV{DESTDIR}" STREQUAL "" OR in_build EQUAL 0)
  return()
endif()

execute_process(
  COMMAND ${VELQUOR_PYTHON} ${VELQUOR_SOURCE_DIR}/scripts/player_folder.py --name install
          carry-over "${CMAKE_INSTALL_PREFIX}/${VELQUOR_TREE_DESTINATION}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nothing was installed: the player's files in the installed tree could "
                      "not be moved to their own folder (see above)")
endif()

set(record "${VELQUOR_BUILD_DIR}/install_folders.txt")
set(made)
if(EXISTS "${record}")
  file(STRINGS "${record}" made)
endif()
foreach(destination IN LISTS VELQUOR_INSTALL_FOLDERS)
  set(folder "${prefix}")
  if(NOT EXISTS "${folder}")
    list(APPEND made "${folder}")
    continue()
  endif()
  string(REPLACE "/" ";" parts "${destination}")
  foreach(part IN LISTS parts)
    set(folder "${folder}/${part}")
    if(NOT EXISTS "${folder}")
      list(APPEND made "${folder}")
      break()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${record}" "${text}\n")
