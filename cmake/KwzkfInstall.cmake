# Installation. The client and its updater live in one program folder,
# <prefix>/lib/kwzkf, with the skins, reminder sounds and emoticon set the
# client reads from the folder it runs from; config.xml and server.xml of the
# installation go there too. bin/KWZKF links to the program (the client finds
# its folder through the link's target), and the desktop entry and icons go
# to the XDG data folder.
include(GNUInstallDirs)
set(KWZKF_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kwzkf CACHE STRING
    "The program folder, relative to the installation prefix")

install(TARGETS KWZKF RUNTIME DESTINATION ${KWZKF_INSTALL_PROGRAM_DIR})
if(TARGET KWZKFUpdater)
  install(TARGETS KWZKFUpdater RUNTIME DESTINATION ${KWZKF_INSTALL_PROGRAM_DIR})
endif()
install(DIRECTORY ${KWZKF_ARTWORK_DIR}/program/Emotions ${KWZKF_ARTWORK_DIR}/program/Skins
                  ${KWZKF_ARTWORK_DIR}/program/Sound
        DESTINATION ${KWZKF_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${KWZKF_ARTWORK_DIR}/share/ DESTINATION ${CMAKE_INSTALL_DATADIR})

# A relative link, so that a staged installation (DESTDIR) stays whole.
file(RELATIVE_PATH _kwzkf_link_target /${CMAKE_INSTALL_BINDIR} /${KWZKF_INSTALL_PROGRAM_DIR}/KWZKF)
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(REMOVE \"\${_bin}/KWZKF\")
  file(CREATE_LINK \"${_kwzkf_link_target}\" \"\${_bin}/KWZKF\" SYMBOLIC)
  message(STATUS \"Installing: \${_bin}/KWZKF -> ${_kwzkf_link_target}\")
")
