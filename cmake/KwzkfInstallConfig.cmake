# Installs config.xml into the program folder, run by the installation:
#
#   set(KWZKF_CONFIG_TEMPLATE <build>/program_folder/config.xml)
#   set(KWZKF_CONFIG_FOLDER <the installed program folder, without DESTDIR>)
#   include(KwzkfInstallConfig.cmake)
#
# A first installation puts the template there. Over an earlier installation
# the file keeps what the administrator set in it (the CA files, keys, update
# bounds, the names: every element of its root vzkt) and gets the version of
# this installation, which the update check compares with an offered one; its
# opening comment becomes the template's. A file that holds no vzkt root
# (the client cannot read it either) is replaced by the template.

set(_config "$ENV{DESTDIR}${KWZKF_CONFIG_FOLDER}/config.xml")
file(READ "${KWZKF_CONFIG_TEMPLATE}" _template)
string(REGEX MATCH "<version>[^<]*</version>" _new_version "${_template}")
if(NOT _new_version)
  message(FATAL_ERROR "${KWZKF_CONFIG_TEMPLATE} holds no version")
endif()

set(_merged "")
if(EXISTS "${_config}" AND NOT IS_DIRECTORY "${_config}")
  file(READ "${_config}" _installed)
  # The root element whole, with the attributes of its opening tag; the text
  # before it (the declaration and the comment) is the template's.
  string(REGEX MATCH "<vzkt([ \t\r\n][^>]*)?>.*</vzkt>" _root "${_installed}")
  if(NOT _root STREQUAL "")
    string(FIND "${_template}" "<vzkt>" _at)
    string(SUBSTRING "${_template}" 0 ${_at} _head)
    # The first version element is the one the client reads: it alone changes.
    string(REGEX MATCH "<version[ \t\r\n]*>[^<]*</version[ \t\r\n]*>|<version[ \t\r\n]*/>" _old_version
                 "${_root}")
    if(NOT _old_version STREQUAL "")
      string(FIND "${_root}" "${_old_version}" _at)
      string(LENGTH "${_old_version}" _length)
      math(EXPR _after_at "${_at} + ${_length}")
      string(SUBSTRING "${_root}" 0 ${_at} _before)
      string(SUBSTRING "${_root}" ${_after_at} -1 _after)
      set(_root "${_before}${_new_version}${_after}")
    else()
      string(LENGTH "${_root}" _length)
      math(EXPR _at "${_length} - 7")
      string(SUBSTRING "${_root}" 0 ${_at} _before)
      set(_root "${_before}  ${_new_version}\n</vzkt>")
    endif()
    set(_merged "${_head}${_root}\n")
  else()
    message(WARNING "${_config} holds no vzkt root element: the template takes its place")
  endif()
endif()

if(NOT _merged STREQUAL "")
  message(STATUS "Keeping the settings of: ${_config} (${_new_version})")
  # Written over in place: its owner and mode stay (it may hold keys).
  file(WRITE "${_config}" "${_merged}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_config}")
else()
  # Removed first: an unreadable file of the same time would count as up to date.
  file(REMOVE "${_config}")
  # Listed by file(INSTALL), which adds DESTDIR itself.
  file(INSTALL "${KWZKF_CONFIG_TEMPLATE}" DESTINATION "${KWZKF_CONFIG_FOLDER}")
endif()
