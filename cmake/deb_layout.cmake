# Run by CPack on the staged files before it packs them: in a .deb the game goes to /usr/games, as
# Debian does with games (the folder of its assets is as far from there as from /usr/bin).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
  file(MAKE_DIRECTORY "${usr}/games")
  file(RENAME "${usr}/bin/orvanel" "${usr}/games/orvanel")
endif()
