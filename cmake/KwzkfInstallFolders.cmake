# Finds the folders an installation is about to create, run by the
# installation before it installs anything:
#
#   set(KWZKF_FOLDERS_PREFIX <DESTDIR and prefix>)
#   set(KWZKF_FOLDERS_RECORD <the record in the installed program folder>)
#   set(KWZKF_FOLDERS_ARTWORK <the build's artwork folder>)
#   set(KWZKF_FOLDERS_INSTALL_DIR lib/kwzkf) set(KWZKF_FOLDERS_PROGRAM_DIR lib/kwzkf/KWZKF)
#   set(KWZKF_FOLDERS_BINDIR bin) set(KWZKF_FOLDERS_DATADIR share)
#   include(KwzkfInstallFolders.cmake)
#
# Sets KWZKF_FOLDERS_CREATED: relative to the prefix, every folder the
# installation puts something in, or one of their parents below the prefix,
# that does not exist yet, with those the record of an earlier installation
# names. An earlier installation without a record (made before there was
# one) counts as having made its own folder, KWZKF_FOLDERS_INSTALL_DIR, and
# what is inside.

# The folders the installation puts files in, relative to the prefix.
set(_wanted "${KWZKF_FOLDERS_BINDIR}" "${KWZKF_FOLDERS_PROGRAM_DIR}")
file(GLOB_RECURSE _artwork LIST_DIRECTORIES true RELATIVE "${KWZKF_FOLDERS_ARTWORK}/program"
     "${KWZKF_FOLDERS_ARTWORK}/program/Emotions" "${KWZKF_FOLDERS_ARTWORK}/program/Emotions/*"
     "${KWZKF_FOLDERS_ARTWORK}/program/Skins" "${KWZKF_FOLDERS_ARTWORK}/program/Skins/*"
     "${KWZKF_FOLDERS_ARTWORK}/program/Sound" "${KWZKF_FOLDERS_ARTWORK}/program/Sound/*")
foreach(_entry ${_artwork})
  if(IS_DIRECTORY "${KWZKF_FOLDERS_ARTWORK}/program/${_entry}")
    list(APPEND _wanted "${KWZKF_FOLDERS_PROGRAM_DIR}/${_entry}")
  endif()
endforeach()
file(GLOB_RECURSE _artwork LIST_DIRECTORIES true RELATIVE "${KWZKF_FOLDERS_ARTWORK}/share"
     "${KWZKF_FOLDERS_ARTWORK}/share/*")
foreach(_entry ${_artwork})
  if(IS_DIRECTORY "${KWZKF_FOLDERS_ARTWORK}/share/${_entry}")
    list(APPEND _wanted "${KWZKF_FOLDERS_DATADIR}/${_entry}")
  endif()
endforeach()

# With their parents, up to the prefix (never the prefix itself).
set(_candidates)
foreach(_folder ${_wanted})
  while(NOT _folder STREQUAL "" AND NOT _folder STREQUAL ".")
    list(APPEND _candidates "${_folder}")
    get_filename_component(_folder "${_folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES _candidates)

set(KWZKF_FOLDERS_CREATED)
foreach(_folder ${_candidates})
  if(NOT EXISTS "${KWZKF_FOLDERS_PREFIX}/${_folder}")
    list(APPEND KWZKF_FOLDERS_CREATED "${_folder}")
  endif()
endforeach()

if(EXISTS "${KWZKF_FOLDERS_RECORD}")
  file(STRINGS "${KWZKF_FOLDERS_RECORD}" _recorded)
  list(APPEND KWZKF_FOLDERS_CREATED ${_recorded})
elseif(EXISTS "${KWZKF_FOLDERS_PREFIX}/${KWZKF_FOLDERS_PROGRAM_DIR}/KWZKF")
  foreach(_folder ${_candidates})
    string(FIND "${_folder}/" "${KWZKF_FOLDERS_INSTALL_DIR}/" _at)
    if(_at EQUAL 0)
      list(APPEND KWZKF_FOLDERS_CREATED "${_folder}")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES KWZKF_FOLDERS_CREATED)
list(SORT KWZKF_FOLDERS_CREATED)
