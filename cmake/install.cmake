# install.cmake -- `cmake --install build --prefix P`: the programs as kestrune and
# kestrune-scoremaker, their data under share/kestrune, the headless runner, menu entries with
# icons and the AppStream metadata; `cpack -G DEB` in the build folder packs the same files into
# a Debian package.
include(GNUInstallDirs)

set(KESTRUNE_DATA_DEST ${CMAKE_INSTALL_DATADIR}/kestrune)
set(KESTRUNE_EDITOR_DATA_DEST ${KESTRUNE_DATA_DEST}/editor)
set(KESTRUNE_HELPER_DEST ${CMAKE_INSTALL_LIBEXECDIR}/kestrune)
set(KESTRUNE_DIST ${CMAKE_SOURCE_DIR}/dist)
set(KESTRUNE_DIST_OUT ${CMAKE_BINARY_DIR}/dist)
set(KESTRUNE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
file(MAKE_DIRECTORY ${KESTRUNE_DIST_OUT})

# The version that --version shows.
foreach(target kestrune_core editor_core kestrune-run-game kestrune-run-editor kestrune_assetgen)
  target_compile_definitions(${target} PRIVATE KESTRUNE_VERSION="${PROJECT_VERSION}")
endforeach()

# Installed programs find their data relative to their own folder, so any --prefix works.
function(kestrune_installed_data target from to)
  file(RELATIVE_PATH path /${from} /${to})
  target_compile_definitions(${target} PRIVATE KESTRUNE_INSTALLED_DATA="${path}")
endfunction()
kestrune_installed_data(Kestrune ${CMAKE_INSTALL_BINDIR} ${KESTRUNE_DATA_DEST})
kestrune_installed_data(KestruneScoreMaker ${CMAKE_INSTALL_BINDIR} ${KESTRUNE_EDITOR_DATA_DEST})
kestrune_installed_data(kestrune-run-game ${KESTRUNE_HELPER_DEST} ${KESTRUNE_DATA_DEST})
kestrune_installed_data(kestrune-run-editor ${KESTRUNE_HELPER_DEST} ${KESTRUNE_EDITOR_DATA_DEST})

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
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\")
  endif()")
endfunction()

# The programs, under the names people type.
install(PROGRAMS $<TARGET_FILE:Kestrune> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME kestrune)
install(PROGRAMS $<TARGET_FILE:KestruneScoreMaker> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME kestrune-scoremaker)
kestrune_strip_on_install(${CMAKE_INSTALL_BINDIR}/kestrune)
kestrune_strip_on_install(${CMAKE_INSTALL_BINDIR}/kestrune-scoremaker)
if(TARGET kestrune-song)
  target_compile_definitions(kestrune_song PRIVATE KESTRUNE_VERSION="${PROJECT_VERSION}")
  # Installed, the tool's default folders are the installed game's and editor's data folders.
  file(RELATIVE_PATH song_game_data /${CMAKE_INSTALL_BINDIR} /${KESTRUNE_DATA_DEST})
  file(RELATIVE_PATH song_editor_data /${CMAKE_INSTALL_BINDIR} /${KESTRUNE_EDITOR_DATA_DEST})
  target_compile_definitions(kestrune_song PRIVATE KESTRUNE_SONG_GAME_DATA="${song_game_data}"
                             KESTRUNE_SONG_EDITOR_DATA="${song_editor_data}")
  install(TARGETS kestrune-song RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The data as the build stages it, less what playing in the build folder wrote there.
install(DIRECTORY ${KESTRUNE_GAME_DIR}/Date ${KESTRUNE_GAME_DIR}/Musics
        DESTINATION ${KESTRUNE_DATA_DEST}
        PATTERN rankdate.rnk EXCLUDE PATTERN "*.tmp*" EXCLUDE)
install(DIRECTORY ${KESTRUNE_EDITOR_DIR}/Date DESTINATION ${KESTRUNE_EDITOR_DATA_DEST})
install(FILES ${KESTRUNE_EDITOR_DIR}/music0.ogg ${KESTRUNE_EDITOR_DIR}/Level0.txt
              ${KESTRUNE_EDITOR_DIR}/config0.txt
        DESTINATION ${KESTRUNE_EDITOR_DATA_DEST})

# The runner: its two programs off the PATH, its script on it, told where they lie.
install(PROGRAMS $<TARGET_FILE:kestrune-run-game> $<TARGET_FILE:kestrune-run-editor>
        DESTINATION ${KESTRUNE_HELPER_DEST})
kestrune_strip_on_install(${KESTRUNE_HELPER_DEST}/kestrune-run-game)
kestrune_strip_on_install(${KESTRUNE_HELPER_DEST}/kestrune-run-editor)
set(runner_script ${CMAKE_SOURCE_DIR}/tools/runner/kestrune-run)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${runner_script})
file(READ ${runner_script} script)
file(RELATIVE_PATH helpers /${CMAKE_INSTALL_BINDIR} /${KESTRUNE_HELPER_DEST})
string(REPLACE "helpers=\"$here\"" "helpers=\"$here/${helpers}\"" installed_script "${script}")
if(installed_script STREQUAL script)
  message(FATAL_ERROR "tools/runner/kestrune-run no longer sets helpers=\"$here\"")
endif()
file(WRITE ${KESTRUNE_DIST_OUT}/kestrune-run "${installed_script}")
install(PROGRAMS ${KESTRUNE_DIST_OUT}/kestrune-run DESTINATION ${CMAKE_INSTALL_BINDIR})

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
set(KESTRUNE_PACKAGE_MAINTAINER "The Kestrune developers <kestrune@localhost>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "The Kestrune developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard rhythm game with its own chart editor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Notes travel down a lane to the judgement line in time with the music, and the player\n\
presses D, F, J, K and L as they arrive. KestruneScoreMaker, the chart editor, places the\n\
notes of a song on its music's timeline. Three demo songs are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRUNE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1, libegl1, libgl1-mesa-dri, fonts-ipafont-mincho, fonts-dejavu-core, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
