# Removes an installation of KWZKF: every file install_manifest.txt lists
# (the link <prefix>/bin/KWZKF among them), the folders KWZKFUpdate and
# KWZKFBugReport the client made beside its program folder, and of the
# folders the installations created (their record, install_folders.txt in the
# program folder) those left empty. A folder that stood before the
# installation stays, empty or not. A folder of the installation that still
# holds files it did not put there stays with them, and is named.
#
#   cmake -DKWZKF_MANIFEST=<build>/install_manifest.txt -DKWZKF_BINDIR=bin
#         -DKWZKF_INSTALL_DIR=lib/kwzkf -DKWZKF_FOLDERS_RECORD_NAME=install_folders.txt
#         -P KwzkfUninstall.cmake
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

# The folders the installations created, read before the record goes with
# the files. An installation made before there was a record made its own
# folder, lib/kwzkf, and the folders inside it that held its files.
set(_folders)
set(_recorded FALSE)
foreach(_file ${_files})
  if(_file STREQUAL "${_prefix}/${KWZKF_INSTALL_DIR}/KWZKF/${KWZKF_FOLDERS_RECORD_NAME}" AND EXISTS "${_file}")
    file(STRINGS "${_file}" _lines)
    foreach(_line ${_lines})
      # Relative, inside the prefix: anything else is not a folder of ours.
      if(_line STREQUAL "" OR IS_ABSOLUTE "${_line}" OR _line MATCHES "(^|/)\\.\\.?(/|$)")
        continue()
      endif()
      list(APPEND _folders "${_prefix}/${_line}")
    endforeach()
    set(_recorded TRUE)
  endif()
endforeach()
if(NOT _recorded)
  foreach(_file ${_files})
    get_filename_component(_folder "${_file}" DIRECTORY)
    while(1)
      string(FIND "${_folder}/" "${_prefix}/${KWZKF_INSTALL_DIR}/" _at)
      if(NOT _at EQUAL 0)
        break()
      endif()
      list(APPEND _folders "${_folder}")
      get_filename_component(_folder "${_folder}" DIRECTORY)
    endwhile()
  endforeach()
endif()

foreach(_file ${_files})
  if(EXISTS "${_file}" OR IS_SYMLINK "${_file}")
    message(STATUS "Removing: ${_file}")
    file(REMOVE "${_file}")
    if(EXISTS "${_file}" OR IS_SYMLINK "${_file}")
      message(FATAL_ERROR "Cannot remove ${_file}")
    endif()
  endif()
endforeach()

# What the client made beside its program folder: the update folder (a
# per-user installation's downloads and log) and the last crash report.
foreach(_made KWZKFUpdate KWZKFBugReport)
  set(_folder "${_prefix}/${KWZKF_INSTALL_DIR}/${_made}")
  if(IS_DIRECTORY "${_folder}" AND NOT IS_SYMLINK "${_folder}")
    message(STATUS "Removing: ${_folder}")
    file(REMOVE_RECURSE "${_folder}")
  endif()
endforeach()

# The created folders left empty, deepest first (a longer path is never the
# parent of a shorter one). Never the prefix.
list(REMOVE_DUPLICATES _folders)
set(_by_depth)
foreach(_folder ${_folders})
  string(LENGTH "${_folder}" _length)
  math(EXPR _key "100000 + ${_length}")
  list(APPEND _by_depth "${_key}|${_folder}")
endforeach()
list(SORT _by_depth ORDER DESCENDING)
set(_kept)
foreach(_entry ${_by_depth})
  string(REGEX REPLACE "^[0-9]+\\|" "" _folder "${_entry}")
  if(_folder STREQUAL _prefix OR NOT IS_DIRECTORY "${_folder}" OR IS_SYMLINK "${_folder}")
    continue()
  endif()
  file(GLOB _inside LIST_DIRECTORIES true "${_folder}/*" "${_folder}/.*")
  if(_inside)
    # Files of someone else's in a folder of the installation (a CA file an
    # administrator put in the program folder) stay, and are said.
    string(FIND "${_folder}/" "${_prefix}/${KWZKF_INSTALL_DIR}/" _ours)
    if(_ours EQUAL 0)
      list(APPEND _kept "${_folder}")
    endif()
    continue()
  endif()
  message(STATUS "Removing: ${_folder}/")
  file(REMOVE_RECURSE "${_folder}")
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
