# Installation. The client and its updater live in one program folder named
# KWZKF, inside <prefix>/lib/kwzkf (KWZKF_INSTALL_DIR): the update check looks
# for the updater and config.xml in the folder "KWZKF" beside its own and
# keeps its update folder, KWZKFUpdate, there too. The program folder holds
# the skins, reminder sounds and emoticon set the client reads from the folder
# it runs from, config.xml (the product's names and installed version, and
# what the administrator sets; an installation over an earlier one writes only
# the version) and server.xml (the service's addresses, a template the company
# fills in; a filled one is never replaced). bin/KWZKF links to the program (the client
# finds its folder through the link's target), and the desktop entry and icons
# go to the XDG data folder.
include(GNUInstallDirs)
# Not the distribution's library folder (lib/x86_64-linux-gnu on Debian): the
# program folder holds no library, and its place is the one the README names.
set(KWZKF_INSTALL_DIR lib/kwzkf CACHE STRING
    "The folder, relative to the installation prefix, that holds the program folder KWZKF and its update folders")
set(KWZKF_INSTALL_PROGRAM_DIR ${KWZKF_INSTALL_DIR}/KWZKF)
set(KWZKF_FOLDERS_RECORD_NAME install_folders.txt)

# A build that did not make the programs (bash scripts/run builds kwzkf_e2e
# only) stops before anything is installed, saying what to build.
set(_kwzkf_programs KWZKF)
if(TARGET KWZKFUpdater)
  list(APPEND _kwzkf_programs KWZKFUpdater)
endif()
string(REPLACE ";" " " _kwzkf_targets "${_kwzkf_programs}")
foreach(_program ${_kwzkf_programs})
  install(CODE "
    if(NOT EXISTS \"$<TARGET_FILE:${_program}>\")
      message(FATAL_ERROR \"${_program} is not built in ${PROJECT_BINARY_DIR}: \"
                          \"cmake --build ${PROJECT_BINARY_DIR} --target ${_kwzkf_targets} first\")
    endif()
  ")
endforeach()

# config.xml's version is one decimal number: major * 10000 + minor * 100 + patch.
math(EXPR KWZKF_CONFIG_VERSION
     "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/program_folder/config.xml.in
               ${PROJECT_BINARY_DIR}/program_folder/config.xml @ONLY)

# The folders this installation creates, found before anything is installed,
# so that a removal takes those alone (and only when empty), never a folder
# that stood before (the prefix's bin, the icon theme's size folders). The
# folders an earlier installation recorded stay recorded.
install(CODE "
  set(KWZKF_FOLDERS_PREFIX \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(KWZKF_FOLDERS_RECORD \"\${KWZKF_FOLDERS_PREFIX}/${KWZKF_INSTALL_PROGRAM_DIR}/${KWZKF_FOLDERS_RECORD_NAME}\")
  set(KWZKF_FOLDERS_ARTWORK \"${KWZKF_ARTWORK_DIR}\")
  set(KWZKF_FOLDERS_INSTALL_DIR \"${KWZKF_INSTALL_DIR}\")
  set(KWZKF_FOLDERS_PROGRAM_DIR \"${KWZKF_INSTALL_PROGRAM_DIR}\")
  set(KWZKF_FOLDERS_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(KWZKF_FOLDERS_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/KwzkfInstallFolders.cmake\")
")

install(TARGETS KWZKF RUNTIME DESTINATION ${KWZKF_INSTALL_PROGRAM_DIR})
if(TARGET KWZKFUpdater)
  install(TARGETS KWZKFUpdater RUNTIME DESTINATION ${KWZKF_INSTALL_PROGRAM_DIR})
endif()
install(DIRECTORY ${KWZKF_ARTWORK_DIR}/program/Emotions ${KWZKF_ARTWORK_DIR}/program/Skins
                  ${KWZKF_ARTWORK_DIR}/program/Sound
        DESTINATION ${KWZKF_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${KWZKF_ARTWORK_DIR}/share/ DESTINATION ${CMAKE_INSTALL_DATADIR})

# config.xml: an installation over an earlier one keeps what the
# administrator set in it and writes only its own version.
install(CODE "
  set(KWZKF_CONFIG_TEMPLATE \"${PROJECT_BINARY_DIR}/program_folder/config.xml\")
  set(KWZKF_CONFIG_FOLDER \"\${CMAKE_INSTALL_PREFIX}/${KWZKF_INSTALL_PROGRAM_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/KwzkfInstallConfig.cmake\")
")

# The template of server.xml goes in only where there is none: a company's
# filled-in file survives the next installation.
install(CODE "
  set(_server \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KWZKF_INSTALL_PROGRAM_DIR}/server.xml\")
  if(EXISTS \"\${_server}\")
    message(STATUS \"Keeping: \${_server}\")
    # Listed all the same: an uninstallation removes it with the rest.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_server}\")
  else()
    file(INSTALL \"${PROJECT_SOURCE_DIR}/cmake/program_folder/server.xml\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${KWZKF_INSTALL_PROGRAM_DIR}\")
  endif()
")

# A relative link, so that a staged installation (DESTDIR) stays whole.
file(RELATIVE_PATH _kwzkf_link_target /${CMAKE_INSTALL_BINDIR} /${KWZKF_INSTALL_PROGRAM_DIR}/KWZKF)
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(REMOVE \"\${_bin}/KWZKF\")
  file(CREATE_LINK \"${_kwzkf_link_target}\" \"\${_bin}/KWZKF\" SYMBOLIC)
  message(STATUS \"Installing: \${_bin}/KWZKF -> ${_kwzkf_link_target}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_bin}/KWZKF\")
")

# The record of the folders this installation and the earlier ones created,
# relative to the prefix, one a line; the removal reads it.
install(CODE "
  list(JOIN KWZKF_FOLDERS_CREATED \"\\n\" _folders)
  file(WRITE \"\${KWZKF_FOLDERS_RECORD}\" \"\${_folders}\\n\")
  message(STATUS \"Recording the folders it created: \${KWZKF_FOLDERS_RECORD}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${KWZKF_FOLDERS_RECORD}\")
")

# cmake --build <build> --target uninstall: removes what the last
# installation from this build listed (install_manifest.txt), the link
# included, then the update folder beside the program folder and, of the
# folders the installations created, those left empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DKWZKF_MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -DKWZKF_BINDIR=${CMAKE_INSTALL_BINDIR} -DKWZKF_INSTALL_DIR=${KWZKF_INSTALL_DIR}
          -DKWZKF_FOLDERS_RECORD_NAME=${KWZKF_FOLDERS_RECORD_NAME}
          -P ${PROJECT_SOURCE_DIR}/cmake/KwzkfUninstall.cmake
  COMMENT "Removing the installation listed in install_manifest.txt"
  VERBATIM)
