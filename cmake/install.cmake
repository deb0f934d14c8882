# install.cmake -- `cmake --install build --prefix P`: the programs as kestrune and
# kestrune-scoremaker, their data, the headless runner, manual pages, menu entries with icons and
# the AppStream metadata; `cpack -G DEB` in the build folder packs the same files into a Debian
# package.
#
# Two layouts, chosen when installing: into /usr (the package) with KESTRUNE_GAMES_LAYOUT on, the
# programs go to games/ and the data to share/games/kestrune as Debian's games have them, with the
# runner wholly in libexec/kestrune; into any other prefix, the programs go to bin/ and the data to
# share/kestrune.
include(GNUInstallDirs)

option(KESTRUNE_GAMES_LAYOUT "Install into /usr as Debian's games are laid out" ON)

set(KESTRUNE_HELPER_DEST ${CMAKE_INSTALL_LIBEXECDIR}/kestrune)
set(KESTRUNE_GAMES_BIN games)
set(KESTRUNE_GAMES_DATA ${CMAKE_INSTALL_DATADIR}/games/kestrune)
set(KESTRUNE_PLAIN_BIN ${CMAKE_INSTALL_BINDIR})
set(KESTRUNE_PLAIN_DATA ${CMAKE_INSTALL_DATADIR}/kestrune)
set(KESTRUNE_DIST ${CMAKE_SOURCE_DIR}/dist)
set(KESTRUNE_DIST_OUT ${CMAKE_BINARY_DIR}/dist)
set(KESTRUNE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
file(MAKE_DIRECTORY ${KESTRUNE_DIST_OUT})

# Decided when installing: the destinations below name these variables, which the install script
# expands then.
install(CODE "
  set(kestrune_games_layout ${KESTRUNE_GAMES_LAYOUT})
  if(kestrune_games_layout AND CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(kestrune_bin ${KESTRUNE_GAMES_BIN})
    set(kestrune_data ${KESTRUNE_GAMES_DATA})
    set(kestrune_runner ${KESTRUNE_HELPER_DEST})
  else()
    set(kestrune_bin ${KESTRUNE_PLAIN_BIN})
    set(kestrune_data ${KESTRUNE_PLAIN_DATA})
    set(kestrune_runner ${KESTRUNE_PLAIN_BIN})
  endif()")
set(bin_dest "\${kestrune_bin}")
set(data_dest "\${kestrune_data}")

# The version that --version shows.
foreach(target kestrune_core editor_core kestrune-run-game kestrune-run-editor kestrune_assetgen)
  target_compile_definitions(${target} PRIVATE KESTRUNE_VERSION="${PROJECT_VERSION}")
endforeach()

# Installed programs find their data relative to their own folder, so any --prefix works: the
# first of the folders named (separated by ':') that holds a Date/ is the data.
function(kestrune_installed_data target games_from plain_from sub)
  file(RELATIVE_PATH plain /${plain_from} /${KESTRUNE_PLAIN_DATA}${sub})
  set(paths ${plain})
  if(KESTRUNE_GAMES_LAYOUT)
    file(RELATIVE_PATH games /${games_from} /${KESTRUNE_GAMES_DATA}${sub})
    set(paths ${games}:${plain})
  endif()
  target_compile_definitions(${target} PRIVATE KESTRUNE_INSTALLED_DATA="${paths}")
endfunction()
kestrune_installed_data(Kestrune ${KESTRUNE_GAMES_BIN} ${KESTRUNE_PLAIN_BIN} "")
kestrune_installed_data(KestruneScoreMaker ${KESTRUNE_GAMES_BIN} ${KESTRUNE_PLAIN_BIN} /editor)
kestrune_installed_data(kestrune-run-game ${KESTRUNE_HELPER_DEST} ${KESTRUNE_HELPER_DEST} "")
kestrune_installed_data(kestrune-run-editor ${KESTRUNE_HELPER_DEST} ${KESTRUNE_HELPER_DEST}
                        /editor)

# The desktop icons, drawn by the asset generator into the build folder (not into a program's
# folder: only the install takes them).
set(KESTRUNE_ICON_STAMP ${KESTRUNE_ICON_DIR}/icons.stamp)
add_custom_command(
  OUTPUT ${KESTRUNE_ICON_STAMP}
  COMMAND kestrune_assetgen --icons ${KESTRUNE_ICON_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${KESTRUNE_ICON_STAMP}
  DEPENDS kestrune_assetgen
  COMMENT "Drawing the desktop icons"
  VERBATIM)
add_custom_target(kestrune_icons ALL DEPENDS ${KESTRUNE_ICON_STAMP})

# install(PROGRAMS) cannot strip: `cmake --install --strip` and the package strip these as
# install(TARGETS) strips its files.
function(kestrune_strip_on_install file)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\")
  endif()")
endfunction()

# The programs, under the names people type.
install(PROGRAMS $<TARGET_FILE:Kestrune> DESTINATION ${bin_dest} RENAME kestrune)
install(PROGRAMS $<TARGET_FILE:KestruneScoreMaker> DESTINATION ${bin_dest}
        RENAME kestrune-scoremaker)
kestrune_strip_on_install(\${kestrune_bin}/kestrune)
kestrune_strip_on_install(\${kestrune_bin}/kestrune-scoremaker)
if(TARGET kestrune-song)
  target_compile_definitions(kestrune_song PRIVATE KESTRUNE_VERSION="${PROJECT_VERSION}")
  # Installed, the tool's default folders are the installed game's and editor's data folders.
  kestrune_installed_data(kestrune_song ${KESTRUNE_GAMES_BIN} ${KESTRUNE_PLAIN_BIN} "")
  install(PROGRAMS $<TARGET_FILE:kestrune-song> DESTINATION ${bin_dest})
  kestrune_strip_on_install(\${kestrune_bin}/kestrune-song)
endif()

# The data as the build stages it, less what playing in the build folder wrote there.
install(DIRECTORY ${KESTRUNE_GAME_DIR}/Date ${KESTRUNE_GAME_DIR}/Musics
        DESTINATION ${data_dest}
        PATTERN rankdate.rnk EXCLUDE PATTERN "*.tmp*" EXCLUDE)
install(DIRECTORY ${KESTRUNE_EDITOR_DIR}/Date DESTINATION ${data_dest}/editor)
install(FILES ${KESTRUNE_EDITOR_DIR}/music0.ogg ${KESTRUNE_EDITOR_DIR}/Level0.txt
              ${KESTRUNE_EDITOR_DIR}/config0.txt
        DESTINATION ${data_dest}/editor)

# The runner: its two programs off the PATH. Its script lies beside them in the games layout (a
# test tool has no place on a player's PATH), else on the PATH, told where they lie.
install(PROGRAMS $<TARGET_FILE:kestrune-run-game> $<TARGET_FILE:kestrune-run-editor>
        DESTINATION ${KESTRUNE_HELPER_DEST})
kestrune_strip_on_install(${KESTRUNE_HELPER_DEST}/kestrune-run-game)
kestrune_strip_on_install(${KESTRUNE_HELPER_DEST}/kestrune-run-editor)
set(runner_script ${CMAKE_SOURCE_DIR}/tools/runner/kestrune-run)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${runner_script})
file(READ ${runner_script} script)
file(RELATIVE_PATH helpers /${KESTRUNE_PLAIN_BIN} /${KESTRUNE_HELPER_DEST})
string(REPLACE "helpers=\"$here\"" "helpers=\"$here/${helpers}\"" installed_script "${script}")
if(installed_script STREQUAL script)
  message(FATAL_ERROR "tools/runner/kestrune-run no longer sets helpers=\"$here\"")
endif()
file(MAKE_DIRECTORY ${KESTRUNE_DIST_OUT}/plain ${KESTRUNE_DIST_OUT}/games)
file(WRITE ${KESTRUNE_DIST_OUT}/plain/kestrune-run "${installed_script}")
file(WRITE ${KESTRUNE_DIST_OUT}/games/kestrune-run "${script}")
install(CODE "
  if(kestrune_runner STREQUAL kestrune_bin)
    set(script ${KESTRUNE_DIST_OUT}/plain/kestrune-run)
  else()
    set(script ${KESTRUNE_DIST_OUT}/games/kestrune-run)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${kestrune_runner}\" TYPE PROGRAM
       FILES \"\${script}\")")

# Manual pages from each program's --help: the game and the editor in section 6, the tools in 1.
# The date in them is the release's, so that the same sources make the same pages.
find_program(KESTRUNE_HELP2MAN help2man)
set(KESTRUNE_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${KESTRUNE_MAN_DIR})
execute_process(COMMAND date -u -d "${KESTRUNE_RELEASE_DATE} 12:00" +%s
                OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND date -u -d "${KESTRUNE_RELEASE_DATE} 12:00" -R
                OUTPUT_VARIABLE release_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
function(kestrune_man_page name section program summary)
  set(page ${KESTRUNE_MAN_DIR}/${name}.${section})
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
            ${KESTRUNE_HELP2MAN} --no-info --section ${section} --name ${summary}
            --output ${page} ${program}
    COMMAND gzip -9nf ${page}
    DEPENDS ${ARGN}
    WORKING_DIRECTORY ${KESTRUNE_MAN_DIR}
    COMMENT "Writing the manual page ${name}.${section}"
    VERBATIM)
  set(KESTRUNE_MAN_PAGES ${KESTRUNE_MAN_PAGES} ${page}.gz PARENT_SCOPE)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
if(KESTRUNE_HELP2MAN)
  kestrune_man_page(kestrune 6 $<TARGET_FILE:Kestrune> "keyboard rhythm game" Kestrune)
  kestrune_man_page(kestrune-scoremaker 6 $<TARGET_FILE:KestruneScoreMaker>
                    "chart editor for Kestrune songs" KestruneScoreMaker)
  kestrune_man_page(kestrune-run 1 ${CMAKE_BINARY_DIR}/tools/kestrune-run
                    "run Kestrune or its chart editor headless from a script"
                    kestrune-run-game kestrune-run-editor)
  if(TARGET kestrune-song)
    kestrune_man_page(kestrune-song 1 $<TARGET_FILE:kestrune-song>
                      "make, check and import Kestrune songs" kestrune-song)
  endif()
  add_custom_target(kestrune_man_pages ALL DEPENDS ${KESTRUNE_MAN_PAGES})
else()
  message(WARNING "help2man not found: no manual pages (scripts/setup.sh installs it)")
endif()

# The licence and the changes, where Debian's tools look for them. The maintainer is the
# project's address until the project has a home of its own.
set(KESTRUNE_MAINTAINER "The Kestrune developers <kestrune@users.noreply.github.com>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
set(KESTRUNE_DOC_DEST ${CMAKE_INSTALL_DATADIR}/doc/kestrune)
configure_file(${KESTRUNE_DIST}/debian/changelog.in ${KESTRUNE_DIST_OUT}/changelog @ONLY)
add_custom_command(
  OUTPUT ${KESTRUNE_DIST_OUT}/changelog.gz
  COMMAND gzip -9nc ${KESTRUNE_DIST_OUT}/changelog > ${KESTRUNE_DIST_OUT}/changelog.gz
  DEPENDS ${KESTRUNE_DIST_OUT}/changelog
  VERBATIM)
add_custom_target(kestrune_changelog ALL DEPENDS ${KESTRUNE_DIST_OUT}/changelog.gz)
install(FILES ${KESTRUNE_DIST}/debian/copyright ${KESTRUNE_DIST_OUT}/changelog.gz
        DESTINATION ${KESTRUNE_DOC_DEST})
install(FILES ${KESTRUNE_DIST}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kestrune)

# Where desktops look: menu entries, icons at each size, the software centre's metadata.
install(FILES ${KESTRUNE_DIST}/org.kestrune.Kestrune.desktop
              ${KESTRUNE_DIST}/org.kestrune.KestruneScoreMaker.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${KESTRUNE_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
configure_file(${KESTRUNE_DIST}/org.kestrune.Kestrune.metainfo.xml.in
               ${KESTRUNE_DIST_OUT}/org.kestrune.Kestrune.metainfo.xml @ONLY)
install(FILES ${KESTRUNE_DIST_OUT}/org.kestrune.Kestrune.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package: the libraries the programs link are found by dpkg-shlibdeps; what they
# load at run time (GL, the software renderer, the fonts) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "The Kestrune developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard rhythm game with its own chart editor")
# Lines under 80 characters, as dpkg shows them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Notes travel down a lane to the judgement line in time with the music, and\n\
the player presses D, F, J, K and L as they arrive. KestruneScoreMaker, the\n\
chart editor, places the notes of a song on its music's timeline. Three demo\n\
songs are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRUNE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1, libegl1, libgl1-mesa-dri, fonts-ipafont-mincho, fonts-dejavu-core, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
