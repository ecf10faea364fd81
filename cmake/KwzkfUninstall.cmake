# Removes an installation of KWZKF: every file install_manifest.txt lists
# (the link <prefix>/bin/KWZKF among them), the folders KWZKFUpdate and
# KWZKFBugReport the client made beside its program folder, and the folders
# left empty, up to the prefix's own folders (bin, lib, share), which are left.
# A folder of the installation that still holds files it did not put there
# stays with them, and is named.
#
#   cmake -DKWZKF_MANIFEST=<build>/install_manifest.txt -DKWZKF_BINDIR=bin
#         -DKWZKF_INSTALL_DIR=lib/kwzkf -P KwzkfUninstall.cmake
#
# The clerk's own files (~/Documents/ZJKF) are not touched.
cmake_minimum_required(VERSION 3.20)

if(NOT EXISTS "${KWZKF_MANIFEST}")
  message(FATAL_ERROR "Nothing to remove: ${KWZKF_MANIFEST} is missing (no installation from this build)")
endif()
file(STRINGS "${KWZKF_MANIFEST}" _files)

# The prefix, from the link the installation lists last.
set(_found FALSE)
foreach(_file ${_files})
  if(_file MATCHES "^(.*)/${KWZKF_BINDIR}/KWZKF$")
    set(_prefix "${CMAKE_MATCH_1}")
    set(_found TRUE)
  endif()
endforeach()
if(NOT _found)
  message(FATAL_ERROR "${KWZKF_MANIFEST} lists no ${KWZKF_BINDIR}/KWZKF: not an installation of KWZKF")
endif()

set(_folders)
foreach(_file ${_files})
  if(EXISTS "${_file}" OR IS_SYMLINK "${_file}")
    message(STATUS "Removing: ${_file}")
    file(REMOVE "${_file}")
    if(EXISTS "${_file}" OR IS_SYMLINK "${_file}")
      message(FATAL_ERROR "Cannot remove ${_file}")
    endif()
  endif()
  get_filename_component(_folder "${_file}" DIRECTORY)
  list(APPEND _folders "${_folder}")
endforeach()

# What the client made beside its program folder: the update folder (a
# per-user installation's downloads and log) and the last crash report.
foreach(_made KWZKFUpdate KWZKFBugReport)
  set(_folder "${_prefix}/${KWZKF_INSTALL_DIR}/${_made}")
  if(IS_DIRECTORY "${_folder}" AND NOT IS_SYMLINK "${_folder}")
    message(STATUS "Removing: ${_folder}")
    file(REMOVE_RECURSE "${_folder}")
  endif()
  list(APPEND _folders "${_folder}")
endforeach()

# Empty folders, deepest first, never the prefix nor a folder directly in it.
list(REMOVE_DUPLICATES _folders)
set(_kept)
foreach(_start ${_folders})
  set(_folder "${_start}")
  while(1)
    get_filename_component(_parent "${_folder}" DIRECTORY)
    string(FIND "${_parent}/" "${_prefix}/" _at)
    if(NOT _at EQUAL 0 OR _parent STREQUAL _prefix OR NOT IS_DIRECTORY "${_folder}"
       OR IS_SYMLINK "${_folder}")
      break()
    endif()
    file(GLOB _inside LIST_DIRECTORIES true "${_folder}/*" "${_folder}/.*")
    if(_inside)
      # Files of someone else's in a folder of the installation (a CA file an
      # administrator put in the program folder) stay, and are said.
      string(FIND "${_folder}/" "${_prefix}/${KWZKF_INSTALL_DIR}/" _ours)
      if(_ours EQUAL 0)
        list(APPEND _kept "${_folder}")
      endif()
      break()
    endif()
    message(STATUS "Removing: ${_folder}/")
    file(REMOVE_RECURSE "${_folder}")
    set(_folder "${_parent}")
  endwhile()
endforeach()
# Said once each, and only what stayed (a folder found full may have emptied
# later in the walk).
set(_said)
foreach(_folder ${_kept})
  if(NOT IS_DIRECTORY "${_folder}" OR "${_folder}" IN_LIST _said)
    continue()
  endif()
  list(APPEND _said "${_folder}")
  file(GLOB _inside RELATIVE "${_folder}" LIST_DIRECTORIES true "${_folder}/*" "${_folder}/.*")
  string(REPLACE ";" ", " _inside "${_inside}")
  message(STATUS "Keeping: ${_folder}/ (what the installation did not put there: ${_inside})")
endforeach()
