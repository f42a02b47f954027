# Installing the game as a desktop program (GNUInstallDirs), and its packages: a .deb and a .tar.gz.
#   cmake --install BUILD --prefix PREFIX      cpack --config BUILD/CPackConfig.cmake -G DEB
include(GNUInstallDirs)

set(ORVANEL_APP_ID org.orvanel.orvanel)
set(ORVANEL_DATE 2027-01-04) # of this version: the man pages' date, the release in the metainfo
set(ORVANEL_HOMEPAGE "https://orvanel.org" CACHE STRING "The game's web site")
set(ORVANEL_SCREENSHOTS "${ORVANEL_HOMEPAGE}/docs" CACHE STRING
  "Where the web site serves the screenshots of docs/ (the metainfo's screenshots)")
set(ORVANEL_PACKAGING ${CMAKE_BINARY_DIR}/packaging)

# The installed game finds its assets from its own folder, so the prefix can move.
file(RELATIVE_PATH ORVANEL_ASSETS_FROM_BINARY ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/orvanel/assets)
target_compile_definitions(orvanel_app PRIVATE
  ORVANEL_ASSETS_FROM_BINARY="${ORVANEL_ASSETS_FROM_BINARY}")

install(TARGETS orvanel orvanel-story RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The web program that orvanel-story publish copies into a web game (scripts/web builds it; the
# publish step itself needs no compiler): installed beside the assets when its site is given.
set(ORVANEL_WEB_SITE "" CACHE PATH "scripts/web's site folder, installed for orvanel-story publish")
if(ORVANEL_WEB_SITE)
  if(NOT EXISTS ${ORVANEL_WEB_SITE}/orvanel.wasm)
    message(FATAL_ERROR "ORVANEL_WEB_SITE=${ORVANEL_WEB_SITE} holds no orvanel.wasm: run scripts/web")
  endif()
  install(DIRECTORY ${ORVANEL_WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanel/web)
endif()
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanel/assets)
install(FILES packaging/${ORVANEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Drawn by tools/art/icon.py from the splash's artwork.
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
configure_file(packaging/${ORVANEL_APP_ID}.metainfo.xml.in
  ${ORVANEL_PACKAGING}/${ORVANEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${ORVANEL_PACKAGING}/${ORVANEL_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages and the changelog go in gzipped (-n: no name or time inside, the same bytes each time).
find_program(GZIP_PROGRAM gzip REQUIRED)
function(orvanel_gzipped source destination)
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${source} ${ORVANEL_PACKAGING}/${name} @ONLY)
  execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${ORVANEL_PACKAGING}/${name} COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${ORVANEL_PACKAGING}/${name}.gz DESTINATION ${destination})
endfunction()
orvanel_gzipped(packaging/man/orvanel.6.in ${CMAKE_INSTALL_MANDIR}/man6)
orvanel_gzipped(packaging/man/orvanel-story.1.in ${CMAKE_INSTALL_MANDIR}/man1)
orvanel_gzipped(packaging/changelog.in ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME orvanel)
set(CPACK_PACKAGE_VENDOR "The Orvanel developers")
set(CPACK_PACKAGE_CONTACT "The Orvanel developers <developers@orvanel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive business drama, read passage by passage")
set(CPACK_PACKAGE_DESCRIPTION
  "You are a founder with a tiny apartment, a little money and a big idea:
read the story passage by passage, pick an office, hire a team and make
choices that cost or earn money and diamonds. Progress is saved after
every passage. Plays in a window or in a terminal; orvanel-story is the
author's tool that checks, maps and playtests a Twine story.")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orvanel_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORVANEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The voice's library is opened at run time, so no binary names it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libespeak-ng1)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb_layout.cmake)
include(CPack)

# The installed tree and the .deb, each checked and played (not under the sanitizers: these test
# the package, and a sanitized program is not one to ship).
if(ORVANEL_TESTS AND NOT ORVANEL_SANITIZE)
  foreach(check installed_game deb_package)
    add_test(NAME install.${check}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/${check}.sh ${CMAKE_BINARY_DIR} $<CONFIG>
              ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})
    set_tests_properties(install.${check} PROPERTIES LABELS install TIMEOUT 600
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
endif()
